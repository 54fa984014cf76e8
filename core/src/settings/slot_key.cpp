/*
 * Builds the settings key of a numbered slot from variant, channel, family and number, taking
 * variant and channel from the store if asked to.
 */
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"

namespace brenox::settings {

std::string slotKey(std::string_view variant, std::string_view canChannel, std::string_view family,
                    int slot) {
    std::string key(variant);
    // LIN ignores the given channel and uses channel 0.
    key += variant == defaults::kVariantLin ? defaults::kChannel0 : canChannel;
    key += family;
    key += std::to_string(slot);
    return key;
}

std::string slotKey(const SettingsStore& store, std::string_view family, int slot) {
    return slotKey(store.stringOr(keys::kCanLin, defaults::kVariantCan),
                   store.stringOr(keys::kCanChannel, defaults::kChannel0), family, slot);
}

}  // namespace brenox::settings
