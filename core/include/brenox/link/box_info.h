#pragma once

// The box's identity block, sent after its greeting at connection start and inside greeting
// records later on.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::link {

class RecordView;

// Bytes of the information block that follow the greeting at start-up.
inline constexpr std::size_t kBoxInfoBlockSize = 64;
// Bytes a block needs to carry every field.
inline constexpr std::size_t kBoxInfoFieldsSize = 21;
// Inside a greeting record: data bytes 0-17 greeting, 18-63 information block.
inline constexpr std::size_t kGreetingRecordInfoOffset = 18;

struct BoxInfo {
    std::string firmwareVersion;  // 5 ASCII characters
    std::uint8_t mode = 0;
    std::array<std::uint8_t, 6> mac{};
    std::string hardwareVersion;  // 5 ASCII characters
    std::uint8_t freeStoragePercent = 0;

    bool standalone() const { return mode == 2 || mode == 6; }
    // "AA:BB:CC:DD:EE:FF"
    std::string macText() const;
    // "NN%"
    std::string freeStorageText() const;

    friend bool operator==(const BoxInfo&, const BoxInfo&) = default;
};

// Parses a block; nullopt when it is too short to hold every field.
std::optional<BoxInfo> parseBoxInfo(std::span<const std::uint8_t> block);

// Offset of the first occurrence of the greeting in the bytes (read one character per byte).
std::optional<std::size_t> findBoxGreeting(std::span<const std::uint8_t> bytes,
                                           std::string_view greeting);
// The greeting from the settings (keys::kBoxGreeting, else the default).
std::string boxGreeting(const settings::SettingsStore& store);

// The information block of a greeting record (identifier 0x0F5F55B3); nullopt for any other
// record.
std::optional<BoxInfo> boxInfoFromGreetingRecord(const RecordView& record);

// What the application keeps of the block: the hardware version.
void storeBoxInfo(const BoxInfo& info, settings::SettingsStore& store);

}  // namespace brenox::link
