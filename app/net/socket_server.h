#pragma once

// The local broadcast server (module SocketServer): plain TCP, one frame line per line feed,
// written to every connected client; nothing is read from a client. UI thread.
//
// Ended connections leave the list at once, and `stop` closes the clients too. A client that
// reads slower than the traffic comes is dropped once its unsent bytes pass a bound, with a
// console line, so that it can neither grow memory without end nor hold up the others.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::app {

class Server : public QObject {
    Q_OBJECT
public:
    // Unsent bytes a client may have before it is dropped (about ten seconds of heavy traffic).
    static constexpr qint64 kMaxClientBacklog = 8 << 20;

    explicit Server(settings::SettingsStore& store, QObject* parent = nullptr);
    ~Server() override;

    // Binds to `_controllerLocalServerIp`:`_controllerLocalServerPort`; `running` tells the
    // outcome once `started` was emitted (a name may need a lookup first).
    void start();
    void onRequest(QTcpSocket* connection);
    void broadCast(const QByteArray& text);
    void stop();

    bool running() const { return running_; }
    quint16 serverPort() const;
    const QString& portText() const { return portText_; }
    int clientCount() const { return int(clients_.size()); }

Q_SIGNALS:
    void started(bool running);

private:
    void bindTo(const QString& address, quint16 port);
    void drop(QTcpSocket* client);

    settings::SettingsStore& store_;
    QPointer<QTcpServer> server_;
    bool running_ = false;
    QList<QTcpSocket*> clients_;
    QString portText_;
};

// Opens a TCP connection with a 7-second time-out. `done` gets the connected socket (owned by
// `context`), or null and the error's text; it runs later on the UI thread unless `context` went.
void connectToServer(const QString& address, quint16 port, QObject* context,
                     std::function<void(QTcpSocket* socket, const QString& error)> done);

}  // namespace brenox::app
