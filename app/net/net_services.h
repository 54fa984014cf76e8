#pragma once

// The network services of one home page, or of the headless run, from the same settings: in the
// publishing roles the local server and the MQTT publisher take the hub's mirror text (server
// first); in a subscribing role the local subscriber, which takes precedence, or the MQTT
// subscriber feed the hub's line path. UI thread.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include "brenox/net/net_rules.h"
#include "brenox/shell/home_state.h"
#include "brenox/util/backoff.h"

class QTcpSocket;
class QTimer;

namespace brenox::app {

struct AppServices;
class LiveHub;
class MqttClient;
class Server;

class NetServices : public QObject {
    Q_OBJECT
public:
    // The roles are read from the settings of `services` now; the clients take the MQTT
    // password from its credentials.
    explicit NetServices(AppServices& services, QObject* parent = nullptr);
    ~NetServices() override;

    const shell::ServerSnapshot& roles() const { return roles_; }

    // The home page's start: the local server and the MQTT publisher, as the settings say.
    void startPublishing();
    // Mirror text of `hub` goes to the publishers from now on.
    void setHub(LiveHub* hub);
    // The cards page's start in a subscribing role: frame lines from the peer go to `hub`.
    void startSubscribing(LiveHub* hub);

    // Publishes the text through the page's publishing client; nothing without one.
    void fncAddWriteToCloud(const QString& text);
    // Waits (event loop running) until the MQTT publisher has handed every line to the broker,
    // at most `ms`; true when nothing is left.
    bool drain(int ms);

    Server* server() const;
    MqttClient* publisher() const;
    // Subscribing to the local server: how the link stands, for a status line ("" otherwise).
    const QString& peerState() const { return peerState_; }
    // The subscriber's notices go to the console as well as to `toast`, unless the owner
    // prints the toasts itself (headless).
    void setConsoleEcho(bool on) { consoleEcho_ = on; }

Q_SIGNALS:
    // Something the user should see, and for how long.
    void toast(const QString& text, int seconds);

private:
    void onMirror(const QByteArray& text);
    // The local subscriber: one attempt to reach the server, and what follows a failed one or
    // the end of the connection (the next attempt after the back-off's wait).
    void connectPeer();
    void onPeerConnected(QTcpSocket* socket);
    void readPeer();
    void onPeerLost();
    void retryLater(const QString& why);
    void say(const QString& text);
    // Tells the user when the bridge did not connect.
    bool connectedOrSaySo(MqttClient* c);

    AppServices& services_;
    shell::ServerSnapshot roles_;
    QPointer<Server> server_;
    QPointer<MqttClient> publisher_;
    QPointer<MqttClient> subscriber_;
    QPointer<QTcpSocket> peer_;
    QPointer<LiveHub> hub_;
    net::LineJoiner joiner_;
    net::LocalEndpoint endpoint_;
    util::ReconnectBackoff backoff_;
    QTimer* retry_ = nullptr;
    QString peerState_;
    bool closing_ = false;
    bool consoleEcho_ = true;
};

}  // namespace brenox::app
