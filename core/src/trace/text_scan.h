#pragma once

// Strict number scanning shared by the trace readers. No locale, no allocation, no exceptions.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace brenox::trace::scan {

constexpr int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

namespace detail {
struct HexTable {
    std::int8_t v[256];
    constexpr HexTable() : v() {
        for (int c = 0; c < 256; ++c)
            v[c] = static_cast<std::int8_t>(hexValue(static_cast<char>(c)));
    }
};
inline constexpr HexTable kHexTable{};
}  // namespace detail

// hexValue by table lookup, for the per-character loops.
inline int hexDigit(char c) { return detail::kHexTable.v[static_cast<unsigned char>(c)]; }

// First `c` in [p, end), or end. Eight bytes a step: fields are too short for a library call
// per field to pay off.
inline const char* findChar(const char* p, const char* end, char c) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    const std::uint64_t pattern = kOnes * static_cast<unsigned char>(c);
    while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        w ^= pattern;
        const std::uint64_t hit = (w - kOnes) & ~w & kHighs;
        if (hit != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return p + (std::countr_zero(hit) >> 3);
            break;  // the byte loop below finds it
        }
        p += 8;
    }
    while (p < end && *p != c) ++p;
    return p;
}

// Hexadecimal digits only, value <= max.
inline bool parseHex(std::string_view s, std::uint64_t max, std::uint64_t& out) {
    if (s.empty()) return false;
    std::uint64_t v = 0;
    for (char c : s) {
        const int d = hexValue(c);
        if (d < 0) return false;
        v = (v << 4) | static_cast<unsigned>(d);
        if (v > max) return false;
    }
    out = v;
    return true;
}

// Decimal digits only, no overflow of 64 bits.
inline bool parseDecimal(std::string_view s, std::uint64_t& out) {
    if (s.empty() || s.size() > 20) return false;
    std::uint64_t v = 0;
    if (s.size() < 20) {  // 19 digits cannot overflow
        for (char c : s) {
            const unsigned d = static_cast<unsigned char>(c) - unsigned{'0'};
            if (d > 9) return false;
            v = v * 10 + d;
        }
        out = v;
        return true;
    }
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        const std::uint64_t d = static_cast<unsigned>(c - '0');
        if (v > (UINT64_MAX - d) / 10) return false;
        v = v * 10 + d;
    }
    out = v;
    return true;
}

// "seconds.fraction" (fraction optional) as microseconds; digits beyond the sixth are dropped.
inline bool parseSecondsMicros(std::string_view s, std::uint64_t& out) {
    const std::size_t dot = s.find('.');
    std::uint64_t sec = 0;
    if (!parseDecimal(s.substr(0, dot), sec) || sec > UINT64_MAX / 1'000'000) return false;
    std::uint64_t micros = 0;
    if (dot != std::string_view::npos) {
        std::string_view frac = s.substr(dot + 1);
        if (frac.empty()) return false;
        int digits = 0;
        for (char c : frac) {
            if (c < '0' || c > '9') return false;
            if (digits < 6) {
                micros = micros * 10 + static_cast<unsigned>(c - '0');
                ++digits;
            }
        }
        for (; digits < 6; ++digits) micros *= 10;
    }
    if (sec * 1'000'000 > UINT64_MAX - micros) return false;
    out = sec * 1'000'000 + micros;
    return true;
}

// Shapes of numbers, for telling "not a number" from "a number that does not fit" once a
// parse above has failed.
inline bool isHexDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (hexValue(c) < 0) return false;
    return true;
}

inline bool isDecimalDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// "digits" or "digits.digits".
inline bool isSecondsShape(std::string_view s) {
    const std::size_t dot = s.find('.');
    if (dot == std::string_view::npos) return isDecimalDigits(s);
    return isDecimalDigits(s.substr(0, dot)) && isDecimalDigits(s.substr(dot + 1));
}

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

inline std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Next blank-separated token of `s` (advanced past it); empty at the end.
inline std::string_view nextToken(std::string_view& s) {
    std::size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    std::size_t j = i;
    while (j < s.size() && !isBlank(s[j])) ++j;
    std::string_view tok = s.substr(i, j - i);
    s.remove_prefix(j);
    return tok;
}

// Iterates the lines of a text. A line ends at a line feed, a carriage return, or both together
// ("\r\n"); the ending is not part of the line.
class LineCursor {
public:
    explicit LineCursor(std::string_view text)
        : text_(text), nextCr_(findFrom(0, '\r')), nextLf_(findFrom(0, '\n')) {}
    bool next(std::string_view& line) {
        const std::size_t size = text_.size();
        if (pos_ >= size) return false;
        const char* data = text_.data();
        if (nextLf_ < pos_) nextLf_ = findFrom(pos_, '\n');
        std::size_t end = nextLf_;
        std::size_t after = end + 1;
        if (nextCr_ < end) [[unlikely]] {  // never true in a text without carriage returns
            if (nextCr_ < pos_) nextCr_ = findFrom(pos_, '\r');
            if (nextCr_ < end) {
                end = nextCr_;
                after = end + 1 < size && data[end + 1] == '\n' ? end + 2 : end + 1;
            }
        }
        line = std::string_view(data + pos_, end - pos_);
        pos_ = after;
        ++number_;
        return true;
    }
    std::size_t number() const { return number_; }  // 1-based number of the last line
    std::size_t offset() const { return pos_ < text_.size() ? pos_ : text_.size(); }

private:
    // Position of the next `c` at or after `from`, else the text's size. The search runs over
    // the rest of the text, so a text without carriage returns is searched for them once.
    std::size_t findFrom(std::size_t from, char c) const {
        if (from >= text_.size()) return text_.size();
        const void* hit = std::memchr(text_.data() + from, c, text_.size() - from);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data())
                   : text_.size();
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t number_ = 0;
    // Next carriage return and line feed at or after pos_, found when pos_ passes them.
    std::size_t nextCr_;
    std::size_t nextLf_;
};

}  // namespace brenox::trace::scan
