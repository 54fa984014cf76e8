/*
 * Decides how to answer a configuration request from the box. The handler copies the selected
 * database's block, patches in the CAN channel, saves the settings that go with that database, and
 * returns a decision telling the caller whether to send the block and save the settings file. It
 * answers once per handler object, which handled_ records.
 */
#include "brenox/link/config_request.h"

#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"

namespace brenox::link {

namespace keys = settings::keys;
namespace defaults = settings::defaults;

namespace {
bool linVariant(const settings::SettingsStore& store) {
    return store.stringOr(keys::kCanLin, defaults::kVariantCan) == defaults::kVariantLin;
}
}  // namespace

std::string_view selectedDatabaseKey(const settings::SettingsStore& store) {
    return linVariant(store) ? keys::kLinDatabasesSelected : keys::kCanDatabasesSelected;
}

bool patchConfigChannel(std::vector<std::uint8_t>& block, std::string_view canChannel) {
    if (block.size() <= kConfigBlockChannelOffset) return false;
    // The channel is stored as an ASCII digit, not as the number 0 or 1. Any channel other than
    // kChannel0 counts as '1'.
    block[kConfigBlockChannelOffset] = canChannel == defaults::kChannel0 ? '0' : '1';
    return true;
}

ConfigRequestDecision ConfigRequestHandler::onConfigRequest(const ConfigRequestInput& input,
                                                            settings::SettingsStore& store) {
    ConfigRequestDecision decision;
    if (handled_) return decision;
    // Set before the input is checked, so a request that arrives without a database or port also
    // uses up the single answer.
    handled_ = true;
    if (!input.database || !input.portExists) return decision;

    const DatabaseConfig& db = *input.database;
    decision.block = db.block;
    // A block too short for its channel byte is damaged; the box must not run from it.
    if (!patchConfigChannel(decision.block,
                            store.stringOr(keys::kCanChannel, defaults::kChannel0))) {
        // Returning here leaves the store untouched, because the settings are written only after
        // the patch succeeds.
        decision.block.clear();
        return decision;
    }

    std::size_t filters = 0;
    if (linVariant(store)) {
        store.setStringList(keys::kNadList, db.nadList);
        store.setInt(keys::kNadSelected, db.nadSelected);
        store.setStringList(keys::kSchedulerList, db.schedulerList);
        filters = db.nadList.size();
    } else {
        store.setString(keys::kPrefCanNumber, std::to_string(db.messageCount));
        filters = db.messageCount;
    }
    // One "1" is stored per NAD for LIN or per message for CAN, replacing the earlier list. Three
    // NADs give "1", "1", "1".
    store.setStringList(keys::kFilterPref, std::vector<std::string>(filters, "1"));
    store.setBool(keys::kConfigChanger, true);
    decision.saveSettingsFile = true;
    decision.send = true;
    return decision;
}

}  // namespace brenox::link
