#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string_view>

// Internal to the database file reader.
namespace brenox::db {

// Parses `text` as the DOM parser does (strict, whole text) but builds only the top-level
// members named in `members`: `out` becomes an object of those present (of a repeated name the
// last counts, as in the DOM). False, `out` untouched, when the text is not JSON or not an
// object.
bool pickMembers(std::span<const std::uint8_t> text, std::span<const std::string_view> members,
                 nlohmann::json& out);

}  // namespace brenox::db
