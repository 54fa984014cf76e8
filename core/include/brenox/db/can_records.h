#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Records of one DBC parse run, owned by the DbcFileParser that made them. Texts hold the source
// bytes as read (ISO 8859-1, one byte per character); they are turned into UTF-8 only when they
// enter the database-file JSON. Views point into the parser's source text, which lives as long
// as the records.
namespace brenox::db {

struct CanSignalObj {
    std::string name;
    std::int64_t startBit = 0;
    std::int64_t bitLength = 0;
    // "@0" signals: the start bit names the most significant bit, which the initial payload of a
    // cyclic message needs; the field layout ignores it.
    bool bigEndian = false;
    std::optional<std::int64_t> startValue;
    std::optional<std::string_view> comment;
};

// Attribute name -> integer value; an absent value is a text that was not an integer.
using CanAttributeMap = std::map<std::string, std::optional<std::int64_t>, std::less<>>;

struct CanNodeOjc {
    bool isTx = true;
    bool hasSimulatedReceiver = false;
    std::int64_t rawId = 0;
    std::int64_t id = 0;
    std::string nameToken{};
    std::int64_t dlc = 0;
    std::string transmitter{};
    std::vector<std::string> attributeLines{};
    // Of a parse's records, in the parser's memory for them (a copy has its own).
    std::pmr::vector<CanSignalObj> signals{};
    std::vector<CanAttributeMap> attributeMaps{};  // zero or one map
};

inline constexpr std::size_t kInitialPayloadSize = 64;

struct CanIlMessageClass {
    std::int64_t id = 0;
    std::int64_t cycleTime = 0;
    std::int64_t fastCycleTime = 0;
    std::int64_t delayTime = 0;
    std::int64_t ilSupport = 0;
    std::int64_t startDelayTime = 0;
    std::int64_t nmMessage = 0;
    std::int64_t nmhMessage = 0;
    std::int64_t dlc = 0;
    std::array<std::uint8_t, kInitialPayloadSize> initialPayload{};
};

}  // namespace brenox::db
