#pragma once

// The project's own trace file: "/"-separated text, one header line, one line per frame.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brenox/trace/trace_row.h"
#include "brenox/trace/trace.h"

namespace brenox::trace {

inline constexpr std::string_view kHeaderCan = "Message ID(HEX)/TimeStamp(us)/Message Data(HEX)";
inline constexpr std::string_view kHeaderLinTail = "BreakLength/Header_Time/Response_Time/Lin_baud";
inline constexpr std::string_view kHeaderLin =
    "Message ID(HEX)/TimeStamp(us)/Message Data(HEX)/checksum/BreakLength/Header_Time/"
    "Response_Time/Lin_baud";
inline constexpr std::string_view kRecordedFolder = "DataRocorded";
inline constexpr std::string_view kCorruptedText = "file is corrupted";
inline constexpr std::string_view kNothingToSave = "nothing to save";

// A local date and time of day, as the caller's clock gives it.
struct LocalDateTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    std::int64_t microsOfDay = 0;
};
LocalDateTime localNow();

// <work>/DataRocorded/Data_<year>_<month>_<day> (no leading zeros).
std::filesystem::path traceDayFolder(const std::filesystem::path& workFolder,
                                     const LocalDateTime& when);
// "messageData_" + time of day (fraction of 3 or 6 digits) with "." and ":" as "_" + ".csv".
std::string traceFileName(const LocalDateTime& when);

// Creates the folders and returns the file path; nullopt when the work folder setting is empty
// (saving stops silently then). `error` is set when a folder cannot be created.
std::optional<std::filesystem::path> prepareTraceFilePath(const std::filesystem::path& workFolder,
                                                          const LocalDateTime& when,
                                                          std::string& error);

using TraceBlock = std::vector<TraceRow>;

// One file line (with its line feed) from a frame row's texts.
void appendTraceLine(std::string& out, const TraceRow& row, bool isLin);
// Header line, then every row of every block in order.
std::string buildTraceText(std::span<const TraceBlock> blocks, bool isLin);
// The same text straight from frames (no row texts in between). Frames the format cannot hold
// (no data bytes, a time stamp above kMaxTimestampMicros) are left out: the first would read
// back as the no-answer marker, the second not at all.
std::string buildTraceText(const Trace& trace, bool isLin, int linBaud = kDefaultLinBaud);

struct SaveOutcome {
    bool ok = false;
    std::string error;  // set when !ok
};

// The export worker's job: build the text from its own copy of the blocks and write it in one
// operation through a temporary file renamed into place.
SaveOutcome isolateSearchForData(std::filesystem::path path, std::vector<TraceBlock> blocks,
                                 bool isLin);

// Completion of a save on the owner's side: the first `savedCount` full blocks leave the memory
// only when the file was written; on failure they stay so that nothing recorded is lost. Returns
// the number of blocks removed.
template <class Blocks>
std::size_t finishSave(Blocks& fullBlocks, std::size_t savedCount, const SaveOutcome& outcome) {
    if (!outcome.ok) return 0;
    const std::size_t n = savedCount < fullBlocks.size() ? savedCount : fullBlocks.size();
    fullBlocks.erase(fullBlocks.begin(), fullBlocks.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

enum class LoadStatus { ok, empty, corrupted };

struct LoadResult {
    LoadStatus status = LoadStatus::empty;
    Trace trace;        // frames flagged kFrameFromFile
    ReadResult detail;  // line and reason when corrupted
};

// The load worker's parse. `hexIds` are the database model's identifier texts: a row's message
// index is the first position of its identifier text (as in the file) among them, else -1.
// A text without any data line gives LoadStatus::empty, so the caller can end its loading state;
// a text with lines of which none is a header or data line (another format) is corrupted.
LoadResult isolateLoadData(std::string_view text, std::span<const std::string> hexIds = {},
                           const Progress& progress = {});

// The loaded rows in file order, as the trace list receives them.
std::vector<TraceRow> loadedRows(const Trace& trace);

}  // namespace brenox::trace
