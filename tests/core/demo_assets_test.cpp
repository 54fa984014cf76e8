// The demo databases travel the whole road a user's import takes: parse, database file, model.
#include <gtest/gtest.h>

#include "brenox/db/database_file.h"
#include "brenox/db/dbc_parser.h"
#include "brenox/db/ldf_parser.h"
#include "brenox/db/view_model.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/atomic_file.h"
#include "test_util.h"

using namespace brenox;
namespace fs = std::filesystem;

namespace {
const fs::path kAssets = fs::path(BRENOX_FIXTURES_DIR) / ".." / ".." / "sim" / "assets";
// Writing and reading back must use the same password, so both tests take it from here.
const std::string kPassword(settings::defaults::kDatabasePassword);
}  // namespace

// Runs parse, write, read and model in that order, each step working on the output of the one
// before. The file is written by the callback given to the parser, not by a call of its own.
TEST(DemoAssets, CanDatabaseReachesTheViewModel) {
    test::TempDir dir;
    const fs::path out = db::databaseFilePath(dir.path(), "demo_can");
    db::DbcFileParser parser;
    auto result = parser.parseFile(
        out, (kAssets / "demo_can.dbc").string(), true, "channel0", {}, dir.path().string(),
        [](const fs::path& p, const nlohmann::json& j) { return db::writeDatabaseFile(p, j, kPassword); });
    // The parser reports failure as a single entry with value -1 whose key is the error text, so
    // the size has to be looked at first.
    ASSERT_FALSE(result.size() == 1 && result.begin().value() == -1) << result.dump();

    nlohmann::json file;
    ASSERT_EQ(db::readDatabaseFile(out, kPassword, file), "");
    db::ParameterCanObj model;
    // An empty string means success, here as for the read above; otherwise the string is the error
    // shown by the assertion.
    ASSERT_EQ(db::buildParameterCanObj(file, false, model), "");
    EXPECT_GE(model.headers.size(), 15u);
    EXPECT_LE(model.headers.size(), 30u);
    // The loop indexes fieldPlans with the positions of headers, so unequal sizes have to stop the
    // test first.
    ASSERT_EQ(model.fieldPlans.size(), model.headers.size());
    bool hasFd = false, hasExtended = false;
    for (std::size_t i = 0; i < model.headers.size(); ++i) {
        hasFd |= model.dlcs[i] == 64;
        // 0x7FF is the largest 11-bit CAN id; anything above it needs the extended form.
        hasExtended |= model.ids[i] > 0x7FF;
        // Running end of the fields seen so far. Each field has to start right there, so a gap or
        // an overlap between two fields fails.
        std::uint32_t bits = 0;
        for (const auto& f : model.fieldPlans[i]) {
            EXPECT_EQ(f.startBit, bits) << model.headers[i];  // fields cover the payload in order
            bits += f.width;
        }
        EXPECT_GE(bits, model.dlcs[i] * 8) << model.headers[i];  // short messages are padded
    }
    EXPECT_TRUE(hasFd);
    EXPECT_TRUE(hasExtended);
}

// Here the settings store carries the state between the steps, so the variant and the paths are
// set before the parser gets it.
TEST(DemoAssets, LinDatabaseReachesTheViewModel) {
    test::TempDir dir;
    settings::SettingsStore store("");
    store.init();
    store.setString(settings::keys::kCanLin, std::string(settings::defaults::kVariantLin));
    store.setString(settings::keys::kApplLocalPath, dir.path().string());
    store.setString(settings::keys::kLdfFilePath, (kAssets / "demo_lin.ldf").string());
    std::string text;
    ASSERT_TRUE(util::readWholeFile(kAssets / "demo_lin.ldf", text));
    auto result = db::parseLdfText(text, store);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_TRUE(result.databasePath);
    // Has to come before fnGetListData, which is handed nothing but the store and must find the
    // database through it.
    ASSERT_EQ(db::writeDatabaseFile(*result.databasePath, result.database, kPassword), "");
    EXPECT_FALSE(result.block.empty());

    auto lists = db::fnGetListData(store);
    ASSERT_TRUE(lists.model) << lists.error;
    EXPECT_GE(lists.model->headers.size(), 4u);
    EXPECT_EQ(store.getStringList(settings::keys::kLinDatabases),
              (settings::StringList{"demo_lin"}));
    // A list that was never set counts as empty and fails the comparison.
    EXPECT_GE(store.getStringList(settings::keys::kSchedulerList).value_or(settings::StringList{}).size(),
              2u);
}
