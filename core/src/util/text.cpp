/*
 * Small text helpers that convert Latin-1 to UTF-8, split text, parse hex numbers and shorten text
 * for display.
 */
#include "brenox/util/text.h"

#include <charconv>

namespace brenox::util {

std::string latin1ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            // A Latin-1 byte equals its code point, so two UTF-8 bytes are enough: 0xE9 becomes
            // 0xC3 0xA9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// The parts are views into text, so its storage must outlive them. Empty parts are kept: "a,,b"
// gives three parts, and an empty text gives one empty part.
std::vector<std::string_view> splitOn(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return parts;
}

std::optional<std::uint32_t> parseHexU32(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // from_chars does not accept a 0x prefix in base 16, so it is cut off first.
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
    std::uint32_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    // The whole rest must be one number that fits 32 bits: "12G", "1FFFFFFFF" and a bare "0x" all
    // give nullopt.
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

std::string excerpt(std::string_view text, std::size_t maxChars) {
    if (text.size() <= maxChars) return std::string(text);
    // maxChars counts bytes, and the dots come on top of it, so the result can be three bytes
    // longer.
    std::size_t cut = maxChars;
    // Back to the start of a UTF-8 sequence; at most three continuation bytes precede it.
    for (int i = 0; i < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++i)
        --cut;
    std::string out(text.substr(0, cut));
    out += "...";
    return out;
}

std::string quotedExcerpt(std::string_view text, std::size_t maxChars) {
    return "'" + excerpt(text, maxChars) + "'";
}

}  // namespace brenox::util
