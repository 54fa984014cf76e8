#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <cmath>

#include "brenox/link/commands.h"
#include "brenox/live/decoding.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/shell/home_app_bar.h"
#include "brenox/shell/home_indicators.h"
#include "brenox/shell/home_state.h"
#include "live_test_util.h"
#include "test_util.h"

namespace brenox::shell {
namespace {

namespace keys = settings::keys;

struct Store {
    test::TempDir dir;
    settings::SettingsStore store{dir / "s.json"};
    Store() { store.init(); }
};

std::vector<ActionEntry> entries(const ActionRowContext& c) {
    std::vector<ActionEntry> out;
    for (const auto& item : actionRow(c)) out.push_back(item.entry);
    return out;
}

TEST(HomeAppBar, TitleAndActionRowByPlatformAndState) {
    EXPECT_EQ(appBarTitle(701), "BRENOX");
    EXPECT_EQ(appBarTitle(700), "");
    using A = ActionEntry;
    ActionRowContext c;
    c.platform = HostPlatform::Windows;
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
    EXPECT_EQ(row[2].tooltip, "Message ID 1AB");
    EXPECT_EQ(row[4].tooltip, "ZurazaZur is connected");
    EXPECT_TRUE(row[4].active);
    EXPECT_EQ(row[5].tooltip, "busload 12.35 %");
    EXPECT_EQ(row[7].tooltip, "channel1");

    // Android, LIN, a subscribing server and no notifications.
    ActionRowContext lin;
    lin.platform = HostPlatform::Android;
    lin.linVariant = true;
    lin.hasModel = true;
    lin.serverSubscribes = true;
    auto linRow = actionRow(lin);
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
    EXPECT_EQ(sidePanelWidth(951), 400);
    EXPECT_EQ(sidePanelWidth(950), 910);
    EXPECT_EQ(sidePanelVersionText(), "V1.4.1");
    Store s;
    EXPECT_EQ(readSplitWeight(s.store), 0.5);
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
    const Case cases[] = {
        {std::nullopt, "", std::nullopt, "", false},  // defaults: local server publishes
        {true, "Subscribe", std::nullopt, "", true},
        {false, "Subscribe", false, "Subscribe", false},
        {std::nullopt, "", true, "Subscribe", true},
        {true, "Publish", true, "Publish", false},
    };
    for (const auto& c : cases) {
        Store s;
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
    const std::pair<const char*, long long> cases[] = {
        {"1F", 0x1F}, {"abc", 0xABC}, {"", -1}, {"12G", -1}, {"0x10", -1}};
    for (auto [text, want] : cases) {
        s.store.setString(keys::kNotificationId, text);
        EXPECT_EQ(readNotificationId(s.store), want) << text;
    }
    EXPECT_EQ(notificationTooltip(-1), "Message ID -1");
}

TEST(HomeAppBar, MenuInOrderWithConnectedOnlyEntries) {
    std::vector<std::string> texts, disabled;
    for (const auto& e : menuEntries()) {
        texts.emplace_back(e.text);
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
    EXPECT_EQ(menuEntries()[3].value, AppBarActionsEnum::can_lin_varaint);
}

TEST(HomeDialogs, StartActionNamesRenameAndCommands) {
    Store s;
    auto names = startActionNames(s.store);
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names.front(), "actions1");
    EXPECT_EQ(names.back(), "actions10");
    EXPECT_TRUE(renameStartAction(s.store, 1, "blink"));
    EXPECT_FALSE(renameStartAction(s.store, 10, "x"));
    names = startActionNames(s.store);
    EXPECT_EQ(names[1], "blink");
    std::string set = link::cmd::actionsTasks(std::span<const std::string>(names.data(), 2));
    EXPECT_EQ(set, "ACTIONS_TASKSactions1\nblink0");

    EXPECT_EQ(startActionStart(s.store, 10, false), std::nullopt);
    EXPECT_EQ(s.store.intOr(keys::kActionsSelected, -1), 10);
    EXPECT_EQ(startActionSelected(s.store), 0);  // outside the list
    EXPECT_EQ(startActionStart(s.store, 9, true), "ACTIONS_SELECTED000A");
    EXPECT_EQ(startActionSelected(s.store), 9);
}

TEST(HomeDialogs, ModeByteAndCommands) {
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
    const DropContext desk{true, true, false}, deskOn{true, true, true},
        mobile{false, false, false};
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
        ASSERT_EQ(steps.size(), 1u) << c.path;
        EXPECT_EQ(steps[0].handling, c.handling) << c.path;
        EXPECT_EQ(steps[0].message, c.message) << c.path;
    }
}

TEST(HomeDrops, SeveralFilesInOrderEndAtDatabase) {
    std::vector<std::string> paths{"a.txt", "t.csv", "x.dbc", "y.ldf", "z.csv"};
    auto steps = planDroppedFiles(paths, {true, true, false});
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].handling, DropHandling::Message);
    EXPECT_EQ(steps[1].handling, DropHandling::LoadTrace);
    EXPECT_EQ(steps[2].path, "x.dbc");
}

TEST(HomeIcons, PagingAndZoomBounds) {
    const std::tuple<int, int, int, int> cases[] = {// width, columnsMode, numberOfIconBar, per page
                                                    {599, 6, 12, 4},
                                                    {599, 4, 8, 4},
                                                    {600, 6, 8, 12},
                                                    {1200, 4, 8, 8},
                                                    {1200, 4, 6, 6}};
    for (auto [w, cols, n, want] : cases) EXPECT_EQ(iconsPerPage(w, cols, n), want) << w;
    EXPECT_EQ(iconPageCount(4), 8);
    EXPECT_EQ(iconPageCount(12), 3);
    EXPECT_EQ(columnsModeFor(0.5), 4);
    EXPECT_EQ(columnsModeFor(0.51), 6);
    EXPECT_EQ(iconPanelHeader(0), "Signal Groups1 :");

    Store s;
    EXPECT_EQ(readIconsPerPage(s.store), 6);
    EXPECT_EQ(zoomOut(s.store), 4);
    EXPECT_EQ(zoomOut(s.store), 4);
    EXPECT_EQ(s.store.intOr(keys::kNumberOfIconBar, 0), 4);
    EXPECT_EQ(setIconsPerPage(s.store, 11), 11);
    EXPECT_EQ(zoomIn(s.store), 12);
    EXPECT_EQ(zoomIn(s.store), 12);
    EXPECT_EQ(s.store.intOr(keys::kNumberOfIconBar, 0), 12);
    s.store.setInt(keys::kNumberOfIconBar, 99);
    EXPECT_EQ(readIconsPerPage(s.store), 12);
}

TEST(HomeIcons, SlotGesturesAndTooltip) {
    IconPanelState icons;
    icons.slot(3).name = "Door";
    icons.slot(3).history = {"1", "0"};
    icons.slot(3).counter = 2;
    EXPECT_EQ(icons.tooltip(3), "Door  1\n0");
    icons.resetCounter(3);
    EXPECT_EQ(icons.slot(3).counter, 0);
    EXPECT_TRUE(icons.slot(3).history.empty());

    EXPECT_FALSE(icons.takeToggleRequest(5));
    icons.requestToggle(5);
    EXPECT_TRUE(icons.takeToggleRequest(5));
    EXPECT_FALSE(icons.takeToggleRequest(5));

    EXPECT_EQ(icons.longPress(7, false, "CAN Variant", "channel1").message,
              "Please first import DBC or LDF File");
    auto lp = icons.longPress(7, true, "CAN Variant", "channel1");
    ASSERT_TRUE(lp.open);
    EXPECT_EQ(lp.open->title, "Select Icons Element :");
    EXPECT_EQ(lp.open->slotKey, "CAN Variantchannel1ICON_ELEMENTS7");
    EXPECT_EQ(lp.open->listName, "SET_ICON_ELEMENTS_NAME");
    EXPECT_EQ(ledImage(7), "images/led_amber.png");
    EXPECT_EQ(ledImage(8), "images/led_white.png");
}

// Kind 0 events reach every slot assigned to the field, and only those; the first value is not a
// change, later different values count; a toggle request sends the frame back inverted once.
TEST(HomeIcons, IconEventsUpdateTheirSlots) {
    auto model = test::makeModel({{0x100, 8, {4, 4}}, {0x200, 8, {8}}});
    Store s;
    s.store.setString(settings::slotKey(s.store, keys::kSlotIcon, 2), "0/1");
    s.store.setString(settings::slotKey(s.store, keys::kSlotIcon, 5), "0/1");
    s.store.setString(settings::slotKey(s.store, keys::kSlotIcon, 7), "0/0");
    s.store.setString(settings::slotKey(s.store, keys::kSlotIcon, 8), "0/9");  // no such field
    IconPanelState icons;
    icons.readAssignments(s.store, *model);
    EXPECT_EQ(icons.slot(2).name, "Sig1");
    EXPECT_EQ(icons.slot(2).text, "waiting for signal");
    EXPECT_EQ(icons.slot(8).name, "");
    live::SendTarget target;
    auto event = [&](int m, int f, std::uint8_t byte0) {
        std::vector<std::uint8_t> buffer(8, 0);
        buffer[0] = byte0;
        return icons.onIconEvent(*model, m, f, buffer, target);
    };
    struct Step {
        std::uint8_t byte0;
        bool changed;
        int led, counter;
        const char* text;
    };
    // A value without a text shows the signal's name, not a word that names nothing.
    const Step steps[] = {{0x30, true, 3, 0, "Sig1"},
                          {0x3F, false, 3, 0, "Sig1"},
                          {0x10, true, 1, 1, "value is set"},
                          {0x00, true, 0, 2, "value is not set"},
                          {0xF0, true, 1, 3, "Sig1"}};
    for (const auto& st : steps) {
        SCOPED_TRACE(st.byte0);
        EXPECT_EQ(event(0, 1, st.byte0).changed, st.changed);
        for (int slot : {2, 5}) {
            EXPECT_EQ(icons.slot(slot).led, st.led);
            EXPECT_EQ(icons.slot(slot).counter, st.counter);
            EXPECT_EQ(icons.slot(slot).text, st.text);
        }
        EXPECT_EQ(icons.slot(7).text, "waiting for signal");
    }
    EXPECT_EQ(icons.slot(2).value, "15");
    EXPECT_EQ(icons.tooltip(2), "Sig1  1 value is set\n0 value is not set\n15");
    EXPECT_FALSE(event(1, 0, 0xFF).changed);  // a message no slot shows

    icons.requestToggle(5);
    auto update = event(0, 1, 0xF5);
    ASSERT_TRUE(update.resend);
    std::vector<std::uint8_t> inverted(8, 0);
    inverted[0] = 0x05;
    EXPECT_EQ(*update.resend, live::resendCommand(*model, 0, inverted, target));
    EXPECT_FALSE(event(0, 1, 0xF5).resend);
}

TEST(HomeIcons, ValueTablesOfTheAssignedSignals) {
    auto model = test::makeModel({{0x100, 8, {4, 4}}, {0x200, 8, {8}}});
    Store s;
    s.store.setString(settings::slotKey(s.store, keys::kSlotIcon, 0), "0/1");  // Sig1: a table
    s.store.setString(settings::slotKey(s.store, keys::kSlotIcon, 1), "0/0");  // Sig0: none
    s.store.setString(settings::slotKey(s.store, keys::kSlotIcon, 2), "1/0");  // Sig0 too
    s.store.setString(settings::slotKey(s.store, keys::kSlotIcon, 3), "5/0");  // no message
    s.store.setString(settings::slotKey(s.store, keys::kSlotIcon, 4), "1/");   // empty
    const IconPanelState::ValueTables tables = {{"Sig1", {{"0", "Off"}, {"2", "Run"}}},
                                                {"Sig9", {{"0", "Other"}}}};
    IconPanelState icons;
    icons.readAssignments(s.store, *model, &tables);
    const auto fallback = defaultIconValueTable();
    EXPECT_EQ(fallback, (std::map<std::string, std::string>{{"0", "value is not set"},
                                                             {"1", "value is set"}}));
    EXPECT_EQ(icons.slot(0).valueTable, tables.at("Sig1"));
    EXPECT_EQ(icons.slot(0).text, "Off");
    for (int i : {1, 2, 3, 4, 29}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(icons.slot(i).valueTable, fallback);
        EXPECT_EQ(icons.slot(i).text, "waiting for signal");
    }

    live::SendTarget target;
    std::vector<std::uint8_t> buffer(8, 0);
    buffer[0] = 0x20;  // Sig1 = 2
    icons.onIconEvent(*model, 0, 1, buffer, target);
    EXPECT_EQ(icons.slot(0).text, "Run");
    buffer[0] = 0x30;  // not in the table
    icons.onIconEvent(*model, 0, 1, buffer, target);
    EXPECT_EQ(icons.slot(0).text, "Sig1");
    EXPECT_EQ(icons.tooltip(0), "Sig1  3");

    // Read again without the tables: the old ones do not stay.
    icons.readAssignments(s.store, *model);
    EXPECT_EQ(icons.slot(0).valueTable, fallback);
    EXPECT_EQ(icons.slot(0).text, "waiting for signal");
}

TEST(HomeIcons, UpdateAppBarIconState) {
    std::vector<std::uint32_t> widths(17, 1);
    auto model = test::makeModel({{0x100, 8, widths}});
    auto& lines = model->layoutByHeader[model->headers[0]];
    lines[16] = " StatusTageDRLIN :  1";
    IconPanelState icons;
    const std::uint64_t v = 0x00'44'33'22'11'00'00'01ULL;
    EXPECT_EQ(updateAppBarIconState(*model, v, icons, "10:00:00"), std::nullopt);
    EXPECT_EQ(icons.slot(1).led, 2);
    EXPECT_EQ(icons.slot(0).led, 0);

    icons.slot(4).led = 2;
    auto info = updateAppBarIconState(*model, 0x2 | v, icons, "10:00:01");
    ASSERT_TRUE(info);
    EXPECT_EQ(icons.slot(0).led, 2);
    EXPECT_EQ(info->list(),
              (std::vector<std::string>{"QEVINFODATANFCUID", "10:00:01", "11.22.33.44"}));

    // Another 17th line: icons 0 and 1 are left as they are.
    lines[16] = "Other : 1";
    icons.slot(0).led = 5;
    updateAppBarIconState(*model, 0, icons, "");
    EXPECT_EQ(icons.slot(0).led, 5);
}

TEST(HomeBottomBar, TapsLongPressAndHandOver) {
    auto model = test::makeModel({{0x100, 8, {4, 4}}});
    BottomBarState bar;
    EXPECT_EQ(bar.title(0), "NM Sleep");
    EXPECT_EQ(bar.title(2), "not assigned");
    EXPECT_EQ(bar.state(1), 1);

    auto t = bar.tap(0, true);
    EXPECT_EQ(t.command, "SLEEP_MESSAGE1");
    EXPECT_EQ(bar.tap(0, true).command, "SLEEP_MESSAGE0");
    t = bar.tap(0, false);
    EXPECT_EQ(t.command, std::nullopt);
    EXPECT_EQ(t.message, "ZurazaZur is not connected");

    // Nothing assigned: the state flips, nothing goes to the cards page.
    t = bar.tap(2, true);
    EXPECT_EQ(bar.state(2), 0);
    EXPECT_FALSE(t.toCards);

    bar.assign({std::nullopt, BottomBarState::FieldRef{0, 1}, std::nullopt, std::nullopt},
               model.get());
    EXPECT_EQ(bar.title(2), "Sig1");
    EXPECT_EQ(bar.state(2), 1);
    t = bar.tap(3, true);
    ASSERT_TRUE(t.toCards);
    EXPECT_EQ(*t.toCards, (std::array<int, 3>{0, 3, 0}));

    EXPECT_EQ(bar.longPress(1, false, "CAN Variant", "channel0").message,
              "Please first import DBC or LDF File");
    auto lp = bar.longPress(4, true, "LIN Variant", "channel1");
    ASSERT_TRUE(lp.open);
    EXPECT_EQ(lp.open->title, "Select Bottom BAR Element :");
    EXPECT_EQ(lp.open->slotKey, "LIN Variantchannel0BottomNavigationBar4");
    EXPECT_EQ(lp.open->listName, "SET_BottomNavigationBar");
}

TEST(HomeBottomBar, SecondEntryFollowsFramesFirstUnassigned) {
    auto model = test::makeModel({{0x100, 8, {4, 4}}, {0x200, 8, {8}}});
    BottomBarState bar;
    bar.assign({std::nullopt, BottomBarState::FieldRef{0, 1}, std::nullopt, std::nullopt},
               model.get());
    const std::uint8_t high[] = {0x30}, zero[] = {0x05};
    EXPECT_TRUE(bar.updateBottomNav(*model, 0, high));  // field 1 = 3
    EXPECT_TRUE(bar.marked(2));
    EXPECT_FALSE(bar.updateBottomNav(*model, 1, zero));  // other message
    EXPECT_TRUE(bar.updateBottomNav(*model, 0, zero));   // field 1 = 0
    EXPECT_FALSE(bar.marked(2));
    EXPECT_EQ(bar.state(1), 1);
    // The same value again leaves a tapped state alone.
    bar.tap(2, true);
    EXPECT_FALSE(bar.updateBottomNav(*model, 0, zero));
    EXPECT_EQ(bar.state(2), 0);
}

}  // namespace
}  // namespace brenox::shell
