#include "net/net_services.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QThread>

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

NetServices::NetServices(QObject* parent)
    : QObject(parent), roles_(shell::ServerSnapshot::read(AppServices::instance().settings())) {}

NetServices::~NetServices() {
    if (server_) server_->stop();
    if (peer_) peer_->close();
}

Server* NetServices::server() const { return server_.data(); }
MqttClient* NetServices::publisher() const { return publisher_.data(); }

void NetServices::startPublishing() {
    if (roles_.localPublishes() && !server_) {
        server_ = new Server(this);
        server_->start();
    }
    if (roles_.mqttPublishes()) {
        mqttMainTask(QStringLiteral("Publish"), this, [this](MqttClientAppl& holder) {
            MqttClient* c = holder.client();
            if (!connectedOrSaySo(c)) return;
            publisher_ = c;
            connect(c, &MqttClient::notice, this,
                    [this](const QString& text) { Q_EMIT toast(text, kNoticeSeconds); });
            fncAddWriteToCloud(texts::kMqttGreeting);
        });
    }
}

bool NetServices::connectedOrSaySo(MqttClient* c) {
    if (c && c->isConnected()) return true;
    if (c && !c->failure().isEmpty()) Q_EMIT toast(c->failure(), kNoticeSeconds);
    return false;
}

void NetServices::setHub(LiveHub* hub) {
    if (hub_) disconnect(hub_, &LiveHub::mirrorText, this, &NetServices::onMirror);
    hub_ = hub;
    if (hub_) connect(hub_, &LiveHub::mirrorText, this, &NetServices::onMirror);
}

void NetServices::onMirror(const QByteArray& text) {
    if (server_) server_->broadCast(text);
    if (publisher_) fncAddWriteToCloud(QString::fromLatin1(text));
}

void NetServices::fncAddWriteToCloud(const QString& text) {
    if (publisher_) publisher_->publishText(text);
}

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
    hub_ = hub;
    auto& store = AppServices::instance().settings();
    if (roles_.localSubscribes()) {
        const net::LocalEndpoint e = net::localEndpoint(store);
        if (!e.port) {
            const QString text = texts::kLocalBadPort.arg(QString::fromStdString(e.portText));
            console(text);
            Q_EMIT toast(text, kNoticeSeconds);
            return;
        }
        connectToServer(QString::fromStdString(e.address), *e.port, this,
                        [this](QTcpSocket* socket, const QString& error) {
                            if (!socket) {
                                console(error);
                                Q_EMIT toast(error, kNoticeSeconds);
                                return;
                            }
                            peer_ = socket;
                            connect(socket, &QTcpSocket::readyRead, this, [this] {
                                if (!peer_) return;
                                const QByteArray chunk = peer_->readAll();
                                const std::string lines = joiner_.take(
                                    std::string_view(chunk.constData(), size_t(chunk.size())));
                                if (!lines.empty() && hub_)
                                    hub_->onPeerText(QByteArray::fromStdString(lines));
                            });
                        });
        return;
    }
    if (!roles_.mqttSubscribes()) return;
    const QString variant = QString::fromStdString(
        store.stringOr(settings::keys::kMqttServerVariant, "Publish"));
    mqttMainTask(variant, this, [this](MqttClientAppl& holder) {
        MqttClient* c = holder.client();
        if (!connectedOrSaySo(c)) return;
        subscriber_ = c;
        connect(c, &MqttClient::notice, this,
                [this](const QString& text) { Q_EMIT toast(text, kNoticeSeconds); });
        connect(c, &MqttClient::messageReceived, this, [this](const QByteArray& payload) {
            if (hub_) hub_->onPeerText(payload);
        });
    });
}

}  // namespace brenox::app
