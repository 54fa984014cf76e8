#pragma once

// One live connection without a screen: the box's byte chunks go through the start-up check and
// the record stream into the frame dispatcher, and every frame lands in state held here (cards,
// trace feed and model, ISO-TP, icon panel, bottom bar, charts, gauges, counters). Nothing per
// frame leaves this object: screens read the state and its dirty flags on their own tick, rare
// events and the commands for the box go out through SessionOutput. Time comes from a given
// clock, so a test steps it. Single-threaded; the window, headless mode and the benchmarks all
// drive this same object.

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "brenox/db/view_model.h"
#include "brenox/diag/iso_tp.h"
#include "brenox/link/box_info.h"
#include "brenox/link/config_request.h"
#include "brenox/link/record_stream.h"
#include "brenox/link/startup_check.h"
#include "brenox/live/assignments.h"
#include "brenox/live/bus_statistics.h"
#include "brenox/live/cards_state.h"
#include "brenox/live/decoding.h"
#include "brenox/live/dispatch_events.h"
#include "brenox/live/frame_dispatcher.h"
#include "brenox/live/trace_feed.h"
#include "brenox/live/trace_model.h"
#include "brenox/live/headless_status.h"
#include "brenox/viz/indicators.h"
#include "brenox/viz/chart_page_state.h"
#include "brenox/viz/dashboard_state.h"

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::session {

// Monotonic milliseconds.
using Clock = std::function<std::int64_t()>;

// What the session tells its owner: commands for the box and the rare events of a connection.
// Called synchronously; nothing here is called per bus frame except send() for a toggled icon.
class SessionOutput {
public:
    virtual ~SessionOutput() = default;
    // Bytes for the box (a command or a binary block); the owner wraps and writes them.
    virtual void send(std::string_view bytes) = 0;
    virtual void toast(const std::string& /*text*/, int /*seconds*/) {}
    virtual void boxInfoReceived(const link::BoxInfo&) {}
    // The box changed variant or restarted its configuration: the owner rebuilds the session.
    virtual void restartRequested() {}
    virtual void busStateNotice(const std::string&) {}
    virtual void linkIdle() {}
    virtual void quietChanged(bool /*quiet*/) {}
    virtual void qevInfo(const std::vector<std::string>& /*row*/) {}
    virtual void flashEvent(std::uint32_t /*statusIdentifier*/, std::span<const std::uint8_t>) {}
    virtual void diagnosticPayload(std::span<const std::uint8_t>) {}
    virtual void desktopNotification(const std::string& /*body*/, const std::string& /*copy*/) {}
    virtual void floatingNotice(const std::string&) {}
    virtual void mirrorText(const std::string&) {}
    virtual void redrawRequested() {}
    // The greeting time-out passed without an answer.
    virtual void noAnswer() {}
    virtual void cardsActivity(const std::vector<int>& /*cards*/) {}
    virtual void saveSettingsFile() {}
};

struct SessionConfig {
    std::shared_ptr<const db::ParameterCanObj> model;  // null: status records and counts only
    // The selected database's value tables (field name -> raw value text -> text).
    live::ValueTables valueTables;
    // Its physical values (null: not kept for this database).
    std::shared_ptr<const db::PhysicalDatabase> physical;
    bool desktop = true;
    // False without a box link (subscribe mode: a network peer's lines are the input).
    bool boxLink = true;
    // The selected database of the current variant, for the box's configuration request.
    std::function<std::optional<link::DatabaseConfig>()> selectedDatabase;
    // Shared with screens that outlive a connection; null: the session makes its own.
    std::shared_ptr<live::TraceModel> traceModel;
    std::shared_ptr<viz::IconPanelState> icons;
    std::shared_ptr<viz::BottomBarState> bottomBar;
    Clock clock;  // null: steady clock
};

// A trace model set up from the settings as the session uses it.
std::shared_ptr<live::TraceModel> makeTraceModel(const settings::SettingsStore& store,
                                                 const db::ParameterCanObj* model);

class LiveSession : private live::DispatchSink {
public:
    // After the greeting, this long without a record or the box's greeting means no answer.
    static constexpr std::int64_t kGreetingTimeoutMs = 5000;
    // This long without a byte from an open link: the bus is quiet (normal, and said so).
    static constexpr std::int64_t kQuietMs = 2000;
    // Input still waiting at a one-second check above this: we fall behind.
    static constexpr std::int64_t kBehindBytes = 1 << 20;

    LiveSession(settings::SettingsStore& store, SessionConfig config, SessionOutput& out);
    ~LiveSession() override;
    LiveSession(const LiveSession&) = delete;
    LiveSession& operator=(const LiveSession&) = delete;

    // Box link: sends the application greeting and starts the watches.
    void start();
    // Subscribe mode: no box; onPeerText is the input.
    void startPeer();
    // One chunk of the transport.
    void onChunk(std::span<const std::uint8_t> bytes);
    // Whole frame lines from a network peer; `midnightMicros`: today's midnight, the lines'
    // times of day count from it.
    void onPeerText(std::string_view text, std::int64_t midnightMicros);
    // The transport closed: every record that arrived whole is handed on.
    void finish();
    // The screens' repaint tick: pending trace rows, the mirror text, the greeting watch.
    void tick();
    // The greeting time-out is over (tick() finds this by the clock; an owner with a timer of its
    // own may say it at the exact time): says "no answer" once when nothing came.
    void greetingTimeoutPassed();
    // The one-second tick: rate, the quiet-bus watch, card activity. `pendingInputBytes`: what
    // the transport has received but not handed over yet.
    void everySecond(std::int64_t pendingInputBytes = 0);

    bool started() const { return started_; }
    bool finished() const { return finished_; }
    bool restarting() const { return restarting_; }

    const std::shared_ptr<const db::ParameterCanObj>& model() const { return config_.model; }
    settings::SettingsStore& store() const { return store_; }
    const live::ValueTables& valueTables() const { return config_.valueTables; }
    const std::shared_ptr<const db::PhysicalDatabase>& physical() const { return config_.physical; }
    const live::SendTarget& sendTarget() const { return sendTarget_; }
    live::CardsState* cards() { return cards_.get(); }
    live::FrameDispatcher& dispatcher() { return *dispatcher_; }
    live::TraceModel& traceModel() { return *traceModel_; }
    const std::shared_ptr<live::TraceModel>& sharedTraceModel() const { return traceModel_; }
    const live::BusLoad& busLoad() const { return feed_->busLoad(); }
    viz::IconPanelState& icons() { return *icons_; }
    viz::BottomBarState& bottomBar() { return *bottomBar_; }

    // The physical values switch (cards, plots and gauges of one signal).
    void setShowPhysical(bool on);
    bool showPhysical() const { return showPhysical_; }
    // What charts and gauges plot with: the physical database while the switch is on.
    std::shared_ptr<const db::PhysicalDatabase> plottedPhysical() const {
        return showPhysical_ ? config_.physical : nullptr;
    }
    void setAssignments(const live::Assignments& assignments);
    // The chart page, its full-screen plot and the dashboard currently shown: their points and
    // values land in these states; null detaches.
    void attachPlots(std::shared_ptr<viz::ChartPageState> charts,
                     std::shared_ptr<viz::DashboardState> dashboard);
    // [0, entry, last value] from the bottom bar.
    void onBottomBarPress(int entry, std::int64_t lastValue);

    // Dirty flags, each cleared by reading it.
    bool takeTraceDirty() { return std::exchange(traceDirty_, false); }
    bool takeCardsDirty() { return std::exchange(cardsDirty_, false); }
    unsigned takeStatisticsDirty() { return std::exchange(statisticsDirty_, 0U); }
    bool takeIconsDirty() { return std::exchange(iconsDirty_, false); }
    bool takeBottomBarDirty() { return std::exchange(bottomBarDirty_, false); }

    std::uint64_t records() const { return records_; }
    // Bytes dropped while out of step; a greeting found between records is not counted.
    std::uint64_t skippedBytes() const { return stream_.skippedBytes() - greetingBytes_; }
    std::size_t messagesSeen() const { return seenCount_; }
    // Bus records per second over the last one-second tick.
    double recordsPerSecond() const { return rate_; }
    std::int64_t behindBytes() const { return behind_; }
    const std::optional<link::BoxInfo>& boxInfo() const { return boxInfo_; }
    bool boxGreeted() const { return boxInfo_.has_value(); }
    bool noAnswer() const { return noAnswer_; }
    bool quietBus() const { return quiet_; }
    const std::string& lastNotice() const { return lastNotice_; }
    const std::vector<std::vector<std::string>>& infoRows() const { return infoRows_; }
    const std::optional<live::FlashEvent>& lastFlash() const { return lastFlash_; }
    // The counters as the status line shows them.
    live::StatusLine statusLine() const;

    std::int64_t now() const { return clock_(); }

private:
    void onHomeEvent(const live::HomeEvent& e) override;
    void onElementEvent(const live::ElementEvent& e) override;
    void onCommand(const std::string& command) override;
    void onBoxSettings(std::span<const std::uint8_t, 64> block) override;
    void onCardFrame(int messageIndex, std::span<const std::uint8_t> buffer) override;
    void onStatisticsChanged(unsigned cells) override { statisticsDirty_ |= cells; }

    void onRecord(const link::FoundRecord& record);
    void countSeen(std::uint32_t id);
    void onJunk(std::span<const std::uint8_t> bytes);
    void afterStartup();
    void takeBoxInfo(const link::BoxInfo& info);
    void onConfigRequest();
    void onTraceFrame(const live::TraceFrameEvent& ev);
    void onIconEvent(const live::IconEvent& ev);
    void restart();
    void flushMirror(bool force);
    void labelGrid(const live::Assignments& assignments);

    settings::SettingsStore& store_;
    SessionConfig config_;
    SessionOutput& out_;
    Clock clock_;

    link::StartupCheck check_;
    std::string greeting_;
    std::uint64_t greetingBytes_ = 0;
    link::RecordStream stream_;
    link::ConfigRequestHandler configRequest_;
    std::unique_ptr<live::FrameDispatcher> dispatcher_;
    std::unique_ptr<live::CardsState> cards_;
    std::unique_ptr<live::TraceRowFeed> feed_;
    std::shared_ptr<live::TraceModel> traceModel_;
    diag::IsoTpClass isoTp_;
    live::SendTarget sendTarget_;
    std::shared_ptr<viz::IconPanelState> icons_;
    std::shared_ptr<viz::BottomBarState> bottomBar_;
    live::LinkIdleState linkIdle_;
    std::shared_ptr<viz::ChartPageState> charts_;
    std::shared_ptr<viz::DashboardState> dashboard_;

    std::int64_t nowMillis_ = 0;
    std::int64_t startedAt_ = 0;
    std::int64_t lastChunkMillis_ = 0;
    bool started_ = false;
    bool greetingWatch_ = false;
    bool startupHandled_ = false;
    bool restarting_ = false;
    bool finished_ = false;
    bool noAnswer_ = false;
    bool quiet_ = false;
    bool showPhysical_ = false;
    bool traceDirty_ = false;
    bool cardsDirty_ = false;
    bool iconsDirty_ = false;
    bool bottomBarDirty_ = false;
    unsigned statisticsDirty_ = 0;
    std::optional<link::BoxInfo> boxInfo_;
    std::uint64_t records_ = 0;
    std::uint64_t lastRecords_ = 0;
    std::int64_t lastRateAt_ = 0;
    double rate_ = 0;
    std::int64_t behind_ = 0;
    // Distinct identifiers: 11-bit ones without hashing.
    std::bitset<0x800> seenSmall_;
    std::unordered_set<std::uint32_t> seenLarge_;
    std::size_t seenCount_ = 0;
    std::string lastNotice_;
    std::vector<std::vector<std::string>> infoRows_;
    std::optional<live::FlashEvent> lastFlash_;
};

}  // namespace brenox::session
