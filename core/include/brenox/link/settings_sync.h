#pragma once

// Taking over the settings the box reports in its settings block (status 0xF5F55FAC).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::link {

// Bytes of the settings block that carry fields.
inline constexpr std::size_t kBoxSettingsFieldsSize = 31;

struct BoxSettingsSync {
    // The box runs the other bus variant: the new variant is stored already; the caller sends
    // `commands` (RESET_COMMAND) and restarts the application.
    bool variantChanged = false;
    std::vector<std::string> commands;
};

// Stores every field that is set (not 255 / 0xFFFFFFFF). A table position outside its table, or
// a variant byte other than 0 or 1, is treated like an unset field. A block shorter than the
// fields changes nothing.
BoxSettingsSync applyBoxSettings(std::span<const std::uint8_t> block,
                                 settings::SettingsStore& store);

}  // namespace brenox::link
