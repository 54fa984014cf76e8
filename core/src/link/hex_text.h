#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brenox::link::detail {

// Appends `value` in hexadecimal, left-padded with "0" to at least `width` digits.
inline void appendHex(std::string& out, std::uint64_t value, int width, bool upper = true) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char buf[16];
    int n = 0;
    do {
        buf[n++] = digits[value & 0x0F];
        value >>= 4;
    } while (value != 0);
    for (int i = n; i < width; ++i) out.push_back('0');
    while (n > 0) out.push_back(buf[--n]);
}

// Decimal; a negative value is written as is, without padding (the box gets "-1" for "not found").
inline void appendDecimal(std::string& out, std::int64_t value, int width = 0) {
    std::string digits = std::to_string(value);
    if (value >= 0)
        for (int i = static_cast<int>(digits.size()); i < width; ++i) out.push_back('0');
    out += digits;
}

inline std::string leftPad(std::string_view text, std::size_t width, char fill = '0') {
    std::string out;
    if (text.size() < width) out.assign(width - text.size(), fill);
    out += text;
    return out;
}

}  // namespace brenox::link::detail
