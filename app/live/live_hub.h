#pragma once

// The Qt side of one live session: the port's chunks go into the core session, which keeps every
// frame's state (cards, trace, ISO-TP, icons, bottom bar, charts, gauges); the hub owns the
// session's timers and turns its rare events into Qt signals. One hub per connection and
// screen-tree build, UI thread only. Screens read the session's state when the repaint tick fires.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "brenox/db/view_model.h"
#include "brenox/link/box_info.h"
#include "brenox/link/config_request.h"
#include "brenox/session/live_session.h"
#include "link/appl_port.h"

class QTimer;

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::app {

struct LiveHubDeps {
    settings::SettingsStore* store = nullptr;
    std::shared_ptr<const db::ParameterCanObj> model;  // null: status records and counts only
    ApplPort* port = nullptr;
    // The selected database of the current variant, for the box's configuration request.
    std::function<std::optional<link::DatabaseConfig>()> selectedDatabase;
    std::function<void()> saveSettingsFile;
    // The selected database's value tables (field name -> raw value text -> text).
    live::ValueTables valueTables;
    // Its physical values (null: the source was not kept, e.g. a database made before them).
    std::shared_ptr<const db::PhysicalDatabase> physical;
    bool desktop = true;
    // The trace sheet's trace model, which outlives a connection; null: the hub makes its own.
    std::shared_ptr<live::TraceModel> traceModel;
    // The home page's icon panel and bottom bar states (null: the session's own).
    std::shared_ptr<viz::IconPanelState> icons;
    std::shared_ptr<viz::BottomBarState> bottomBar;
    // Monotonic milliseconds; null: one clock shared by every hub of the process.
    session::Clock clock;
};

class LiveHub : public QObject {
    Q_OBJECT
public:
    // Screens repaint at this pace from what changed since the last tick.
    static constexpr int kRepaintMs = 150;
    static constexpr int kGreetingTimeoutMs = int(session::LiveSession::kGreetingTimeoutMs);
    static constexpr int kQuietMs = int(session::LiveSession::kQuietMs);

    explicit LiveHub(LiveHubDeps deps, QObject* parent = nullptr);
    ~LiveHub() override;

    // Sends the application greeting, subscribes to the port's input stream and starts the
    // timers.
    void start();
    // Subscribe mode: no box; the lines of a network peer are the input (onPeerText).
    void startPeer();
    // Whole frame lines from a network peer (the subscribe-mode line path).
    void onPeerText(const QByteArray& text);
    // One chunk of the transport (what the input stream delivers).
    void onChunk(const QByteArray& bytes);
    // The transport closed: every record that arrived whole is handed on, and the timers stop.
    void finish();

    session::LiveSession& session() { return *session_; }
    const session::LiveSession& session() const { return *session_; }
    const std::shared_ptr<const db::ParameterCanObj>& model() const { return session_->model(); }
    ApplPort* port() const { return port_; }
    settings::SettingsStore& store() const { return *store_; }
    const live::ValueTables& valueTables() const { return session_->valueTables(); }
    const live::SendTarget& sendTarget() const { return session_->sendTarget(); }
    // Null without a model.
    live::CardsState* cards() { return session_->cards(); }
    const std::shared_ptr<const db::PhysicalDatabase>& physical() const {
        return session_->physical();
    }
    void setShowPhysical(bool on) { session_->setShowPhysical(on); }
    std::shared_ptr<const db::PhysicalDatabase> plottedPhysical() const {
        return session_->plottedPhysical();
    }
    live::FrameDispatcher* dispatcher() { return &session_->dispatcher(); }
    live::TraceModel& traceModel() { return session_->traceModel(); }
    const std::shared_ptr<live::TraceModel>& sharedTraceModel() const {
        return session_->sharedTraceModel();
    }
    static std::shared_ptr<live::TraceModel> makeTraceModel(const settings::SettingsStore& store,
                                                            const db::ParameterCanObj* model) {
        return session::makeTraceModel(store, model);
    }
    bool takeTraceDirty() { return session_->takeTraceDirty(); }
    const live::BusLoad& busLoad() const { return session_->busLoad(); }

    std::uint64_t records() const { return session_->records(); }
    std::uint64_t skippedBytes() const { return session_->skippedBytes(); }
    std::size_t messagesSeen() const { return session_->messagesSeen(); }
    double recordsPerSecond() const { return session_->recordsPerSecond(); }
    qint64 behindBytes() const { return qint64(session_->behindBytes()); }
    const std::optional<link::BoxInfo>& boxInfo() const { return session_->boxInfo(); }
    bool boxGreeted() const { return session_->boxGreeted(); }
    bool noAnswer() const { return session_->noAnswer(); }
    bool quietBus() const { return session_->quietBus(); }
    QString lastNotice() const { return QString::fromStdString(session_->lastNotice()); }
    // Device information rows (kind 6) and the last flash event (kind 12), kept for the trace
    // sheet and the update screen.
    QList<QStringList> infoRows() const;
    const std::optional<live::FlashEvent>& lastFlash() const { return session_->lastFlash(); }

    bool takeCardsDirty() { return session_->takeCardsDirty(); }
    unsigned takeStatisticsDirty() { return session_->takeStatisticsDirty(); }

    void onBottomBarPress(int entry, std::int64_t lastValue) {
        session_->onBottomBarPress(entry, lastValue);
    }
    void setAssignments(const live::Assignments& assignments) {
        session_->setAssignments(assignments);
    }
    // A command for the box; false when no transport is open.
    bool send(const QByteArray& command);
    // The cards page asks the home page to redraw (kind 15).
    void requestRedraw() { Q_EMIT redrawRequested(); }

    // The one-second tick (rate, watchdog, card activity). Its timer calls it; a test steps it
    // (with a clock of its own) to let time pass without waiting for it.
    void everySecond();

Q_SIGNALS:
    void toast(const QString& text, int seconds);
    void boxInfoReceived(const brenox::link::BoxInfo& info);
    void restartRequested();
    // "can bus channel 0  is stopped" and the like: one at a time, 6 s, "ok".
    void busStateNotice(const QString& text);
    // No chunk for about two seconds (kind 10).
    void linkIdle();
    // The bus fell quiet or traffic came back.
    void quietChanged(bool quiet);
    void qevInfo(const QStringList& row);
    void flashEvent(quint32 statusIdentifier, const QByteArray& data);
    void diagnosticPayload(const QByteArray& payload);
    void desktopNotification(const QString& body, const QString& copyText);
    void floatingNotice(const QString& text);
    // The network mirror text collected over the last 200 ms.
    void mirrorText(const QByteArray& text);
    void redrawRequested();
    // The transport closed and the last records were handed on.
    void finished();
    // The greeting time-out passed without an answer.
    void noAnswerFromBox(const QString& text);
    // Screens repaint from dirty state now.
    void repaintTick();
    // The cards' 1-second timer ran; these cards changed activity.
    void cardsActivity(const std::vector<int>& cards);

private:
    // Turns the session's output into the port's writes and the signals above.
    class Output;
    friend class Output;

    void startTimers();

    settings::SettingsStore* store_;
    QPointer<ApplPort> port_;
    std::function<void()> saveSettingsFile_;
    std::unique_ptr<Output> output_;
    std::unique_ptr<session::LiveSession> session_;
    QTimer* repaint_ = nullptr;
    QTimer* second_ = nullptr;
    bool restartQueued_ = false;
};

// The counters of the hub as the status line shows them.
live::StatusLine statusLineOf(const LiveHub& hub);

}  // namespace brenox::app
