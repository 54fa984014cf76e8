/*
 * Writes encrypted-by-password database files into a temporary folder, points the settings at them
 * and checks what loadSelectedDatabaseConfig returns. The result depends on settings set step by
 * step on one store, so the order of the checks matters: folder first, then the CAN selection,
 * then the LIN one.
 */
#include "brenox/db/selected_database.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "brenox/db/database_file.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/console.h"
#include "test_util.h"

namespace brenox::db {
namespace {

namespace keys = settings::keys;

TEST(SelectedDatabase, ReadsTheBlockAndListsOfTheSelectedFile) {
    test::TempDir dir;
    settings::SettingsStore store(dir / "s.json");
    store.init();
    // setConsoleSink hands back the sink it replaces; it is kept here and put back at the end so
    // later tests print as before.
    auto quiet = util::setConsoleSink([](std::string_view) {});
    const std::string password = db::databasePassword(store);
    auto write = [&](const std::string& name, const nlohmann::json& content) {
        ASSERT_EQ(db::writeDatabaseFile(db::databaseFilePath(dir.path(), name), content, password),
                  "");
    };
    write("car", {{"ZurazaZurData", {67, 79, 78, 0, 255}}, {"obj_dlc", {8, 8, 4}}});
    write("lin", {{"ZurazaZurData", {1, 2}},
                  {"nadList", {"0x10", "0x11"}},
                  {"nadDataPos", 1},
                  {"SCHEDULER_LIST", {"Normal"}}});
    // 300 does not fit in a byte, so this file can be written but must not load.
    write("broken", {{"ZurazaZurData", {1, 300}}});

    EXPECT_FALSE(loadSelectedDatabaseConfig(store));  // no folder, nothing selected
    store.setString(keys::kApplLocalPath, dir.path().string());
    EXPECT_FALSE(loadSelectedDatabaseConfig(store));

    store.setString(keys::kCanDatabasesSelected, "car");
    auto can = loadSelectedDatabaseConfig(store);
    ASSERT_TRUE(can);
    EXPECT_EQ(can->block, (std::vector<std::uint8_t>{67, 79, 78, 0, 255}));
    // The count follows the three entries of obj_dlc, {8, 8, 4}.
    EXPECT_EQ(can->messageCount, 3u);

    // From here the LIN selection decides which file is read, although "car" is still selected for
    // CAN.
    store.setString(keys::kCanLin, "LIN Variant");
    store.setString(keys::kLinDatabasesSelected, "lin");
    auto lin = loadSelectedDatabaseConfig(store);
    ASSERT_TRUE(lin);
    EXPECT_EQ(lin->nadList, (std::vector<std::string>{"0x10", "0x11"}));
    EXPECT_EQ(lin->nadSelected, 1);
    EXPECT_EQ(lin->schedulerList, (std::vector<std::string>{"Normal"}));

    for (const char* name : {"broken", "missing"}) {
        store.setString(keys::kLinDatabasesSelected, name);
        EXPECT_FALSE(loadSelectedDatabaseConfig(store)) << name;
    }
    util::setConsoleSink(quiet);
}

}  // namespace
}  // namespace brenox::db
