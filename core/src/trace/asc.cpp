#include <algorithm>
#include <cstdio>
#include <ctime>

#include "brenox/link/record.h"
#include "brenox/trace/interchange.h"
#include "text_scan.h"

namespace brenox::trace {
namespace {

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool isDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x | 0x20) == (y | 0x20);
           });
}

std::string parseId(std::string_view text, live::TraceFrame& f) {
    if (!text.empty() && (text.back() == 'x' || text.back() == 'X')) {
        text.remove_suffix(1);
        f.flags |= live::kFrameExtended;
    }
    std::uint64_t id = 0;
    if (!scan::parseHex(text, 0x1FFFFFFF, id))
        return "identifier '" + std::string(text) + "' is not hexadecimal";
    f.identifier = static_cast<std::uint32_t>(id);
    return {};
}

std::string parseDir(std::string_view dir, live::TraceFrame& f) {
    if (dir == "Rx") {
        f.flags |= live::kFrameRx;
    } else if (dir != "Tx") {
        return "direction '" + std::string(dir) + "' is neither Rx nor Tx";
    }
    return {};
}

std::string parseBytes(std::string_view& rest, std::size_t count, live::TraceFrame& f) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view tok = scan::nextToken(rest);
        std::uint64_t b = 0;
        if (!scan::parseHex(tok, 0xFF, b))
            return "data byte " + std::to_string(i) + " is missing or not hexadecimal";
        f.data[i] = static_cast<std::uint8_t>(b);
    }
    f.length = static_cast<std::uint8_t>(count);
    return {};
}

// "" = frame read; "skip" = an event line or a frame we cannot hold; else malformed.
std::string parseLine(std::string_view line, live::TraceFrame& f, bool& isFrame) {
    isFrame = false;
    std::string_view rest = line;
    const std::string_view stamp = scan::nextToken(rest);
    const std::string_view second = scan::nextToken(rest);
    if (stamp.empty() || stamp.find('.') == std::string_view::npos ||
        !scan::parseSecondsMicros(stamp, f.timestampMicros))
        return "skip";

    if (second == "CANFD") {
        const std::string_view channel = scan::nextToken(rest);
        const std::string_view dir = scan::nextToken(rest);
        std::string_view idText = scan::nextToken(rest);
        if (!isDigits(channel)) return "skip";
        isFrame = true;
        const std::optional<int> ch = channelFromAscNumber(channel);
        if (!ch) return "channel " + std::string(channel) + " is neither 1 nor 2";
        if (*ch == 1) f.flags |= live::kFrameChannel1;
        if (std::string e = parseDir(dir, f); !e.empty()) return e;
        if (equalsNoCase(idText.substr(0, 10), "errorframe")) return "skip";
        if (std::string e = parseId(idText, f); !e.empty()) return e;
        std::string_view brs = scan::nextToken(rest);
        if (!isDigits(brs)) brs = scan::nextToken(rest);  // symbolic name in between
        const std::string_view esi = scan::nextToken(rest);
        const std::string_view dlc = scan::nextToken(rest);
        const std::string_view lenText = scan::nextToken(rest);
        std::uint64_t dlcValue = 0;
        std::uint64_t length = 0;
        if (!isDigits(esi) || !scan::parseHex(dlc, 0xF, dlcValue) ||
            !scan::parseDecimal(lenText, length))
            return "CANFD line without BRS, ESI, DLC and data length";
        // CAN FD has no remote frames, so a data length of 0 is an empty data frame.
        if (length > 64) return "data length " + std::string(lenText) + " is above 64";
        f.flags |= live::kFrameFd;
        if (brs == "1") f.flags |= live::kFrameBrs;
        if (esi == "1") f.flags |= live::kFrameEsi;
        return parseBytes(rest, static_cast<std::size_t>(length), f);
    }

    if (!isDigits(second)) return "skip";
    const std::string_view idText = scan::nextToken(rest);
    if (equalsNoCase(idText.substr(0, 10), "errorframe")) {
        isFrame = true;
        return "skip";
    }
    const std::string_view dir = scan::nextToken(rest);
    if (dir != "Rx" && dir != "Tx") return "skip";  // statistics and other channel events
    isFrame = true;
    const std::optional<int> ch = channelFromAscNumber(second);
    if (!ch) return "channel " + std::string(second) + " is neither 1 nor 2";
    if (*ch == 1) f.flags |= live::kFrameChannel1;
    if (std::string e = parseDir(dir, f); !e.empty()) return e;
    if (std::string e = parseId(idText, f); !e.empty()) return e;
    const std::string_view type = scan::nextToken(rest);
    if (type == "r" || type == "R") return "skip";
    if (type != "d" && type != "D")
        return "frame type '" + std::string(type) + "' is neither d nor r";
    std::uint64_t dlc = 0;
    const std::string_view dlcText = scan::nextToken(rest);
    if (!scan::parseHex(dlcText, 0xF, dlc))
        return "DLC '" + std::string(dlcText) + "' is not a digit";
    return parseBytes(
        rest, std::min<std::size_t>(8, link::lengthFromCode(static_cast<std::uint8_t>(dlc))), f);
}

std::string ascDate(std::uint64_t micros) {
    const std::time_t secs = static_cast<std::time_t>(micros / 1'000'000);
    std::tm tm{};
    ::gmtime_r(&secs, &tm);
    const int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s %s %02d %02d:%02d:%02d.%03d %s %d", kWeekdays[tm.tm_wday],
                  kMonths[tm.tm_mon], tm.tm_mday, hour12, tm.tm_min, tm.tm_sec,
                  static_cast<int>(micros % 1'000'000 / 1000), tm.tm_hour < 12 ? "AM" : "PM",
                  tm.tm_year + 1900);
    return buf;
}

}  // namespace

ReadResult readAsc(std::string_view text, Trace& out, const Progress& progress) {
    out = Trace{};
    scan::LineCursor cursor(text);
    std::string_view line;
    while (cursor.next(line)) {
        if ((cursor.number() & 0x3FFFF) == 0) progress.report(cursor.offset(), text.size());
        std::string_view rest = line;
        const std::string_view first = scan::nextToken(rest);
        if (equalsNoCase(first, "base")) {
            const std::string_view base = scan::nextToken(rest);
            if (!equalsNoCase(base, "hex")) {
                out = Trace{};
                return {false, cursor.number(), "only 'base hex' files can be read"};
            }
            continue;
        }
        live::TraceFrame f;
        bool isFrame = false;
        std::string err = parseLine(line, f, isFrame);
        if (err == "skip") {
            if (isFrame) ++out.skipped;
            continue;
        }
        if (!err.empty()) {
            out = Trace{};
            return {false, cursor.number(), std::move(err)};
        }
        out.frames.push_back(f);
    }
    progress.report(text.size(), text.size());
    return {};
}

std::string writeAsc(const Trace& trace) {
    std::uint64_t start = 0;
    if (!trace.frames.empty()) {
        start = std::min_element(trace.frames.begin(), trace.frames.end(),
                                 [](const auto& a, const auto& b) {
                                     return a.timestampMicros < b.timestampMicros;
                                 })
                    ->timestampMicros;
    }
    const std::string date = ascDate(start);
    std::string out;
    out.reserve(trace.frames.size() * 64 + 256);
    out += "date " + date + "\n";
    out += "base hex  timestamps absolute\n";
    out += "internal events logged\n";
    out += "Begin Triggerblock " + date + "\n";
    out += "   0.000000 Start of measurement\n";
    char buf[256];
    for (const live::TraceFrame& f : trace.frames) {
        const std::uint64_t rel = f.timestampMicros - start;
        int n = std::snprintf(buf, sizeof buf, "%4llu.%06llu ",
                              static_cast<unsigned long long>(rel / 1'000'000),
                              static_cast<unsigned long long>(rel % 1'000'000));
        out.append(buf, static_cast<std::size_t>(n));
        char id[16];
        std::snprintf(id, sizeof id, f.extended() ? "%Xx" : "%X", f.identifier);
        const char* dir = f.received() || (f.flags & live::kFrameFromFile) ? "Rx" : "Tx";
        const int channel = ascChannelNumber(f.channel());
        if ((f.flags & live::kFrameFd) || f.length > 8) {
            n = std::snprintf(buf, sizeof buf, "CANFD %3d %-4s %8s  %32s %d %d %x %2u", channel,
                              dir, id, "", (f.flags & live::kFrameBrs) ? 1 : 0,
                              (f.flags & live::kFrameEsi) ? 1 : 0, link::codeForLength(f.length),
                              static_cast<unsigned>(f.length));
            out.append(buf, static_cast<std::size_t>(n));
            for (std::uint8_t b : f.bytes()) {
                n = std::snprintf(buf, sizeof buf, " %02X", b);
                out.append(buf, static_cast<std::size_t>(n));
            }
            unsigned flags = 1u << 12;
            if (f.flags & live::kFrameBrs) flags |= 1u << 13;
            if (f.flags & live::kFrameEsi) flags |= 1u << 14;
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
