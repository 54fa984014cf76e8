/*
 * Reads and writes traces in the ASC text format. Reading sorts each line by kind, keeps the
 * frames, counts those it cannot hold, and adds the header's start date to the times only after
 * the last line. Writing goes the other way: the earliest frame time becomes the date and each
 * event is written relative to it. The small parsers share one convention: they fill a TraceFrame
 * and return an empty string, or else the reason, in which case the frame may be half filled and
 * must be dropped.
 */
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>

#include "brenox/link/record.h"
#include "brenox/trace/interchange.h"
#include "brenox/util/calendar.h"
#include "brenox/util/text.h"
#include "text_scan.h"

namespace brenox::trace {
namespace {

// The largest values of 11 and 29 bits; parseId picks between them by the trailing 'x'.
constexpr std::uint64_t kMaxStandardId = 0x7FF;
constexpr std::uint64_t kMaxExtendedId = 0x1FFFFFFF;

// Indexed by tm_wday, where 0 is Sunday.
constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// Indexed by tm_mon, which counts from 0; ascDateMicros adds 1 to the index because daysFromCivil
// wants months 1 to 12.
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// False for an empty token, so a missing field fails this check as well as a malformed one.
bool isDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Setting bit 0x20 folds ASCII case: 'D' (0x44) and 'd' (0x64) both give 0x64. Pairs such as '['
// and '{' merge too, so one side should be a plain word of letters.
bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x | 0x20) == (y | 0x20);
           });
}

// The suffix alone decides the kind, not the value: "7F" is a standard identifier, "7Fx" an
// extended one, and "800" without the suffix is refused. The messages quote the text with its
// suffix, as it stands in the file.
std::string parseId(std::string_view text, TraceFrame& f) {
    const std::string_view written = text;
    bool extended = false;
    if (!text.empty() && (text.back() == 'x' || text.back() == 'X')) {
        text.remove_suffix(1);
        extended = true;
        f.flags |= kFrameExtended;
    }
    std::uint64_t id = 0;
    // parseHex fails both on a wrong character and on a value above the limit; testing the digits
    // afterwards tells the two apart for the message.
    if (!scan::parseHex(text, extended ? kMaxExtendedId : kMaxStandardId, id)) {
        if (!scan::isHexDigits(text))
            return "identifier " + util::quotedExcerpt(written) + " is not hexadecimal";
        if (extended) return "identifier " + util::quotedExcerpt(written) + " does not fit 29 bits";
        return "identifier " + util::quotedExcerpt(written) +
               " does not fit 11 bits (an extended one ends in 'x')";
    }
    f.identifier = static_cast<std::uint32_t>(id);
    return {};
}

// Tx sets no flag: a frame without kFrameRx counts as sent. The match is case-sensitive.
std::string parseDir(std::string_view dir, TraceFrame& f) {
    if (dir == "Rx") {
        f.flags |= kFrameRx;
    } else if (dir != "Tx") {
        return "direction " + util::quotedExcerpt(dir) + " is neither Rx nor Tx";
    }
    return {};
}

// Takes `count` tokens off `rest` and leaves whatever follows unread. `count` must fit f.data; the
// callers cap it at 64 and 8. The length is set only once all bytes have been read.
std::string parseBytes(std::string_view& rest, std::size_t count, TraceFrame& f) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view tok = scan::nextToken(rest);
        std::uint64_t b = 0;
        if (!scan::parseHex(tok, 0xFF, b)) {
            if (tok.empty()) return "data byte " + std::to_string(i) + " is missing";
            if (scan::isHexDigits(tok))
                return "data byte " + std::to_string(i) + " " + util::quotedExcerpt(tok) +
                       " does not fit a byte";
            return "data byte " + std::to_string(i) + " " + util::quotedExcerpt(tok) +
                   " is not hexadecimal";
        }
        f.data[i] = static_cast<std::uint8_t>(b);
    }
    f.length = static_cast<std::uint8_t>(count);
    return {};
}

// Every kind but `other` carries a time, and every one but `bad` also moves the clock of a file
// with relative time stamps. That is why passed-over events are kept apart from header lines.
enum class LineKind {
    frame,    // a frame, in `f`
    event,    // another event with a time stamp, passed over
    dropped,  // a frame we cannot hold (remote or error frame), counted
    other,    // no time stamp: a header line or not an ASC line at all
    bad,      // malformed; the reason in `err`
};

// Reads one line; the time stamp, as written, goes to f.timestampMicros for every kind but
// `other`.
LineKind parseLine(std::string_view line, TraceFrame& f, std::string& err) {
    std::string_view rest = line;
    const std::string_view stamp = scan::nextToken(rest);
    const std::string_view second = scan::nextToken(rest);
    // The dot marks a time stamp, so a line that starts with a word or a bare number is no error
    // here.
    if (stamp.find('.') == std::string_view::npos) return LineKind::other;
    if (!scan::parseSecondsMicros(stamp, f.timestampMicros)) {
        // The right shape with a failed parse means the number is too large; any other text with a
        // dot in it is simply not a time stamp.
        if (!scan::isSecondsShape(stamp)) return LineKind::other;
        err = "time stamp " + util::quotedExcerpt(stamp) + " does not fit 64 bits of microseconds";
        return LineKind::bad;
    }
    // A frame when `e` is empty, else malformed for the reason `e`.
    const auto frameUnless = [&err](std::string e) {
        err = std::move(e);
        return err.empty() ? LineKind::frame : LineKind::bad;
    };

    // In a CANFD line the channel follows the keyword and the direction comes before the
    // identifier; in a classic line the channel stands second and the identifier comes before the
    // direction.
    if (second == "CANFD") {
        const std::string_view channel = scan::nextToken(rest);
        const std::string_view dir = scan::nextToken(rest);
        std::string_view idText = scan::nextToken(rest);
        if (!isDigits(channel)) return LineKind::event;
        const std::optional<int> ch = channelFromAscNumber(channel);
        if (!ch)
            return frameUnless("channel " + util::quotedExcerpt(channel) + " is neither 1 nor 2");
        if (*ch == 1) f.flags |= kFrameChannel1;
        if (std::string e = parseDir(dir, f); !e.empty()) return frameUnless(std::move(e));
        // Must come before parseId, which would report the word as a bad identifier. Only the
        // first 10 characters, the length of "errorframe", are compared, so a suffix does no harm.
        if (equalsNoCase(idText.substr(0, 10), "errorframe")) return LineKind::dropped;
        if (std::string e = parseId(idText, f); !e.empty()) return frameUnless(std::move(e));
        std::string_view brs = scan::nextToken(rest);
        if (!isDigits(brs)) brs = scan::nextToken(rest);  // symbolic name in between
        const std::string_view esi = scan::nextToken(rest);
        const std::string_view dlc = scan::nextToken(rest);
        const std::string_view lenText = scan::nextToken(rest);
        std::uint64_t dlcValue = 0;
        std::uint64_t length = 0;
        if (!isDigits(esi) || !scan::isHexDigits(dlc) || !isDigits(lenText))
            return frameUnless("CANFD line without BRS, ESI, DLC and data length");
        // The DLC is only checked for its range. The number of bytes comes from the data length
        // field: with DLC 9 and length 12, twelve bytes are read.
        if (!scan::parseHex(dlc, 0xF, dlcValue))
            return frameUnless("DLC " + util::quotedExcerpt(dlc) + " is above F");
        // CAN FD has no remote frames, so a data length of 0 is an empty data frame.
        if (!scan::parseDecimal(lenText, length) || length > 64)
            return frameUnless("data length " + util::quotedExcerpt(lenText) + " is above 64");
        f.flags |= kFrameFd;
        if (brs == "1") f.flags |= kFrameBrs;
        if (esi == "1") f.flags |= kFrameEsi;
        // The fields after the data bytes are not looked at.
        return frameUnless(parseBytes(rest, static_cast<std::size_t>(length), f));
    }

    // This also covers the "Start of measurement" line that writeAsc puts out, whose second token
    // is a word.
    if (!isDigits(second)) return LineKind::event;
    const std::string_view idText = scan::nextToken(rest);
    if (equalsNoCase(idText.substr(0, 10), "errorframe")) return LineKind::dropped;
    const std::string_view dir = scan::nextToken(rest);
    // Tested before the channel number, so that a statistics line on channel 3 is passed over
    // while a frame on channel 3 is an error.
    if (dir != "Rx" && dir != "Tx") return LineKind::event;  // statistics, other channel events
    const std::optional<int> ch = channelFromAscNumber(second);
    if (!ch) return frameUnless("channel " + util::quotedExcerpt(second) + " is neither 1 nor 2");
    if (*ch == 1) f.flags |= kFrameChannel1;
    if (std::string e = parseDir(dir, f); !e.empty()) return frameUnless(std::move(e));
    if (std::string e = parseId(idText, f); !e.empty()) return frameUnless(std::move(e));
    const std::string_view type = scan::nextToken(rest);
    // Decided before the DLC is read, so a remote frame written without one is still dropped and
    // not called malformed.
    if (type == "r" || type == "R") return LineKind::dropped;
    if (type != "d" && type != "D")
        return frameUnless("frame type " + util::quotedExcerpt(type) + " is neither d nor r");
    std::uint64_t dlc = 0;
    const std::string_view dlcText = scan::nextToken(rest);
    if (!scan::parseHex(dlcText, 0xF, dlc)) {
        if (scan::isHexDigits(dlcText))
            return frameUnless("DLC " + util::quotedExcerpt(dlcText) + " is above F");
        return frameUnless("DLC " + util::quotedExcerpt(dlcText) + " is not a digit");
    }
    // Classic CAN allows the codes 9 to 15 but they still mean 8 bytes, whereas in CAN FD code 9
    // stands for 12. The minimum keeps such a frame at 8.
    return frameUnless(parseBytes(
        rest, std::min<std::size_t>(8, link::lengthFromCode(static_cast<std::uint8_t>(dlc))), f));
}

// Header lines that carry no time stamp.
bool isHeaderWord(std::string_view first) {
    // These words let readAsc accept a file that has a header but no frames. "base" is not among
    // them because readAsc handles that line before it gets here.
    return equalsNoCase(first, "date") || equalsNoCase(first, "internal") ||
           equalsNoCase(first, "no") || equalsNoCase(first, "begin") ||
           equalsNoCase(first, "end") || first.starts_with("//");
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as months of the year before, which puts the leap day at the end
    // of the year.
    y -= m <= 2;
    // Rounds down for negative years too, so that the year within the 400-year era stays between 0
    // and 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Days since 1 March: five months from March on have 153 days together. April gives (153 + 2)
    // / 5 = 31, and 1 January gives 306.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years, 719468 the days from 0000-03-01 to 1970-01-01.
    // For 1970-01-01 the era is 4 and doe 135080, and 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// "Wed Jun 26 02:59:04.588 pm 2024" (the weekday first; seconds' fraction and am/pm optional;
// English or German month abbreviations) as microseconds since 1970, read as UTC as the writer
// writes it.
std::optional<std::uint64_t> ascDateMicros(std::string_view text) {
    // Only abbreviations that differ from the English ones are listed. March appears twice, with
    // its umlaut in Latin-1 and in UTF-8.
    static constexpr std::string_view kGerman[][2] = {
        {"M\xE4r", "Mar"}, {"M\xC3\xA4r", "Mar"}, {"Mai", "May"}, {"Okt", "Oct"}, {"Dez", "Dec"}};
    // Read only to get past it; it is not checked against the date.
    scan::nextToken(text);  // weekday
    std::string_view month = scan::nextToken(text);
    for (const auto& g : kGerman)
        if (month == g[0]) month = g[1];
    unsigned mon = 0;
    for (unsigned i = 0; i < 12; ++i)
        if (equalsNoCase(month, kMonths[i])) mon = i + 1;
    std::uint64_t day = 0, year = 0;
    // The test itself takes the day token off `text`, so it has to stay between the month and the
    // clock.
    if (mon == 0 || !scan::parseDecimal(scan::nextToken(text), day) || day < 1 || day > 31)
        return std::nullopt;
    const std::string_view clock = scan::nextToken(text);
    std::string_view next = scan::nextToken(text);
    int half = 0;  // 1 am, 2 pm
    // Without am or pm this token is already the year; with it, the year is the token after.
    if (equalsNoCase(next, "am") || equalsNoCase(next, "pm")) {
        half = equalsNoCase(next, "am") ? 1 : 2;
        next = scan::nextToken(text);
    }
    // Anything left after the year makes the whole date unreadable.
    if (!scan::parseDecimal(next, year) || year < 1970 || year > 9999 ||
        !scan::nextToken(text).empty())
        return std::nullopt;
    // hh:mm:ss[.fraction]
    if (clock.size() < 8 || clock[2] != ':' || clock[5] != ':') return std::nullopt;
    // The fields sit at fixed places, so hours, minutes and seconds need two digits each.
    std::uint64_t h = 0, m = 0, sec = 0, micros = 0;
    if (!scan::parseDecimal(clock.substr(0, 2), h) || !scan::parseDecimal(clock.substr(3, 2), m) ||
        !scan::parseDecimal(clock.substr(6, 2), sec) || m > 59 || sec > 59)
        return std::nullopt;
    if (clock.size() > 8) {
        const std::string_view frac = clock.substr(9);
        if (clock[8] != '.' || frac.empty() || frac.size() > 6 || !scan::parseDecimal(frac, micros))
            return std::nullopt;
        // Scales the fraction up to six digits: ".588" is read as 588 and multiplied by 10 three
        // times, giving 588000.
        for (std::size_t i = frac.size(); i < 6; ++i) micros *= 10;
    }
    if (half != 0) {
        if (h < 1 || h > 12) return std::nullopt;
        // 12 am becomes 0, 12 pm stays 12 and 2 pm becomes 14.
        h = h % 12 + (half == 2 ? 12 : 0);
    } else if (h > 23) {
        return std::nullopt;
    }
    const std::int64_t days =
        daysFromCivil(static_cast<std::int64_t>(year), mon, static_cast<unsigned>(day));
    // The year is at least 1970, so `days` is not negative and the cast keeps its value; up to the
    // year 9999 the microseconds fit 64 bits.
    const auto secs = static_cast<std::uint64_t>(days) * 86'400 + h * 3600 + m * 60 + sec;
    return secs * 1'000'000 + micros;
}

// The counterpart of ascDateMicros, in UTC as well. Digits below a millisecond are cut off, so
// writeAsc passes a whole millisecond.
std::string ascDate(std::uint64_t micros) {
    const std::time_t secs = static_cast<std::time_t>(micros / 1'000'000);
    const std::tm tm = util::utcCalendar(secs);
    // On a 12-hour clock, hours 0 and 12 are both written as 12; AM or PM tells them apart.
    const int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s %s %02d %02d:%02d:%02d.%03d %s %d", kWeekdays[tm.tm_wday],
                  kMonths[tm.tm_mon], tm.tm_mday, hour12, tm.tm_min, tm.tm_sec,
                  static_cast<int>(micros % 1'000'000 / 1000), tm.tm_hour < 12 ? "AM" : "PM",
                  tm.tm_year + 1900);
    return buf;
}

}  // namespace

// Returns the line number and the reason on failure, with `out` emptied so that no half-read trace
// gets out. An unreadable date is no failure: the times then stay relative to the start.
ReadResult readAsc(std::string_view text, Trace& out, const Progress& progress) {
    out = Trace{};
    const auto fail = [&out](std::size_t line, std::string message) {
        out = Trace{};
        return ReadResult{false, line, std::move(message)};
    };
    bool relative = false;
    std::uint64_t previous = 0;  // time of the last event, for relative time stamps
    // The measurement's start from the header: the trigger block's date, else the file's. Event
    // times count from it; without it they stay counted from the start of measurement.
    std::optional<std::uint64_t> fileDate, blockDate;
    bool understood = false;     // some line read as ASC
    // 0 means none so far.
    std::size_t firstStranger = 0;
    scan::LineCursor cursor(text);
    std::string_view line;
    while (cursor.next(line)) {
        // Reports once every 262144 lines, to keep the cost out of the loop.
        if ((cursor.number() & 0x3FFFF) == 0) progress.report(cursor.offset(), text.size());
        std::string_view rest = line;
        const std::string_view first = scan::nextToken(rest);
        if (equalsNoCase(first, "base")) {
            const std::string_view base = scan::nextToken(rest);
            // parseLine reads identifiers and bytes as hexadecimal, so a file in another base
            // would give wrong values without any error.
            if (!equalsNoCase(base, "hex"))
                return fail(cursor.number(), "only 'base hex' files can be read");
            const std::string_view word = scan::nextToken(rest);
            if (equalsNoCase(word, "timestamps")) {
                const std::string_view mode = scan::nextToken(rest);
                if (equalsNoCase(mode, "relative")) {
                    relative = true;
                } else if (equalsNoCase(mode, "absolute")) {
                    relative = false;
                } else {
                    return fail(cursor.number(), "timestamps " + util::quotedExcerpt(mode) +
                                                     " is neither absolute nor relative");
                }
            }
            understood = true;
            continue;
        }
        if (equalsNoCase(first, "date")) {
            // The last date line counts, even when it cannot be read, whereas the first readable
            // trigger block date is kept.
            fileDate = ascDateMicros(rest);
        } else if (equalsNoCase(first, "begin")) {
            std::string_view words = rest;
            if (equalsNoCase(scan::nextToken(words), "triggerblock") && !blockDate)
                blockDate = ascDateMicros(words);
        }
        // Date and begin lines come through here too; having no dot, they end up as `other` and
        // are recognised by isHeaderWord.
        TraceFrame f;
        std::string err;
        const LineKind kind = parseLine(line, f, err);
        if (kind == LineKind::other) {
            if (isHeaderWord(first)) {
                understood = true;
            } else if (firstStranger == 0 && !first.empty()) {
                // Unknown lines are tolerated; the first is remembered in case nothing in the file
                // turns out to be ASC.
                firstStranger = cursor.number();
            }
            continue;
        }
        if (kind == LineKind::bad) return fail(cursor.number(), std::move(err));
        understood = true;
        if (relative) {
            // Checked before adding, since the unsigned sum would wrap around silently. Events and
            // dropped frames move `previous` as well, because each relative time counts from the
            // line before it, whatever its kind.
            if (f.timestampMicros > UINT64_MAX - previous)
                return fail(cursor.number(), "time stamp does not fit 64 bits of microseconds");
            f.timestampMicros += previous;
            previous = f.timestampMicros;
        }
        if (kind == LineKind::frame) {
            out.frames.push_back(f);
        } else if (kind == LineKind::dropped) {
            ++out.skipped;
        }
    }
    progress.report(text.size(), text.size());
    // An empty text has no stranger and so reads as a trace without frames.
    if (!understood && firstStranger != 0)
        return fail(firstStranger, "not an ASC file: no line of it reads as ASC");
    const std::optional<std::uint64_t> start = blockDate ? blockDate : fileDate;
    if (!start) {
        out.timesFromStart = true;
        return {};
    }
    for (TraceFrame& f : out.frames) {
        if (f.timestampMicros > UINT64_MAX - *start)
            return fail(0, "time stamp does not fit 64 bits of microseconds after the file's date");
        f.timestampMicros += *start;
    }
    return {};
}

// Goes over the frames twice, first for the earliest time and then to write them. Frames the
// format cannot carry are left out without notice.
std::string writeAsc(const Trace& trace) {
    // Both passes must use the same test: a frame left out of the minimum but written later could
    // be earlier than `start`, and its unsigned difference would wrap.
    const auto carried = [](const TraceFrame& f) {
        return misfitFor(TraceFormat::asc, f) == Misfit::none;
    };
    std::uint64_t start = 0;
    bool first = true;
    for (const TraceFrame& f : trace.frames) {
        if (!carried(f)) continue;
        // Takes the minimum, not the first frame, so the frames need not be in time order.
        start = first ? f.timestampMicros : std::min(start, f.timestampMicros);
        first = false;
    }
    // The date holds milliseconds: the start goes down to a whole one, so that the date and
    // the event times give every time stamp back exactly.
    start -= start % 1000;
    // The same date goes into the file header and the trigger block, so readAsc gets the same
    // start from either.
    const std::string date = ascDate(start);
    std::string out;
    out.reserve(trace.frames.size() * 64 + 256);
    out += "date " + date + "\n";
    out += "base hex  timestamps absolute\n";
    out += "internal events logged\n";
    out += "Begin Triggerblock " + date + "\n";
    out += "   0.000000 Start of measurement\n";
    char buf[256];
    for (const TraceFrame& f : trace.frames) {
        if (!carried(f)) continue;
        const std::uint64_t rel = f.timestampMicros - start;
        // Seconds and six digits of microseconds: 1234567 becomes "   1.234567".
        int n = std::snprintf(buf, sizeof buf, "%4llu.%06llu ",
                              static_cast<unsigned long long>(rel / 1'000'000),
                              static_cast<unsigned long long>(rel % 1'000'000));
        out.append(buf, static_cast<std::size_t>(n));
        char id[16];
        // The 'x' is what parseId goes by when reading the identifier back.
        std::snprintf(id, sizeof id, f.extended() ? "%Xx" : "%X", f.identifier);
        // A frame with kFrameFromFile is written as Rx whatever its received() says.
        const char* dir = f.received() || (f.flags & kFrameFromFile) ? "Rx" : "Tx";
        const int channel = ascChannelNumber(f.channel());
        // A classic line holds 8 bytes at most, so a longer frame takes the CANFD form even
        // without its flag.
        if ((f.flags & kFrameFd) || f.length > 8) {
            // The empty 32-character column is the place of the symbolic name; parseLine copes
            // with it present or blank. The DLC is a hex code and the length is decimal: 12 bytes
            // are written as "9 12".
            n = std::snprintf(buf, sizeof buf, "CANFD %3d %-4s %8s  %32s %d %d %x %2u", channel,
                              dir, id, "", (f.flags & kFrameBrs) ? 1 : 0,
                              (f.flags & kFrameEsi) ? 1 : 0, link::codeForLength(f.length),
                              static_cast<unsigned>(f.length));
            out.append(buf, static_cast<std::size_t>(n));
            for (std::uint8_t b : f.bytes()) {
                n = std::snprintf(buf, sizeof buf, " %02X", b);
                out.append(buf, static_cast<std::size_t>(n));
            }
            // Bit 12 is set for every frame, 13 repeats BRS and 14 repeats ESI. readAsc takes both
            // from the columns before the data and does not read these trailing fields.
            unsigned flags = 1u << 12;
            if (f.flags & kFrameBrs) flags |= 1u << 13;
            if (f.flags & kFrameEsi) flags |= 1u << 14;
            n = std::snprintf(buf, sizeof buf, " %8d %4d %8X %8d %8d %8d %8d %8d\n", 0, 0, flags, 0,
                              0, 0, 0, 0);
            out.append(buf, static_cast<std::size_t>(n));
        } else {
            n = std::snprintf(buf, sizeof buf, "%d  %-15s %-4s d %x", channel, id, dir,
                              static_cast<unsigned>(f.length));
            out.append(buf, static_cast<std::size_t>(n));
            for (std::uint8_t b : f.bytes()) {
                n = std::snprintf(buf, sizeof buf, " %02X", b);
                out.append(buf, static_cast<std::size_t>(n));
            }
            out.push_back('\n');
        }
    }
    out += "End TriggerBlock\n";
    return out;
}

}  // namespace brenox::trace
