/*
 * Starts the network ends that the roles in the settings ask for and carries frame text between
 * them and the hub. Outgoing text arrives through the hub's mirrorText signal in onMirror, which
 * passes it to the local server and the MQTT publisher. Incoming text comes from a TCP peer,
 * through readPeer, or from an MQTT subscriber, and both paths end in the hub's onPeerText. The
 * TCP link runs as a cycle: connectPeer leads to onPeerConnected or retryLater, and a lost link
 * leads to onPeerLost. These steps share peer_, backoff_ and the single-shot timer retry_, which
 * starts the next round.
 */
#include "net/net_services.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include "app_services.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/console.h"
#include "live/live_hub.h"
#include "net/mqtt_client.h"
#include "net/net_texts.h"
#include "net/socket_server.h"

namespace brenox::app {

namespace {
void console(const QString& line) { util::consoleLine(line.toStdString()); }
constexpr int kNoticeSeconds = 10;
}  // namespace

NetServices::NetServices(AppServices& services, QObject* parent)
    : QObject(parent),
      services_(services),
      roles_(shell::ServerSnapshot::read(services.settings())) {}

NetServices::~NetServices() {
    // Set before anything is torn down, so that a late callback of the peer link returns at once
    // and starts no further attempt.
    closing_ = true;
    if (server_) server_->stop();
    if (peer_) {
        // Cut before the close, because closing a socket can emit disconnected at once and would
        // run onPeerLost on an object that is being destroyed.
        peer_->disconnect(this);
        peer_->close();
    }
}

Server* NetServices::server() const { return server_.data(); }
MqttClient* NetServices::publisher() const { return publisher_.data(); }

void NetServices::startPublishing() {
    // The test of server_ keeps a second call from making a second server on the same port.
    if (roles_.localPublishes() && !server_) {
        server_ = new Server(services_.settings(), this);
        server_->start();
    }
    if (roles_.mqttPublishes()) {
        mqttMainTask(services_, QStringLiteral("Publish"), this, [this](MqttClientAppl& holder) {
            MqttClient* c = holder.client();
            if (!connectedOrSaySo(c)) return;
            // Set only for a client that reports itself connected, so mirror text that comes
            // earlier goes to the local server alone.
            publisher_ = c;
            connect(c, &MqttClient::notice, this,
                    [this](const QString& text) { Q_EMIT toast(text, kNoticeSeconds); });
            // Goes through publisher_, so it must follow the assignment above; before it the text
            // would be dropped without a word.
            fncAddWriteToCloud(texts::kMqttGreeting);
        });
    }
}

// A null client, or one that is not connected but has no failure text, gives false without a
// toast.
bool NetServices::connectedOrSaySo(MqttClient* c) {
    if (c && c->isConnected()) return true;
    if (c && !c->failure().isEmpty()) Q_EMIT toast(c->failure(), kNoticeSeconds);
    return false;
}

void NetServices::setHub(LiveHub* hub) {
    // Without this, an earlier hub would go on feeding the publishers, and setting the same hub
    // twice would publish each of its lines twice. A null hub just ends the mirroring.
    if (hub_) disconnect(hub_, &LiveHub::mirrorText, this, &NetServices::onMirror);
    hub_ = hub;
    if (hub_) connect(hub_, &LiveHub::mirrorText, this, &NetServices::onMirror);
}

void NetServices::onMirror(const QByteArray& text) {
    if (server_) server_->broadCast(text);
    // Latin-1 maps each byte to one character, so no byte is lost or rejected: 0xE9 becomes
    // U+00E9, where decoding as UTF-8 could fail.
    if (publisher_) fncAddWriteToCloud(QString::fromLatin1(text));
}

void NetServices::fncAddWriteToCloud(const QString& text) {
    if (publisher_) publisher_->publishText(text);
}

// Acknowledgements are only taken in while events are processed, hence the processEvents call in
// each turn. Those events may also delete the client, so publisher_ is tested again every time,
// and a client that is gone counts as nothing left. With 0 ms the loop is skipped and only the
// final count decides.
bool NetServices::drain(int ms) {
    if (!publisher_) return true;
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (!publisher_ || publisher_->unacknowledged() == 0) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return !publisher_ || publisher_->unacknowledged() == 0;
}

void NetServices::startSubscribing(LiveHub* hub) {
    // Unlike setHub, this does not connect mirrorText, so the call itself opens no way from the
    // hub back to the publishers.
    hub_ = hub;
    auto& store = services_.settings();
    if (roles_.localSubscribes()) {
        endpoint_ = net::localEndpoint(store);
        // A bad port ends the call before any timer exists, since waiting cannot mend a setting.
        // The MQTT subscriber is not tried in its place.
        if (!endpoint_.port) {
            const QString text =
                texts::kLocalBadPort.arg(QString::fromStdString(endpoint_.portText));
            say(text);
            return;
        }
        // Must exist before the first attempt, because retryLater and onPeerLost start it without
        // a null test.
        retry_ = new QTimer(this);
        retry_->setSingleShot(true);
        connect(retry_, &QTimer::timeout, this, &NetServices::connectPeer);
        connectPeer();
        return;
    }
    if (!roles_.mqttSubscribes()) return;
    const QString variant = QString::fromStdString(
        store.stringOr(settings::keys::kMqttServerVariant, "Publish"));
    mqttMainTask(services_, variant, this, [this](MqttClientAppl& holder) {
        MqttClient* c = holder.client();
        if (!connectedOrSaySo(c)) return;
        subscriber_ = c;
        connect(c, &MqttClient::notice, this,
                [this](const QString& text) { Q_EMIT toast(text, kNoticeSeconds); });
        // A payload goes to the hub as it came, without the line joiner that readPeer needs for
        // TCP chunks.
        connect(c, &MqttClient::messageReceived, this, [this](const QByteArray& payload) {
            if (hub_) hub_->onPeerText(payload);
        });
    });
}

namespace {
QString where(const net::LocalEndpoint& e) { return QString::fromStdString(e.address); }
}  // namespace

void NetServices::say(const QString& text) {
    if (consoleEcho_) console(text);
    Q_EMIT toast(text, kNoticeSeconds);
}

void NetServices::connectPeer() {
    if (closing_ || peer_) return;
    // The back-off counts the waits: every attempt after one is a retry.
    if (const int attempt = backoff_.attempts(); attempt > 0) {
        const QString text =
            texts::kLocalAttempt.arg(where(endpoint_)).arg(*endpoint_.port).arg(attempt);
        say(text);
    } else if (peerState_.isEmpty()) {
        peerState_ = texts::kPeerConnecting;
    }
    connectToServer(where(endpoint_), *endpoint_.port, this,
                    [this](QTcpSocket* socket, const QString& error) {
                        if (socket)
                            onPeerConnected(socket);
                        else
                            retryLater(error);
                    });
}

void NetServices::onPeerConnected(QTcpSocket* socket) {
    if (closing_) return;
    // Worked out before the back-off and peerState_ are overwritten below. A first attempt that
    // succeeds has 0 attempts and the connecting state, so it stays silent; a connection after a
    // failure or a loss is announced.
    const bool again = backoff_.attempts() > 0 || peerState_ != texts::kPeerConnecting;
    backoff_.reset();
    peer_ = socket;
    // A line cut by the old connection's end must not join the new connection's first.
    joiner_ = net::LineJoiner();
    peerState_ = texts::kPeerSubscribed;
    if (again) {
        const QString text = texts::kLocalConnected.arg(where(endpoint_)).arg(*endpoint_.port);
        say(text);
    }
    connect(socket, &QTcpSocket::readyRead, this, &NetServices::readPeer);
    connect(socket, &QTcpSocket::disconnected, this, &NetServices::onPeerLost);
    // A reset connection may end in an error without a clean close.
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] {
        if (socket->state() == QAbstractSocket::UnconnectedState) onPeerLost();
    });
}

void NetServices::readPeer() {
    if (!peer_) return;
    const QByteArray chunk = peer_->readAll();
    // The view points into chunk, which therefore has to live until take returns. The joiner keeps
    // state between calls, and an empty result means there is nothing to hand on yet.
    const std::string lines =
        joiner_.take(std::string_view(chunk.constData(), size_t(chunk.size())));
    if (!lines.empty() && hub_) hub_->onPeerText(QByteArray::fromStdString(lines));
}

void NetServices::onPeerLost() {
    // One loss can arrive both as disconnected and as an error. The first call clears peer_, so
    // the second stops here and the back-off advances only once.
    if (closing_ || !peer_) return;
    readPeer();  // what came with the close
    QTcpSocket* socket = peer_;
    peer_ = nullptr;
    socket->disconnect(this);
    // Deleted later because this runs inside one of the socket's own signals.
    socket->deleteLater();
    const int wait = backoff_.nextDelayMs();
    peerState_ = texts::kPeerClosed;
    const QString text =
        texts::kLocalClosed.arg(where(endpoint_)).arg(*endpoint_.port).arg(wait / 1000);
    say(text);
    retry_->start(wait);
}

void NetServices::retryLater(const QString& why) {
    if (closing_) return;
    const int wait = backoff_.nextDelayMs();
    // After a lost link the state word stays at closed while the attempts fail; the retrying word
    // is for a server that has not been reached so far.
    if (peerState_ != texts::kPeerClosed) peerState_ = texts::kPeerRetrying;
    const QString text = texts::kLocalNotReached.arg(where(endpoint_))
                             .arg(*endpoint_.port)
                             .arg(why)
                             .arg(wait / 1000);
    say(text);
    retry_->start(wait);
}

}  // namespace brenox::app
