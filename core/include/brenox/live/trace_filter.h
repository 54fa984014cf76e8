#pragma once

// The identifier filter of the trace list: stored flags, the dialog's working copy, the box
// command, and the background re-filter of one block (a pure function, run by a worker).

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brenox/live/trace_entry.h"
#include "brenox/live/trace_memory.h"

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::live {

// "FILTER_PREF_LENGTH" (else messageCount) flags from "FILTER_PREF" (else that many "1").
std::vector<std::string> buildFilterList(const settings::SettingsStore& store,
                                         std::size_t messageCount);

// "Configuration of Trace Filter :" without its widgets. Holds the ticks while open; only OK
// stores them.
class FilterDialog {
public:
    FilterDialog(std::vector<std::string> identifiers, const std::vector<std::string>& flags,
                 std::string search = {});

    const std::vector<std::string>& titles() const { return titles_; }  // "0x" + identifier
    const std::vector<bool>& ticks() const { return ticks_; }
    // Positions of the visible titles for the shared search text.
    void setSearch(std::string search);
    const std::vector<std::size_t>& visible() const { return visible_; }
    void tick(const std::string& title, bool on);
    // "SelectAll" / "UnselectAll" from "FILTER_PREF_COUNTER".
    static std::string selectLabel(const settings::SettingsStore& store);
    void selectButton(settings::SettingsStore& store);
    // "OK": stores the ticks; the caller closes the dialog with "done".
    void ok(settings::SettingsStore& store) const;
    // "set to Zurazazur": the command with every ticked identifier.
    std::string boxCommand() const;

private:
    std::vector<std::string> ids_;
    std::vector<std::string> titles_;
    std::vector<bool> ticks_;
    std::vector<std::size_t> visible_;
};

// The worker's answer: a non-empty list of kept rows, else (per-identifier view) the last kept
// row of each identifier key in first-seen order, else nothing at all (an empty result).
struct TraceFilterResult {
    std::vector<TraceEntry> rows;
    std::vector<TraceEntry> byKey;
    bool empty() const { return rows.empty() && byKey.empty(); }
};

TraceFilterResult isolateTraceData(std::vector<TraceEntry> block,
                                   std::vector<std::string> identifiers,
                                   std::vector<std::string> flags, bool perIdentifier,
                                   bool emptyFilter);

// The re-filter of every held frame: how many frames of each full block the identifier filter
// shows. Paging then passes over the blocks that show none instead of unpacking them, so a
// filter that keeps a rare identifier pages through millions of frames at once.
struct TraceFilterIndex {
    std::uint64_t epoch = 0;          // of the memory the snapshot came from
    std::size_t firstBlock = 0;       // its removedBlocks() then
    std::uint64_t generation = 0;     // of the flags it was made for
    std::vector<std::uint8_t> shown;  // per block of the snapshot
    std::size_t shownFrames = 0;
    std::size_t frames = 0;
    bool cancelled = false;

    // True only for a block known to show no frame; blocks formed later are read.
    bool passes(std::uint64_t memoryEpoch, std::size_t absoluteBlock) const {
        if (memoryEpoch != epoch || absoluteBlock < firstBlock) return false;
        const std::size_t i = absoluteBlock - firstBlock;
        return i < shown.size() && shown[i] == 0;
    }
};

// Counts per block what `flags` show of the snapshot (an identifier without a flag is shown,
// one outside `identifiers` is not, as the list does). `progress(done, total)` in blocks;
// `cancel` stops it early with `cancelled` set.
TraceFilterIndex indexTraceFilter(const TraceMemory::Snapshot& snapshot,
                                  const std::vector<std::string>& identifiers,
                                  const std::vector<std::string>& flags,
                                  const std::function<void(std::size_t, std::size_t)>& progress = {},
                                  const std::atomic<bool>* cancel = nullptr);

}  // namespace brenox::live
