/*
 * Writes traces as project-format text and chooses the dated folder and file name for them. A text
 * is one header line, then one line per frame: identifier, time stamp, data and five LIN fields,
 * separated by "/". The lines come either from display rows or straight from frames, and both
 * routes must give the layout that the loader in trace_load.cpp splits. Saving builds the complete
 * text in memory before the file is written. Trace keeps side tables next to its frames, looked up
 * by frame index.
 */
#include "brenox/trace/trace_file.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <system_error>

#include "brenox/trace/interchange.h"
#include "brenox/util/atomic_file.h"
#include "brenox/util/calendar.h"

namespace brenox::trace {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Field `i` of a row, or "" when the row is shorter: saved rows come from other code and a short
// one must not take the export down.
std::string_view fieldOf(const TraceRow& row, std::size_t i) {
    return i < row.size() ? std::string_view(row[i]) : std::string_view();
}

void appendDecimal(std::string& out, std::uint64_t v) {
    // A 64-bit value has at most 20 digits. They come out lowest first and are copied in reverse;
    // the do-while makes 0 print as "0".
    char buf[24];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0) out.push_back(buf[--n]);
}

// The loader puts fields 3 to 7 of a line back into LinTexts by this same order, so both must
// change together.
void appendLinTail(std::string& out, const LinTexts& t) {
    // Line order: checksum, break, header time, response time, baud text.
    out.push_back('/');
    out += t[4];
    out.push_back('/');
    out += t[0];
    out.push_back('/');
    out += t[2];
    out.push_back('/');
    out += t[3];
    out.push_back('/');
    out += t[1];
}

}  // namespace

LocalDateTime localNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::tm tm = util::localCalendar(system_clock::to_time_t(now));
    // Taken from the same clock reading as the calendar fields; a second reading could fall into
    // the next second.
    const auto micros = duration_cast<microseconds>(now.time_since_epoch()).count() % 1'000'000;
    LocalDateTime d;
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    // 01:02:03 is 3723 s, so 3,723,000,000 plus the microseconds. The LL factors keep the product
    // in 64 bits, as it outgrows 32 bits within the first hour.
    d.microsOfDay =
        ((tm.tm_hour * 60LL + tm.tm_min) * 60 + tm.tm_sec) * 1'000'000LL + micros;
    return d;
}

std::filesystem::path traceDayFolder(const std::filesystem::path& workFolder,
                                     const LocalDateTime& when) {
    // Month and day are not zero-padded: 7 March 2024 gives "Data_2024_3_7".
    return workFolder / kRecordedFolder /
           ("Data_" + std::to_string(when.year) + "_" + std::to_string(when.month) + "_" +
            std::to_string(when.day));
}

// 09:05:03.250 gives "messageData_09_05_03_250.csv"; the fraction has six digits when the time is
// not a whole millisecond. Windows does not allow ":" in file names.
std::string traceFileName(const LocalDateTime& when) {
    std::string time = formatTimeOfDay(when.microsOfDay);
    std::replace(time.begin(), time.end(), ':', '_');
    std::replace(time.begin(), time.end(), '.', '_');
    return "messageData_" + time + ".csv";
}

// Creates the folder but not the file. An empty result with an empty `error` means no work folder
// is set; with a text in `error`, creating the folder failed. An existing folder is no failure.
std::optional<std::filesystem::path> prepareTraceFilePath(const std::filesystem::path& workFolder,
                                                          const LocalDateTime& when,
                                                          std::string& error) {
    error.clear();
    if (workFolder.empty()) return std::nullopt;
    const std::filesystem::path folder = traceDayFolder(workFolder, when);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + folder.string() + ": " + ec.message();
        return std::nullopt;
    }
    return folder / traceFileName(when);
}

void appendTraceLine(std::string& out, const TraceRow& row, bool isLin) {
    std::string_view id = fieldOf(row, field::kIdentifier);
    // Turns the row's "0x1A3(RX1)" into "1A3". Without a "(" find returns npos and substr keeps
    // the whole text.
    id = id.substr(0, id.find('('));
    if (id.starts_with("0x")) id.remove_prefix(2);
    out += id;
    out.push_back('/');
    out += fieldOf(row, field::kTimestamp);
    out.push_back('/');
    // Rows join bytes with "-", the file with blanks: "01-FF" becomes "01 FF". The loader splits
    // bytes at blanks only.
    for (char c : fieldOf(row, field::kDataHex)) out.push_back(c == '-' ? ' ' : c);
    if (isLin) {
        LinTexts t;
        for (std::size_t i = 0; i < 5; ++i) t[i] = fieldOf(row, field::kLinBreak + i);
        appendLinTail(out, t);
    } else {
        // A CAN line always ends in five "/": LIN texts of a row written in this form would run
        // into the data field and make the line unreadable.
        out += "/////";
    }
    out.push_back('\n');
}

std::string buildTraceText(std::span<const TraceBlock> blocks, bool isLin) {
    std::size_t rows = 0;
    for (const TraceBlock& b : blocks) rows += b.size();
    std::string out;
    // The line lengths are estimates that save reallocations; longer lines still fit because the
    // string grows.
    out.reserve(rows * (isLin ? 80 : 48) + 128);
    out += isLin ? kHeaderLin : kHeaderCan;
    out.push_back('\n');
    for (const TraceBlock& b : blocks)
        for (const TraceRow& row : b) appendTraceLine(out, row, isLin);
    return out;
}

std::string buildTraceText(const Trace& trace, bool isLin, int linBaud) {
    std::string out;
    out.reserve(trace.frames.size() * (isLin ? 80 : 48) + 128);
    out += isLin ? kHeaderLin : kHeaderCan;
    out.push_back('\n');
    for (std::size_t i = 0; i < trace.frames.size(); ++i) {
        const TraceFrame& f = trace.frames[i];
        // Skips the frames that checkWrite counts as misfits. `i` still advances, so the side
        // tables stay in step with the frames.
        if (misfitFor(TraceFormat::project, f) != Misfit::none) continue;
        // Set when a loaded identifier was not in our upper-case form: "0a1" goes back out as
        // "0a1", not "A1".
        std::string_view verbatim = trace.identifierText(i);
        if (!verbatim.empty()) {
            out += verbatim;
        } else {
            appendIdentifierHex(out, f.identifier);
        }
        out.push_back('/');
        appendDecimal(out, f.timestampMicros);
        out.push_back('/');
        // A no-answer frame gets an empty data field, which the loader reads back as the NOANSWER
        // bytes.
        if (!f.isNoAnswer()) {
            for (std::size_t b = 0; b < f.length; ++b) {
                if (b) out.push_back(' ');
                out.push_back(kHexDigits[f.data[b] >> 4]);
                out.push_back(kHexDigits[f.data[b] & 0x0F]);
            }
        }
        if (isLin) {
            // linTexts is either empty or has one entry per frame. Loaded texts are written back
            // unchanged, live frames get theirs computed from f.lin, and a frame from a file
            // without texts gets five empty fields.
            if (!trace.linTexts.empty()) {
                appendLinTail(out, trace.linTexts[i]);
            } else if (!(f.flags & kFrameFromFile)) {
                appendLinTail(out, linFieldTexts(f.lin, linBaud));
            } else {
                out += "/////";
            }
        } else {
            out += "/////";
        }
        out.push_back('\n');
    }
    return out;
}

// An empty error text from the writer is what counts as success.
SaveOutcome isolateSearchForData(std::filesystem::path path, std::vector<TraceBlock> blocks,
                                 bool isLin) {
    SaveOutcome outcome;
    outcome.error = util::writeFileAtomically(path, buildTraceText(blocks, isLin));
    outcome.ok = outcome.error.empty();
    return outcome;
}

TraceRow Trace::row(std::size_t i, const RowOptions& options) const {
    // A null pointer tells makeTraceRow that there are no loaded LIN texts, so it computes them or
    // leaves the fields empty.
    return makeTraceRow(frames[i], options, identifierText(i),
                              linTexts.empty() ? nullptr : &linTexts[i]);
}

std::string_view Trace::identifierText(std::size_t i) const {
    // The binary search needs verbatimIds sorted by frame index. The loader ensures this by
    // appending as it adds frames; inserting or removing frames later would break the pairing.
    auto it = std::lower_bound(verbatimIds.begin(), verbatimIds.end(), i,
                               [](const auto& e, std::size_t v) { return e.first < v; });
    if (it != verbatimIds.end() && it->first == i) return it->second;
    return {};
}

std::vector<TraceRow> loadedRows(const Trace& trace) {
    std::vector<TraceRow> rows;
    rows.reserve(trace.frames.size());
    for (std::size_t i = 0; i < trace.frames.size(); ++i) rows.push_back(trace.row(i));
    return rows;
}

}  // namespace brenox::trace
