#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "brenox/db/can_records.h"

// Internal to the DBC parser: the fields of a message's layout, for the parse records and for
// the database text that is written from them field by field.
namespace brenox::db {

// forEachCanField without a function object and, unless withValues, without the initial values
// (the layout lines have none): emit(field, width, value) for every field in order.
template <typename Emit>
void forEachField(const CanNodeOjc& message, bool withValues, Emit&& emit) {
    std::string field;
    auto numbered = [&field](std::string_view name, int k) -> std::string_view {
        char digits[16];
        field.assign(name).append(digits, std::to_chars(digits, digits + sizeof digits, k).ptr);
        return field;
    };
    int reserved = 0;
    auto emitReserved = [&](std::int64_t bits) {
        for (; bits > 0; bits -= 32)
            emit(numbered("Reserved_bits_", reserved++), std::min<std::int64_t>(bits, 32), "0");
    };

    std::int64_t end = 0;
    char value[96];  // a 32-bit field: at most 32 characters
    for (const CanSignalObj& s : message.signals) {
        // A signal past the message length is left out; the ones after it still count.
        if (message.dlc < (s.startBit + s.bitLength) / 8) continue;
        if (end < s.startBit) emitReserved(s.startBit - end);
        if (s.bitLength <= 32) {
            std::string_view shown = "0";
            if (withValues && s.startValue) {
                // Upper-case hexadecimal ("-" before a negative value), zeros in front up to as
                // many characters as the field has bits.
                const std::int64_t v = *s.startValue;
                const bool negative = v < 0;
                std::uint64_t u =
                    negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
                char hex[24];
                char* at = hex + sizeof hex;
                do {
                    *--at = "0123456789ABCDEF"[u & 0xF];
                    u >>= 4;
                } while (u);
                if (negative) *--at = '-';
                const auto digits = static_cast<std::size_t>(hex + sizeof hex - at);
                const std::size_t pad =
                    static_cast<std::size_t>(std::max<std::int64_t>(s.bitLength, 0)) > digits
                        ? static_cast<std::size_t>(s.bitLength) - digits
                        : 0;
                std::fill_n(value, pad, '0');
                std::copy_n(at, digits, value + pad);
                shown = std::string_view(value, pad + digits);
            }
            emit(std::string_view(s.name), s.bitLength, shown);
        } else {
            int k = 0;
            for (std::int64_t rest = s.bitLength; rest > 0; rest -= 32)
                emit(numbered(s.name, k++), std::min<std::int64_t>(rest, 32), "0");
        }
        end = s.startBit + s.bitLength;
    }
    const std::int64_t padded = (message.dlc < 5 ? 4 : message.dlc) * 8;
    if (end < padded) emitReserved(padded - end);
}

}  // namespace brenox::db
