/*
 * Converts between text and numbers or bytes: the parsers refuse foreign characters with nullopt,
 * and the formatters write upper-case digits without prefix or separator. Both hexadecimal parsers
 * use one digit decoder that returns -1 for a bad character, so its result must be tested before
 * it is shifted into a value.
 */
#include "hex_text.h"

#include <charconv>

namespace brenox::sim {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::uint64_t> parseHexNumber(std::string_view text) {
    // Sixteen digits fill 64 bits, so this length test is also the overflow test; leading zeros
    // count towards it.
    if (text.empty() || text.size() > 16) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : text) {
        int d = hexDigit(c);
        if (d < 0) return std::nullopt;
        v = (v << 4) | static_cast<std::uint64_t>(d);
    }
    return v;
}

std::optional<std::int64_t> parseDecimal(std::string_view text) {
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first foreign character: "12x" yields 12 but is refused because end
    // falls short.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<std::vector<std::uint8_t>> parseHexBytes(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        int hi = hexDigit(text[i]);
        int lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    // The loop never reaches an unpaired last character: "ABC" gives AB, "ABx" gives nullopt.
    if (text.size() % 2 == 1 && hexDigit(text.back()) < 0) return std::nullopt;
    return out;
}

std::string toHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        s.push_back(kDigits[b >> 4]);
        s.push_back(kDigits[b & 0x0F]);
    }
    return s;
}

std::string hexNumber(std::uint64_t value, int width) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s;
    // The body runs once even for zero, giving "0". Width is a minimum: 0x1F with width 4 becomes
    // "001F".
    do {
        s.insert(s.begin(), kDigits[value & 0x0F]);
        value >>= 4;
    } while (value != 0);
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
    return s;
}

bool isCommandText(std::span<const std::uint8_t> bytes) {
    for (auto b : bytes)
        if ((b < 0x20 || b > 0x7E) && b != '\n' && b != '\t') return false;
    return true;
}

}  // namespace brenox::sim
