#pragma once

// The trace list without its widgets: change marks and hold counts, the latest row per
// identifier key, the identifier filter list, pause and run, block browsing, go to time stamp,
// loaded traces, clear and the three toggles. A widget forwards a click and draws `grid()`
// (newest first) through gridRow(). UI thread; the caller passes its clock in milliseconds.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "brenox/live/trace_entry.h"
#include "brenox/live/trace_filter.h"
#include "brenox/live/trace_memory.h"

namespace brenox::trace {
struct Trace;
}

namespace brenox::live {

enum class SortColumn { none, dl, deltaTime, time, messageId };
enum class SortOrder { none, ascending, descending };

struct TraceViewOptions {
    bool perIdentifier = false;  // "toogleScrollMode"
    bool deltaTime = false;      // "toogleTimeMode"
    trace::RowOptions row;
};

class TraceModel {
public:
    using ColumnFilter = std::function<bool(const GridRow&)>;

    // identifiers: the model's hexIds; flags: as buildFilterList read them.
    TraceModel(std::vector<std::string> identifiers, std::vector<std::string> flags,
               TraceViewOptions options);

    // A live row ("TRACEDATA"). Returns true when the grid was refreshed.
    bool addLive(TraceEntry e, std::int64_t nowMillis);
    // The refresh throttle on its own: pending rows go to the grid when 500 ms have passed. A
    // clock that went back (another caller's) counts as a new one.
    bool flushPending(std::int64_t nowMillis);

    // A new link (or a box that restarted) feeds this trace from now on. Its rows come after
    // the ones before, whatever the box's clock says: a restarted box starts its clock over, so
    // times then continue from the last row, with the real pause between the two.
    void beginSession() { newSession_ = true; }
    // The time stamp a live frame of the current session is shown with (microseconds); the
    // caller's clock in milliseconds measures the pause. Per frame, no allocation.
    std::uint64_t sessionTime(std::uint64_t boxMicros, std::int64_t nowMillis);

    // Identifier filter.
    const std::vector<std::string>& identifiers() const { return ids_; }
    const std::vector<std::string>& flags() const { return flags_; }
    void setFlags(std::vector<std::string> flags);  // re-read after the dialog
    // Counts every setFlags: a re-filter of all frames made for older flags is refused.
    std::uint64_t filterGeneration() const { return filterGeneration_; }
    // The worker's re-filter of all frames (indexTraceFilter on memory().snapshot()); paging
    // passes over the blocks it knows show nothing. False when it is stale or cancelled.
    bool setFilterIndex(TraceFilterIndex index);
    const TraceFilterIndex* filterIndex() const { return index_ ? &*index_ : nullptr; }
    bool filterButtonState() const;                 // true when no flag is "1"
    bool shown(std::uint32_t identifier) const;

    bool refresh(bool showAll);
    void updateFiltereMessage() { refresh(true); }
    void deleteMaps();

    // Browsing while paused pages through memory().blockCount() blocks, the filling one
    // included, so that the newest frames and the tail of a loaded file show. A page holds the
    // blocks needed for 100 shown rows; rows to show stay in memory order, so the grid is newest
    // first as in the live view.
    void pause();
    void run();
    bool paused() const { return paused_; }
    void stepUp();
    void stepUpLong();
    void stepDown();
    void stepDownLong();
    // The blocks the shown page came from.
    std::size_t firstBlock() const { return first_; }
    std::size_t currentBlock() const { return current_; }
    // Go to time stamp: the page whose newest row is the first frame at that time of day
    // (microseconds from midnight) or the first after it; the last frame when none comes after.
    // False when nothing is held.
    bool goToTime(std::int64_t microsOfDay);
    // Field 1 of the first and the last held frame, "" when nothing is held.
    std::pair<std::string, std::string> timeSpan() const;

    // Loaded-trace channel: a load starts, the trace arrives, or the file could not be read.
    void loadStarted();
    void loadTrace(const trace::Trace& loaded);
    // The same frame by frame, for a reader that streams a large file into a model of its own:
    // loadStarted(), loadFrame() per frame in file order, loadFinished().
    void loadFrame(const trace::TraceFrame& f, std::shared_ptr<const trace::TraceRow> verbatim = {});
    void loadFinished();
    void loadFailed() { loading_ = false; }
    bool loading() const { return loading_; }

    void clear();
    // The toggles return the value to store ("toogleTimeMode", "toogleScrollMode").
    bool toggleTimeMode();
    void toggleAscii();
    bool toggleScrollMode();
    const TraceViewOptions& options() const { return options_; }
    bool ascii() const { return ascii_; }

    void setSort(SortColumn column, SortOrder order);
    void setColumnFilter(ColumnFilter filter) { columnFilter_ = std::move(filter); }

    const std::vector<TraceEntry>& grid() const { return grid_; }
    GridRow gridRow(std::size_t i) const { return live::gridRow(grid_[i], options_.row); }
    const std::vector<TraceEntry>& rowsToShow() const { return rowsToShow_; }
    void setRowsToShow(std::vector<TraceEntry> rows) { rowsToShow_ = std::move(rows); }
    // The background filter's rows of the newest block become the page (paused).
    void showFiltered(std::vector<TraceEntry> rows);
    const std::vector<TraceEntry>& shownMap() const { return shown_; }
    std::size_t pendingCount() const { return pending_.size(); }

    TraceMemory& memory() { return memory_; }
    const TraceMemory& memory() const { return memory_; }
    bool saveAvailable() const { return memory_.fullBlockCount() > 0; }
    const std::vector<TraceEntry>& latestRows() const { return latest_; }
    int holdCount(const trace::TraceFrame& f) const;

private:
    std::uint64_t marksAndMemory(TraceEntry& e, bool loaded);
    void noteIdentifier(std::uint32_t id);
    int position(std::uint32_t id) const;
    void routePerIdentifier(const TraceEntry& e);
    void setLatest(const TraceEntry& e);
    // Shown rows of a block after, or before, the rows to show.
    void readForward(std::size_t block);
    void readBackward(std::size_t block);
    // A page from `block` towards newer, or older, blocks; false when it shows nothing (the
    // page before stays then).
    bool pageUp(std::size_t block);
    bool pageDown(std::size_t block);
    bool chronologicalRefresh(bool showAll);
    bool perIdentifierRefresh();
    void clearSort() { sortColumn_ = SortColumn::none, sortOrder_ = SortOrder::none; }

    // What the marks and hold counts remember of one identifier key.
    struct KeyState {
        std::uint8_t length = 0;
        bool blank = false;
        bool holding = false;  // a hold count runs
        int hold = 0;
        std::array<std::uint8_t, 64> bytes{};
    };
    KeyState* findKey(std::uint64_t key);
    const KeyState* findKey(std::uint64_t key) const;
    KeyState& keyState(std::uint64_t key, bool& fresh);
    void setFlagCache();

    TraceViewOptions options_;
    std::vector<std::string> ids_;
    std::vector<std::string> flags_;
    std::unordered_map<std::uint32_t, std::size_t> idPos_;
    // Per-frame lookups without hashing for 11-bit identifiers; -1: none.
    std::vector<std::int32_t> smallPos_;
    std::vector<char> shownFlag_;  // flags_[i] == "1"
    bool scrollSetting_ = false;

    TraceMemory memory_;
    std::uint64_t filterGeneration_ = 0;
    std::optional<TraceFilterIndex> index_;
    std::vector<KeyState> keys_;
    std::vector<std::int32_t> smallKeys_;  // 11-bit identifier with direction/channel/origin
    std::unordered_map<std::uint64_t, std::uint32_t> otherKeys_;
    std::vector<TraceEntry> latest_;  // insertion order
    std::unordered_map<std::uint64_t, std::size_t> latestPos_;
    std::vector<TraceEntry> shown_;

    std::vector<std::uint64_t> pending_;  // sequence numbers in memory
    std::vector<TraceEntry> rowsToShow_;
    std::vector<TraceEntry> grid_;
    ColumnFilter columnFilter_;
    SortColumn sortColumn_ = SortColumn::none;
    SortOrder sortOrder_ = SortOrder::none;

    bool paused_ = false;
    bool pausedPerIdentifier_ = false;
    bool ascii_ = false;
    bool loading_ = false;
    std::size_t first_ = 0;
    std::size_t current_ = 0;
    bool cut_ = false;  // the page ends inside block current_ (go to time stamp)
    std::int64_t lastRefresh_ = 0;
    bool newSession_ = false;
    bool anyLive_ = false;
    std::uint64_t lastLive_ = 0;       // latest shown time stamp of a live frame
    std::int64_t lastLiveMillis_ = 0;  // the caller's clock then
    std::uint64_t sessionOffset_ = 0;
};

}  // namespace brenox::live
