/*
 * Holds the fixed wording, input patterns and built-in default lists of these dialogs as
 * compile-time constants, with no logic of its own. Each view points at a string literal, which
 * lives as long as the program, so a view of one can be returned or kept without copying.
 */
#pragma once

// Every fixed text of the transmit card, the LIN scheduler and node-address dialogs and the
// simulation-node dialog, spelled exactly as shown (trailing blanks included).

#include <array>
#include <string_view>

namespace brenox::tx::texts {

// Transmit card.
inline constexpr std::string_view kToastNothingToSend = "nothing to send";
inline constexpr std::string_view kCardTitle = "Transmit Message:";
inline constexpr std::string_view kLabelId = "Message ID (HEX)";
inline constexpr std::string_view kLabelData = "Message Data (HEX) ";
inline constexpr std::string_view kLabelCycle = "Cycle time (ms) ";
inline constexpr std::string_view kTooltipId = "add message id in hex format";
inline constexpr std::string_view kTooltipData = "message bytes in hex format separated with -";
inline constexpr std::string_view kTooltipCycle =
    "keep empty for single shot message, 0ms stop the cyclic message";
inline constexpr std::string_view kTooltipDelete = "delete all dynamic messages";
// "channel0" comes first and is also the channel a new TransmitSlot starts with.
inline constexpr std::array<std::string_view, 2> kChannels = {"channel0", "channel1"};

// Input validators: pattern and message.
inline constexpr std::string_view kPatternHex = "^[0-9a-fA-F]+$";
inline constexpr std::string_view kMessageHex = "Enter Valid Hex Number";
// The hyphen stands last in the brackets, so it is a literal and not a range. Only the characters
// are checked, not the grouping: "2A-01" matches, but so do "2A0-1" and "-".
inline constexpr std::string_view kPatternHexBytes = "^[0-9a-fA-F-]+$";
inline constexpr std::string_view kMessageHexBytes = "Enter Valid Hex bytes separated with -";
// The plus asks for at least one digit, so an empty text does not match, nor does a sign or a
// decimal point.
inline constexpr std::string_view kPatternNumber = "^[0-9]+$";
inline constexpr std::string_view kMessageNumber = "Enter Valid Number";

// LIN schedule dialog.
inline constexpr std::string_view kSchedulerTitle = "Select Lin Scheduler:";
inline constexpr std::string_view kButtonCancel = "cancel";
inline constexpr std::string_view kButtonStop = "stop";
inline constexpr std::string_view kButtonStart = "start";
inline constexpr std::array<std::string_view, 4> kDefaultSchedulers = {"scheduler0", "scheduler1",
                                                                       "scheduler2", "scheduler3"};

// LIN node-address dialog.
inline constexpr std::string_view kNadTitle = "Select Nad:";
inline constexpr std::string_view kNadFieldLabel = "Select Nad";
inline constexpr std::string_view kNadSwitchToTyped = "customize";
inline constexpr std::string_view kNadSwitchToList = "from LDF";
inline constexpr std::string_view kButtonSend = "send";
// These entries lack kNadEntrySeparator, so they are taken whole without "0x": "0x2A" addresses
// 0x2A.
inline constexpr std::array<std::string_view, 2> kDefaultNadList = {"0x2A", "0xAA"};
inline constexpr std::string_view kDefaultNadEdited = "0xFF";
inline constexpr std::string_view kNadEntrySeparator = ": ";
// The largest one-byte address, written without "0x" because the typed field takes hex digits
// only; an edit to "1FF" ends up as this text.
inline constexpr std::string_view kNadMaxText = "FF";

// LIN baud rate.
inline constexpr std::string_view kToastBaudrateRange =
    "Please select baudrate between 2400 and 20000";

// Simulation-node dialog.
inline constexpr std::string_view kNodesTitleCan = "checkin simulation nodes:";
inline constexpr std::string_view kNodesTitleLin = "checkin simulation slaves:";
inline constexpr std::string_view kSelectChannel = "select channel";
// The order matters if indexed by a 0/1 state: position 1 is "UnselectAll", the label a CAN
// database opens with while every node is ticked.
inline constexpr std::array<std::string_view, 2> kSelectLabels = {"SelectAll", "UnselectAll"};
inline constexpr std::string_view kButtonOk = "OK";
inline constexpr std::string_view kNodesDone = "done";

}  // namespace brenox::tx::texts
