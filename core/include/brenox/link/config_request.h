#pragma once

// Answering the box's configuration request (status 0xF5F55FA9): once per receive path, the
// stored configuration block of the selected database goes back to the box with its channel byte
// patched, and the settings that describe the loaded database are refreshed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::link {

// Offset of the channel character in a stored configuration block.
inline constexpr std::size_t kConfigBlockChannelOffset = 20;

// What the selected database file gives for the answer.
struct DatabaseConfig {
    std::vector<std::uint8_t> block;   // the stored configuration block
    std::size_t messageCount = 0;      // CAN variant
    std::vector<std::string> nadList;  // LIN variant
    std::int64_t nadSelected = 0;
    std::vector<std::string> schedulerList;
};

struct ConfigRequestInput {
    bool portExists = false;
    std::optional<DatabaseConfig> database;  // nullopt: no file for the selected database
};

struct ConfigRequestDecision {
    bool send = false;
    std::vector<std::uint8_t> block;  // patched, to send as binary
    bool saveSettingsFile = false;    // the settings changed and go to the settings file
};

// The settings key naming the selected database of the current variant (with its trailing blank).
std::string_view selectedDatabaseKey(const settings::SettingsStore& store);

// Overwrites the channel character: "0" for "channel0", "1" for any other channel. Returns false
// (and leaves the block alone) when the block is too short to hold it.
bool patchConfigChannel(std::vector<std::uint8_t>& block, std::string_view canChannel);

// One per receive path; only the first request is answered, and the first after each later
// greeting record (the box restarted and asks again).
class ConfigRequestHandler {
public:
    ConfigRequestDecision onConfigRequest(const ConfigRequestInput& input,
                                          settings::SettingsStore& store);
    bool handled() const { return handled_; }
    void onBoxGreetedAgain() { handled_ = false; }

private:
    bool handled_ = false;
};

}  // namespace brenox::link
