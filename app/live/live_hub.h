#pragma once

// The one live pipeline under every screen and the headless mode: the port's chunks go through
// the start-up check and the record stream into the frame dispatcher, which handles the status
// records once; bus frames then feed the card state, the trace feed and trace model, the ISO-TP
// reassembler and the network mirror buffer. One hub per connection and screen-tree build (it
// holds the receive state of one cards page), UI thread only.
//
// Per frame the hub only updates state (no widget, no allocation in the steady state); screens
// read that state when the hub's repaint tick fires. Rare events (box information, notices,
// restart) are Qt signals.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <bitset>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>

#include "brenox/db/view_model.h"
#include "brenox/diag/iso_tp.h"
#include "brenox/link/box_info.h"
#include "brenox/link/config_request.h"
#include "brenox/link/record_stream.h"
#include "brenox/link/startup_check.h"
#include "brenox/live/assignments.h"
#include "brenox/live/cards_state.h"
#include "brenox/live/dispatch_events.h"
#include "brenox/live/frame_dispatcher.h"
#include "brenox/live/trace_feed.h"
#include "brenox/live/trace_model.h"
#include "brenox/live/headless_status.h"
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
};

class LiveHub : public QObject, public live::DispatchSink {
    Q_OBJECT
public:
    // Screens repaint at this pace from what changed since the last tick.
    static constexpr int kRepaintMs = 150;
    // After the greeting, this long without a record or the box's greeting means no answer.
    static constexpr int kGreetingTimeoutMs = 5000;
    // This long without a byte from an open link: the bus is quiet (normal, and said so).
    static constexpr int kQuietMs = 2000;
    // Input still waiting in the socket above this at a one-second check: we fall behind.
    static constexpr qint64 kBehindBytes = 1 << 20;

    explicit LiveHub(LiveHubDeps deps, QObject* parent = nullptr);
    ~LiveHub() override;

    // Sends the application greeting, subscribes to the port's input stream (when nobody took
    // it yet) and starts the timers.
    void start();
    // Subscribe mode: no box; the lines of a network peer are the input (onPeerText).
    void startPeer();
    // Whole frame lines from a network peer (the subscribe-mode line path).
    void onPeerText(const QByteArray& text);
    // One chunk of the transport (what the input stream delivers).
    void onChunk(const QByteArray& bytes);
    // The transport closed: every record that arrived whole is handed on, and the timers stop.
    void finish();

    const std::shared_ptr<const db::ParameterCanObj>& model() const { return model_; }
    ApplPort* port() const { return port_; }
    settings::SettingsStore& store() const { return *store_; }
    // The selected database's value tables, as the views label values with them.
    const live::ValueTables& valueTables() const { return deps_.valueTables; }
    // Variant and channel of this connection, for frames sent back (icons, bottom bar).
    const live::SendTarget& sendTarget() const { return sendTarget_; }
    // Null without a model.
    live::CardsState* cards() { return cards_.get(); }
    // For views that plot physical values (db::physicalSignalValue); null without them.
    const std::shared_ptr<const db::PhysicalDatabase>& physical() const { return deps_.physical; }
    // The physical values switch: card lines show them beside the raw fields, and chart plots
    // and gauges of one signal plot them.
    void setShowPhysical(bool on);
    // What the charts and gauges plot with: the physical database while the switch is on.
    std::shared_ptr<const db::PhysicalDatabase> plottedPhysical() const {
        return showPhysical_ ? deps_.physical : nullptr;
    }
    live::FrameDispatcher* dispatcher() { return dispatcher_.get(); }
    live::TraceModel& traceModel() { return *traceModel_; }
    const std::shared_ptr<live::TraceModel>& sharedTraceModel() const { return traceModel_; }
    // A trace model set up from the settings as the hub uses it.
    static std::shared_ptr<live::TraceModel> makeTraceModel(const settings::SettingsStore& store,
                                                            const db::ParameterCanObj* model);
    // True when the trace model's grid changed since the last call (the trace sheet redraws).
    bool takeTraceDirty() { return std::exchange(traceDirty_, false); }
    const live::BusLoad& busLoad() const { return feed_->busLoad(); }

    std::uint64_t records() const { return records_; }
    // Bytes dropped while out of step; a greeting found between records is not counted.
    std::uint64_t skippedBytes() const { return stream_.skippedBytes() - greetingBytes_; }
    std::size_t messagesSeen() const { return seenCount_; }
    // Bus records per second over the last second of wall time.
    double recordsPerSecond() const { return rate_; }
    // Bytes received but not yet read when the application cannot keep up, else 0.
    qint64 behindBytes() const { return behind_; }
    const std::optional<link::BoxInfo>& boxInfo() const { return boxInfo_; }
    bool boxGreeted() const { return boxInfo_.has_value(); }
    bool noAnswer() const { return noAnswer_; }
    // The link is open and the box sent nothing for kQuietMs: "no traffic on the bus".
    bool quietBus() const { return quiet_; }
    const QString& lastNotice() const { return lastNotice_; }
    // Device information rows (kind 6) and the last flash event (kind 12), kept for the trace
    // sheet and the update screen.
    const QList<QStringList>& infoRows() const { return infoRows_; }
    const std::optional<live::FlashEvent>& lastFlash() const { return lastFlash_; }

    // Cards whose state changed since the last call (the cards page repaints them).
    bool takeCardsDirty();
    // Statistics cells whose counts changed since the last call (a bit per cell).
    unsigned takeStatisticsDirty();

    // Per-frame listeners for the home page's icons and bottom bar and the charts; called
    // synchronously, so they must only store and mark dirty.
    void setIconListener(std::function<void(const live::IconEvent&)> f) { icon_ = std::move(f); }
    void setBottomBarListener(std::function<void(const live::BottomBarEvent&)> f) {
        bottomBar_ = std::move(f);
    }
    void setElementListener(std::function<void(const live::ElementEvent&)> f) {
        element_ = std::move(f);
    }

    // [0, entry, last value] from the bottom bar.
    void onBottomBarPress(int entry, std::int64_t lastValue);
    void setAssignments(const live::Assignments& assignments);
    // A command for the box; false when no transport is open.
    bool send(const QByteArray& command);
    // The cards page asks the home page to redraw (kind 15).
    void requestRedraw() { Q_EMIT redrawRequested(); }

    // The one-second tick (rate, watchdog, card activity). Its timer calls it; a test steps it
    // to let an hour pass on a quiet bus without waiting for it.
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
    void onHomeEvent(const live::HomeEvent& e) override;
    void onElementEvent(const live::ElementEvent& e) override;
    void onCommand(const std::string& command) override;
    void onBoxSettings(std::span<const std::uint8_t, 64> block) override;
    void onCardFrame(int messageIndex, std::span<const std::uint8_t> buffer) override;
    void onStatisticsChanged(unsigned cells) override;

    void startTimers();
    void flushMirror(bool force);
    void onRecord(const link::FoundRecord& record);
    void countSeen(std::uint32_t id);
    void onJunk(std::span<const std::uint8_t> bytes);
    void afterStartup();
    void takeBoxInfo(const link::BoxInfo& info);
    void onConfigRequest();
    void onTraceFrame(const live::TraceFrameEvent& ev);
    void restart();
    // The grid cells' labels and value tables from their assigned fields.
    void labelGrid(const live::Assignments& assignments);

    settings::SettingsStore* store_;
    std::shared_ptr<const db::ParameterCanObj> model_;
    QPointer<ApplPort> port_;
    LiveHubDeps deps_;

    link::StartupCheck check_;
    std::string greeting_;
    std::uint64_t greetingBytes_ = 0;
    link::RecordStream stream_;
    link::ConfigRequestHandler configRequest_;
    std::unique_ptr<live::FrameDispatcher> dispatcher_;
    std::unique_ptr<live::CardsState> cards_;
    std::unique_ptr<live::TraceRowFeed> feed_;
    std::shared_ptr<live::TraceModel> traceModel_;
    bool traceDirty_ = false;
    diag::IsoTpClass isoTp_;
    live::SendTarget sendTarget_;

    std::function<void(const live::IconEvent&)> icon_;
    std::function<void(const live::BottomBarEvent&)> bottomBar_;
    std::function<void(const live::ElementEvent&)> element_;

    QTimer* repaint_ = nullptr;
    QTimer* second_ = nullptr;
    std::int64_t nowMillis_ = 0;
    std::int64_t lastChunkMillis_ = 0;
    bool quiet_ = false;
    bool started_ = false;
    bool startupHandled_ = false;
    bool restarting_ = false;
    bool finished_ = false;
    bool noAnswer_ = false;
    bool cardsDirty_ = false;
    bool showPhysical_ = false;
    unsigned statisticsDirty_ = 0;
    std::optional<link::BoxInfo> boxInfo_;
    std::uint64_t records_ = 0;
    std::uint64_t lastRecords_ = 0;
    std::chrono::steady_clock::time_point lastRateAt_;
    double rate_ = 0;
    qint64 behind_ = 0;
    // Distinct identifiers: 11-bit ones without hashing.
    std::bitset<0x800> seenSmall_;
    std::unordered_set<std::uint32_t> seenLarge_;
    std::size_t seenCount_ = 0;
    QString lastNotice_;
    QList<QStringList> infoRows_;
    std::optional<live::FlashEvent> lastFlash_;
};

// The counters of the hub as the status line shows them.
live::StatusLine statusLineOf(const LiveHub& hub);

}  // namespace brenox::app
