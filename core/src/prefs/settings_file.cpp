/*
 * Writes the settings store to a JSON file in ISO 8859-1 and reads such a file back into typed
 * values. exportSettings() leaves out secret keys and the MQTT password, builds the JSON as UTF-8
 * and recodes it at the end; parseSettingsFile() recodes first and then parses. A table of known
 * keys and their kinds lets the import refuse foreign or damaged files. Nothing here changes the
 * store: the import hands its values to the caller, and both directions report failure through an
 * error text.
 */
#include "brenox/prefs/settings_file.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "brenox/prefs/settings_import.h"
#include "brenox/settings/keys.h"
#include "brenox/shell/app_options.h"
#include "brenox/util/ordered_json.h"

namespace brenox::prefs {
namespace {

namespace keys = settings::keys;
using Json = nlohmann::ordered_json;

// The JSON form expected for a key. Integer takes whole numbers only, while Real takes them as
// well, since a width may be written as 300 just as well as 300.0.
enum class Kind { Text, Flag, Integer, Real, List };

// The kinds of the keys this application reads, for telling a settings file from a foreign
// JSON object and a damaged one.
const std::map<std::string_view, Kind>& knownKinds() {
    // Built once, on the first call. A key that is missing here is still imported, but its kind is
    // not checked and it does not mark the file as one of this application.
    static const std::map<std::string_view, Kind> table = {
        {keys::kApplTheme, Kind::Text},           {keys::kColorPar, Kind::Integer},
        {keys::kApplWorkLocalPath, Kind::Text},   {keys::kApplLocalPath, Kind::Text},
        {keys::kContextWidth, Kind::Real},        {keys::kContextHeigth, Kind::Real},
        {keys::kOnWeightChanged, Kind::Real},     {keys::kNumberOfIconBar, Kind::Integer},
        {keys::kDrawerName, Kind::List},          {keys::kStartAction, Kind::List},
        {keys::kActionsSelected, Kind::Integer},  {keys::kModeList, Kind::List},
        {keys::kModeConnectionList, Kind::List},  {keys::kConfigChanger, Kind::Flag},
        {keys::kTraceOnOff, Kind::Flag},          {keys::kFirmwarePrefTag, Kind::Flag},
        {keys::kNotificationPrefTag, Kind::Flag}, {keys::kNotificationId, Kind::Text},
        {keys::kOpacityBottomSheet, Kind::Flag},  {keys::kToogleScrollMode, Kind::Flag},
        {keys::kToogleTimeMode, Kind::Flag},      {keys::kMessageIdData, Kind::Real},
        {keys::kIntegerHex, Kind::Flag},          {keys::kHexInteger, Kind::Flag},
        {keys::kConnectionType, Kind::Integer},   {keys::kAutoconnectBo, Kind::Flag},
        {keys::kSerialPort, Kind::Text},          {keys::kValideIpPrefTag, Kind::Text},
        {keys::kValideIpSsidTag, Kind::Text},     {keys::kWifiMode, Kind::Text},
        {keys::kWlanInterface, Kind::Text},       {keys::kHwVersion, Kind::Text},
        {keys::kCanLin, Kind::Text},              {keys::kCanChannel, Kind::Text},
        {keys::kCanBaudrate, Kind::Text},         {keys::kCanFdBaudrate, Kind::Text},
        {keys::kCanFdPrefTag0, Kind::Flag},       {keys::kCanFdPrefTag, Kind::Text},
        {keys::kCan1FdPayload, Kind::Text},       {keys::kIsoTpPayload, Kind::Text},
        {keys::kIsoTpTag, Kind::Text},            {keys::kLinBaudrate, Kind::Text},
        {keys::kConfigureUartTag, Kind::Text},    {keys::kSchedulerActive, Kind::Integer},
        {keys::kNadSelected, Kind::Integer},      {keys::kLocalServerEnable, Kind::Flag},
        {keys::kLocalServerVariant, Kind::Text},  {keys::kLocalServerIp, Kind::Text},
        {keys::kLocalServerPort, Kind::Text},     {keys::kMqttServerEnable, Kind::Flag},
        {keys::kMqttServerVariant, Kind::Text},   {keys::kMqttServerTag, Kind::Text},
    };
    return table;
}

bool fits(Kind kind, const Json& v) {
    switch (kind) {
        case Kind::Text: return v.is_string();
        case Kind::Flag: return v.is_boolean();
        case Kind::Integer: return v.is_number_integer();
        case Kind::Real: return v.is_number();
        case Kind::List: return v.is_array();
    }
    return false;
}

}  // namespace

std::string defaultSettingsFileName() {
    return "preferences_v" + std::string(shell::kApplicationVersion) + ".json";
}

// Gives nullopt as soon as a character lies above U+00FF or the UTF-8 is malformed; no substitute
// character is put in.
std::optional<std::string> utf8ToLatin1(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(char(c));
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < s.size() &&
                   (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
            // The lead byte supplies the top two bits and the second byte the lower six: C3 BC
            // gives C0 | 3C = FC, the letter ü.
            out.push_back(char(((c & 0x03) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F)));
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// Cannot fail, as every byte value is a character in ISO 8859-1. It reverses utf8ToLatin1(): FC
// becomes C3 BC again.
std::string latin1ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

ExportResult exportSettings(const settings::SettingsStore& store) {
    ExportResult out;
    Json root = Json::object();
    util::OrderedMembers members(root);
    // Added before the settings so that the note stands at the top, as the ordered JSON type keeps
    // the order of insertion.
    members[std::string(kExportNoteKey)] = std::string(kExportNote);
    for (const auto& key : store.getKeys()) {
        // Secrets are skipped silently, so an exported file does not show that they were set.
        if (isSecretKey(key)) continue;
        auto value = store.get(key);
        if (!value) continue;
        // The broker tag is not a secret key as a whole, but its text can still hold a password
        // from older installations, which has to be taken out.
        if (key == keys::kMqttServerTag)
            if (const auto* tag = std::get_if<std::string>(&*value))
                value = withoutMqttPassword(*tag);
        std::visit([&](const auto& x) { members[key] = x; }, *value);
    }
    // Texts checked one by one so the refusal can name the key.
    for (auto it = root.begin(); it != root.end(); ++it) {
        auto bad = [](const Json& v) { return v.is_string() && !utf8ToLatin1(v.get<std::string>()); };
        bool badValue = bad(it.value());
        // Lists are checked element by element, and the message then names the key of the list.
        if (it.value().is_array())
            for (const auto& e : it.value()) badValue = badValue || bad(e);
        if (badValue || !utf8ToLatin1(it.key())) {
            out.error = "the setting \"" + it.key() + "\" holds characters outside ISO 8859-1";
            return out;
        }
    }
    // The replace handler stops dump() from throwing on malformed UTF-8. Its replacement character
    // is U+FFFD, which does not fit ISO 8859-1, so such text would still be refused below.
    auto latin = utf8ToLatin1(root.dump(-1, ' ', false, Json::error_handler_t::replace));
    if (!latin) {
        out.error = "the settings hold characters outside ISO 8859-1";
        return out;
    }
    out.bytes = std::move(*latin);
    out.ok = true;
    return out;
}

ImportResult parseSettingsFile(std::string_view bytes) {
    ImportResult out;
    Json root;
    // The bytes are recoded first because JSON parsing expects UTF-8; a raw FC byte would be
    // invalid there.
    if (!util::parseOrderedJson(latin1ToUtf8(bytes), root)) {
        out.error = "the file is not valid JSON";
        return out;
    }
    if (!root.is_object()) {
        out.error = "the file does not hold a settings object";
        return out;
    }
    bool known = false;
    for (auto it = root.begin(); it != root.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        // The note does not count as a setting, so a file holding nothing else is refused further
        // down.
        if (key == kExportNoteKey) continue;
        auto kind = knownKinds().find(key);
        if (kind != knownKinds().end()) {
            known = true;
            // One wrong value rejects the whole file, and the values collected so far are cleared
            // so that the caller cannot apply half of it.
            if (!fits(kind->second, v)) {
                out.error = "the setting \"" + key + "\" has a value of the wrong kind";
                out.values.clear();
                return out;
            }
            // Stored as a double even when written without a fraction: 300 becomes 300.0. The
            // general branches below would make it an integer, a different type from the one this
            // key is meant to have.
            if (kind->second == Kind::Real) {
                out.values.emplace(key, v.get<double>());
                continue;
            }
        } else if (key.find("ELEMENTS") != std::string::npos ||
                   key.find("BottomNavigationBar") != std::string::npos) {
            known = true;  // the signal assignment slots
        }
        // From here the JSON form alone decides the stored type, which is also how keys outside
        // the table get theirs.
        if (v.is_string())
            out.values.emplace(key, v.get<std::string>());
        else if (v.is_boolean())
            out.values.emplace(key, v.get<bool>());
        else if (v.is_number_integer())
            out.values.emplace(key, v.get<std::int64_t>());
        else if (v.is_number_float())
            out.values.emplace(key, v.get<double>());
    }
    // Any JSON object would get this far, so at least one recognised key is required before the
    // file is accepted.
    if (!known) {
        out.error = "the file holds no setting of this application";
        out.values.clear();
        return out;
    }
    out.ok = true;
    return out;
}

}  // namespace brenox::prefs
