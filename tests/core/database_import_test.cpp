/*
 * Checks how databases are imported and how display slots travel between the settings store and a
 * database file. Picked paths are classified by extension and platform, and ARXML conversion is
 * covered from the converter's name and arguments to the DBC files it leaves behind. The slot
 * tests reset the slots, copy them into the selected file with saveSettingTofile and bring them
 * back with restoreDisplaySlots. Slot keys start with the variant and channel, so the store's
 * current settings decide which keys are touched, and the file must have been written with the
 * store's password.
 */
#include "brenox/db/database_import.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "brenox/db/database_file.h"
#include "brenox/settings/keys.h"
#include "protocol_test_util.h"

using namespace brenox::db;
namespace keys = brenox::settings::keys;
using brenox::settings::slotKey;

TEST(DatabaseImport, PickedPathsByExtensionAndPlatform) {
    // Only the extension of the last path component counts, so car.dbc.txt and /home/u.dbc/car are
    // both Wrong. The desktop flag matters for .arxml, which is refused elsewhere.
    struct Case {
        const char* path;
        bool desktop;
        DbcImportKind kind;
    } cases[] = {
        {"/home/u/car.dbc", true, DbcImportKind::Dbc},
        {"/home/u/car.dbc", false, DbcImportKind::Dbc},
        {"/home/u/car.arxml", true, DbcImportKind::Arxml},
        {"/home/u/car.arxml", false, DbcImportKind::Wrong},
        {"/home/u/car.ldf", true, DbcImportKind::Wrong},
        {"/home/u/car.dbc.txt", true, DbcImportKind::Wrong},
        {"/home/u.dbc/car", true, DbcImportKind::Wrong},
        {"C:\\data\\car.dbc", true, DbcImportKind::Dbc},
        {"", true, DbcImportKind::Wrong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(dbcImportKind(c.path, c.desktop), c.kind);
    }

    brenox::test::TempDir dir;
    brenox::test::writeText(dir / "bus.ldf", "LIN_description_file;\n");
    // bus.dbc does not exist either, yet it gets the extension message: the extension is judged
    // before existence. An empty path has its own message.
    const std::pair<std::string, std::string_view> ldf[] = {
        {(dir / "bus.ldf").string(), ""},
        {(dir / "gone.ldf").string(), "file not exist"},
        {(dir / "bus.dbc").string(), "Please select LDf file"},
        {"", "no file is selected"},
    };
    for (const auto& [path, message] : ldf) {
        SCOPED_TRACE(path);
        EXPECT_EQ(checkLdfPath(path), message);
    }
}

TEST(DatabaseImport, ConverterRunAndItsProducts) {
    EXPECT_EQ(converterAssetName(ConverterPlatform::Windows), "images/convert.exe");
    EXPECT_EQ(converterAssetName(ConverterPlatform::Linux), "images/convert_linux");
    EXPECT_EQ(converterAssetName(ConverterPlatform::MacOS), "images/convert_macos");
    EXPECT_FALSE(converterAssetName(ConverterPlatform::Other));

    brenox::test::TempDir dir;
    const auto arxml = dir / "car.arxml";
    EXPECT_EQ(arxmlTargetPath(arxml), dir / "car.dbc");
    EXPECT_EQ(converterArguments(arxml, dir / "car.dbc"),
              (std::vector<std::string>{"-s", arxml.string(), (dir / "car.dbc").string()}));

    // Products share the ARXML's name; other DBCs of the folder are not offered.
    for (const char* name :
         {"car_Body.dbc", "car.dbc", "car_Chassis.dbc", "truck.dbc", "car_notes.txt", "car.arxml"})
        brenox::test::writeText(dir / name, "x");
    // A folder whose name fits the pattern must be left out; only files are products.
    std::filesystem::create_directory(dir / "car_dir.dbc");
    // The result is sorted, not in creation order: car.dbc precedes car_Body.dbc because '.' sorts
    // before '_'.
    EXPECT_EQ(collectConvertedDbcs(arxml),
              (std::vector<std::filesystem::path>{dir / "car.dbc", dir / "car_Body.dbc",
                                                  dir / "car_Chassis.dbc"}));
    EXPECT_TRUE(collectConvertedDbcs(dir / "none" / "x.arxml").empty());
}

TEST(DatabaseImport, SlotsResetAfterAParseInTheCurrentVariantAndChannel) {
    struct Case {
        const char* variant;
        const char* channel;
        const char* prefix;  // of the keys written
        int charts;
        int grid;
    } cases[] = {
        {"CAN Variant", "channel1", "CAN Variantchannel1", 3, 0},
        {"LIN Variant", "channel1", "LIN Variantchannel0", 2, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        brenox::test::ScratchStore s;
        s.store.setString(keys::kCanLin, c.variant);
        // channel1 is stored for both variants, but the LIN keys are expected under channel0: LIN
        // ignores the channel setting.
        s.store.setString(keys::kCanChannel, c.channel);
        const std::string p = c.prefix;
        // Seeds old choices: icon 7 lies inside the reset range, grid 4 and plot c.charts outside
        // it. With charts = 3, plots 0 to 2 are reset and plot 3 keeps 5/1;2.
        s.store.setString(p + "ICON_ELEMENTS7", "2/1");
        s.store.setString(p + "SET_GRID_STAT_ELEMENTS4", "1/1");
        s.store.setString(p + "SET_PLOT_ELEMENTS" + std::to_string(c.charts), "5/1;2");
        resetDisplaySlots(s.store, c.charts, c.grid);
        // A reset slot n holds "n/". There are 30 icons (0 to 29) and 6 gauges (0 to 5), whatever
        // counts are passed in; the bottom bar starts at 1, so its key 0 must not appear.
        EXPECT_EQ(s.store.getString(p + "ICON_ELEMENTS0"), "0/");
        EXPECT_EQ(s.store.getString(p + "ICON_ELEMENTS7"), "7/");
        EXPECT_EQ(s.store.getString(p + "ICON_ELEMENTS29"), "29/");
        EXPECT_FALSE(s.store.getString(p + "ICON_ELEMENTS30"));
        EXPECT_EQ(s.store.getString(p + "GAUGE_ELEMENTS5"), "5/");
        EXPECT_FALSE(s.store.getString(p + "GAUGE_ELEMENTS6"));
        EXPECT_FALSE(s.store.getString(p + "BottomNavigationBar0"));
        EXPECT_EQ(s.store.getString(p + "BottomNavigationBar4"), "4/");
        EXPECT_EQ(s.store.getString(p + "SET_PLOT_ELEMENTS" + std::to_string(c.charts - 1)),
                  std::to_string(c.charts - 1) + "/");
        // Beyond the counts nothing changes.
        EXPECT_EQ(s.store.getString(p + "SET_PLOT_ELEMENTS" + std::to_string(c.charts)), "5/1;2");
        EXPECT_EQ(s.store.getString(p + "SET_GRID_STAT_ELEMENTS4"), "1/1");
        // A grid count of 0 writes no grid slot at all, so key 0 stays absent for CAN.
        EXPECT_EQ(s.store.getString(p + "SET_GRID_STAT_ELEMENTS0"),
                  c.grid ? std::optional<std::string>("0/") : std::nullopt);
    }
}

TEST(DatabaseImport, SlotCopiesComeBackFromTheDatabaseFile) {
    brenox::test::ScratchStore s;
    s.store.setString(keys::kApplLocalPath, s.dir.path().string());
    // The variant is left unset, and the expected keys show that it then counts as CAN Variant.
    s.store.setString(keys::kCanChannel, "channel1");
    s.store.setString(slotKey(s.store, keys::kSlotPlot, 0), "9/9");
    // The position in a list is the slot number, except for the bottom bar, where position 0 goes
    // to slot 1. An empty text is restored as empty, not skipped, and the number 5 becomes the
    // text "5".
    const nlohmann::json db = {
        {"SET_ICON_ELEMENTSList", {"1/2", "", "3/0"}},
        {"SET_GAUGE_ELEMENTSList", {"0/1"}},
        {"SET_GRID_STAT_ELEMENTSList", {"4/4"}},
        {"BottomNavigationBarPARList", {"2/3", 5}},
    };
    ASSERT_EQ(writeDatabaseFile(s.dir / "car.json", db, databasePassword(s.store)), "");
    EXPECT_EQ(restoreDisplaySlots(s.store, "car"), "");
    const std::pair<const char*, const char*> expected[] = {
        {"CAN Variantchannel1ICON_ELEMENTS0", "1/2"},
        {"CAN Variantchannel1ICON_ELEMENTS1", ""},
        {"CAN Variantchannel1ICON_ELEMENTS2", "3/0"},
        {"CAN Variantchannel1GAUGE_ELEMENTS0", "0/1"},
        {"CAN Variantchannel1SET_GRID_STAT_ELEMENTS0", "4/4"},
        {"CAN Variantchannel1BottomNavigationBar1", "2/3"},
        {"CAN Variantchannel1BottomNavigationBar2", "5"},
        {"CAN Variantchannel1SET_PLOT_ELEMENTS0", "9/9"},  // no copy in the file
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(s.store.getString(key), value) << key;
    EXPECT_FALSE(s.store.getString("CAN Variantchannel1BottomNavigationBar0"));
    EXPECT_NE(restoreDisplaySlots(s.store, "missing"), "");
}

TEST(DatabaseImport, SlotsAreCopiedIntoTheSelectedDatabaseFile) {
    brenox::test::ScratchStore s;
    s.store.setString(keys::kApplLocalPath, s.dir.path().string());
    s.store.setString(keys::kCanLin, "LIN Variant");
    s.store.setString(keys::kCanChannel, "channel1");  // the LIN variant uses channel0
    s.store.setString(keys::kLinDatabasesSelected, "bus");
    // The old icon list must be replaced, while obj_id, which is no slot list, must be kept.
    const nlohmann::json db = {{"obj_id", {1, 2, 3}}, {"SET_ICON_ELEMENTSList", {"9/9"}}};
    const auto path = s.dir / "bus.json";
    ASSERT_EQ(writeDatabaseFile(path, db, databasePassword(s.store)), "");
    s.store.setString("LIN Variantchannel0ICON_ELEMENTS3", "1/4");
    // Of a slot stored as a list only the first item is copied, here 2/0.
    s.store.setStringList("LIN Variantchannel0ICON_ELEMENTS4", {"2/0", "x"});  // older form
    s.store.setString("LIN Variantchannel0SET_PLOT_ELEMENTS2", "0/1;3");
    s.store.setString("LIN Variantchannel0SET_PLOT_ELEMENTS3", "beyond the messages");
    s.store.setString("LIN Variantchannel0BottomNavigationBar1", "2/2");
    s.store.setString("LIN Variantchannel0BottomNavigationBar0", "not an entry");

    // The 3 is the number of messages, so plots 0 to 2 are copied and plot 3 is left behind.
    EXPECT_EQ(saveSettingTofile(s.store, 3), "");
    nlohmann::json back;
    ASSERT_EQ(readDatabaseFile(path, databasePassword(s.store), back), "");
    EXPECT_EQ(back["obj_id"], db["obj_id"]);
    // The list has its full length even when few slots are set, so that positions still match slot
    // numbers on restore.
    std::vector<std::string> icons(30, "");
    icons[3] = "1/4";
    icons[4] = "2/0";
    EXPECT_EQ(back["SET_ICON_ELEMENTSList"], icons);
    EXPECT_EQ(back["SET_PLOT_ELEMENTSList"], (std::vector<std::string>{"", "", "0/1;3"}));
    EXPECT_EQ(back["SET_GAUGE_ELEMENTSList"], std::vector<std::string>(6, ""));
    EXPECT_EQ(back["SET_GRID_STAT_ELEMENTSList"], std::vector<std::string>(6, ""));
    // Slot 1 lands at position 0; slots 2 to 4 are unset and become empty texts.
    EXPECT_EQ(back["BottomNavigationBarPARList"], (std::vector<std::string>{"2/2", "", "", ""}));

    // The copy goes back out unchanged.
    brenox::test::ScratchStore other;
    other.store.setString(keys::kApplLocalPath, s.dir.path().string());
    other.store.setString(keys::kCanLin, "LIN Variant");
    EXPECT_EQ(restoreDisplaySlots(other.store, "bus"), "");
    EXPECT_EQ(other.store.getString("LIN Variantchannel0ICON_ELEMENTS3"), "1/4");
    EXPECT_EQ(other.store.getString("LIN Variantchannel0BottomNavigationBar1"), "2/2");
}

TEST(DatabaseImport, SlotCopyNeedsADatabaseAndKeepsAFileItCannotRead) {
    brenox::test::ScratchStore s;
    const auto path = s.dir / "car.json";
    const nlohmann::json db = {{"obj_id", {1}}};
    // Written while the store holds no password of its own, so under the fallback password; the
    // end of the test relies on this.
    ASSERT_EQ(writeDatabaseFile(path, db, databasePassword(s.store)), "");
    s.store.setString(slotKey(s.store, keys::kSlotIcon, 0), "0/1");
    // Reads the file from disk and tells whether the icon list has been copied in. It uses EXPECT
    // because ASSERT returns without a value, which does not compile in a lambda returning bool.
    auto members = [&] {
        nlohmann::json back;
        EXPECT_EQ(readDatabaseFile(path, databasePassword(s.store), back), "");
        return back.contains("SET_ICON_ELEMENTSList");
    };
    // No local folder, then no database selected, then no model: nothing is written.
    EXPECT_EQ(saveSettingTofile(s.store, 1), "");
    s.store.setString(keys::kApplLocalPath, s.dir.path().string());
    EXPECT_EQ(saveSettingTofile(s.store, 1), "");
    s.store.setString(keys::kCanDatabasesSelected, "car");
    // A count of -1 stands for no model. These early exits return an empty text just like a
    // success, so members() is needed to prove that the file was not written.
    EXPECT_EQ(saveSettingTofile(s.store, -1), "");
    EXPECT_FALSE(members());
    // A selected file that is gone stays gone.
    s.store.setString(keys::kCanDatabasesSelected, "gone");
    EXPECT_EQ(saveSettingTofile(s.store, 1), "");
    EXPECT_FALSE(std::filesystem::exists(s.dir / "gone.json"));
    // A file of another password is reported and left as it was.
    s.store.setString(keys::kCanDatabasesSelected, "car");
    s.store.setString(keys::kDatabasePassword, "another password");
    const std::string before = brenox::test::readText(path);
    EXPECT_NE(saveSettingTofile(s.store, 1), "");
    EXPECT_EQ(brenox::test::readText(path), before);
    // With the fallback password back, the same call succeeds, which shows that the refusals above
    // came from their own conditions and not from the setup.
    s.store.remove(keys::kDatabasePassword);
    EXPECT_EQ(saveSettingTofile(s.store, 1), "");
    EXPECT_TRUE(members());
}
