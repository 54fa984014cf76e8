#pragma once

// The texts of the quick transmit card, shared by the card, the message cards page and the
// command builder, and the byte count of the last request sent (read by the diagnostics).
// One per application; lives as long as it.

#include <cstddef>
#include <string>
#include <string_view>

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::tx {

struct TransmitSlot {
    std::string identifier;  // upper-case hex digits
    std::string data;        // upper-case hex digits, "-" between bytes allowed
    std::string cycle;       // decimal digits; empty sends once
    std::string channel = "channel0";
    std::size_t lastRequestLength = 0;

    // What a card field writes on every change: its content upper-cased.
    void setIdentifier(std::string_view text);
    void setData(std::string_view text);
    void setCycle(std::string_view text);
};

// When the trace sheet is created: the channel from "CAN_CHANNEL" (unset: "channel0").
void initChannel(TransmitSlot& slot, const settings::SettingsStore& store);

}  // namespace brenox::tx
