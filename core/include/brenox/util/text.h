#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenox::util {

// Bus database texts are ISO 8859-1; JSON and the screens want UTF-8.
std::string latin1ToUtf8(std::string_view text);

// Every piece between separators, empty pieces included ("a//b" -> "a", "", "b").
std::vector<std::string_view> splitOn(std::string_view text, char sep);

// An identifier typed or stored as hexadecimal: blanks around it and a "0x"/"0X" prefix are
// allowed; nothing else. None when it does not read or does not fit 32 bits.
std::optional<std::uint32_t> parseHexU32(std::string_view text);

}  // namespace brenox::util
