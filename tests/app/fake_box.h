#pragma once

// A stand-in box on 127.0.0.1 and the start of a home page, for the Qt test suites.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <cstdint>
#include <memory>
#include <span>

#include "app_test_env.h"
#include "brenox/link/envelope.h"
#include "brenox/link/record.h"
#include "brenox/settings/keys.h"
#include "live/live_hub.h"
#include "shell/home_page.h"
#include "shell/main_view.h"
#include "shell/root.h"

namespace brenox::app::test {

// Accepts the application and collects the command payloads it sends. Each connection has its
// own envelope reader; the newest connection is the one `send` writes to.
class FakeBox : public QObject {
public:
    FakeBox() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            auto* client = server_.nextPendingConnection();
            client_ = client;
            auto reader = std::make_shared<link::EnvelopeReader>();
            connect(client, &QTcpSocket::readyRead, this, [this, client, reader] {
                QByteArray b = client->readAll();
                for (auto& p : reader->feed(
                         std::span(reinterpret_cast<const uint8_t*>(b.data()), size_t(b.size()))))
                    commands.push_back(
                        QByteArray(reinterpret_cast<const char*>(p.data()), int(p.size())));
            });
        });
    }
    int port() const { return server_.serverPort(); }
    void send(const QByteArray& bytes) {
        if (client_) client_->write(bytes);
    }
    bool connected() const { return client_ != nullptr; }
    // The box ends the link.
    void close() {
        if (client_) client_->disconnectFromHost();
    }
    int count(const QByteArray& prefix) const {
        int n = 0;
        for (const auto& c : commands)
            if (c.startsWith(prefix)) ++n;
        return n;
    }
    bool received(const QByteArray& prefix) const { return count(prefix) > 0; }
    QList<QByteArray> commands;

private:
    QTcpServer server_;
    QPointer<QTcpSocket> client_;
};

// The application connects to a box on this loopback port over Wi-Fi as soon as the page starts.
inline void useBoxAt(settings::SettingsStore& store, quint16 port) {
    store.setInt(settings::keys::kConnectionType, 1);
    store.setBool(settings::keys::kAutoconnectBo, true);
    store.setString(settings::keys::kValideIpPrefTag, "127.0.0.1");
    AppServices::instance().boxPort = port;
}
inline void useBox(settings::SettingsStore& store, const FakeBox& box) { useBoxAt(store, box.port()); }

// One 84-byte record as the box sends it (received, channel 0).
inline QByteArray boxRecord(std::uint32_t id, std::span<const std::uint8_t> data,
                            std::uint64_t t = 1) {
    auto r = link::encodeRecord({id, t, data, 0, true, -1});
    return QByteArray(reinterpret_cast<const char*>(r.data()), int(r.size()));
}

// The home page with a model: on a first start the demo database is loaded and the tree
// restarts once before that. Null when it does not come within 10 s.
inline MyHomePage* startHome(RestartableRoot& root) {
    root.show();
    if (!QTest::qWaitFor(
            [&] {
                auto* view = root.mainView();
                return view && view->homePage() && view->homePage()->model();
            },
            10000))
        return nullptr;
    return root.mainView()->homePage();
}

// The home page with its cards page and a greeted box, in a window of `size`. Null when the box
// has not greeted within 5 s.
inline MyHomePage* greetedHome(RestartableRoot& root, QSize size) {
    root.resize(size);
    MyHomePage* home = startHome(root);
    if (!home || !QTest::qWaitFor(
                     [&] {
                         return home->cardsPage() && home->liveHub() &&
                                home->liveHub()->boxGreeted();
                     },
                     5000))
        return nullptr;
    return home;
}

}  // namespace brenox::app::test
