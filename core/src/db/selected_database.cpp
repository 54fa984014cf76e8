/*
 * Loads the configuration of the currently selected database from its file. The settings supply
 * folder, name and password; the JSON content then fills the link configuration. Nothing is
 * returned when no database is selected or its file or configuration block is unusable, and a file
 * that cannot be read or has a damaged block is also reported on the console.
 */
#include "brenox/db/selected_database.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "brenox/db/database_file.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/console.h"

namespace brenox::db {

namespace keys = settings::keys;
using nlohmann::json;

namespace {
// A missing key or a value that is no list gives an empty list. Elements that are not texts are
// kept as their JSON form, so 5 becomes "5" and positions stay aligned.
std::vector<std::string> texts(const json& content, const char* key) {
    std::vector<std::string> out;
    auto it = content.find(key);
    if (it == content.end() || !it->is_array()) return out;
    for (const auto& v : *it) out.push_back(v.is_string() ? v.get<std::string>() : v.dump());
    return out;
}
}  // namespace

std::optional<link::DatabaseConfig> loadSelectedDatabaseConfig(
    const settings::SettingsStore& store) {
    const std::string folder = store.stringOr(keys::kApplLocalPath, "");
    auto name = store.getString(link::selectedDatabaseKey(store));
    if (folder.empty() || !name || name->empty()) return std::nullopt;
    auto path = db::databaseFilePath(folder, *name);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    json content;
    std::string err = db::readDatabaseFile(path, db::databasePassword(store), content);
    if (!err.empty()) {
        util::consoleLine(err);
        return std::nullopt;
    }
    auto block = content.find("ZurazaZurData");
    if (block == content.end() || !block->is_array()) return std::nullopt;
    link::DatabaseConfig config;
    for (const auto& b : *block) {
        // One value outside 0 to 255 rejects the whole configuration rather than leaving a
        // shortened block.
        if (!b.is_number_integer() || b.get<int>() < 0 || b.get<int>() > 255) {
            util::consoleLine("database " + path.string() + " has a damaged configuration block");
            return std::nullopt;
        }
        config.block.push_back(static_cast<std::uint8_t>(b.get<int>()));
    }
    // From here on entries are optional; a missing one leaves the default.
    if (auto dlc = content.find("obj_dlc"); dlc != content.end() && dlc->is_array())
        config.messageCount = dlc->size();
    config.nadList = texts(content, "nadList");
    config.schedulerList = texts(content, "SCHEDULER_LIST");
    if (auto pos = content.find("nadDataPos"); pos != content.end() && pos->is_number_integer())
        config.nadSelected = pos->get<std::int64_t>();
    return config;
}

}  // namespace brenox::db
