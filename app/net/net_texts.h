#pragma once

// Texts of the network services and the credential store, in one place.

#include <QString>

namespace brenox::app::texts {

inline const QString kSecretInMemoryOnly =
    QStringLiteral("No protected password store is running on this system: the password is kept "
                   "only while Brenox runs and must be entered again after a restart.");

// Console diagnostics of the MQTT bridge, as written since the first release.
inline const QString kMqttConnecting = QStringLiteral("EXAMPLE::Mosquitto client connecting....");
inline const QString kMqttException = QStringLiteral("EXAMPLE::client exception - ");
inline const QString kMqttConnectedPrefix = QStringLiteral("EXAMPLE::Mosquitto client connected ");
inline const QString kMqttFailedPrefix = QStringLiteral(
    "EXAMPLE::ERROR Mosquitto client connection failed - disconnecting, status is ");
inline const QString kMqttOnDisconnected =
    QStringLiteral("EXAMPLE::OnDisconnected client callback - Client disconnection");
inline const QString kMqttSolicited =
    QStringLiteral("EXAMPLE::OnDisconnected callback is solicited, this is correct");
inline const QString kMqttOnConnected =
    QStringLiteral("EXAMPLE::OnConnected client callback - Client connection was sucessful");
inline const QString kMqttSubscribedPrefix =
    QStringLiteral("EXAMPLE::Subscription confirmed for topic ");
inline const QString kMqttPing = QStringLiteral("EXAMPLE::Ping response client callback invoked");
inline const QString kMqttGreeting = QStringLiteral("Hallo From Brenox");

// What the user is told when the mirror cannot reach its broker.
inline const QString kMqttUnreachable =
    QStringLiteral("MQTT broker %1:%2 not reached: %3. Traffic is not mirrored.");
inline const QString kMqttLost = QStringLiteral(
    "MQTT broker connection lost: reconnecting; the mirror lines wait until it is back.");
inline const QString kMqttBackPrefix = QStringLiteral("MQTT broker connection back: ");

// The local broadcast server and its subscriber.
inline const QString kLocalServerOff = QStringLiteral("local server: %1:%2 not bound (%3)");
inline const QString kLocalClientDropped =
    QStringLiteral("local server: client %1 dropped, %2 bytes behind");
inline const QString kLocalBadPort = QStringLiteral("local server port is not a number: %1");
inline const QString kLocalTimeout = QStringLiteral("Connection timed out");
// The subscriber's link to the local server: %1 address, %2 port.
inline const QString kLocalNotReached =
    QStringLiteral("local server %1:%2 not reached: %3. Next attempt in %4 s.");
inline const QString kLocalClosed = QStringLiteral(
    "local server %1:%2 closed the connection: no traffic until it is back. Next attempt in %3 s.");
inline const QString kLocalAttempt =
    QStringLiteral("local server %1:%2: connecting again (attempt %3)");
inline const QString kLocalConnected = QStringLiteral("local server %1:%2 connected: receiving");
// The state word of the headless status line.
inline const QString kPeerConnecting = QStringLiteral("connecting to server");
inline const QString kPeerSubscribed = QStringLiteral("subscribed");
inline const QString kPeerClosed = QStringLiteral("server closed, reconnecting");
inline const QString kPeerRetrying = QStringLiteral("server not reached, reconnecting");

}  // namespace brenox::app::texts
