/*
 * Runs a core session on the Qt event loop. Port chunks or peer text go in; what the session
 * reports comes back through the Output object as signals, port writes or a settings save. start()
 * or startPeer() begins the session and creates the two timers that drive it, and finish() ends it
 * and stops them.
 */
#include "live/live_hub.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

#include "brenox/settings/settings_store.h"
#include "link/appl_port.h"
#include "live/live_texts.h"

namespace brenox::app {

namespace {

// Copies the bytes, so a slot may keep the array after the memory behind the span is reused.
QByteArray bytesOf(std::span<const std::uint8_t> s) {
    return QByteArray(reinterpret_cast<const char*>(s.data()), qsizetype(s.size()));
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

// One clock for every hub: the trace model outlives a connection, and the refresh times it
// keeps must not fall back when the next connection's hub starts.
std::int64_t pipelineMillis() {
    // Started on the first call and kept for the life of the process: if that call was ten seconds
    // ago, a new hub reads about 10000, not 0.
    static const QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

}  // namespace

// Directly connected slots run inside the session's callback, before it returns to the session.
// restartRequested() is the exception and goes through the event loop.
class LiveHub::Output : public session::SessionOutput {
public:
    explicit Output(LiveHub& hub) : hub_(hub) {}

    void send(std::string_view bytes) override {
        // The QPointer is null when no port was given or once the port is deleted; the bytes are
        // then dropped.
        if (hub_.port_) hub_.port_->write(bytes);
    }
    void toast(const std::string& text, int seconds) override {
        Q_EMIT hub_.toast(qs(text), seconds);
    }
    void boxInfoReceived(const link::BoxInfo& info) override { Q_EMIT hub_.boxInfoReceived(info); }
    // The hub is the timer's context object, so the queued signal is dropped if the hub is deleted
    // first.
    void restartRequested() override {
        // The page that gets the request goes away: it must not be deleted under this call.
        QTimer::singleShot(0, &hub_, [hub = &hub_] { Q_EMIT hub->restartRequested(); });
    }
    void busStateNotice(const std::string& text) override {
        Q_EMIT hub_.busStateNotice(qs(text));
    }
    void linkIdle() override { Q_EMIT hub_.linkIdle(); }
    void quietChanged(bool quiet) override { Q_EMIT hub_.quietChanged(quiet); }
    void qevInfo(const std::vector<std::string>& row) override {
        Q_EMIT hub_.qevInfo(listOf(row));
    }
    void flashEvent(std::uint32_t id, std::span<const std::uint8_t> data) override {
        Q_EMIT hub_.flashEvent(id, bytesOf(data));
    }
    void diagnosticPayload(std::span<const std::uint8_t> payload) override {
        Q_EMIT hub_.diagnosticPayload(bytesOf(payload));
    }
    void desktopNotification(const std::string& body, const std::string& copy) override {
        Q_EMIT hub_.desktopNotification(qs(body), qs(copy));
    }
    void floatingNotice(const std::string& text) override { Q_EMIT hub_.floatingNotice(qs(text)); }
    void mirrorText(const std::string& text) override {
        Q_EMIT hub_.mirrorText(QByteArray::fromStdString(text));
    }
    void redrawRequested() override { Q_EMIT hub_.redrawRequested(); }
    void noAnswer() override { Q_EMIT hub_.noAnswerFromBox(texts::kNoAnswer); }
    void cardsActivity(const std::vector<int>& cards) override {
        Q_EMIT hub_.cardsActivity(cards);
    }
    void saveSettingsFile() override {
        if (hub_.saveSettingsFile_) hub_.saveSettingsFile_();
    }

    static QStringList listOf(const std::vector<std::string>& row) {
        QStringList list;
        for (const auto& f : row) list << qs(f);
        return list;
    }

private:
    LiveHub& hub_;
};

LiveHub::LiveHub(LiveHubDeps deps, QObject* parent)
    : QObject(parent),
      store_(deps.store),
      port_(deps.port),
      saveSettingsFile_(std::move(deps.saveSettingsFile)),
      output_(std::make_unique<Output>(*this)) {
    session::SessionConfig config;
    config.model = std::move(deps.model);
    config.valueTables = std::move(deps.valueTables);
    config.physical = std::move(deps.physical);
    config.desktop = deps.desktop;
    // Fixed at construction: a port that disappears later does not change this setting.
    config.boxLink = deps.port != nullptr;
    config.selectedDatabase = std::move(deps.selectedDatabase);
    config.traceModel = std::move(deps.traceModel);
    config.icons = std::move(deps.icons);
    config.bottomBar = std::move(deps.bottomBar);
    config.clock = deps.clock ? std::move(deps.clock) : session::Clock(pipelineMillis);
    // The store is dereferenced here, so deps.store must be set. output_ is declared before
    // session_, so it exists when the session is built and is destroyed after it.
    session_ = std::make_unique<session::LiveSession>(*store_, std::move(config), *output_);
}

// Defined here because unique_ptr needs the complete Output type to delete it, and the header only
// declares that class.
LiveHub::~LiveHub() = default;

void LiveHub::start() {
    // A second call must not get past this line, or chunks would be delivered twice and a second
    // pair of timers would run.
    if (session_->started() || !port_) return;
    // Started before the stream is connected, so that no chunk from the port reaches a session
    // that has not begun.
    session_->start();
    // One hub per connection: a reconnect builds a new hub, which takes the stream over.
    connect(port_->inputStream(), &ByteStream::chunk, this, &LiveHub::onChunk);
    connect(port_->inputStream(), &ByteStream::error, this,
            [this](const QString& text) { Q_EMIT toast(texts::kSerialBuffer + text, 3); });
    connect(port_, &ApplPort::transportClosed, this, &LiveHub::finish);
    startTimers();
    // At its time, not at the next repaint tick: other screens' time-outs are timed alike.
    QTimer::singleShot(kGreetingTimeoutMs, Qt::PreciseTimer, this,
                       [this] { session_->greetingTimeoutPassed(); });
}

// Connects no stream and sets no greeting time-out, since no box is there to answer. Input comes
// from calls to onPeerText().
void LiveHub::startPeer() {
    if (session_->started()) return;
    session_->startPeer();
    startTimers();
}

void LiveHub::onPeerText(const QByteArray& text) {
    // Local midnight is worked out again on each call, so the base moves on when the date changes.
    // Milliseconds times 1000 gives microseconds since the epoch.
    const QDateTime midnight(QDate::currentDate(), QTime(0, 0));
    session_->onPeerText(std::string_view(text.constData(), std::size_t(text.size())),
                         midnight.toMSecsSinceEpoch() * 1000);
}

void LiveHub::startTimers() {
    repaint_ = new QTimer(this);
    connect(repaint_, &QTimer::timeout, this, [this] {
        // The session's tick comes first, so screens that read its state on repaintTick() see the
        // result of this tick and not of the one 150 ms before.
        session_->tick();
        Q_EMIT repaintTick();
    });
    repaint_->start(kRepaintMs);
    second_ = new QTimer(this);
    connect(second_, &QTimer::timeout, this, &LiveHub::everySecond);
    second_->start(1000);
}

void LiveHub::onChunk(const QByteArray& bytes) {
    // The span borrows the array's memory without a copy, so it holds good only as long as bytes
    // does.
    session_->onChunk(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
}

void LiveHub::finish() {
    // Keeps finished() from being emitted twice, for example when finish() is called directly and
    // the transport then closes.
    if (session_->finished()) return;
    session_->finish();
    // The screens let go of a finished hub before it is deleted: a tick in between would reach
    // a page that no longer has it (and an idle link would restart the page).
    if (repaint_) repaint_->stop();
    // Both timer pointers are null if the hub was never started.
    if (second_) second_->stop();
    // The repaint timer has stopped, so this last tick is what lets screens show the records
    // handed on by the session's finish(). It must come before finished(), after which they let go
    // of the hub.
    Q_EMIT repaintTick();
    Q_EMIT finished();
}

void LiveHub::everySecond() {
    // Passes the bytes still waiting in the port, or 0 when there is no port, as in subscribe
    // mode.
    session_->everySecond(port_ ? std::int64_t(port_->pendingInputBytes()) : 0);
}

QList<QStringList> LiveHub::infoRows() const {
    QList<QStringList> rows;
    for (const auto& row : session_->infoRows()) rows.push_back(Output::listOf(row));
    return rows;
}

// True means that a transport was open and the command was passed to the port, not that the box
// has received or answered it.
bool LiveHub::send(const QByteArray& command) {
    if (!port_ || !port_->hasTransport()) return false;
    port_->write(command);
    return true;
}

live::StatusLine statusLineOf(const LiveHub& hub) { return hub.session().statusLine(); }

}  // namespace brenox::app
