#pragma once

// A trace held as compact frames, the common ground of every trace file format.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brenox/trace/trace_row.h"

namespace brenox::trace {

// The largest time stamp a project trace file line holds (its reader keeps a signed 64-bit
// value).
inline constexpr std::uint64_t kMaxTimestampMicros = 0x7FFF'FFFF'FFFF'FFFFULL;

struct Trace {
    std::vector<TraceFrame> frames;
    // Project format: the file carried the LIN header line.
    bool isLin = false;
    // Rows loaded from a LIN file keep fields 9..13 as written: empty, or one entry per frame.
    std::vector<LinTexts> linTexts;
    // (frame index, identifier text as in the file) for the rare frames whose identifier text is
    // not the canonical upper-case form; ascending by frame index.
    std::vector<std::pair<std::size_t, std::string>> verbatimIds;
    // Frames a reader recognised but cannot hold (remote and error frames).
    std::size_t skipped = 0;
    // ASC without a date that reads: time stamps count from the start of measurement, not from
    // 1970.
    bool timesFromStart = false;

    // The frame's row as the trace list shows it.
    TraceRow row(std::size_t i, const RowOptions& options = {}) const;
    std::string_view identifierText(std::size_t i) const;
};

// Outcome of a reader. `line` is 1-based and names the offending line when !ok.
struct ReadResult {
    bool ok = true;
    std::size_t line = 0;
    std::string message;
};

// Called now and then while a large text is read: bytes consumed so far, bytes in total.
using ProgressFn = void (*)(std::size_t done, std::size_t total, void* user);
struct Progress {
    ProgressFn fn = nullptr;
    void* user = nullptr;
    void report(std::size_t done, std::size_t total) const {
        if (fn) fn(done, total, user);
    }
};

}  // namespace brenox::trace
