/*
 * Decides which entries of a settings file may replace values in the store, and why the others are
 * refused. planImport checks each entry against allowList, then against the slot key pattern, and
 * sorts it into changes, refusals or a count of unchanged values. The store is only read here:
 * ImportPlan::values gives the entries a caller would apply, and planLines turns the same plan
 * into text for a person. Passwords are kept out in two ways, by whole key through isSecretKey
 * and, for the MQTT text that has one embedded, through withoutMqttPassword.
 */
#include "brenox/prefs/settings_import.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>

#include "brenox/link/protocol_texts.h"
#include "brenox/link/serial_rules.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/maint_keys.h"

namespace brenox::prefs {
namespace {

namespace keys = settings::keys;
namespace lt = link::texts;
namespace fs = std::filesystem;
using settings::Value;

// Generous for every text a preference holds; a longer one is not a preference.
constexpr std::size_t kMaxText = 512;

// Null when the value holds another type, so a check must test the pointer before it reads the
// text.
const std::string* text(const Value& v) { return std::get_if<std::string>(&v); }

// An empty text is not a number, and neither is one with a sign, a space or a decimal point.
bool isDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
// The prefix is optional, but "0x" alone fails because nothing is left after it is removed.
bool isHex(std::string_view s) {
    if (s.rfind("0x", 0) == 0 || s.rfind("0X", 0) == 0) s.remove_prefix(2);
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}
std::optional<long> number(std::string_view s) {
    long v = 0;
    // Nine digits at most, so the largest value is 999999999. That fits even a 32-bit long, which
    // is why the result of from_chars needs no overflow check. Leading zeros count towards the
    // nine.
    if (!isDigits(s) || s.size() > 9) return std::nullopt;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// Empty parts are kept, so the number of parts is the number of slashes plus one: "a//b" gives
// "a", "" and "b", and an empty text gives one empty part. The callers rely on this when they
// compare part counts.
std::vector<std::string> splitSlash(std::string_view s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = s.find('/', start);
        out.emplace_back(s.substr(start, slash == std::string_view::npos ? s.npos : slash - start));
        if (slash == std::string_view::npos) return out;
        start = slash + 1;
    }
}

// Empty when the value is fine, else why it is not taken.
using Check = std::function<std::string(const Value&)>;

// The array is copied into the check, but its string_views still point at the original characters,
// which must outlive the check. The match is exact, including case and spaces.
template <std::size_t N>
Check oneOf(const std::array<std::string_view, N>& allowed) {
    return [allowed](const Value& v) {
        auto* t = text(v);
        if (t && std::find(allowed.begin(), allowed.end(), *t) != allowed.end())
            return std::string();
        return std::string("not one of the offered values");
    };
}
// Both ends are included. The value must be stored as an integer: a real number such as 5.0 is
// refused even though it is whole.
Check intRange(std::int64_t lo, std::int64_t hi) {
    return [lo, hi](const Value& v) {
        auto* i = std::get_if<std::int64_t>(&v);
        if (i && *i >= lo && *i <= hi) return std::string();
        return "not a number from " + std::to_string(lo) + " to " + std::to_string(hi);
    };
}
// Takes only a value stored as a real number, so an integer 500 is refused. NaN fails both
// comparisons and is refused as well.
Check realRange(double lo, double hi) {
    return [lo, hi](const Value& v) {
        auto* d = std::get_if<double>(&v);
        if (d && *d >= lo && *d <= hi) return std::string();
        return std::string("not a sensible size");
    };
}
Check textWhere(std::function<bool(std::string_view)> ok, std::string reason) {
    return [ok = std::move(ok), reason = std::move(reason)](const Value& v) {
        auto* t = text(v);
        // The length is tested before ok runs, so a predicate never sees more than kMaxText bytes
        // and needs no limit of its own.
        if (t && t->size() <= kMaxText && ok(*t)) return std::string();
        return reason;
    };
}

// The prefix narrows the accepted addresses to the 127.x.x.x block, which stays on this machine.
bool isLoopbackIpv4(std::string_view s) { return link::isValidIpv4(s) && s.rfind("127.", 0) == 0; }

// "0" and "65536" are refused, while "00080" is taken as 80. An empty text gives no number and
// fails.
bool isPort(std::string_view s) {
    auto n = number(s);
    return n && *n >= 1 && *n <= 65535;
}

// "COM3" passes and "COM" does not, as digits must follow.
bool isSerialDevice(std::string_view s) {
    if (s.rfind("COM", 0) == 0) return isDigits(s.substr(3));
    if (s.rfind("/dev/tty", 0) != 0 && s.rfind("/dev/cu.", 0) != 0) return false;
    // The search starts at index 5, just after "/dev/", so one more slash refuses the name:
    // "/dev/ttyUSB0" passes, "/dev/tty/x" does not.
    return s.find("..") == std::string_view::npos && s.find('/', 5) == std::string_view::npos;
}

// The name must be a single path component. Separators of both styles are refused on each
// platform, and so is ".." anywhere in the name; a single dot as in "body.dbc" is fine.
bool isPlainName(std::string_view s) {
    return !s.empty() && s.find('/') == s.npos && s.find('\\') == s.npos && s != "." &&
           s.find("..") == s.npos;
}

bool isMqttTag(std::string_view s) {
    auto parts = splitSlash(s);
    if (parts.size() != 5 || parts[0].empty()) return false;
    // An empty port is allowed; a port that is given must be from 1 to 65535.
    if (!parts[1].empty() && !isPort(parts[1])) return false;
    return std::none_of(parts[0].begin(), parts[0].end(),
                        [](char c) { return c == ' ' || c == '\t'; });
}

// Slot values: message index, "/", signal indices separated by ";".
bool isSlotValue(std::string_view s) {
    // Tests the characters, not their arrangement. An empty text passes, because all_of holds over
    // nothing.
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return (c >= '0' && c <= '9') || c == '/' || c == ';'; });
}

// A slot key is a variant, a channel, a family and one to four digits, joined with nothing between
// them. Each loop strips one prefix and leaves the rest to the next; a key with anything after the
// digits fails isDigits.
bool isSlotKey(std::string_view key) {
    for (auto variant : {settings::defaults::kVariantCan, settings::defaults::kVariantLin}) {
        if (key.rfind(variant, 0) != 0) continue;
        std::string_view rest = key.substr(variant.size());
        for (auto channel : {settings::defaults::kChannel0, settings::defaults::kChannel1}) {
            if (rest.rfind(channel, 0) != 0) continue;
            std::string_view slot = rest.substr(channel.size());
            for (auto family : {keys::kSlotPlot, keys::kSlotGauge, keys::kSlotIcon,
                                keys::kSlotGridStat, keys::kSlotBottomBar})
                if (slot.rfind(family, 0) == 0 && isDigits(slot.substr(family.size())) &&
                    slot.size() - family.size() <= 4)
                    return true;
        }
    }
    return false;
}

// A path is taken only when it names a place inside one of the user's folders.
Check userPath(const std::vector<fs::path>& userFolders) {
    // The folder list is copied into the check, so the caller's vector need not outlive it.
    return [userFolders](const Value& v) {
        auto* t = text(v);
        if (!t || t->empty() || t->size() > kMaxText) return std::string("not a path");
        const fs::path p(*t);
        if (!p.is_absolute()) return std::string("not an absolute path");
        // This must come before lexically_normal, which folds "/home/u/../v" into "/home/v" and
        // would leave no ".." to find.
        for (const auto& part : p)
            if (part == "..") return std::string("a path with \"..\"");
        // The comparison works on the text of the paths, so neither the path nor the folder has to
        // exist yet.
        const fs::path n = p.lexically_normal();
        for (const auto& folder : userFolders) {
            if (folder.empty()) continue;
            // For the folder "/home/u/docs", "/home/u/docs/a" gives "a" and is taken, "/home/u/x"
            // gives "../x" and is not. The folder itself gives "." and is taken. An empty result
            // means that no relative path exists, for example between different drives.
            const fs::path rel = n.lexically_relative(folder.lexically_normal());
            if (!rel.empty() && *rel.begin() != "..") return std::string();
        }
        return std::string("a path outside the user's folders");
    };
}

const std::array<std::string_view, 2> kThemes = {"light", "dark"};
const std::array<std::string_view, 2> kVariants = {settings::defaults::kVariantCan,
                                                   settings::defaults::kVariantLin};
const std::array<std::string_view, 2> kChannels = {settings::defaults::kChannel0,
                                                   settings::defaults::kChannel1};
// oneOf compares exactly, so the spelling with a trailing space needs an entry of its own.
const std::array<std::string_view, 3> kRoles = {"Publish", "Subscribe ", "Subscribe"};
// These are texts, not flags: a boolean true does not match "1".
const std::array<std::string_view, 2> kZeroOne = {"0", "1"};

// The user's preferences and how each is checked. Anything not listed here stays as it is.
std::map<std::string_view, Check> allowList(const std::vector<fs::path>& userFolders) {
    // Only the type is tested, since either boolean is a valid setting.
    const Check flag = [](const Value& v) {
        return std::holds_alternative<bool>(v) ? std::string() : std::string("not a flag");
    };
    const Check nonNegative = intRange(0, 1'000'000);
    const Check hexText = textWhere(isHex, "not a hexadecimal number");
    const Check digits = textWhere(isDigits, "not a decimal number");
    // The map is built anew for each plan because the path rules depend on userFolders. A key
    // added here becomes importable, so its check must match the type under which the store holds
    // it.
    return {
        {keys::kApplTheme, oneOf(kThemes)},
        {keys::kColorPar, intRange(-1, 25)},
        {keys::kApplWorkLocalPath, userPath(userFolders)},
        {keys::kApplLocalPath, userPath(userFolders)},
        {keys::kContextWidth, realRange(100, 20000)},
        {keys::kContextHeigth, realRange(100, 20000)},
        {keys::kOnWeightChanged, realRange(0, 1)},
        {keys::kNumberOfIconBar, intRange(1, 30)},
        {keys::kActionsSelected, nonNegative},
        {keys::kTraceOnOff, flag},
        {keys::kFirmwarePrefTag, flag},
        {keys::kNotificationPrefTag, flag},
        {keys::kNotificationId, hexText},
        {keys::kOpacityBottomSheet, flag},
        {keys::kToogleScrollMode, flag},
        {keys::kToogleTimeMode, flag},
        {keys::kMessageIdData, realRange(-100000, 100000)},
        {keys::kIntegerHex, flag},
        {keys::kHexInteger, flag},
        {keys::kConnectionType, intRange(0, 1)},
        {keys::kAutoconnectBo, flag},
        {keys::kSerialPort, textWhere(isSerialDevice, "not a serial port name")},
        {keys::kValideIpPrefTag, textWhere(link::isValidIpv4, "not an IPv4 address")},
        {keys::kValideIpSsidTag, textWhere([](std::string_view s) { return s.size() <= 32; },
                                           "a network name longer than 32 characters")},
        {keys::kWifiMode, textWhere([](std::string_view s) { return s.size() == 1 && isDigits(s); },
                                    "not a Wi-Fi mode")},
        {keys::kWlanInterface, textWhere(isPlainName, "not an interface name")},
        {keys::kCanLin, oneOf(kVariants)},
        {keys::kCanChannel, oneOf(kChannels)},
        {keys::kCanBaudrate, oneOf(lt::kCanBitRates)},
        {keys::kCanFdBaudrate, oneOf(lt::kCanFdBitRates)},
        {keys::kCanFdPrefTag0, flag},
        {keys::kCanFdPrefTag, oneOf(kZeroOne)},
        {keys::kCan1FdPayload, oneOf(lt::kPayloadSizes)},
        {keys::kIsoTpPayload, oneOf(lt::kPayloadSizes)},
        {keys::kIsoTpTag, textWhere(
                              [](std::string_view s) {
                                  auto parts = splitSlash(s);
                                  // "7E0/0x7E8/0/55" passes. A part left out between two slashes
                                  // is empty, and isHex refuses it.
                                  return parts.size() == 4 &&
                                         std::all_of(parts.begin(), parts.end(),
                                                     [](const std::string& p) { return isHex(p); });
                              },
                              "not four hexadecimal identifiers")},
        {keys::kLinBaudrate, digits},
        {keys::kConfigureUartTag, hexText},
        // Negative values stand for "none chosen" here.
        {keys::kSchedulerActive, intRange(-1'000'000, 1'000'000)},
        {keys::kNadSelected, intRange(-1'000'000, 1'000'000)},
        {keys::kNadSelectedBo, flag},
        {keys::kNadSelectedEdited, hexText},
        {keys::kCanDatabasesSelected, textWhere(isPlainName, "not a database name")},
        {keys::kLinDatabasesSelected, textWhere(isPlainName, "not a database name")},
        {keys::kDbcFilePath, userPath(userFolders)},
        {keys::kLdfFilePath, userPath(userFolders)},
        {keys::kKeepFileSetting, flag},
        {keys::kFilterPrefLength, nonNegative},
        {keys::kFilterPrefCounter, nonNegative},
        {keys::kLocalServerEnable, flag},
        {keys::kLocalServerVariant, oneOf(kRoles)},
        {keys::kLocalServerIp,
         textWhere(isLoopbackIpv4, "only a loopback address is taken from a file")},
        {keys::kLocalServerPort, textWhere(isPort, "not a port number")},
        {keys::kMqttServerEnable, flag},
        {keys::kMqttServerVariant, oneOf(kRoles)},
        {keys::kMqttServerTag, textWhere(isMqttTag, "not address/port/user/password/topic")},
    };
}

// Why a key that is not a preference is left alone.
std::string notTakenReason(std::string_view key) {
    // By the time this runs the key is already refused; the order of the tests only decides which
    // explanation is given.
    if (isSecretKey(key)) return "a password or key, never taken from a file";
    if (key == keys::kApplVersionUrl || key == keys::kFirmwareVersionUrl ||
        key == keys::kUpdatePublicKey)
        return "what updates are checked against, never taken from a file";
    if (key == keys::kApplGreeting || key == keys::kBoxGreeting || key == keys::kHwVersion ||
        key == keys::kConfigChanger || key == keys::kPrefCanNumber || key == keys::kLinListCount ||
        key == keys::kCanLinSw || key == keys::kLinNad)
        return "kept by this installation";
    return "not a preference of this application";
}

}  // namespace

// Covers keys whose whole value is secret. The MQTT password is part of a longer text under a key
// that may be imported, so it is handled by withoutMqttPassword instead.
bool isSecretKey(std::string_view key) {
    return key == keys::kDatabasePassword || key == keys::kSigningKeyPassword ||
           key == keys::kValideIpPasswordTag || key == keys::kBoxFactoryPassphrase ||
           key == keys::kLinkCipherKey || key == keys::kLinkCipherIv;
}

// Blanks the fourth part and keeps its slashes: "h/1883/u/pw/t" becomes "h/1883/u//t", which still
// has five parts. A text with fewer than four parts or an empty password comes back as it was, so
// a second call changes nothing.
std::string withoutMqttPassword(std::string_view tag) {
    auto parts = splitSlash(tag);
    if (parts.size() < 4 || parts[3].empty()) return std::string(tag);
    parts[3].clear();
    std::string out = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) out += "/" + parts[i];
    return out;
}

// Holds the new values of the changes alone; refused and unchanged entries are absent.
std::map<std::string, Value> ImportPlan::values() const {
    std::map<std::string, Value> out;
    for (const auto& c : changes) out.emplace(c.key, c.after);
    return out;
}

ImportPlan planImport(const settings::SettingsStore& store,
                      const std::map<std::string, Value>& fileValues,
                      const std::vector<fs::path>& userFolders) {
    ImportPlan plan;
    const auto allowed = allowList(userFolders);
    for (const auto& [key, fileValue] : fileValues) {
        // The export note is skipped without a trace: it is neither refused nor counted as
        // unchanged.
        if (key == kExportNoteKey) continue;
        Value value = fileValue;
        std::string reason;
        // The allow-list is asked first, and a key found there never reaches notTakenReason and
        // its secret test. A secret key must therefore stay out of allowList.
        if (auto rule = allowed.find(key); rule != allowed.end()) {
            reason = rule->second(value);
        } else if (isSlotKey(key)) {
            auto* t = text(value);
            if (!t || t->size() > kMaxText || !isSlotValue(*t)) reason = "not a signal assignment";
        } else {
            reason = notTakenReason(key);
        }
        if (!reason.empty()) {
            plan.refused.push_back({key, std::move(reason)});
            continue;
        }
        // The rule for this key has already proved that the value is text, so std::get cannot
        // throw. The tag can end up in two places: its password part among the refusals and the
        // rest among the changes.
        if (key == keys::kMqttServerTag) {
            const std::string clean = withoutMqttPassword(std::get<std::string>(value));
            if (clean != std::get<std::string>(value))
                plan.refused.push_back(
                    {key + " (password part)", "a password, never taken from a file"});
            value = clean;
        }
        auto before = store.get(key);
        // Variants compare by type and value, so an integer 1 differs from a real 1.0. A key that
        // is not in the store has no before value and is a change.
        if (before && *before == value) {
            ++plan.unchanged;
            continue;
        }
        plan.changes.push_back({key, std::move(before), std::move(value)});
    }
    return plan;
}

// std::visit needs a matching overload for each type that Value can hold, so a type added there
// needs one here too.
std::string valueText(const Value& value) {
    struct {
        // The quotes tell the text "1" from the number 1 in the listing.
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const {
            // std::to_string writes six decimals, and the zeros are cut from the end. 0.5 goes
            // from "0.500000" to "0.5"; 100 goes from "100.000000" to "100.", where the point
            // stops the loop and protects the zeros before it.
            std::string s = std::to_string(d);
            while (s.size() > 1 && s.back() == '0') s.pop_back();
            if (!s.empty() && s.back() == '.') s.pop_back();
            return s;
        }
        std::string operator()(const settings::StringList& l) const {
            std::string out = "[";
            for (std::size_t i = 0; i < l.size(); ++i) out += (i ? ", \"" : "\"") + l[i] + "\"";
            return out + "]";
        }
    } show;
    return std::visit(show, value);
}

// Lists the changes first and then the refusals. Unchanged entries get no line.
std::vector<std::string> planLines(const ImportPlan& plan) {
    std::vector<std::string> out;
    for (const auto& c : plan.changes)
        out.push_back(c.key + ": " + (c.before ? valueText(*c.before) : std::string("(not set)")) +
                      " -> " + valueText(c.after));
    for (const auto& r : plan.refused) out.push_back("not taken: " + r.key + " (" + r.reason + ")");
    return out;
}

}  // namespace brenox::prefs
