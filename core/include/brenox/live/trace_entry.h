#pragma once

// One frame as the trace list holds it between memory and screen: the compact frame, its change
// marks, and the texts of rows that a frame cannot give back (subscribe-mode lines, loaded rows
// with their own identifier or LIN texts). Row and grid texts are made only when asked for.

#include <cstdint>
#include <memory>
#include <string>

#include "brenox/trace/trace_row.h"

namespace brenox::live {

struct TraceEntry {
    trace::TraceFrame frame;
    std::uint64_t marks = 0;  // field 14: bit i = data byte i changed
    bool hexBlanked = false;  // field 3 shown as "" (receive error notice)
    std::shared_ptr<const trace::TraceRow> verbatim;  // fields 0..13 as received, when not derivable
};

// Identifier key (field 2 as a whole) as a number: identifier, direction, channel, file origin.
inline std::uint64_t identifierKey(const trace::TraceFrame& f) {
    return std::uint64_t{f.identifier} |
           (static_cast<std::uint64_t>(f.flags & (trace::kFrameRx | trace::kFrameChannel1 | trace::kFrameFromFile)) << 32);
}

// Keys of 11-bit identifiers index a direct table (8 per identifier) instead of a hash; -1 for
// the others.
inline constexpr std::uint32_t kSmallIdentifiers = 0x800;
inline std::int64_t smallKeyIndex(std::uint64_t key) {
    const auto id = static_cast<std::uint32_t>(key);
    if (id >= kSmallIdentifiers) return -1;
    const auto bits = static_cast<std::uint8_t>(key >> 32);
    return std::int64_t{id} << 3 | ((bits & trace::kFrameRx) ? 4 : 0) | ((bits & trace::kFrameChannel1) ? 2 : 0) |
           ((bits & trace::kFrameFromFile) ? 1 : 0);
}

// Millisecond part (0..999) of the delta time's time-of-day text.
inline int deltaMillisPart(const TraceEntry& e) {
    if (e.verbatim) return 0;
    constexpr std::int64_t kDay = 86'400'000'000LL;
    std::int64_t t = e.frame.deltaMicros % kDay;
    if (t < 0) t += kDay;
    return static_cast<int>((t / 1000) % 1000);
}

// Fields 0..14.
trace::TraceRow entryRow(const TraceEntry& e, const trace::RowOptions& options);
// Field 1 only.
std::string entryTime(const TraceEntry& e);
// "1/3/4" from a mark mask.
std::string marksText(std::uint64_t marks);

// The cells of one grid row. With marks, the identifier cell is field 2 + "**" and each changed
// byte of the data cell carries "**".
struct GridRow {
    std::string deltaTime, time, messageId, dlc, data, ascii;
    std::string checksum, breakLength, headerTime, responseTime, linBaud;  // LIN variant
};
// Every row is one line high whatever its length: the grid elides a long data cell and gives
// the whole of it as the cell's tooltip.
GridRow gridRow(const TraceEntry& e, const trace::RowOptions& options);

}  // namespace brenox::live
