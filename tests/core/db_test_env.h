/*
 * Gives each test its own settings store and an empty local folder inside a temporary directory,
 * and lets it write encrypted databases there and read back list settings.
 */
#pragma once

// Settings in a temporary folder with a local files folder, for the database selection rules.

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "brenox/db/database_file.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "test_util.h"

namespace brenox::db::testing {

// Member order matters: the store and the folder path are built from dir, so dir must come first,
// and it is then destroyed last.
struct DbEnv {
    brenox::test::TempDir dir;
    settings::SettingsStore store{dir / "settings.json"};
    std::filesystem::path folder = dir / "local";

    DbEnv() {
        store.init();
        std::filesystem::create_directory(folder);
        store.setString(settings::keys::kApplLocalPath, folder.string());
    }
    // Writes with the default password. A failed ASSERT leaves only this method; the calling test
    // runs on.
    void writeDb(const std::string& name, const nlohmann::json& content) {
        ASSERT_EQ(writeDatabaseFile(databaseFilePath(folder, name), content,
                                    settings::defaults::kDatabasePassword),
                  "");
    }
    // A key without a stored list reads as an empty list.
    settings::StringList list(std::string_view key) const {
        return store.getStringList(key).value_or(settings::StringList{});
    }
};

}  // namespace brenox::db::testing
