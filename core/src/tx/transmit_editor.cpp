/*
 * Turns the text fields of a transmit slot into a CAN or LIN send command. sendButton checks the
 * port and passes the slot to sendBuildedMessage, which strips separators, pads the data and
 * records the byte count in the slot. The button actions return either a command or a toast, with
 * the other left empty.
 */
#include "brenox/tx/transmit_editor.h"

#include <cctype>

#include "brenox/link/commands.h"
#include "brenox/link/protocol_texts.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/tx/tx_texts.h"

namespace brenox::tx {

namespace {

// The text to remove must not be empty: start would then never advance and the loop would not end.
std::string removeAll(std::string_view text, std::string_view what) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(what, start);
        out += text.substr(start, at == std::string_view::npos ? at : at - start);
        if (at == std::string_view::npos) break;
        start = at + what.size();
    }
    return out;
}

}  // namespace

// A missing setting counts as CAN.
bool isLinVariant(const settings::SettingsStore& store) {
    return store.stringOr(settings::keys::kCanLin, settings::defaults::kVariantCan) ==
           settings::defaults::kVariantLin;
}

TxAction sendBuildedMessage(TransmitSlot& slot, bool linVariant) {
    if (slot.identifier.empty() || slot.data.empty()) return {"", texts::kToastNothingToSend};
    std::string identifier = removeAll(removeAll(slot.identifier, "-"), "0x");
    std::string data = removeAll(slot.data, "-");
    // An odd digit count gets a trailing zero: "12-3" becomes "123", then "1230", which is two
    // bytes, the last being 0x30.
    if (data.size() % 2 != 0) data.push_back('0');
    std::size_t byteCount = data.size() / 2;
    slot.lastRequestLength = byteCount;

    std::optional<std::string> cycle;
    if (!slot.cycle.empty()) cycle = removeAll(slot.cycle, "-");
    // This view points into cycle, so cycle has to live until the command is built. It stays unset
    // when the slot has no cycle text.
    std::optional<std::string_view> cycleView;
    if (cycle) cycleView = *cycle;

    if (linVariant)
        return {link::cmd::sendLinMessageText(byteCount, identifier, data, cycleView,
                                              link::HexCase::Lower),
                std::nullopt};
    return {link::cmd::sendMessageText(slot.channel, byteCount, identifier, data, cycleView,
                                       link::HexCase::Lower),
            std::nullopt};
}

TxAction sendButton(TransmitSlot& slot, bool linVariant, bool portExists) {
    if (!portExists) return {"", link::texts::kToastNotConnected};
    return sendBuildedMessage(slot, linVariant);
}

TxAction deleteButton(bool portExists) {
    if (!portExists) return {"", link::texts::kToastNotConnected};
    return {link::cmd::resetAllDynamicMessage(), std::nullopt};
}

// Writes the fields directly instead of through the setters, so the card's letter case is kept.
void copyFromCard(TransmitSlot& slot, std::string_view cardIdentifier, std::string_view cardData) {
    std::string id;
    for (char c : removeAll(cardIdentifier, "0x"))
        if (!std::isspace(static_cast<unsigned char>(c))) id.push_back(c);
    slot.identifier = id;
    slot.data = cardData;
}

}  // namespace brenox::tx
