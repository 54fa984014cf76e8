/*
 * Turns a frame into a row of display texts and holds the conversions this takes: time of day, hex
 * and character data, identifiers and LIN timings. makeTraceRow combines them, mostly appending
 * straight into the row's fields. Loaded and live frames share one layout but differ in tag,
 * identifier suffix and the source of their LIN texts. appendTraceLine in trace_file.cpp turns
 * such rows back into file lines, so the "0x" prefix, the "(" suffix and the "-" between bytes
 * must stay as it expects them.
 */
#include "brenox/trace/trace_row.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace brenox::trace {
namespace {

constexpr std::int64_t kDayMicros = 86'400'000'000LL;
constexpr char kHexDigits[] = "0123456789ABCDEF";

// `v` must be below 100, otherwise the first character is no longer a digit. 7 gives "07".
void appendTwo(std::string& out, unsigned v) {
    out.push_back(static_cast<char>('0' + v / 10));
    out.push_back(static_cast<char>('0' + v % 10));
}

void appendThree(std::string& out, unsigned v) {
    out.push_back(static_cast<char>('0' + v / 100));
    appendTwo(out, v % 100);
}

// A double with two decimals as the live view writes it; infinities spelled as the original
// system's texts so rows from a zero L2 stay recognisable.
std::string fixed2(double v) {
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    if (std::isnan(v)) return "NaN";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

}  // namespace

// No answer is marked in the data itself, by these eight characters; the loader stores them for an
// empty data field.
bool TraceFrame::isNoAnswer() const {
    return length == 8 && std::memcmp(data.data(), "NOANSWER", 8) == 0;
}

void appendTimeOfDay(std::string& out, std::int64_t micros) {
    // Wraps the value into one day. The remainder of a negative number is negative in C++, so a
    // day is added: -1 gives 23:59:59.999999. Deltas are negative when time stamps run backwards.
    std::int64_t t = micros % kDayMicros;
    if (t < 0) t += kDayMicros;
    const auto sub = static_cast<unsigned>(t % 1000);
    t /= 1000;
    const auto ms = static_cast<unsigned>(t % 1000);
    t /= 1000;
    const auto s = static_cast<unsigned>(t % 60);
    t /= 60;
    const auto m = static_cast<unsigned>(t % 60);
    const auto h = static_cast<unsigned>(t / 60);
    appendTwo(out, h);
    out.push_back(':');
    appendTwo(out, m);
    out.push_back(':');
    appendTwo(out, s);
    out.push_back('.');
    appendThree(out, ms);
    // Microseconds appear only when they are not zero: 3,723,004,000 gives "01:02:03.004" and
    // 3,723,004,005 gives "01:02:03.004005".
    if (sub != 0) appendThree(out, sub);
}

std::string formatTimeOfDay(std::int64_t micros) {
    std::string s;
    appendTimeOfDay(s, micros);
    return s;
}

// Accepts "H:MM", "H:MM:SS" and a fraction of one to six digits, with blanks around it; the hour
// may have one or two digits. "9:05" gives 32,700,000,000. Anything else, including leftover text,
// gives nothing.
std::optional<std::int64_t> parseTimeOfDay(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // Digits of one part; 0 when there are none or too many.
    const auto part = [&text](std::size_t maxDigits, int& value) {
        std::size_t n = 0;
        value = 0;
        // Surplus digits stay in `text` and fail the next separator check: "123:00" reads 12, then
        // finds "3" where ":" must be.
        while (n < text.size() && n < maxDigits && text[n] >= '0' && text[n] <= '9')
            value = value * 10 + (text[n++] - '0');
        text.remove_prefix(n);
        return n;
    };
    int h = 0, m = 0, s = 0, frac = 0;
    if (part(2, h) == 0 || text.empty() || text.front() != ':') return std::nullopt;
    text.remove_prefix(1);
    if (part(2, m) != 2) return std::nullopt;
    std::int64_t micros = 0;
    if (!text.empty()) {
        if (text.front() != ':') return std::nullopt;
        text.remove_prefix(1);
        if (part(2, s) != 2) return std::nullopt;
        if (!text.empty()) {
            if (text.front() != '.') return std::nullopt;
            text.remove_prefix(1);
            const std::size_t digits = part(6, frac);
            if (digits == 0 || !text.empty()) return std::nullopt;
            // Scales the fraction to microseconds: ".25" is read as 25 with two digits and
            // multiplied by ten four times, giving 250000.
            for (std::size_t d = digits; d < 6; ++d) frac *= 10;
            micros = frac;
        }
    }
    if (h > 23 || m > 59 || s > 59) return std::nullopt;
    return ((std::int64_t{h} * 60 + m) * 60 + s) * 1'000'000 + micros;
}

void appendHexData(std::string& out, std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) out.push_back('-');
        out.push_back(kHexDigits[bytes[i] >> 4]);
        out.push_back(kHexDigits[bytes[i] & 0x0F]);
    }
}

void appendCharData(std::string& out, std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) out.push_back('-');
        // Bytes go in unchanged, so the text may hold control characters, zero bytes or a "-" that
        // is data.
        out.push_back(static_cast<char>(bytes[i]));
    }
}

void appendIdentifierHex(std::string& out, std::uint32_t id) {
    // Eight digits are enough for 32 bits.
    char buf[8];
    int n = 0;
    do {
        buf[n++] = kHexDigits[id & 0x0F];
        id >>= 4;
    } while (id != 0);
    // Pads to two digits: 5 becomes "05" and 0 becomes "00", while 0x1A3 stays "1A3". The loader
    // compares file identifiers with this form to decide which spellings to keep.
    if (n < 2) buf[n++] = '0';
    while (n > 0) out.push_back(buf[--n]);
}

LinTexts linFieldTexts(const std::array<std::uint32_t, 6>& lin, int linBaud) {
    // A zero bit rate would divide by zero below; the setting's default stands in.
    const std::uint64_t baud = linBaud > 0 ? static_cast<std::uint64_t>(linBaud) : kDefaultLinBaud;
    // The division is done in floating point, so a zero lin[1] gives infinity, which fixed2 spells
    // out. A lin[1] of 500 gives 20000.00.
    const double measured = 1e7 / static_cast<double>(lin[1]);
    LinTexts t;
    t[0] = std::to_string(lin[0]) + "us";
    t[1] = fixed2(measured) + " (" + fixed2((measured - static_cast<double>(baud)) / 100.0) + "%)";
    // Widening the first term makes the sum 64-bit, so large values do not wrap. 1'000'000 / baud
    // is one bit time in whole microseconds, 52 at 19200: values 700, 500 and 100 give "1352us".
    t[2] = std::to_string(std::uint64_t{lin[0]} + lin[1] + 1'000'000 / baud + lin[2]) + "us";
    t[3] = std::to_string(std::uint64_t{lin[3]} + lin[4]) + "us";
    // Without a checksum t[4] stays empty, which keeps its field in the file line empty too.
    if (lin[5] != kLinNoChecksum) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02X", lin[5]);
        t[4] = buf;
    }
    return t;
}

TraceRow makeTraceRow(const TraceFrame& frame, const RowOptions& options,
                      std::string_view identifierText, const LinTexts* linTexts) {
    const bool loaded = (frame.flags & kFrameFromFile) != 0;
    TraceRow row(kFrameRowFields);
    row[field::kTag] = loaded ? kTagLoaded : kTagLive;
    appendTimeOfDay(row[field::kTime], static_cast<std::int64_t>(frame.timestampMicros));

    std::string& id = row[field::kIdentifier];
    id = "0x";
    if (!identifierText.empty()) {
        id += identifierText;
    } else {
        appendIdentifierHex(id, frame.identifier);
    }
    // Only live frames carry direction and channel, as in "0x1A3(RX1)"; appendTraceLine cuts this
    // off at the "(".
    if (!loaded) {
        id += frame.received() ? "(RX" : "(TX";
        id.push_back(frame.channel() ? '1' : '0');
        id.push_back(')');
    }

    const bool noAnswer = frame.isNoAnswer();
    // A no-answer frame never shows hex bytes. Its marker characters appear for a live frame,
    // while a loaded one leaves both data fields empty.
    if (!noAnswer) appendHexData(row[field::kDataHex], frame.bytes());
    if (!(noAnswer && loaded)) appendCharData(row[field::kDataChars], frame.bytes());
    row[field::kMessageIndex] = std::to_string(frame.messageIndex);
    row[field::kLength] = std::to_string(frame.length);
    appendTimeOfDay(row[field::kDelta], frame.deltaMicros);
    row[field::kTimestamp] = std::to_string(frame.timestampMicros);

    // Texts read from a file win over computed ones. A loaded frame without them keeps its LIN
    // fields empty even when options.lin is set.
    if (linTexts != nullptr) {
        for (std::size_t i = 0; i < 5; ++i) row[field::kLinBreak + i] = (*linTexts)[i];
    } else if (options.lin && !loaded) {
        LinTexts t = linFieldTexts(frame.lin, options.linBaud);
        for (std::size_t i = 0; i < 5; ++i) row[field::kLinBreak + i] = std::move(t[i]);
    }
    return row;
}

}  // namespace brenox::trace
