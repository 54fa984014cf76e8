/*
 * Runs the live services without a window and prints a status line every second. Start-up first
 * moves the old secrets, then starts the network services, and then either subscribes to a network
 * peer or opens the port to the box. Each successful link gets a new hub, and the records of
 * earlier hubs are added to the totals. A lost link leads to another attempt or to the end of the
 * run, and every end goes through stop, which emits the exit code once.
 */
#include "headless/headless_runner.h"

#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>

#include "app_services.h"
#include "brenox/live/statistics_texts.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/live/headless_status.h"
#include "brenox/util/console.h"
#include "compose/live_connection.h"
#include "compose/live_pipeline.h"
#include "link/appl_port.h"
#include "link/port_texts.h"
#include "live/live_hub.h"
#include "net/mqtt_client.h"
#include "net/net_services.h"
#include "net/secret_migration.h"

namespace brenox::app {

namespace keys = settings::keys;

namespace {
// Holds the number of the last signal, with 0 for none. The handler only stores it, because little
// else is allowed inside a signal handler; the timer in start does the real work.
std::atomic<int> gSignal{0};
void onSignal(int sig) { gSignal = sig; }
}  // namespace

void HeadlessRunner::installSignalHandlers() {
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
#ifdef SIGPIPE
    // Writing to a connection closed by the other side then returns an error instead of ending the
    // process. The guard is for platforms without this signal.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

HeadlessRunner::HeadlessRunner(AppServices& services, QObject* parent)
    : QObject(parent), services_(services) {}

void HeadlessRunner::start() {
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this] {
        // The exchange reads and clears in one step, so a signal is handled once. Two signals
        // within one 100 ms interval leave only the later one.
        if (int sig = gSignal.exchange(0)) {
            util::consoleLine(sig == SIGINT ? "stopping (SIGINT)" : "stopping (SIGTERM)");
            stop(0);
        }
    });
    poll->start(100);
    // Old pass phrases leave the settings file here as they do in the window, before the
    // services read any of them.
    moveLegacySecrets(
        services_.settings(), services_.credentials(),
        [](const QString& line) { util::consoleLine(line.toStdString()); },
        [self = QPointer<HeadlessRunner>(this)] {
            // The callback may run after this object is gone or after a signal has stopped the
            // run. In both cases no services may start.
            if (self && !self->stopping_) self->startServices();
        });
}

void HeadlessRunner::startServices() {
    // The same services as the window's home page, from the same settings.
    net_ = new NetServices(services_, this);
    net_->setConsoleEcho(false);
    connect(net_, &NetServices::toast, this,
            [](const QString& text, int) { util::consoleLine(text.toStdString()); });
    // A subscriber gets its traffic from the network, so no port is opened on this path.
    if (net_->roles().subscribes()) {
        startSubscriber();
        return;
    }
    net_->startPublishing();
    openPort();
}

void HeadlessRunner::startSubscriber() {
    util::consoleLine("subscribe mode: no box, traffic from the network peer");
    makeHub(false);
    hub_->startPeer();
    net_->startSubscribing(hub_);
}

// Replaces hub_ without deleting the old hub; callers that replace one must do that first. Without
// a port or a connection the hub is built with a null port.
LiveHub* HeadlessRunner::makeHub(bool onPort) {
    auto model = selectedModel(services_.settings());
    hub_ = onPort && connection_ ? connection_->makeHub(std::move(model), true, this)
                                 : makeLiveHub(services_, std::move(model), nullptr, false, this);
    // The timer belongs to the hub, so deleting the hub also ends its status ticks and two timers
    // do not go on side by side.
    auto* tick = new QTimer(hub_);
    connect(tick, &QTimer::timeout, this, [this] { printStatus(); });
    tick->start(1000);
    return hub_;
}

void HeadlessRunner::openPort() {
    ConnectorMessages messages;
    messages.say = [](const QString& text, int) { util::consoleLine(text.toStdString()); };
    connection_ = new LiveConnection(services_, chooser_, std::move(messages), false, this);
    port_ = &connection_->port();
    connector_ = &connection_->connector();
    connect(port_, &ApplPort::transportClosed, this, &HeadlessRunner::onLinkLost);
    // Also set again after a restart requested by the box, so a failure of that first attempt ends
    // the run instead of leading to another try.
    firstAttempt_ = true;
    connect(connector_, &BoxConnector::finishedWith, this, [this](BoxConnector::Outcome outcome) {
        if (stopping_) return;
        const bool ok = outcome == BoxConnector::Outcome::Connected;
        // Reads the flag and clears it in one step, so every later outcome on this connection
        // counts as a reconnect.
        if (std::exchange(firstAttempt_, false)) {
            // Without a first link there is nothing to log: the run ends.
            if (!ok) {
                // The exit code is 2 for a bad address and 1 for any other failure of the first
                // attempt.
                stop(outcome == BoxConnector::Outcome::BadAddress ? 2 : 1);
                return;
            }
            if (!port_->isWifi())
                util::consoleLine("serial link " + connector_->target().toStdString());
            onConnected();
            return;
        }
        if (!ok) {
            scheduleReconnect();
            return;
        }
        util::consoleLine(
            (texts::kConnectedToPrefix + connector_->reconnectTarget()).toStdString());
        reconnect_.onConnected();
        linkText_.clear();
        if (hub_) {
            // Keeps the total from falling back: after 1200 records on the old hub and 300 on the
            // new one, the status line shows 1500.
            earlierRecords_ += hub_->records();
            hub_->deleteLater();
        }
        onConnected();
    });
    // Comes last, so finishedWith is already connected whenever the outcome is reported.
    connector_->connectBox();
}

// Builds the hub for a fresh link and connects the network services and all notices before start,
// so nothing the hub reports from then on is missed.
void HeadlessRunner::onConnected() {
    makeHub(true);
    net_->setHub(hub_);
    auto line = [](const QString& text) { util::consoleLine(text.toStdString()); };
    connect(hub_, &LiveHub::toast, this, [line](const QString& text, int) { line(text); });
    connect(hub_, &LiveHub::busStateNotice, this, line);
    connect(hub_, &LiveHub::noAnswerFromBox, this, line);
    connect(hub_, &LiveHub::floatingNotice, this, line);
    connect(hub_, &LiveHub::quietChanged, this, [](bool quiet) {
        if (quiet) util::consoleLine(std::string(live::texts::kNoTraffic));
    });
    connect(hub_, &LiveHub::restartRequested, this, [this] {
        // The same as the window's restart: a new port and a new pipeline.
        util::consoleLine("restart requested by the box");
        // Counted here because the new connection begins with a first attempt, and that branch
        // does not add the old hub's records.
        earlierRecords_ += hub_->records();
        hub_->deleteLater();
        // The same as the window's restart: the live connection goes, a new one is built.
        port_->close();
        connection_->deleteLater();
        // Opening waits for the event loop, so the new connection is not built inside a signal of
        // the hub that is going away.
        QTimer::singleShot(0, this, [this] {
            if (!stopping_) openPort();
        });
    });
    hub_->start();
}

void HeadlessRunner::onLinkLost() {
    // stop closes the port itself, and that must not be taken for a lost link.
    if (stopping_) return;
    util::consoleLine(std::string(link::texts::kLinkLost));
    // Without automatic reconnection, which is the default, a lost link ends the run with code 1.
    if (!services_.settings().boolOr(keys::kAutoconnectBo, false)) {
        util::consoleLine("the box closed the connection");
        stop(1);
        return;
    }
    // The hub has handed on what arrived; it stays for the status line until the next one.
    if (hub_) hub_->finish();
    reconnect_.onLost();
    scheduleReconnect();
}

// Waits for the next pause and then tries once. The outcome returns through finishedWith, where a
// failure calls this again, so the attempts go on until one succeeds or the run stops.
void HeadlessRunner::scheduleReconnect() {
    const auto pause = reconnect_.next();
    linkText_ = reconnect_.waitingText(pause);
    util::consoleLine(linkText_);
    QTimer::singleShot(pause, this, [this] {
        // The run may have stopped or the connection may have gone during the pause.
        if (stopping_ || !port_ || !connector_) return;
        linkText_ = reconnect_.attemptText(connector_->reconnectTarget().toStdString());
        util::consoleLine(linkText_);
        connector_->reconnect();
    });
}

void HeadlessRunner::printStatus(bool final) {
    if (!hub_) return;
    live::StatusLine s = statusLineOf(*hub_);
    s.records += earlierRecords_;
    s.link = linkText_;
    s.final = final;
    if (net_) s.peerState = net_->peerState().toStdString();
    std::printf("%s\n", live::formatStatusLine(s).c_str());
    // Output to a pipe or a file is buffered, so each line is flushed to reach its reader at once.
    std::fflush(stdout);
}

// Only the first call has an effect, so finished is emitted once. stopping_ is set before anything
// else, because closing the port and draining may bring signals whose slots check it.
void HeadlessRunner::stop(int exitCode) {
    if (stopping_) return;
    stopping_ = true;
    // The final flush first, so the last line counts every record that arrived whole.
    if (hub_) {
        hub_->finish();
        printStatus(true);
    }
    if (port_) port_->close();
    // The last mirror lines are still in the QoS 2 exchange with the broker.
    if (net_ && net_->publisher()) {
        const bool drained = net_->drain(3000);
        util::consoleLine("MQTT: " + std::to_string(net_->publisher()->publishedLines()) +
                          " lines published" +
                          (drained ? "" : ", not all acknowledged by the broker"));
    }
    // Settings are written out before finished, since its receiver may end the program.
    services_.settings().flush();
    Q_EMIT finished(exitCode);
}

}  // namespace brenox::app
