#pragma once

// Text helpers shared by the LDF section readers. The LDF is handled as Latin-1 bytes; only
// ASCII characters are ever looked for, so byte-wise operations are exact.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brenox/util/text.h"
#include "ldf_scanner.h"

namespace brenox::db::ldf {

bool isBlank(char c);
std::string trim(std::string_view s);
// Removes every blank, tab, ";" and "{".
std::string strip(std::string_view s);
std::string removeAll(std::string_view s, std::string_view what);
std::vector<std::string> split(std::string_view s, char sep);
std::vector<std::string> splitWhitespace(std::string_view s);
bool startsWith(std::string_view s, std::string_view prefix);
bool contains(std::string_view s, std::string_view part);
// The text before the first `sep` (all of it when there is none).
std::string_view before(std::string_view s, std::string_view sep);
// The text after the first `sep` ("" when there is none).
std::string_view after(std::string_view s, std::string_view sep);
// A line for an error message: trimmed, and cut when long (a megabyte line stays out of it).
std::string shown(std::string_view line);
// Cuts a trailing "//" or "/*" comment.
std::string_view withoutComment(std::string_view s);

// Decimal, or hexadecimal with a "0x"/"0X" prefix; an optional sign. Whole text must match.
std::optional<std::int64_t> parseInt(std::string_view s);
// Hexadecimal digits only (an optional "0x" prefix is accepted).
std::optional<std::int64_t> parseHex(std::string_view s);
std::optional<double> parseDouble(std::string_view s);
// Decimal text of a real in the shortest round-trip form, integral values with ".0".
std::string formatReal(double v);
std::string hex2(unsigned v);  // upper-case, at least 2 digits
using util::latin1ToUtf8;

}  // namespace brenox::db::ldf
