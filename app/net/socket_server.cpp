/*
 * Runs a TCP server that writes the same text to its connected clients, and holds the function
 * with which a subscriber connects to such a server. For the server, start finds the address and
 * bindTo listens on it, and the started signal reports the outcome. Accepted sockets go through
 * onRequest into clients_, which broadCast walks and from which drop, stop and a socket's own
 * disconnect take them out. connectToServer shares no state with the class; it only turns several
 * socket and timer signals into one answer.
 */
#include "net/socket_server.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <utility>

#include "brenox/net/net_rules.h"
#include "brenox/util/console.h"
#include "net/net_texts.h"

namespace brenox::app {

namespace {
constexpr int kConnectTimeoutMs = 7000;
void console(const QString& line) { util::consoleLine(line.toStdString()); }
}  // namespace

Server::Server(settings::SettingsStore& store, QObject* parent) : QObject(parent), store_(store) {}

Server::~Server() { stop(); }

void Server::start() {
    const net::LocalEndpoint e = net::localEndpoint(store_);
    portText_ = QString::fromStdString(e.portText);
    const QString address = QString::fromStdString(e.address);
    if (!e.port) {
        console(texts::kLocalServerOff.arg(address, portText_, QStringLiteral("not a port number")));
        // Emitted from the event loop, not from within start, so a caller may connect to started
        // after calling start.
        QTimer::singleShot(0, this, [this] { Q_EMIT started(false); });
        return;
    }
    const quint16 port = *e.port;
    if (!QHostAddress(address).isNull()) {
        QTimer::singleShot(0, this, [this, address, port] { bindTo(address, port); });
        return;
    }
    QHostInfo::lookupHost(address, this, [this, address, port](const QHostInfo& info) {
        if (info.addresses().isEmpty()) {
            console(texts::kLocalServerOff.arg(address, portText_, info.errorString()));
            Q_EMIT started(false);
            return;
        }
        // Only the first address of the lookup is tried; if it cannot be bound, the server stays
        // off.
        bindTo(info.addresses().front().toString(), port);
    });
}

void Server::bindTo(const QString& address, quint16 port) {
    auto* server = new QTcpServer(this);
    if (!server->listen(QHostAddress(address), port)) {
        // A port in use leaves the server off; the rest of the application carries on.
        console(texts::kLocalServerOff.arg(address, portText_, server->errorString()));
        delete server;
        running_ = false;
        Q_EMIT started(false);
        return;
    }
    server_ = server;
    running_ = true;
    connect(server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied. stop sets
        // server_ to null, hence the test in each turn.
        while (server_ && server_->hasPendingConnections())
            onRequest(server_->nextPendingConnection());
    });
    Q_EMIT started(true);
}

quint16 Server::serverPort() const { return server_ ? server_->serverPort() : 0; }

void Server::onRequest(QTcpSocket* connection) {
    if (!connection || clients_.contains(connection)) return;
    // A socket from nextPendingConnection is a child of the QTcpServer and would be deleted with
    // it; as a child of this object it is left for stop to close.
    connection->setParent(this);
    clients_.push_back(connection);
    // Nothing is read from a client; what it sends is thrown away so it cannot pile up.
    connect(connection, &QTcpSocket::readyRead, connection,
            [connection] { connection->skip(connection->bytesAvailable()); });
    connect(connection, &QTcpSocket::disconnected, this, [this, connection] {
        clients_.removeOne(connection);
        connection->deleteLater();
    });
}

void Server::broadCast(const QByteArray& text) {
    if (text.isEmpty()) return;
    // Writes may end a connection (and so change the list): walk a copy.
    const QList<QTcpSocket*> clients = clients_;
    for (QTcpSocket* c : clients) {
        if (c->state() != QAbstractSocket::ConnectedState) continue;
        // Tested before the write, so a client at exactly 8388608 unsent bytes still gets this
        // text, and a backlog can pass the bound by one text before the next call drops the
        // client.
        if (c->bytesToWrite() > kMaxClientBacklog) {
            drop(c);
            continue;
        }
        c->write(text);
    }
}

void Server::drop(QTcpSocket* client) {
    // Written before abort, which discards the unsent bytes and clears the peer's address.
    console(texts::kLocalClientDropped.arg(
        client->peerAddress().toString() + ":" + QString::number(client->peerPort()),
        QString::number(client->bytesToWrite())));
    clients_.removeOne(client);
    // abort emits disconnected at once; with the handler still connected, the client would be
    // taken out and scheduled for deletion a second time.
    client->disconnect(this);
    client->abort();
    client->deleteLater();
}

void Server::stop() {
    if (server_) {
        server_->close();
        server_->deleteLater();
        server_ = nullptr;
    }
    running_ = false;
    // The member is emptied first, so nothing that runs during the loop finds a client that is
    // being closed.
    const QList<QTcpSocket*> clients = std::exchange(clients_, {});
    for (QTcpSocket* c : clients) {
        c->disconnect(this);
        c->disconnectFromHost();
        c->deleteLater();
    }
}

void connectToServer(const QString& address, quint16 port, QObject* context,
                     std::function<void(QTcpSocket* socket, const QString& error)> done) {
    auto* socket = new QTcpSocket(context);
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    // Shared by all copies of finish, one in each handler below. The first signal to arrive
    // decides; later ones, such as an error on a socket already handed over, are ignored, so done
    // runs at most once.
    auto over = std::make_shared<bool>(false);
    auto finish = [socket, timer, done, over](bool ok, const QString& error) {
        if (std::exchange(*over, true)) return;
        timer->stop();
        if (ok) {
            done(socket, QString());
            return;
        }
        socket->abort();
        socket->deleteLater();
        done(nullptr, error);
    };
    QObject::connect(socket, &QTcpSocket::connected, socket, [finish] { finish(true, {}); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
                     [socket, finish](QAbstractSocket::SocketError) {
                         finish(false, socket->errorString());
                     });
    QObject::connect(timer, &QTimer::timeout, socket,
                     [finish] { finish(false, texts::kLocalTimeout); });
    timer->start(kConnectTimeoutMs);
    // Comes last, so that the handlers and the timer are in place before the socket can report
    // anything.
    socket->connectToHost(address, port);
}

}  // namespace brenox::app
