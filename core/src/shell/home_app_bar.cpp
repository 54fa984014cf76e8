/*
 * Holds the logic behind the home window's app bar: titles, tooltips, the action row, the menu,
 * the choices offered in dialogs and the plan for dropped files. Choices are kept in the
 * SettingsStore, and built-in defaults stand in where it has no usable value. Functions that
 * change a choice for the box store it first and then return the command for it, or nothing
 * without a port. Sending commands and carrying out drop steps is left to the caller.
 */
#include "brenox/shell/home_app_bar.h"

#include "brenox/maint/maint_texts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "brenox/link/commands.h"
#include "brenox/live/trace_sheet_texts.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/shell/app_options.h"
#include "brenox/viz/indicators.h"
#include "brenox/shell/home_texts.h"

namespace brenox::shell {

namespace keys = settings::keys;

std::string appBarTitle(int windowWidth) { return windowWidth > 700 ? "BRENOX" : ""; }

double readSplitWeight(const settings::SettingsStore& store) {
    return store.doubleOr(keys::kOnWeightChanged, 0.5);
}

// getDouble() does not convert, so a size written in the file as 800 loads as an integer and needs
// the second lookup.
double windowSizeSetting(const settings::SettingsStore& store, std::string_view key,
                         double fallback) {
    if (auto d = store.getDouble(key)) return *d;
    if (auto i = store.getInt(key)) return double(*i);
    return fallback;
}

// Saves the window size along with the weight, as doubles, and returns the columns mode that
// belongs to the weight.
int storeSplitWeight(settings::SettingsStore& store, double weight, int windowWidth,
                     int windowHeight) {
    store.setDouble(keys::kOnWeightChanged, weight);
    store.setDouble(keys::kContextWidth, windowWidth);
    store.setDouble(keys::kContextHeigth, windowHeight);
    return viz::columnsModeFor(weight);
}

// 951 gives 400, while 950 gives 910: narrower windows keep a strip of 40 beside the panel.
int sidePanelWidth(int windowWidth) { return windowWidth > 950 ? 400 : windowWidth - 40; }

std::string sidePanelVersionText() { return "V" + std::string(kApplicationVersion); }

// Reads the stored id as hexadecimal text without a prefix. A missing, empty or malformed text
// gives -1. The limit of 15 digits means at most 60 bits, so the sum below cannot overflow.
long long readNotificationId(const settings::SettingsStore& store) {
    auto text = store.getString(keys::kNotificationId);
    if (!text || text->empty() || text->size() > 15) return -1;
    long long v = 0;
    for (char ch : *text) {
        int d;
        if (ch >= '0' && ch <= '9')
            d = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            d = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            d = ch - 'A' + 10;
        else
            return -1;
        // For 1F, v is 1 after the first digit and 1 * 16 + 15 = 31 after the second.
        v = v * 16 + d;
    }
    return v;
}

// The sign is printed separately because %X would show the two's complement pattern. The -1 of
// readNotificationId() thus appears as -1, and 31 as 1F.
std::string notificationTooltip(long long id) {
    char buf[32];
    if (id < 0)
        std::snprintf(buf, sizeof buf, "-%llX", -id);
    else
        std::snprintf(buf, sizeof buf, "%llX", id);
    return "Message ID " + std::string(buf);
}

std::string busLoadTooltip(double load) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "busload %.2f %%", load);
    return buf;
}

std::string connectTooltip(bool connected) {
    return connected ? "ZurazaZur is connected" : "connect to ZurazaZur";
}

std::string_view companionProgramName() { return "RazoroDoduduvera.exe"; }

std::vector<ActionItem> actionRow(const ActionRowContext& c) {
    // Items are appended in row order and left out where they do not apply, so positions shift
    // between contexts; identify an item by its ActionEntry, not by its index.
    std::vector<ActionItem> row;
    if (c.platform == util::HostPlatform::Windows)
        row.push_back({ActionEntry::Companion, "open RazoroDoduduvera"});
    row.push_back({ActionEntry::ThemeSwitch, "Light/Black Theme"});
    if (c.notificationsOn)
        row.push_back({ActionEntry::Notifications, notificationTooltip(c.notificationId)});
    if (util::isDesktop(c.platform)) row.push_back({ActionEntry::WorkFolder, "open work folder"});
    if (c.hasModel && !c.serverSubscribes)
        row.push_back({ActionEntry::Connect, connectTooltip(c.connected), c.connected});
    row.push_back({ActionEntry::BusLoad, busLoadTooltip(c.busLoad)});
    row.push_back({ActionEntry::StartAction, "start Action"});
    if (c.linVariant) row.push_back({ActionEntry::SelectNad, "select NAD"});
    row.push_back({ActionEntry::ChannelOrScheduler,
                   c.linVariant ? std::string("start lin scheduler") : c.channelText});
    row.push_back({ActionEntry::Restart, "restart application"});
    row.push_back({ActionEntry::Menu, ""});
    return row;
}

std::span<const MenuEntry> menuEntries() {
    using E = AppBarActionsEnum;
    // Static storage keeps the returned span valid after the function ends.
    static constexpr MenuEntry kEntries[] = {
        {E::database, "Select DataBase", false},
        {E::connectionType, "Connection mode", false},
        {E::zurazaZurMode, "ZURAZAZUR mode", false},
        {E::can_lin_varaint, "CAN/LIN Simulation", false},
        {E::import_DBC_file, "Import dbc/arxml File", false},
        {E::import_LDF_file, "Import LDF File", false},
        {E::updateHardwareFirmare, "Update ZurazaZur", true},
        {E::updateBrenox, "Check for new version", false},
        {E::configStation, "Wifi configuration", true},
        {E::exportsetting, "Export Settings", false},
        {E::importsetting, "Import Settings", true},
        {E::setting, "Preferences", false},
        {E::help, "Help", false},
    };
    return kEntries;
}

namespace {

// An empty stored list counts as missing. With the non-empty fallbacks used here the result has at
// least one entry, so index 0 is valid.
std::vector<std::string> listOr(const settings::SettingsStore& store, std::string_view key,
                                std::vector<std::string> fallback) {
    auto list = store.getStringList(key);
    if (list && !list->empty()) return std::vector<std::string>(list->begin(), list->end());
    return fallback;
}

std::vector<std::string> defaultActionNames() {
    std::vector<std::string> names;
    for (int i = 1; i <= 10; ++i) names.push_back("actions" + std::to_string(i));
    return names;
}

}  // namespace

std::vector<std::string> startActionNames(const settings::SettingsStore& store) {
    return listOr(store, keys::kStartAction, defaultActionNames());
}

int startActionSelected(const settings::SettingsStore& store) {
    auto n = static_cast<long long>(startActionNames(store).size());
    // Compared as a 64-bit number before the cast to int, so a huge stored value cannot wrap into
    // the valid range. With ten names, 12 and -1 both give 0.
    long long v = store.intOr(keys::kActionsSelected, 0);
    return static_cast<int>(v < 0 || v >= n ? 0 : v);
}

// Saves the complete list, so the first rename also stores the default names of the other actions.
// An index outside the list returns false and leaves the store alone.
bool renameStartAction(settings::SettingsStore& store, int index, std::string name) {
    auto names = startActionNames(store);
    if (index < 0 || index >= static_cast<int>(names.size())) return false;
    names[static_cast<std::size_t>(index)] = std::move(name);
    store.setStringList(keys::kStartAction, {names.begin(), names.end()});
    return true;
}

std::optional<std::string> startActionStart(settings::SettingsStore& store, int index,
                                            bool hasPort) {
    // Stored before the port is checked, so the selection is remembered without a connection.
    store.setInt(keys::kActionsSelected, index);
    if (!hasPort) return std::nullopt;
    return link::cmd::actionsSelected(index);
}

std::vector<std::string> modeList(const settings::SettingsStore& store) {
    return listOr(store, keys::kModeList, {"simualtion mode", "Listen Only mode"});
}

// Splits the byte into a list index and a flag: 2 gives 0 and true, 4 gives 1 and false, 6 gives 1
// and true, and other values give 0 and false.
ModeChoice modeFromByte(int modeByte) {
    return {(modeByte == 4 || modeByte == 6) ? 1 : 0, modeByte == 2 || modeByte == 6};
}

std::vector<std::string> connectionModeList(const settings::SettingsStore& store) {
    return listOr(store, keys::kModeConnectionList, {"USB  mode", "Wifi mode"});
}

// Stores the choice even without a port, in the same way as startActionStart().
std::optional<std::string> connectionModeOk(settings::SettingsStore& store, int chosen,
                                            bool hasPort) {
    store.setInt(keys::kConnectionType, chosen);
    if (!hasPort) return std::nullopt;
    return link::cmd::connectionType(chosen);
}

// LIN shows channel0 whatever CAN channel is stored, in line with slotKey().
std::string channelText(const settings::SettingsStore& store) {
    if (store.stringOr(keys::kCanLin, settings::defaults::kVariantCan) ==
        settings::defaults::kVariantLin)
        return "channel0";
    return store.stringOr(keys::kCanChannel, "channel0");
}

// Only plans: the result has one step per path, in the given order, up to and including the first
// .ldf or .dbc file. For a.csv, b.dbc and c.json it holds two steps, and c.json gets none.
std::vector<DropStep> planDroppedFiles(std::span<const std::string> paths, const DropContext& c) {
    std::vector<DropStep> steps;
    for (const auto& path : paths) {
        // Accepts both separators, whatever the platform.
        auto slash = path.find_last_of("/\\");
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        // Searched in the name alone, so a dot in a directory name is not taken for an extension.
        auto dot = name.rfind('.');
        std::string ext = dot == std::string::npos ? "" : name.substr(dot);
        // Starts as a message with no text; branches that refuse a file only fill in the text.
        DropStep step{path, DropHandling::Message, ""};
        bool last = false;
        // Traces of other tools (candump .log, ASC .asc) load like our own, whatever the case of
        // their extension.
        std::string lowerExt = ext;
        // The unsigned char parameter matters: tolower() is undefined for the negative values that
        // plain char can have.
        std::transform(lowerExt.begin(), lowerExt.end(), lowerExt.begin(),
                       [](unsigned char ch) { return char(std::tolower(ch)); });
        const bool foreignTrace = lowerExt == ".log" || lowerExt == ".asc";
        // From here on ext is compared as written; only .log and .asc match in any case.
        if (ext == ".ldf") {
            step.handling = DropHandling::LdfParse;
            last = true;
        } else if (ext == ".dbc") {
            step.handling = DropHandling::DbcParse;
            last = true;
        } else if (ext == ".arxml") {
            // An ignored file still adds a step, without a text.
            step.handling = c.desktop ? DropHandling::ArxmlImport : DropHandling::Ignored;
        } else if (ext == ".esf") {
            if (c.hasPort)
                step.handling = DropHandling::FlashEncrypted;
            else
                step.message = std::string(texts::kNotConnected);
        } else if (ext == ".bin") {
            if (c.desktop)
                step.handling = DropHandling::FlashSigned;
            else
                step.message = "ZurazaZur update is not supported ";
        } else if (ext == ".json") {
            if (c.connected)
                step.handling = DropHandling::ImportSettings;
            else
                step.message = std::string(maint::texts::kPreferencesNeedBox);
        } else if (ext == ".csv" || foreignTrace) {
            // Traces load only while disconnected, the opposite of the .json case above.
            if (!c.connected)
                step.handling = DropHandling::LoadTrace;
            else
                step.message = std::string(live::texts::kLoadWhileRunning);
        } else {
            step.message = "only (.dbc,.ldf,.esf and .csv) files are supported ";
        }
        steps.push_back(std::move(step));
        // Tested after the push, so the database file itself is still part of the plan.
        if (last) break;
    }
    return steps;
}

}  // namespace brenox::shell
