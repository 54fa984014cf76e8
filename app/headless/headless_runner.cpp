#include "headless/headless_runner.h"

#include <QTcpSocket>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>

#include "app_services.h"
#include "brenox/link/serial_rules.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/shell/headless_status.h"
#include "brenox/util/console.h"
#include "compose/live_pipeline.h"
#include "link/appl_port.h"
#include "link/port_texts.h"
#include "live/live_hub.h"
#include "serial/serial_port.h"

namespace brenox::app {

namespace keys = settings::keys;

namespace {
std::atomic<int> gSignal{0};
void onSignal(int sig) { gSignal = sig; }
}  // namespace

void HeadlessRunner::installSignalHandlers() {
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

HeadlessRunner::HeadlessRunner(QObject* parent) : QObject(parent) {}

void HeadlessRunner::start() {
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this] {
        if (int sig = gSignal.exchange(0)) {
            util::consoleLine(sig == SIGINT ? "stopping (SIGINT)" : "stopping (SIGTERM)");
            stop(0);
        }
    });
    poll->start(100);
    openPort();
}

void HeadlessRunner::openPort() {
    auto& store = AppServices::instance().settings();
    int type = int(store.intOr(keys::kConnectionType, 0));
    port_ = new ApplPort(type, nullptr, this);
    port_->setNotify([](const QString& text, int) { util::consoleLine(text.toStdString()); });
    connect(port_, &ApplPort::transportClosed, this, [this] {
        util::consoleLine("the box closed the connection");
        stop(1);
    });

    if (port_->isWifi()) {
        QString address = QString::fromStdString(
            store.stringOr(keys::kValideIpPrefTag, texts::kDefaultBoxAddress));
        if (!link::isValidIpv4(address.toStdString())) {
            util::consoleLine("not a valid box address: " + address.toStdString());
            stop(2);
            return;
        }
        connectToClient(address, this, [this, address](QTcpSocket* socket) {
            if (!socket) {
                util::consoleLine(
                    (texts::kNotAvailablePrefix + address + texts::kNotAvailableSuffix)
                        .toStdString());
                stop(1);
                return;
            }
            util::consoleLine((texts::kConnectedToPrefix + address).toStdString());
            if (!port_) return;
            port_->adoptSocket(socket);
            onConnected();
        });
        return;
    }
    QString name = QString::fromStdString(store.stringOr(keys::kSerialPort, ""));
    if (name.isEmpty()) {
        auto ports = platform::knownAdapterPorts(platform::listSerialPorts());
        if (ports.empty()) {
            util::consoleLine(texts::kNoBoxDetected);
            stop(1);
            return;
        }
        name = QString::fromStdString(ports.front().name);
    }
    if (!port_->connectToLinuxUsb(name)) {
        stop(1);
        return;
    }
    util::consoleLine("serial link " + name.toStdString());
    onConnected();
}

void HeadlessRunner::onConnected() {
    hub_ = makeLiveHub(selectedModel(), port_, false, this);
    auto line = [](const QString& text) { util::consoleLine(text.toStdString()); };
    connect(hub_, &LiveHub::toast, this, [line](const QString& text, int) { line(text); });
    connect(hub_, &LiveHub::busStateNotice, this, line);
    connect(hub_, &LiveHub::noAnswerFromBox, this, line);
    connect(hub_, &LiveHub::floatingNotice, this, line);
    connect(hub_, &LiveHub::restartRequested, this, [this] {
        // The same as the window's restart: a new port and a new pipeline.
        util::consoleLine("restart requested by the box");
        earlierRecords_ += hub_->records();
        hub_->deleteLater();
        port_->close();
        port_->deleteLater();
        QTimer::singleShot(0, this, [this] {
            if (!stopping_) openPort();
        });
    });
    hub_->start();
    auto* tick = new QTimer(hub_);
    connect(tick, &QTimer::timeout, this, [this] { printStatus(); });
    tick->start(1000);
}

void HeadlessRunner::printStatus(bool final) {
    if (!hub_) return;
    shell::StatusLine s = statusLineOf(*hub_);
    s.records += earlierRecords_;
    s.final = final;
    std::printf("%s\n", shell::formatStatusLine(s).c_str());
    std::fflush(stdout);
}

void HeadlessRunner::stop(int exitCode) {
    if (stopping_) return;
    stopping_ = true;
    // The final flush first, so the last line counts every record that arrived whole.
    if (hub_) {
        hub_->finish();
        printStatus(true);
    }
    if (port_) port_->close();
    AppServices::instance().settings().flush();
    Q_EMIT finished(exitCode);
}

}  // namespace brenox::app
