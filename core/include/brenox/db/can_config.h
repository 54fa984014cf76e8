#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "brenox/db/can_records.h"

// The CAN configuration block: the binary image of a DBC database that the box runs from. All
// numbers are little-endian signed 32-bit; texts are one byte per character.
namespace brenox::db {

// A parse fault; its text becomes the only key of the parse's error result.
class DbcParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::string_view kCanConfigTag = "CONFIG_CAN_ID";
inline constexpr std::string_view kFileNameTag = "FILE_NAME";
inline constexpr std::size_t kCanChannelByte = 20;
inline constexpr std::size_t kCyclicEntrySize = 100;

// The start values of the signals packed into 64 bytes, each signal by its own byte order
// (little-endian: least significant bit at the start bit, upwards; big-endian: most significant
// bit at the start bit, downwards within a byte and on to the next byte). Bits that fall outside
// the 64 bytes are dropped.
std::array<std::uint8_t, kInitialPayloadSize> packInitialPayload(
    std::span<const CanSignalObj> signals);
inline std::array<std::uint8_t, kInitialPayloadSize> packInitialPayload(
    const std::vector<CanSignalObj>& signals) {
    return packInitialPayload(std::span<const CanSignalObj>(signals));
}

// The cyclic messages of the transmitted messages that carry a cycle-time attribute. Throws
// DbcParseError when one of the attributes used is present but was not an integer.
std::vector<CanIlMessageClass> buildIlMessageList(const std::vector<CanNodeOjc>& messages);

struct CanConfigInput {
    std::string_view channel;       // "channel0" or "channel1"
    std::string_view baudrateText;  // "Baudrate" attribute text
    std::string_view busType;       // "BusType" attribute text
    std::string_view databaseName;  // database file name without folder and ".json"
};

std::vector<std::uint8_t> buildCanConfigBlock(const CanConfigInput& in,
                                              const std::vector<CanNodeOjc>& messages,
                                              const std::vector<CanIlMessageClass>& ilMessages);

// Before a stored block is sent again: byte 20 becomes "1" unless the CAN_CHANNEL setting is
// "channel0". Blocks shorter than 21 bytes are left alone.
void patchChannelByte(std::vector<std::uint8_t>& block, std::string_view canChannelSetting);

// A CAN block read back (what the box sees); absent when the bytes are not a whole, consistent
// block.
struct CanConfigContents {
    std::string channel;
    std::int32_t total = 0;
    std::int32_t bitRate = 0;
    std::int32_t fdFlag = 0;
    std::vector<std::int32_t> receiveIds;
    std::vector<std::int32_t> transmitIds;
    std::vector<CanIlMessageClass> cyclic;
    std::string databaseName;
};
std::optional<CanConfigContents> readCanConfigBlock(std::span<const std::uint8_t> block);

}  // namespace brenox::db
