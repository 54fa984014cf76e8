#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brenox::util {

// Bus database texts are ISO 8859-1; JSON and the screens want UTF-8.
std::string latin1ToUtf8(std::string_view text);

// Every piece between separators, empty pieces included ("a//b" -> "a", "", "b").
std::vector<std::string_view> splitOn(std::string_view text, char sep);

}  // namespace brenox::util
