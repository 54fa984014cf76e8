#pragma once

// JSON objects that keep their members in file order, read and built in time linear in their
// size. nlohmann::ordered_json looks every key up in the object's list before it inserts it, so
// its own parse and operator[] take n² steps for an object of n keys: a catalogue of 100,000
// requests held the window's thread for many seconds.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>

namespace brenox::util {

// Parses `utf8` as nlohmann::ordered_json::parse does (strict, the whole text; of a repeated key
// the first place and the last value count). False, `out` untouched, when the text is not JSON.
bool parseOrderedJson(std::string_view utf8, nlohmann::ordered_json& out);

// Fills one object as `object[key] = value` in a row would (a repeated key keeps its first
// place and takes the last value), without the search per key. The object must outlive this
// and must not be changed by other means while this is in use.
class OrderedMembers {
public:
    explicit OrderedMembers(nlohmann::ordered_json& object);
    // The value of `key`: a new null member at the end, or the one already there.
    nlohmann::ordered_json& operator[](const std::string& key);

private:
    nlohmann::ordered_json::object_t* object_;
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace brenox::util
