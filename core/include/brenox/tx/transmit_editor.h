#pragma once

// The quick transmit card's actions, UI-free: a widget forwards the press and shows the toast
// and/or writes the command it gets back.

#include <optional>
#include <string>
#include <string_view>

#include "brenox/tx/transmit_slot.h"

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::tx {

inline constexpr int kToastSeconds = 3;

// What a press leads to: a command to write (none when empty) and a toast to show.
struct TxAction {
    std::string command;
    std::optional<std::string_view> toast;
};

// The transmit command from the slot ("" when identifier or data is empty). Stores the byte
// count as the last request length.
TxAction sendBuildedMessage(TransmitSlot& slot, bool linVariant);
bool isLinVariant(const settings::SettingsStore& store);

// The send button and the delete button of the trace sheet's header.
TxAction sendButton(TransmitSlot& slot, bool linVariant, bool portExists);
TxAction deleteButton(bool portExists);

// "copy to Transmit message Card": the card's identifier text without "0x" and white space, its
// data value text as is; the card's fields then show the slot. Nothing is sent.
void copyFromCard(TransmitSlot& slot, std::string_view cardIdentifier, std::string_view cardData);

}  // namespace brenox::tx
