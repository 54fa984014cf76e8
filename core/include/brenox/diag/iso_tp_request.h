#pragma once

// Framing of a diagnostic request as one box command. The box segments it on the bus.

#include <cstddef>
#include <string>
#include <string_view>

namespace brenox::settings {
class SettingsStore;
}
namespace brenox::tx {
struct TransmitSlot;
}

namespace brenox::diag {

// Where a request goes: the bus variant, the channel text and the request identifier as hex text
// without "0x" (not padded).
struct IsoTpTarget {
    bool lin = false;
    std::string channel = "channel0";
    std::string requestIdentifier = "500";
};

// From "CAN/LIN", "CAN_CHANNEL" and "ISOTP_TAG": the first identifier for channel0, the third
// for channel1, "500" when the setting holds fewer than three; always 3C on LIN (the master
// request frame).
IsoTpTarget isoTpTarget(const settings::SettingsStore& store);

struct RequestCommand {
    std::string text;
    std::size_t byteCount = 0;  // the last request length
};

// `request` is the request as hex text; blanks are dropped and letters upper-cased. Short
// requests go out as one frame command (data padded with "0" to at least 8 digits), longer
// ones as the long form the box segments itself.
RequestCommand isoTpRequestCommand(std::string_view request, const IsoTpTarget& target);
// The same, storing the byte count as the application's last request length.
RequestCommand isoTpRequestCommand(std::string_view request, const IsoTpTarget& target,
                                   tx::TransmitSlot& slot);

}  // namespace brenox::diag
