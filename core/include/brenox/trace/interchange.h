#pragma once

// Trace formats shared with other tools: the candump log and the common subset of Vector ASC.
//
// Channel names. Frames know channel 0 and 1 (the box's two CAN channels; LIN frames count as
// channel 0). This is the one place that maps them to the names of the formats:
//   candump: channel 0 <-> "can0", channel 1 <-> "can1"; when reading, any interface name ending
//            in the number 0 or 1 ("vcan0", "slcan1") maps to that channel; other numbers are an
//            error because there is no third channel to put them on.
//   ASC:     channel 0 <-> "1", channel 1 <-> "2" (ASC counts channels from 1).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "brenox/trace/trace.h"

namespace brenox::trace {

std::string candumpChannelName(int channel);
std::optional<int> channelFromCandumpName(std::string_view name);
int ascChannelNumber(int channel);
std::optional<int> channelFromAscNumber(std::string_view number);

enum class TraceFormat { project, candump, asc };

// ".csv" project, ".log" candump, ".asc" ASC (case-insensitive).
std::optional<TraceFormat> formatFromExtension(const std::filesystem::path& path);
// "project"/"csv", "candump"/"log", "asc".
std::optional<TraceFormat> formatFromName(std::string_view name);
std::string_view formatName(TraceFormat format);

// candump log: "(seconds.micro) channel ID#DATA", "ID##<flags>DATA" for CAN FD, an optional
// trailing " R"/" T" direction (received when absent). Remote and error frames are counted in
// Trace::skipped. Time stamps are kept as written (microseconds).
ReadResult readCandump(std::string_view text, Trace& out, const Progress& progress = {});
// The same, frame by frame: each frame goes to `sink` as it is read, so a large log is never
// held as frames and text at once. Frames before a bad line have been handed on already.
struct FrameSink {
    void (*fn)(const TraceFrame& frame, void* user) = nullptr;
    void* user = nullptr;
};
ReadResult readCandump(std::string_view text, FrameSink sink, std::size_t& skipped,
                       const Progress& progress = {});
// Reads the file in pieces; progress counts its bytes.
ReadResult readCandumpFile(const std::filesystem::path& path, FrameSink sink,
                           std::size_t& skipped, const Progress& progress = {});
// Leaves out frames with identifiers above 29 bits (see misfitFor).
std::string writeCandump(const Trace& trace);

// ASC: "base hex" files with classic and CANFD lines, Rx/Tx; every other event line is passed
// over. Time stamps are microseconds since 1970 (UTC): the date of the header ("Begin
// Triggerblock", else "date") plus the event's seconds since the start of measurement; with
// "timestamps relative" in the base line each event's time counts from the event before.
// Without a date that reads, the times count from the start of measurement and
// Trace::timesFromStart says so. The writer writes absolute event times from the first frame's
// time stamp cut to the millisecond, and dates the file by it (UTC), so that its reader gives
// every time stamp back; it leaves out frames with identifiers above 29 bits.
ReadResult readAsc(std::string_view text, Trace& out, const Progress& progress = {});
std::string writeAsc(const Trace& trace);

// Reads any format; the project format's "file is corrupted" becomes a failed ReadResult and a
// file without frames an empty trace. A text with lines of which none reads in the format is an
// error that names the format.
ReadResult readTrace(TraceFormat format, std::string_view text, Trace& out,
                     const Progress& progress = {});

// Why a format cannot hold a frame as it is. Every writer leaves such frames out rather than
// write something its reader refuses or reads as other data.
enum class Misfit : std::uint8_t {
    none,
    noData,          // project: an empty data field reads back as the no-answer marker
    wideIdentifier,  // candump, ASC: identifier above 29 bits
    lateTimestamp,   // project: time stamp above kMaxTimestampMicros
};
inline Misfit misfitFor(TraceFormat format, const TraceFrame& frame) {
    if (format == TraceFormat::project) {
        if (frame.length == 0) return Misfit::noData;
        return frame.timestampMicros > kMaxTimestampMicros ? Misfit::lateTimestamp : Misfit::none;
    }
    return frame.identifier > 0x1FFFFFFF ? Misfit::wideIdentifier : Misfit::none;
}

// What writing a trace in a format leaves out, counted before writing.
struct WriteCheck {
    // Frames the writer leaves out, by Misfit.
    std::size_t noData = 0;
    std::size_t wideIdentifiers = 0;
    std::size_t lateTimestamps = 0;
    // Properties the format has no place for; the frames are written without them.
    std::size_t channel1 = 0;       // project: frames of channel 1 (read back as channel 0)
    std::size_t sent = 0;           // project: sent frames (read back as received)
    std::size_t fd = 0;             // project: CAN FD frames (FD, BRS and ESI flags)
    std::size_t shortExtended = 0;  // project: extended identifiers up to 7FF (read as standard)
    std::size_t linFields = 0;      // candump, ASC: frames of a LIN trace (its LIN fields)

    std::size_t leftOut() const { return noData + wideIdentifiers + lateTimestamps; }
};
WriteCheck checkWrite(TraceFormat format, const Trace& trace);

std::string writeTrace(TraceFormat format, const Trace& trace);

}  // namespace brenox::trace
