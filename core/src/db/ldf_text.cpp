/*
 * Small text helpers shared by the LDF readers: cutting and cleaning strings, reading numbers
 * strictly and writing them in a fixed form. The cutting functions accept empty input and return
 * copies, except before, after and withoutComment, whose views stay tied to the caller's text. The
 * number readers take the whole text or return nullopt, so callers must remove blanks and
 * separators first and choose their own fallback.
 */
#include "ldf_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace brenox::db::ldf {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

// Removes these characters everywhere, not just at the ends: "Table 1 {" becomes "Table1". Line
// ends are left in.
std::string strip(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != ' ' && c != '\t' && c != ';' && c != '{') out.push_back(c);
    return out;
}

std::string removeAll(std::string_view s, std::string_view what) {
    std::string out;
    // An empty search text is found at every position without moving pos, so the loop below would
    // never end.
    if (what.empty()) return std::string(s);
    std::size_t pos = 0;
    while (true) {
        std::size_t hit = s.find(what, pos);
        if (hit == std::string_view::npos) break;
        out.append(s.substr(pos, hit - pos));
        // The search goes on behind the match in the source, so a match formed by joining the
        // pieces stays: "aabb" without "ab" gives "ab".
        pos = hit + what.size();
    }
    out.append(s.substr(pos));
    return out;
}

// Keeps empty pieces: "a,,b" gives three items and an empty text gives one. Callers that count
// items rely on the positions.
std::vector<std::string> split(std::string_view s, char sep) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (true) {
        std::size_t hit = s.find(sep, pos);
        if (hit == std::string_view::npos) {
            out.emplace_back(s.substr(pos));
            return out;
        }
        out.emplace_back(s.substr(pos, hit - pos));
        pos = hit + 1;
    }
}

std::vector<std::string> splitWhitespace(std::string_view s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isBlank(s[i])) ++i;
        std::size_t b = i;
        while (i < s.size() && !isBlank(s[i])) ++i;
        if (i > b) out.emplace_back(s.substr(b, i - b));
    }
    return out;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

std::string_view before(std::string_view s, std::string_view sep) {
    std::size_t hit = s.find(sep);
    return hit == std::string_view::npos ? s : s.substr(0, hit);
}

// A missing separator gives an empty view here, while before returns the whole text.
std::string_view after(std::string_view s, std::string_view sep) {
    std::size_t hit = s.find(sep);
    return hit == std::string_view::npos ? std::string_view{} : s.substr(hit + sep.size());
}

std::string_view withoutComment(std::string_view s) { return before(before(s, "//"), "/*"); }

namespace {

std::optional<std::int64_t> parseDigits(std::string_view s, int base) {
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    // Both checks are needed: from_chars succeeds on "12ab" and just stops at the "a". It takes no
    // "0x" itself, so callers remove that.
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return static_cast<std::int64_t>(v);
}

}  // namespace

std::string shown(std::string_view line) {
    constexpr std::size_t kShown = 80;
    std::string t = trim(line);
    if (t.size() <= kShown) return t;
    // The count is that of the trimmed line: 100 characters give the first 80 and then "... (100
    // characters)".
    return t.substr(0, kShown) + "... (" + std::to_string(t.size()) + " characters)";
}

std::optional<std::int64_t> parseInt(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    std::optional<std::int64_t> v;
    // The sign is already gone, so "-0x10" gives -16. A bare "0x" is too short for this branch and
    // fails as a decimal.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        v = parseDigits(s.substr(2), 16);
    else
        v = parseDigits(s, 10);
    if (v && negative) *v = -*v;
    return v;
}

// The prefix is optional, so "12" is 18. A sign is not accepted.
std::optional<std::int64_t> parseHex(std::string_view s) {
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
    return parseDigits(s, 16);
}

std::optional<double> parseDouble(std::string_view s) {
    // from_chars takes a minus but no plus. It also reads "inf" and "nan", which the isfinite test
    // below turns away.
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    double v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string formatReal(double v) {
    // Whole numbers keep one decimal, so 5 gives "5.0". Others, and those from 1e15 up, take the
    // shortest form that reads back as the same value.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", v);
        return buf;
    }
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, ptr) : std::string("0.0");
}

// Two digits are the minimum, not a limit: 10 gives "0A" and 0x123 gives "123".
std::string hex2(unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X", v);
    return buf;
}

}  // namespace brenox::db::ldf
