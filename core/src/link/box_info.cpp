/*
 * Decodes the fixed-layout information block that a box sends, finds its greeting in raw bytes,
 * and turns the results into display text. A greeting record goes through
 * boxInfoFromGreetingRecord, which checks the identifier and hands the rest of the data area to
 * parseBoxInfo. The functions keep no state; only storeBoxInfo writes anything, and it saves just
 * the hardware version.
 */
#include "brenox/link/box_info.h"

#include <algorithm>

#include "brenox/link/record.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "hex_text.h"

namespace brenox::link {

namespace {
constexpr std::size_t kFirmwareOffset = 2;
constexpr std::size_t kVersionLength = 5;
constexpr std::size_t kModeOffset = 7;
constexpr std::size_t kMacOffset = 9;
constexpr std::size_t kHardwareOffset = 15;
constexpr std::size_t kFreeStorageOffset = 20;

std::string asciiAt(std::span<const std::uint8_t> block, std::size_t offset) {
    return std::string(block.begin() + offset, block.begin() + offset + kVersionLength);
}
}  // namespace

std::string BoxInfo::macText() const {
    std::string out;
    for (std::size_t i = 0; i < mac.size(); ++i) {
        if (i > 0) out.push_back(':');
        detail::appendHex(out, mac[i], 2);
    }
    return out;
}

std::string BoxInfo::freeStorageText() const { return std::to_string(freeStoragePercent) + "%"; }

std::optional<BoxInfo> parseBoxInfo(std::span<const std::uint8_t> block) {
    // This one check covers the fixed offsets read below. The last of them is 20, so
    // kBoxInfoFieldsSize must stay at 21 or more.
    if (block.size() < kBoxInfoFieldsSize) return std::nullopt;
    BoxInfo info;
    info.firmwareVersion = asciiAt(block, kFirmwareOffset);
    info.mode = block[kModeOffset];
    std::copy_n(block.begin() + kMacOffset, info.mac.size(), info.mac.begin());
    info.hardwareVersion = asciiAt(block, kHardwareOffset);
    info.freeStoragePercent = block[kFreeStorageOffset];
    return info;
}

std::optional<std::size_t> findBoxGreeting(std::span<const std::uint8_t> bytes,
                                           std::string_view greeting) {
    // std::search reports an empty pattern as found at the start, so without this test an empty
    // greeting would match at position 0.
    if (greeting.empty()) return std::nullopt;
    // The cast matters where char is signed: a greeting character above 0x7F would otherwise be
    // negative and never equal its byte.
    auto it = std::search(bytes.begin(), bytes.end(), greeting.begin(), greeting.end(),
                          [](std::uint8_t b, char c) { return b == static_cast<std::uint8_t>(c); });
    if (it == bytes.end()) return std::nullopt;
    return static_cast<std::size_t>(it - bytes.begin());
}

std::string boxGreeting(const settings::SettingsStore& store) {
    return store.stringOr(settings::keys::kBoxGreeting, settings::defaults::kBoxGreeting);
}

std::optional<BoxInfo> boxInfoFromGreetingRecord(const RecordView& record) {
    if (record.identifier() != kStatusGreeting) return std::nullopt;
    return parseBoxInfo(record.dataArea().subspan(kGreetingRecordInfoOffset));
}

void storeBoxInfo(const BoxInfo& info, settings::SettingsStore& store) {
    store.setString(settings::keys::kHwVersion, info.hardwareVersion);
}

}  // namespace brenox::link
