#pragma once

#include <cstddef>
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

// Characters of a text quoted in a message before `excerpt` cuts it.
inline constexpr std::size_t kExcerptChars = 40;

// A piece of input as an error message quotes it: the text itself when it has at most `maxChars`
// characters, else its first `maxChars` followed by "..." (a 1 MB line must not make a 1 MB
// message). The cut never splits a UTF-8 sequence.
std::string excerpt(std::string_view text, std::size_t maxChars = kExcerptChars);
// The excerpt in single quotes, the way reader messages quote a token: "'1G3'".
std::string quotedExcerpt(std::string_view text, std::size_t maxChars = kExcerptChars);

}  // namespace brenox::util
