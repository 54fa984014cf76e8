#pragma once

// The MQTT bridge (module mqttClient): `MqttClient` is one connection to a broker on
// libmosquitto, whose network thread does all socket work; its callbacks only queue events to
// this object on the UI thread, so nothing here blocks the UI. `MqttClientAppl` is the one holder
// of the current client and topic; `mqttMainTask` starts a new connection in it.
//
// Unlike a client that stays down after a drop (and silently loses the mirror lines of that time),
// a client that was connected once reconnects by itself: lines published meanwhile wait in a
// bounded queue and go out in order when the broker is back; what the bound forced out is counted
// and reported.

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "brenox/net/net_rules.h"

struct mosquitto;
struct mosquitto_message;

namespace brenox::app {

struct AppServices;

class MqttClient : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::string host;
        int port = net::kDefaultMqttPort;
        std::optional<net::Credentials> credentials;
        std::string topic{net::kDefaultTopic};
        bool subscribe = false;  // subscribe to the topic at every connect
        std::string clientId;    // empty: ten random letters and digits
    };
    // Mirror lines kept while the broker is away, in bytes.
    static constexpr qsizetype kMaxPendingBytes = 16 << 20;
    // A first connect that has not been acknowledged by then counts as failed.
    static constexpr int kConnectTimeoutMs = 10000;
    // How long our lines wait at most behind the library's resends after a reconnection.
    static constexpr int kResendWaitMs = 5000;

    explicit MqttClient(Options options, QObject* parent = nullptr);
    // Disconnects and waits for the network thread.
    ~MqttClient() override;

    // Connects in the background; `connectDone` tells the outcome.
    void start();
    // Closes the connection; no reconnection follows.
    void disconnectFromBroker();
    bool isConnected() const { return connected_; }
    const QString& clientId() const { return clientId_; }
    const Options& options() const { return options_; }

    // Publishes `text` (QoS 2, no retain) with the payload byte rule. While reconnecting the text
    // waits; before the first connection and after a failed one it is dropped.
    void publishText(const QString& text);
    // Lines that waited for a reconnection and were then dropped by the queue's bound.
    quint64 droppedLines() const { return droppedLines_; }
    // Lines handed to the broker so far (greeting included).
    quint64 publishedLines() const { return publishedLines_; }
    // Publications not yet completed by the broker (QoS 2 handshake), waiting ones included.
    quint64 unacknowledged() const;
    // What the user was told when the first connection failed ("" otherwise).
    const QString& failure() const { return failure_; }

Q_SIGNALS:
    void connectDone(bool connected);
    // Every received message's payload, in arrival order.
    void messageReceived(const QByteArray& payload);
    // A console diagnostic line.
    void diagnostic(const QString& line);
    // Something the user should see (connection failed, lost, back).
    void notice(const QString& text);

private:
    // Network thread: these only queue to the UI thread.
    static void onConnectCb(mosquitto*, void* self, int rc);
    static void onDisconnectCb(mosquitto*, void* self, int rc);
    static void onSubscribeCb(mosquitto*, void* self, int mid, int count, const int* granted);
    static void onMessageCb(mosquitto*, void* self, const mosquitto_message* msg);
    static void onPublishCb(mosquitto*, void* self, int mid);
    static void onLogCb(mosquitto*, void* self, int level, const char* text);

    void handleConnect(int rc);
    void handleDisconnect(int rc);
    void failConnect(const QString& status);
    void sendPending();
    // Ends the wait behind the library's own resends (all completed, or the wait ran out).
    void releasePending();
    bool publishNow(const QByteArray& payload);
    void stopThread();

    Options options_;
    QString clientId_;
    mosquitto* mosq_ = nullptr;
    QFuture<int> startTask_;  // connect and thread start, off the UI thread
    bool threadRunning_ = false;
    bool connected_ = false;
    bool everConnected_ = false;
    bool failed_ = false;
    bool closing_ = false;
    int lastConnack_ = 0;
    std::deque<QByteArray> pending_;
    qsizetype pendingBytes_ = 0;
    quint64 waitedLines_ = 0;
    quint64 droppedLines_ = 0;
    quint64 published_ = 0;
    quint64 publishedLines_ = 0;
    std::atomic<quint64> completed_{0};  // written on the network thread
    // After a reconnection our lines wait until what the library held from before the drop
    // went out again; read on the network thread.
    std::atomic<bool> holding_{false};
    int connects_ = 0;
    QString failure_;
};

// The bridge's holder, one for the whole application, made at its first use.
class MqttClientAppl : public QObject {
    Q_OBJECT
public:
    static MqttClientAppl& instance();
    MqttClient* client() const { return client_; }
    const QString& topic() const { return topic_; }
    // Puts a new client in; the previous one is closed (it would otherwise publish twice).
    void replace(MqttClient* client, const QString& topic);

private:
    using QObject::QObject;
    QPointer<MqttClient> client_;
    QString topic_;
};

// The name of the MQTT password in the credential store, and the name an earlier preferences
// page used (moved to the first at start).
inline const QString kMqttPasswordName = QStringLiteral("mqtt-password");
inline const QString kMqttPasswordOldName = QStringLiteral("mqtt");

// Where no keychain runs (a headless logger), the password comes from a file only its owner can
// read, named by BRENOX_MQTT_PASSWORD_FILE, or from BRENOX_MQTT_PASSWORD; the file wins. These
// take precedence over the credential store. nullopt when neither gives one; `why` then says why
// a named file was refused (empty when none was named).
inline constexpr char kMqttPasswordFileVariable[] = "BRENOX_MQTT_PASSWORD_FILE";
inline constexpr char kMqttPasswordVariable[] = "BRENOX_MQTT_PASSWORD";
std::optional<QString> mqttPasswordFromEnvironment(QString* why);

// Connects (and in any role but "Publish" subscribes) from the settings and the password (from
// the environment, else the credential store);
// `done` runs on the UI thread once the connection succeeded or failed, unless `context` is
// gone. Diagnostics go to the console.
void mqttMainTask(AppServices& services, const QString& role, QObject* context,
                  std::function<void(MqttClientAppl&)> done);

}  // namespace brenox::app
