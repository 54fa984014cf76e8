#pragma once

// The trace sheet's file jobs that run in workers: writing entries of the trace memory as a
// trace file, and completing a trace read from another format so the trace list can take it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <unordered_map>
#include <vector>

#include "brenox/live/trace_entry.h"
#include "brenox/live/trace_memory.h"
#include "brenox/trace/interchange.h"
#include "brenox/trace/trace_file.h"

namespace brenox::live {

// Header line, then one line per entry of every block in order, written in pieces through a
// temporary file renamed into place. Worker thread; the blocks are the worker's own copy.
trace::SaveOutcome saveTraceEntries(const std::filesystem::path& path,
                                    const std::vector<std::vector<TraceEntry>>& blocks, bool isLin,
                                    const trace::RowOptions& options);
// The same from a memory snapshot, unpacked a block at a time in the worker: the UI thread
// never copies millions of entries.
trace::SaveOutcome saveTraceEntries(const std::filesystem::path& path,
                                    const TraceMemory::Snapshot& blocks, bool isLin,
                                    const trace::RowOptions& options);

// Delta times as the trace list shows them: the time since the previous frame of the same
// identifier key, the time stamp itself for the first one. Readers of foreign formats leave
// them at zero.
void fillDeltaTimes(trace::Trace& trace);
// The same for frames that arrive one by one.
class DeltaClock {
public:
    void stamp(trace::TraceFrame& f);

private:
    static constexpr std::uint64_t kUnseen = ~std::uint64_t{0};
    std::vector<std::uint64_t> small_;  // by smallKeyIndex; kUnseen until the first frame
    std::unordered_map<std::uint64_t, std::uint64_t> last_;
};

class TraceModel;

// Streams a candump log into `model` (a model of the worker's own, see TraceModel::loadFrame):
// delta times, change marks and memory as each frame is read. `firstBlock` is called once with
// a copy of the first full block, so the sheet can show its first page while the rest loads. On failure the model holds what came before the bad
// line; the caller drops it.
trace::ReadResult loadCandumpFile(const std::filesystem::path& path, TraceModel& model,
                                  const trace::Progress& progress,
                                  const std::function<void(std::vector<TraceEntry>)>& firstBlock,
                                  std::size_t& skipped);

}  // namespace brenox::live
