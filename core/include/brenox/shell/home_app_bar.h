#pragma once

// Rules of the home page's app bar, its menu, the small dialogs opened from it and the files
// dropped on the page: everything a screen needs to decide, without the screen.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brenox/util/host_platform.h"

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::shell {

// "BRENOX" above 700 wide, else empty.
std::string appBarTitle(int windowWidth);

// Layout: a split view above 1000 wide, else one column with a bottom sheet.
inline bool splitLayout(int windowWidth) { return windowWidth > 1000; }
inline constexpr double kSheetFraction = 0.12;  // initial and minimum sheet size
// The divider's weight from onWeightChanged (default 0.5).
double readSplitWeight(const settings::SettingsStore& store);
// Moving the divider: stores the weight and the window size; returns the columns mode.
int storeSplitWeight(settings::SettingsStore& store, double weight, int windowWidth,
                     int windowHeight);
// The stored window size (contextwidth, contextHeigth) is a real; older installations wrote an
// integer, which is read as the same size.
double windowSizeSetting(const settings::SettingsStore& store, std::string_view key, double fallback);

// Side panel: 400 wide above 950, else the window width - 40.
int sidePanelWidth(int windowWidth);
std::string sidePanelVersionText();

inline constexpr int kActionTooltipDelayMs = 750;

enum class ActionEntry {
    Companion,
    ThemeSwitch,
    Notifications,
    WorkFolder,
    Connect,
    BusLoad,
    StartAction,
    SelectNad,
    ChannelOrScheduler,
    Restart,
    Menu,
};

struct ActionRowContext {
    util::HostPlatform platform = util::HostPlatform::Linux;
    bool notificationsOn = false;  // NOTIFICATION_PREF_TAG
    long long notificationId = -1;
    bool hasModel = false;
    bool serverSubscribes = false;
    bool connected = false;
    bool linVariant = false;
    std::string channelText = "channel0";
    double busLoad = 0.0;
};

struct ActionItem {
    ActionEntry entry;
    std::string tooltip;
    bool active = false;  // switch on (dark theme) or connect icon green
};

// The entries shown, left to right, with their tooltips. The theme switch's `active` is left
// false: the screen knows its theme.
std::vector<ActionItem> actionRow(const ActionRowContext& c);

// NOTIFICATION_ID read as hexadecimal; -1 when unset or not hexadecimal.
long long readNotificationId(const settings::SettingsStore& store);
std::string notificationTooltip(long long id);
std::string busLoadTooltip(double load);
std::string connectTooltip(bool connected);
std::string_view companionProgramName();

// Menu entries, in menu order. The names are the ones the rest of the program uses.
enum class AppBarActionsEnum {
    database,
    connectionType,
    zurazaZurMode,
    can_lin_varaint,
    import_DBC_file,
    import_LDF_file,
    updateHardwareFirmare,
    updateBrenox,
    configStation,
    exportsetting,
    importsetting,
    setting,
    help,
};

struct MenuEntry {
    AppBarActionsEnum value;
    std::string_view text;
    bool connectedOnly;
};
std::span<const MenuEntry> menuEntries();
inline bool menuEntryEnabled(const MenuEntry& e, bool connected) {
    return connected || !e.connectedOnly;
}

// Start-action dialog: the names (startAction, default "actions1" ... "actions10") and the
// preselected position (ACTIONS_SELECTED, default 0, kept inside the list).
std::vector<std::string> startActionNames(const settings::SettingsStore& store);
int startActionSelected(const settings::SettingsStore& store);
// Renames entry `index` and stores the list; false when the index is outside it.
bool renameStartAction(settings::SettingsStore& store, int index, std::string name);
// "start": stores the choice and returns the command (none without a port).
std::optional<std::string> startActionStart(settings::SettingsStore& store, int index,
                                            bool hasPort);

// Operating mode dialog.
std::vector<std::string> modeList(const settings::SettingsStore& store);
struct ModeChoice {
    int position = 0;
    bool standalone = false;
};
// From the box's mode byte: 4 or 6 choose the second mode, 2 or 6 tick standalone.
ModeChoice modeFromByte(int modeByte);

// Connection mode dialog.
std::vector<std::string> connectionModeList(const settings::SettingsStore& store);
// "ok ": stores CONNECTION_TYPE and returns the command to send (none without a port). The
// caller then restarts with box reset.
std::optional<std::string> connectionModeOk(settings::SettingsStore& store, int chosen,
                                            bool hasPort);

// CAN channel dialog.
inline constexpr std::string_view kChannelChoices[] = {"channel0", "channel1"};
// "channel0" in the LIN variant, else CAN_CHANNEL (default "channel0").
std::string channelText(const settings::SettingsStore& store);

// Files dropped on the page.
enum class DropHandling {
    LdfParse,
    DbcParse,
    ArxmlImport,
    FlashEncrypted,
    FlashSigned,
    ImportSettings,
    LoadTrace,
    Message,  // only the message is shown
    Ignored,
};
struct DropStep {
    std::string path;
    DropHandling handling;
    std::string message;  // for DropHandling::Message
};
struct DropContext {
    bool desktop = true;
    bool hasPort = false;
    bool connected = false;
};
// In order; a ".ldf" or ".dbc" is the last step handled.
std::vector<DropStep> planDroppedFiles(std::span<const std::string> paths, const DropContext& c);

}  // namespace brenox::shell
