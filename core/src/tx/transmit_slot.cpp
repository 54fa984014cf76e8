/*
 * Stores the edited fields of a transmit slot in upper case and takes its channel from the
 * settings, with a default when none is stored.
 */
#include "brenox/tx/transmit_slot.h"

#include <cctype>

#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"

namespace brenox::tx {

namespace {
std::string upper(std::string_view text) {
    std::string out(text);
    // toupper is undefined for negative values, hence the cast through unsigned char.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}
}  // namespace

void TransmitSlot::setIdentifier(std::string_view text) { identifier = upper(text); }
void TransmitSlot::setData(std::string_view text) { data = upper(text); }
void TransmitSlot::setCycle(std::string_view text) { cycle = upper(text); }

void initChannel(TransmitSlot& slot, const settings::SettingsStore& store) {
    slot.channel = store.stringOr(settings::keys::kCanChannel, settings::defaults::kChannel0);
}

}  // namespace brenox::tx
