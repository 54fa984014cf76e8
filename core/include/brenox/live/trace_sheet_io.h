#pragma once

// The trace sheet's file jobs that run in workers: writing entries of the trace memory as a
// trace file, and completing a trace read from another format so the trace list can take it.

#include <filesystem>
#include <vector>

#include "brenox/live/trace_entry.h"
#include "brenox/trace/trace_file.h"

namespace brenox::live {

// Header line, then one line per entry of every block in order, written in pieces through a
// temporary file renamed into place. Worker thread; the blocks are the worker's own copy.
trace::SaveOutcome saveTraceEntries(const std::filesystem::path& path,
                                    const std::vector<std::vector<TraceEntry>>& blocks, bool isLin,
                                    const RowOptions& options);

// Delta times as the trace list shows them: the time since the previous frame of the same
// identifier key, the time stamp itself for the first one. Readers of foreign formats leave
// them at zero.
void fillDeltaTimes(trace::Trace& trace);

}  // namespace brenox::live
