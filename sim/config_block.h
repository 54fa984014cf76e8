#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brenox::sim {

struct CyclicMessage {
    std::uint32_t id = 0;
    std::int32_t cycleTime = 0;
    std::int32_t fastCycleTime = 0;
    std::int32_t delayTime = 0;
    std::int32_t ilSupport = 0;
    std::int32_t startDelayTime = 0;
    std::int32_t nmMessage = 0;
    std::int32_t nmhMessage = 0;
    std::int32_t dlc = 0;
    std::array<std::uint8_t, 64> payload{};
};

struct CanConfig {
    int channel = 0;
    std::int32_t totalLength = 0;
    std::int32_t bitRate = 0;
    bool fd = false;
    std::vector<std::uint32_t> receiveIds;
    std::vector<std::uint32_t> transmitIds;
    std::vector<CyclicMessage> cyclic;
    std::string fileName;
};

struct LinScheduleEntry {
    std::uint8_t frameIndex = 0;  // 0xFF: none
    std::int32_t delayMs = 0;
    std::array<std::uint8_t, 8> data{};
};

struct LinFrameDesc {
    std::uint8_t frameType = 0;
    std::uint8_t length = 8;
    std::uint8_t responseMode = 0;
    std::uint8_t dataOffset = 0;
    std::uint8_t flagOffset = 0;
    std::uint8_t flagBytes = 0;
    std::array<std::uint8_t, 8> extra{};
};

struct LinConfig {
    std::int32_t totalLength = 0;
    std::vector<LinScheduleEntry> entries;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> tables;  // entry count, kind
    std::vector<std::uint8_t> frameIds;                         // 0, frame ids..., 255
    std::vector<LinFrameDesc> frames;
    std::vector<std::uint8_t> initData;
    std::int32_t busSpeed = 19200;
    std::uint8_t nad = 0;
    std::vector<std::string> scheduleNames;
    std::string fileName;

    // Identifier of frame `index` (position in the frame list), nullopt when out of range.
    std::optional<std::uint8_t> frameId(std::size_t index) const;
    // Entries of table `position` (position in `tables`, the two built-in tables first).
    std::span<const LinScheduleEntry> tableEntries(std::size_t position) const;
};

// Readers for the blocks the application uploads. They never read past the block; the error text
// says what was malformed. A total-length field that disagrees with the block is tolerated (the
// block's own size wins) and reported through `lengthMismatch`.
std::optional<CanConfig> readCanConfig(std::span<const std::uint8_t> block, std::string& error,
                                       bool& lengthMismatch);
std::optional<LinConfig> readLinConfig(std::span<const std::uint8_t> block, std::string& error,
                                       bool& lengthMismatch);

}  // namespace brenox::sim
