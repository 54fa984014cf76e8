#pragma once

// Trace formats shared with other tools: the candump log and the common subset of Vector ASC.
//
// Channel names. Frames know channel 0 and 1 (the box's two CAN channels; LIN frames count as
// channel 0). This is the one place that maps them to the names of the formats:
//   candump: channel 0 <-> "can0", channel 1 <-> "can1"; when reading, any interface name ending
//            in the number 0 or 1 ("vcan0", "slcan1") maps to that channel; other numbers are an
//            error because there is no third channel to put them on.
//   ASC:     channel 0 <-> "1", channel 1 <-> "2" (ASC counts channels from 1).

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
std::string writeCandump(const Trace& trace);

// ASC: "base hex" files with classic and CANFD lines, Rx/Tx; every other event line is passed
// over. Time stamps are the file's seconds since the start of measurement, in microseconds.
// The writer puts the first frame at 0 and dates the file by the first frame's time stamp taken
// as microseconds since 1970 (UTC).
ReadResult readAsc(std::string_view text, Trace& out, const Progress& progress = {});
std::string writeAsc(const Trace& trace);

// Reads any format; the project format's "file is corrupted" becomes a failed ReadResult and a
// file without frames an empty trace.
ReadResult readTrace(TraceFormat format, std::string_view text, Trace& out,
                     const Progress& progress = {});
std::string writeTrace(TraceFormat format, const Trace& trace);

}  // namespace brenox::trace
