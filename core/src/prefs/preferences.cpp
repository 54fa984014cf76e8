/*
 * Describes the preference controls in one table and applies the user's changes to them. choose()
 * and setSwitch() look up the control's row, write its store key and return an outcome that may
 * carry a command for the box, a message and a changed mark; sending the command is left to the
 * caller. Settings made of several fields, the ISO TP ids and the MQTT target, are packed into one
 * slash-separated text and unpacked here. The remaining functions check typed input and return an
 * empty string when it is acceptable.
 */
#include "brenox/prefs/preferences.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "brenox/link/commands.h"
#include "brenox/link/protocol_texts.h"
#include "brenox/link/serial_rules.h"
#include "brenox/maint/maint_texts.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"

namespace brenox::prefs {
namespace {

namespace keys = settings::keys;
namespace lt = link::texts;

constexpr std::array<std::string_view, 2> kVariants = {"CAN Variant", "LIN Variant"};
// These texts are what gets stored, trailing blank included, so editing one stops it from matching
// values already saved.
constexpr std::array<std::string_view, 2> kRoles = {"Publish", "Subscribe "};

// One row per control. Rows with a value list belong to choose(), rows with an empty one to
// setSwitch(). The default text or state applies as long as the store has no value for the key.
constexpr ControlInfo kControls[] = {
    {PrefControl::CanLinVariant, "CAN/LIN Variant", keys::kCanLin, "select CAN or LIN Simulation",
     kVariants, "CAN Variant"},
    {PrefControl::CanBaudrate, "CAN0 baudrate", keys::kCanBaudrate, "select CAN0 baudrate",
     lt::kCanBitRates, "25KBITS"},
    {PrefControl::CanFdBaudrate, "CAN1 FD baudrate", keys::kCanFdBaudrate,
     "select CAN1 FD baudrate", lt::kCanFdBitRates, "CAN 500K 1M"},
    {PrefControl::CanFdPayload, "CAN1 FD payload", keys::kCan1FdPayload, "select CAN1 FD payload",
     lt::kPayloadSizes, "CAN_PLSIZE_8"},
    {PrefControl::IsoTpPayload, "Iso Tp payload", keys::kIsoTpPayload, "select ISO TP payload",
     lt::kPayloadSizes, "CAN_PLSIZE_8"},
    {PrefControl::LocalServerVariant, "local server variant", keys::kLocalServerVariant,
     "select local Server connection Variant", kRoles, "Publish"},
    {PrefControl::MqttServerVariant, "Mqtt server variant", keys::kMqttServerVariant,
     "select mqtt Server connection Variant", kRoles, "Publish"},
    {PrefControl::BitRateSwitch, "bit rate switch enable", keys::kCanFdPrefTag0,
     "Enable bit rate switch inside a CAN FD frame ", {}, {}, false},
    {PrefControl::LocalServerEnable, "Enable Local Server", keys::kLocalServerEnable,
     "Enable/Disable Local Server", {}, {}, true},
    {PrefControl::MqttServerEnable, "Enable mqtt Server", keys::kMqttServerEnable,
     "Enable/Disable mqtt Server", {}, {}, false},
    {PrefControl::TraceOnOff, "Save Messages in WorkPath", keys::kTraceOnOff, "local Trace on/off",
     {}, {}, false, false},
    {PrefControl::FirmwareCheck, "Check for ZurazaZur Firmware Update", keys::kFirmwarePrefTag,
     "check for ZurazaZur Update on connection", {}, {}, false, false},
    {PrefControl::Notifications, "Notifications", keys::kNotificationPrefTag,
     "Get notifications when receives messages", {}, {}, false, false},
};

// Returns -1 for a text that is not in the list, as can happen with a stored value that is no
// longer offered.
int positionIn(std::span<const std::string_view> values, std::string_view text) {
    auto it = std::find(values.begin(), values.end(), text);
    return it == values.end() ? -1 : int(it - values.begin());
}

// Keeps empty parts, because the position of a part gives its meaning: "a//b" gives "a", "" and
// "b", and an empty text gives one empty part.
std::vector<std::string> splitSlash(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t slash = text.find('/', start);
        // On the last part slash is npos, and substr cuts the oversized count down to what is
        // left.
        out.push_back(text.substr(start, slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return out;
}

}  // namespace

std::span<const ControlInfo> controls() { return kControls; }

// Throws for an id without a row, so a new PrefControl needs its row in kControls before the
// functions below can use it.
const ControlInfo& control(PrefControl id) {
    for (const auto& c : kControls)
        if (c.id == id) return c;
    throw std::invalid_argument("preferences: unknown control");
}

std::string currentChoice(const settings::SettingsStore& store, PrefControl id) {
    const auto& c = control(id);
    // The stored text is returned unchecked and need not be one of the control's values.
    return store.stringOr(c.key, c.defaultText);
}

bool currentSwitch(const settings::SettingsStore& store, PrefControl id) {
    const auto& c = control(id);
    return store.boolOr(c.key, c.defaultOn);
}

PrefOutcome choose(settings::SettingsStore& store, PrefControl id, int position) {
    const auto& c = control(id);
    PrefOutcome out;
    // Also covers switches: their value list is empty, so no position is valid and neither store
    // nor outcome is touched.
    if (position < 0 || position >= int(c.values.size())) return out;
    out.changed = c.marksChanged;
    const std::string_view text = c.values[std::size_t(position)];
    switch (id) {
        case PrefControl::CanLinVariant:
            out.command = link::cmd::setVariant(text);
            break;
        case PrefControl::CanBaudrate:
            out.command = link::cmd::canBaudrate(position);
            break;
        case PrefControl::CanFdBaudrate:
            out.command = link::cmd::canFdBaudrate(position);
            break;
        case PrefControl::CanFdPayload:
            out.command = link::cmd::can1FdPayload(position);
            break;
        case PrefControl::IsoTpPayload: {
            const std::string fd = currentChoice(store, PrefControl::CanFdPayload);
            // Both payload controls share one value list, so their positions can be compared
            // directly, provided the list runs from small to large. An unknown stored text counts
            // as the first entry.
            const int fdPosition = std::max(0, positionIn(c.values, fd));
            // With the FD payload at position 2, choosing 5 stores entry 2 instead and returns a
            // message without a command.
            if (position > fdPosition) {
                out.message = "Iso Tp payload  must be smaller or equal value  CAN1 FD payload";
                store.setString(c.key, std::string(c.values[std::size_t(fdPosition)]));
                return out;
            }
            out.command = link::cmd::isoTpPayload(position);
            break;
        }
        // The two server variants have no command; they are only stored.
        default:
            break;
    }
    store.setString(c.key, std::string(text));
    return out;
}

PrefOutcome setSwitch(settings::SettingsStore& store, PrefControl id, bool on) {
    const auto& c = control(id);
    PrefOutcome out;
    out.changed = c.marksChanged;
    store.setBool(c.key, on);
    if (id == PrefControl::BitRateSwitch) {
        out.command = link::cmd::canFdPrefTag(on);
        // The switch state is kept twice, as a flag under the control's own key and as "1" or "0"
        // under this one; both must be written together.
        store.setString(keys::kCanFdPrefTag, on ? "1" : "0");
    }
    return out;
}

std::array<std::string, 4> isoTpIds(const settings::SettingsStore& store) {
    std::string tag = store.stringOr(keys::kIsoTpTag, "");
    if (tag.empty()) tag = std::string(lt::kDefaultIsoTpTag);
    auto parts = splitSlash(tag);
    std::array<std::string, 4> out = {"0x500", "0x501", "0x500", "0x501"};
    // A short tag fills only the leading ids: "0x600/0x601" gives 0x600, 0x601, 0x500, 0x501.
    for (std::size_t i = 0; i < 4 && i < parts.size(); ++i) out[i] = parts[i];
    return out;
}

PrefOutcome saveIsoTpIds(settings::SettingsStore& store, const std::array<std::string, 4>& ids) {
    // isoTpIds() splits at slashes, so an id must not contain one.
    store.setString(keys::kIsoTpTag, ids[0] + "/" + ids[1] + "/" + ids[2] + "/" + ids[3]);
    std::array<std::string_view, 4> views = {ids[0], ids[1], ids[2], ids[3]};
    return {link::cmd::isoTpTag(views), {}, true};
}

PrefOutcome saveLinBaudrate(settings::SettingsStore& store, const std::string& text) {
    store.setString(keys::kLinBaudrate, text);
    PrefOutcome out;
    out.changed = true;
    std::string digits = text;
    if (digits.rfind("0x", 0) == 0) digits.erase(0, 2);
    // At most nine digits keeps std::stol in range even where long has 32 bits.
    const bool numeric = !digits.empty() && digits.size() <= 9 &&
                         std::all_of(digits.begin(), digits.end(),
                                     [](char ch) { return ch >= '0' && ch <= '9'; });
    // Text that is not numeric becomes -1, which lies below the minimum and so takes the same
    // message as a number out of range.
    const long value = numeric ? std::stol(digits) : -1;
    if (value < long(lt::kLinBaudrateMin) || value > long(lt::kLinBaudrateMax)) {
        out.message = "Please select baudrate between 2400 and 20000";
        return out;
    }
    // Pads to eight digits, so "9600" is sent as "00009600". The min() keeps the unsigned
    // subtraction from wrapping when there are nine digits.
    out.command = std::string(lt::kLinBaudrate) + std::string(8 - std::min<std::size_t>(8, digits.size()), '0') + digits;
    return out;
}

MqttFields mqttFields(const settings::SettingsStore& store) {
    MqttFields f;
    const std::string tag = store.stringOr(keys::kMqttServerTag, "");
    if (tag.empty()) return f;
    auto parts = splitSlash(tag);
    // Guarantees that the five reads below are in range; parts missing from a short tag come out
    // empty.
    parts.resize(std::max<std::size_t>(parts.size(), 5));
    f.host = parts[0];
    f.port = parts[1].empty() ? "1883" : parts[1];
    f.user = parts[2];
    f.password = parts[3];  // older installations kept it here; the page moves it away
    f.topic = parts[4];
    return f;
}

void saveMqttFields(settings::SettingsStore& store, const MqttFields& f) {
    // The double slash leaves the password slot empty while keeping the topic in fifth place,
    // where mqttFields() expects it. A password in f is therefore not written.
    store.setString(keys::kMqttServerTag,
                    f.host + "/" + (f.port.empty() ? "1883" : f.port) + "/" + f.user + "//" + f.topic);
}

std::string updateAddressError(std::string_view a) {
    if (a.empty()) return {};
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    const auto sep = a.find("://");
    if (sep == std::string_view::npos) return "not an address (https://...)";
    const std::string scheme = lower(a.substr(0, sep));
    std::string_view rest = a.substr(sep + 3);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // Checks the whole address, path and query included, and leaves only printable ASCII for the
    // steps below.
    if (std::any_of(a.begin(), a.end(), [](char c) {
            return static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F;
        }))
        return "an address without blanks or special characters";
    if (authority.empty()) return "an address without a server name";
    if (authority.find('@') != std::string_view::npos)
        return "an address with a user name or password";
    std::string_view host = authority;
    std::string_view port;
    // An IPv6 address contains colons itself, so its closing bracket has to be found before
    // looking for a port: "[::1]:8080" gives "[::1]" and "8080". front() is valid because an empty
    // authority has already been refused.
    if (host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string_view::npos) return "a malformed server name";
        port = host.substr(close + 1);
        host = host.substr(0, close + 1);
        if (!port.empty() && port.front() != ':') return "a malformed server name";
        if (!port.empty()) port.remove_prefix(1);
    } else if (const auto colon = host.rfind(':'); colon != std::string_view::npos) {
        port = host.substr(colon + 1);
        host = host.substr(0, colon);
    }
    if (host.empty()) return "an address without a server name";
    if (!port.empty()) {
        const bool digits = port.size() <= 5 && std::all_of(port.begin(), port.end(), [](char c) {
                                return c >= '0' && c <= '9';
                            });
        // The digit test comes first, since std::stol throws on text without a number.
        if (!digits || std::stol(std::string(port)) < 1 || std::stol(std::string(port)) > 65535)
            return "a malformed port";
    }
    const std::string h = lower(host);
    const bool hostChars =
        h.front() == '[' || std::all_of(h.begin(), h.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
        });
    if (!hostChars) return "a malformed server name";
    if (scheme == "https") return {};
    // The IPv4 test is needed beside the prefix: a name such as "127.example.com" also starts with
    // "127." but need not be this computer.
    const bool loopback =
        h == "localhost" || h == "[::1]" || (link::isValidIpv4(h) && h.rfind("127.", 0) == 0);
    if (scheme == "http")
        return loopback ? std::string() : "not https (http only to this computer)";
    return "not https";
}

PrefOutcome resetBox() { return {link::cmd::resetBoxVariant(), {}, true}; }

// The limit counts bytes, not characters, so a UTF-8 umlaut uses two of the 32.
std::string ssidError(std::string_view ssid) {
    return ssid.size() > 32 ? std::string(maint::texts::kSsidTooLong) : std::string();
}

std::string passwordError(std::string_view password) {
    return password.size() > 64 ? std::string(maint::texts::kPasswordTooLong) : std::string();
}

}  // namespace brenox::prefs
