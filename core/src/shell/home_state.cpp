/*
 * Copies box details, progress values and stored server settings into plain state structs.
 */
#include "brenox/shell/home_state.h"

#include <algorithm>
#include <cmath>

#include "brenox/link/box_info.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"

namespace brenox::shell {

namespace keys = settings::keys;

void ListAdapterZurazaZur::fill(const link::BoxInfo& info) {
    address = info.macText();
    freeMemory = info.freeStorageText();
    hardwareVersion = info.hardwareVersion;
    firmwareVersion = info.firmwareVersion;
}

void ProgressElement::show(double f, std::string_view t) {
    visible = true;
    // std::clamp hands NaN back unchanged, as both of its comparisons are false, so NaN becomes 0
    // first. Otherwise 1.7 gives 1.0 and -0.2 gives 0.0.
    fraction = std::isnan(f) ? 0.0 : std::clamp(f, 0.0, 1.0);
    text = std::string(t);
}

ServerSnapshot ServerSnapshot::read(const settings::SettingsStore& store) {
    ServerSnapshot s;
    // The fallbacks differ: MQTT passes false, the local server true.
    s.mqttEnable = store.boolOr(keys::kMqttServerEnable, false);
    s.mqttVariant = store.stringOr(keys::kMqttServerVariant, "Publish");
    s.localEnable = store.boolOr(keys::kLocalServerEnable, true);
    s.localVariant = store.stringOr(keys::kLocalServerVariant, "Publish");
    return s;
}

}  // namespace brenox::shell
