/*
 * Checks the logic behind the home page without drawing it: the app bar row and menu, layout
 * widths, dialogs, and the plan for dropped files. Most functions take either a plain context
 * struct or a SettingsStore, and return values, texts or command strings that can be compared
 * directly. Dialog functions both write the chosen value to the store and return the command to
 * send, if there is one, so tests look at both results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <cmath>

#include "brenox/link/commands.h"
#include "brenox/live/decoding.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/shell/home_app_bar.h"
#include "brenox/shell/home_state.h"
#include "live_test_util.h"
#include "test_util.h"

namespace brenox::shell {
namespace {

namespace keys = settings::keys;

// Each instance works in its own temporary directory, so no setting leaks from one case into
// another. dir must stay above store, because members are built in that order and the file path
// comes from dir.
struct Store {
    test::TempDir dir;
    settings::SettingsStore store{dir / "s.json"};
    Store() { store.init(); }
};

// Reduces the row to its entries, so that order and presence can be compared without the tooltips.
std::vector<ActionEntry> entries(const ActionRowContext& c) {
    std::vector<ActionEntry> out;
    for (const auto& item : actionRow(c)) out.push_back(item.entry);
    return out;
}

TEST(HomeAppBar, TitleAndActionRowByPlatformAndState) {
    // The title needs a width above 700; at exactly 700 it is already gone.
    EXPECT_EQ(appBarTitle(701), "BRENOX");
    EXPECT_EQ(appBarTitle(700), "");
    using A = ActionEntry;
    ActionRowContext c;
    c.platform = util::HostPlatform::Windows;
    c.notificationsOn = true;
    c.notificationId = 0x1ab;
    c.hasModel = true;
    c.connected = true;
    c.busLoad = 12.345;
    c.channelText = "channel1";
    auto row = actionRow(c);
    EXPECT_EQ(entries(c), (std::vector<A>{A::Companion, A::ThemeSwitch, A::Notifications,
                                          A::WorkFolder, A::Connect, A::BusLoad, A::StartAction,
                                          A::ChannelOrScheduler, A::Restart, A::Menu}));
    // The identifier is shown as upper-case hex without a prefix, and the load below is rounded to
    // two places.
    EXPECT_EQ(row[2].tooltip, "Message ID 1AB");
    EXPECT_EQ(row[4].tooltip, "ZurazaZur is connected");
    EXPECT_TRUE(row[4].active);
    EXPECT_EQ(row[5].tooltip, "busload 12.35 %");
    EXPECT_EQ(row[7].tooltip, "channel1");

    // Android, LIN, a subscribing server and no notifications.
    ActionRowContext lin;
    lin.platform = util::HostPlatform::Android;
    lin.linVariant = true;
    lin.hasModel = true;
    lin.serverSubscribes = true;
    auto linRow = actionRow(lin);
    // Compared with the row above, Companion, Notifications, WorkFolder and Connect are gone, the
    // last one although hasModel is set. SelectNad comes in ahead of the scheduler entry.
    EXPECT_EQ(entries(lin),
              (std::vector<A>{A::ThemeSwitch, A::BusLoad, A::StartAction, A::SelectNad,
                              A::ChannelOrScheduler, A::Restart, A::Menu}));
    EXPECT_EQ(linRow[4].tooltip, "start lin scheduler");

    // No model: no connect icon; with a model and not connected, the plain tooltip.
    ActionRowContext none;
    auto bare = entries(none);
    EXPECT_EQ(std::count(bare.begin(), bare.end(), A::Connect), 0);
    none.hasModel = true;
    EXPECT_EQ(actionRow(none)[2].entry, A::Connect);
    EXPECT_EQ(actionRow(none)[2].tooltip, "connect to ZurazaZur");
}

TEST(HomeLayout, SplitWeightSidePanelAndVersion) {
    EXPECT_TRUE(splitLayout(1001));
    EXPECT_FALSE(splitLayout(1000));
    // Both limits here are exclusive. From 951 on the panel has a fixed width of 400; at 950 it
    // takes 910, which is the page less 40.
    EXPECT_EQ(sidePanelWidth(951), 400);
    EXPECT_EQ(sidePanelWidth(950), 910);
    EXPECT_EQ(sidePanelVersionText(), "V1.4.1");
    Store s;
    // Nothing is stored yet, so this is the default weight.
    EXPECT_EQ(readSplitWeight(s.store), 0.5);
    // Saves the page size under its own two keys along with the weight.
    EXPECT_EQ(storeSplitWeight(s.store, 0.7, 1300, 900), 6);
    EXPECT_EQ(readSplitWeight(s.store), 0.7);
    EXPECT_EQ(s.store.doubleOr(keys::kContextWidth, 0), 1300);
    EXPECT_EQ(s.store.doubleOr(keys::kContextHeigth, 0), 900);
    EXPECT_EQ(storeSplitWeight(s.store, 0.5, 1300, 900), 4);
}

// Which network service subscribes (the page then shows traffic without a box).
TEST(HomeState, ServerSnapshotSubscribesOnlyWhenEnabledAndNotPublishing) {
    struct Case {
        std::optional<bool> mqtt;
        std::string mqttVariant;
        std::optional<bool> local;
        std::string localVariant;
        bool subscribes;
    };
    // A service subscribes only if it is enabled and its variant says Subscribe, and one such
    // service is enough. The third row has the variant on both but neither enabled, so the answer
    // is no.
    const Case cases[] = {
        {std::nullopt, "", std::nullopt, "", false},  // defaults: local server publishes
        {true, "Subscribe", std::nullopt, "", true},
        {false, "Subscribe", false, "Subscribe", false},
        {std::nullopt, "", true, "Subscribe", true},
        {true, "Publish", true, "Publish", false},
    };
    for (const auto& c : cases) {
        Store s;
        // An empty optional or text leaves the key unset, so the row tests the default and not a
        // stored value.
        if (c.mqtt) s.store.setBool(keys::kMqttServerEnable, *c.mqtt);
        if (!c.mqttVariant.empty()) s.store.setString(keys::kMqttServerVariant, c.mqttVariant);
        if (c.local) s.store.setBool(keys::kLocalServerEnable, *c.local);
        if (!c.localVariant.empty()) s.store.setString(keys::kLocalServerVariant, c.localVariant);
        EXPECT_EQ(ServerSnapshot::read(s.store).subscribes(), c.subscribes)
            << c.mqttVariant << "/" << c.localVariant;
    }
    EXPECT_TRUE(ServerSnapshot{}.localPublishes());
    EXPECT_FALSE(ServerSnapshot{}.mqttPublishes());
}

TEST(HomeState, RecordsStartAsPlaceholdersAndProgressStaysInRange) {
    EXPECT_EQ(ListAdapterZurazaZur{}.texts(),
              (std::array<std::string, 4>{"xx:xx:xx:xx:xx", "xx%", "xx.xx", "xx.xx"}));
    ListAdapterQevInfoProfilString qev("08:15:00");
    EXPECT_EQ(qev.unlockState, "0");
    EXPECT_EQ(qev.time, "08:15:00");
    EXPECT_EQ(qev.uid, "XX.XX.XX.XX");
    ProgressElement p;
    EXPECT_FALSE(p.visible);
    // Values outside 0 to 1 are pulled to the nearer end. NaN needs its own handling, since it
    // compares false with both limits and a plain clamp would let it through; it becomes 0.
    for (auto [in, out] : {std::pair{-0.5, 0.0}, {0.25, 0.25}, {7.0, 1.0}, {std::nan(""), 0.0}}) {
        p.show(in, "flashing");
        EXPECT_TRUE(p.visible);
        EXPECT_EQ(p.fraction, out);
    }
    p.hide();
    EXPECT_FALSE(p.visible);
}

TEST(HomeAppBar, NotificationIdIsHexOrMinusOne) {
    Store s;
    EXPECT_EQ(readNotificationId(s.store), -1);
    // The whole text must be hex digits without a prefix. "12G" is refused as a whole and not read
    // as 0x12, and an empty text means no identifier.
    const std::pair<const char*, long long> cases[] = {
        {"1F", 0x1F}, {"abc", 0xABC}, {"", -1}, {"12G", -1}, {"0x10", -1}};
    for (auto [text, want] : cases) {
        s.store.setString(keys::kNotificationId, text);
        EXPECT_EQ(readNotificationId(s.store), want) << text;
    }
    // The value -1 is written as it is, not as the hex pattern of a negative number.
    EXPECT_EQ(notificationTooltip(-1), "Message ID -1");
}

TEST(HomeAppBar, MenuInOrderWithConnectedOnlyEntries) {
    std::vector<std::string> texts, disabled;
    for (const auto& e : menuEntries()) {
        texts.emplace_back(e.text);
        // Collects the entries that need a connection; with one, every entry must be enabled.
        if (!menuEntryEnabled(e, false)) disabled.emplace_back(e.text);
        EXPECT_TRUE(menuEntryEnabled(e, true));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Select DataBase", "Connection mode", "ZURAZAZUR mode",
                         "CAN/LIN Simulation", "Import dbc/arxml File", "Import LDF File",
                         "Update ZurazaZur", "Check for new version", "Wifi configuration",
                         "Export Settings", "Import Settings", "Preferences", "Help"}));
    EXPECT_EQ(disabled, (std::vector<std::string>{"Update ZurazaZur", "Wifi configuration",
                                                  "Import Settings"}));
    // Ties the position in the list to the action value, as the comparison of texts alone would
    // not notice a wrong value.
    EXPECT_EQ(menuEntries()[3].value, AppBarActionsEnum::can_lin_varaint);
}

TEST(HomeDialogs, StartActionNamesRenameAndCommands) {
    Store s;
    auto names = startActionNames(s.store);
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names.front(), "actions1");
    EXPECT_EQ(names.back(), "actions10");
    // Positions count from 0, so this renames the second action, and 10 is already past the end.
    EXPECT_TRUE(renameStartAction(s.store, 1, "blink"));
    EXPECT_FALSE(renameStartAction(s.store, 10, "x"));
    names = startActionNames(s.store);
    EXPECT_EQ(names[1], "blink");
    std::string set = link::cmd::actionsTasks(std::span<const std::string>(names.data(), 2));
    EXPECT_EQ(set, "ACTIONS_TASKSactions1\nblink0");

    // No command comes back, but the choice is stored all the same. The reader then has to cope
    // with a 10 that fits no action, and falls back to the first.
    EXPECT_EQ(startActionStart(s.store, 10, false), std::nullopt);
    EXPECT_EQ(s.store.intOr(keys::kActionsSelected, -1), 10);
    EXPECT_EQ(startActionSelected(s.store), 0);  // outside the list
    // The command counts from 1 in four hex digits: position 9 is sent as 10, which is 000A.
    EXPECT_EQ(startActionStart(s.store, 9, true), "ACTIONS_SELECTED000A");
    EXPECT_EQ(startActionSelected(s.store), 9);
}

TEST(HomeDialogs, ModeByteAndCommands) {
    // Two bits are read independently: 4 selects the second position and 2 means standalone, so 6
    // sets both.
    const std::tuple<int, int, bool> cases[] = {
        {0, 0, false}, {2, 0, true}, {4, 1, false}, {6, 1, true}};
    for (auto [byte, pos, standalone] : cases) {
        auto m = modeFromByte(byte);
        EXPECT_EQ(m.position, pos) << byte;
        EXPECT_EQ(m.standalone, standalone) << byte;
    }
    Store s;
    EXPECT_EQ(modeList(s.store), (std::vector<std::string>{"simualtion mode", "Listen Only mode"}));
    EXPECT_EQ(link::cmd::listenOnlyBus(1, true), "LISTEN_ONLY_BUS11");
    EXPECT_EQ(link::cmd::listenOnlyBus(0, false), "LISTEN_ONLY_BUS00");
}

TEST(HomeDialogs, ConnectionModeOkKeepsOrChangesTheType) {
    Store s;
    EXPECT_EQ(connectionModeList(s.store), (std::vector<std::string>{"USB  mode", "Wifi mode"}));
    s.store.setInt(keys::kConnectionType, 1);
    // Untouched drop-down: the dialog starts at the current type.
    int start = static_cast<int>(s.store.intOr(keys::kConnectionType, 0));
    EXPECT_EQ(connectionModeOk(s.store, start, true), "CONNECTION_TYPE1");
    EXPECT_EQ(s.store.intOr(keys::kConnectionType, -1), 1);
    // With false there is no command to send, yet the new type is stored, as the next check shows.
    EXPECT_EQ(connectionModeOk(s.store, 0, false), std::nullopt);
    EXPECT_EQ(s.store.intOr(keys::kConnectionType, -1), 0);
}

TEST(HomeDialogs, ChannelTextFollowsVariant) {
    Store s;
    EXPECT_EQ(channelText(s.store), "channel0");
    s.store.setString(keys::kCanChannel, "channel1");
    EXPECT_EQ(channelText(s.store), "channel1");
    EXPECT_EQ(link::cmd::setChannel("channel1"), "SET_CHANNELchannel1");
    s.store.setString(keys::kCanLin, "LIN Variant");
    // The stored channel1 is still there, but the LIN variant shows channel0 regardless.
    EXPECT_EQ(channelText(s.store), "channel0");
}

TEST(HomeDrops, EveryExtensionInEachContext) {
    using H = DropHandling;
    struct Case {
        const char* path;
        DropContext ctx;
        H handling;
        const char* message;
    };
    // desk and deskOn differ only in the third flag. It turns the .json file from a message into
    // an import, and trace files from loading into a message.
    const DropContext desk{true, true, false}, deskOn{true, true, true},
        mobile{false, false, false};
    // The extension alone picks the handling, and case does not matter, as CAN.ASC shows. It is
    // taken from the file name, so the .dbc in the directory name of the last row does not count.
    // Ignored differs from Message in that the step carries no text for the user.
    const Case cases[] = {
        {"/a/b.ldf", desk, H::LdfParse, ""},
        {"C:\\x\\b.dbc", mobile, H::DbcParse, ""},
        {"b.arxml", desk, H::ArxmlImport, ""},
        {"b.arxml", mobile, H::Ignored, ""},
        {"fw.esf", desk, H::FlashEncrypted, ""},
        {"fw.esf", mobile, H::Message, "ZurazaZur is not connected"},
        {"fw.bin", desk, H::FlashSigned, ""},
        {"fw.bin", mobile, H::Message, "ZurazaZur update is not supported "},
        {"p.json", deskOn, H::ImportSettings, ""},
        {"p.json", desk, H::Message,
         "preferences can only be loaded when the zurazaZur is connected"},
        {"t.csv", desk, H::LoadTrace, ""},
        {"t.csv", deskOn, H::Message,
         "trace can only be loaded when the simulation is not running"},
        {"can.log", desk, H::LoadTrace, ""},
        {"CAN.ASC", desk, H::LoadTrace, ""},
        {"can.log", deskOn, H::Message,
         "trace can only be loaded when the simulation is not running"},
        {"b.asc", mobile, H::LoadTrace, ""},
        {"notes.txt", desk, H::Message, "only (.dbc,.ldf,.esf and .csv) files are supported "},
        {"dir.dbc/noext", desk, H::Message, "only (.dbc,.ldf,.esf and .csv) files are supported "},
    };
    for (const auto& c : cases) {
        std::vector<std::string> one{c.path};
        auto steps = planDroppedFiles(one, c.ctx);
        // The loop reads steps[0] next, so a plan of any other size has to stop the test here.
        ASSERT_EQ(steps.size(), 1u) << c.path;
        EXPECT_EQ(steps[0].handling, c.handling) << c.path;
        EXPECT_EQ(steps[0].message, c.message) << c.path;
    }
}

// The first database file ends the plan: y.ldf and z.csv behind x.dbc get no step. A file that
// only causes a message, or a trace, does not end it.
TEST(HomeDrops, SeveralFilesInOrderEndAtDatabase) {
    std::vector<std::string> paths{"a.txt", "t.csv", "x.dbc", "y.ldf", "z.csv"};
    auto steps = planDroppedFiles(paths, {true, true, false});
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].handling, DropHandling::Message);
    EXPECT_EQ(steps[1].handling, DropHandling::LoadTrace);
    EXPECT_EQ(steps[2].path, "x.dbc");
}

}  // namespace
}  // namespace brenox::shell
