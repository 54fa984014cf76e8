#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brenox::sim {

// Parses hexadecimal digits (either case); nullopt for an empty or non-hex text or overflow.
std::optional<std::uint64_t> parseHexNumber(std::string_view text);
// Parses decimal digits with an optional leading "-".
std::optional<std::int64_t> parseDecimal(std::string_view text);
// Two digits per byte; an odd trailing digit is ignored. nullopt on a non-hex character.
std::optional<std::vector<std::uint8_t>> parseHexBytes(std::string_view text);
std::string toHex(std::span<const std::uint8_t> bytes);
std::string hexNumber(std::uint64_t value, int width);
// True when every byte is printable ASCII or a line feed or tab (command texts).
bool isCommandText(std::span<const std::uint8_t> bytes);

}  // namespace brenox::sim
