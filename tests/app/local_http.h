/*
 * Collects what a connection sends until the blank line that ends an HTTP header, then writes one
 * reply and closes the link. A test stores bodies with put(), builds addresses with url() and
 * reads requested() to see which paths were asked for, in order and with repeats. Replies are made
 * from signals on the event loop, so a test has to let that loop run while it waits.
 */
#pragma once

// A small HTTP/1.0 file server on 127.0.0.1 for the update tests: GET of a known path answers
// 200 with its bytes, anything else 404. Lives as long as the test keeps it.

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>

namespace brenox::app::test {

class LocalHttp : public QTcpServer {
public:
    LocalHttp() {
        // Port 0 lets the system pick a free port; url() reads the number back through
        // serverPort().
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] { answer(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }
    void put(const QString& path, QByteArray body) { files_[path] = std::move(body); }
    QStringList requested() const { return requested_; }

private:
    void answer(QTcpSocket* s) {
        QByteArray& in = pending_[s];
        in += s->readAll();
        // A header may arrive in pieces: until its blank line is in, the bytes stay in pending_.
        if (!in.contains("\r\n\r\n")) return;
        const QList<QByteArray> first = in.left(in.indexOf("\r\n")).split(' ');
        pending_.remove(s);
        const QString path = first.size() > 1 ? QString::fromUtf8(first[1]) : QString();
        requested_ << path;
        QByteArray reply;
        if (files_.contains(path)) {
            const QByteArray& body = files_[path];
            reply = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\n\r\n" + body;
        } else {
            reply = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        }
        s->write(reply);
        s->disconnectFromHost();
    }
    QMap<QString, QByteArray> files_;
    QMap<QTcpSocket*, QByteArray> pending_;
    QStringList requested_;
};

}  // namespace brenox::app::test
