#pragma once

// Rules of the preferences page: which key each control writes, which box command a change
// sends, and the checks of the small dialogs. The page draws these; it decides nothing itself.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::prefs {

enum class PrefControl {
    CanLinVariant,
    CanBaudrate,
    CanFdBaudrate,
    CanFdPayload,
    IsoTpPayload,
    LocalServerVariant,
    MqttServerVariant,
    BitRateSwitch,
    LocalServerEnable,
    MqttServerEnable,
    TraceOnOff,
    FirmwareCheck,
    Notifications,
};

// A control that picks one text of a list, or a switch / check box.
struct ControlInfo {
    PrefControl id;
    std::string_view title;
    std::string_view key;
    std::string_view subtitle;
    std::span<const std::string_view> values;  // empty for switches
    std::string_view defaultText;              // choices
    bool defaultOn = false;                    // switches
    bool marksChanged = true;                  // the communication and server sections do
};
std::span<const ControlInfo> controls();
const ControlInfo& control(PrefControl id);

// What a change asks of the page: the command for the box (sent only when a transport
// exists), a message to show for 3 s, and whether the page counts as changed.
struct PrefOutcome {
    std::optional<std::string> command;
    std::string message;
    bool changed = false;
};

// The text shown by a choice control (the page default when unset).
std::string currentChoice(const settings::SettingsStore& store, PrefControl id);
bool currentSwitch(const settings::SettingsStore& store, PrefControl id);
// Stores values[position] under the control's key; an ISO-TP payload larger than the CAN FD
// payload is refused and the CAN FD payload is stored instead.
PrefOutcome choose(settings::SettingsStore& store, PrefControl id, int position);
PrefOutcome setSwitch(settings::SettingsStore& store, PrefControl id, bool on);

// ISO-TP identifiers: request and response of channel 0, then of channel 1.
std::array<std::string, 4> isoTpIds(const settings::SettingsStore& store);
PrefOutcome saveIsoTpIds(settings::SettingsStore& store, const std::array<std::string, 4>& ids);
// Stores the text as typed; sends only a bit rate from 2400 to 20000.
PrefOutcome saveLinBaudrate(settings::SettingsStore& store, const std::string& text);

// The five parts of MQTT_SERVER_TAG. The password is not kept in the settings: its part of the
// stored text stays empty, and the page hands it to the credential store.
struct MqttFields {
    std::string host = "127.0.0.1";
    std::string port = "1883";
    std::string user;
    std::string password;
    std::string topic = "Room0";
};
MqttFields mqttFields(const settings::SettingsStore& store);
void saveMqttFields(settings::SettingsStore& store, const MqttFields& fields);

PrefOutcome resetBox();

// The two update addresses (FIRMWARE_VERSION_URL, APPL_VERSION_URL): empty clears one; otherwise
// a well-formed https address, or http to this computer only (a local mirror). Empty when fine,
// else what is wrong with it.
std::string updateAddressError(std::string_view address);

// Box Wi-Fi dialog: validation messages, or empty when the input is fine.
std::string ssidError(std::string_view ssid);
std::string passwordError(std::string_view password);

}  // namespace brenox::prefs
