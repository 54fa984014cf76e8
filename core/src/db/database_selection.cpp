/*
 * Keeps the lists of known databases in the settings store, one for CAN and one for LIN, and loads
 * the selected one. The variant setting picks the pair of keys that holds a list and its
 * selection. prepareDatabaseSelection adds unlisted files through completeDatabaseList, drops
 * names whose file is gone and proposes one; chooseDatabase stores the decision, and applyDatabase
 * turns the file into settings and a configuration block. loadSignalComments and
 * loadSelectedPhysical work later from the stored selection.
 */
#include "brenox/db/database_selection.h"

#include "brenox/db/can_config.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "brenox/db/database_file.h"
#include "brenox/db/physical_values.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/console.h"

namespace brenox::db {
namespace {

namespace keys = settings::keys;
using nlohmann::json;

bool fileExists(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool hasAesCryptSignature(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    char sig[3] = {};
    // A file shorter than three bytes fails the read and so counts as unsigned.
    return in.read(sig, 3) && sig[0] == 'A' && sig[1] == 'E' && sig[2] == 'S';
}

bool readTextList(const json& v, std::vector<std::string>& out) {
    if (!v.is_array()) return false;
    // Collected apart from the result, so a list with one element that is not a text leaves the
    // caller's vector unchanged.
    std::vector<std::string> list;
    for (const json& e : v) {
        if (!e.is_string()) return false;
        list.push_back(e.get<std::string>());
    }
    out = std::move(list);
    return true;
}

}  // namespace

bool isLinVariant(const settings::SettingsStore& store) {
    // A missing setting counts as CAN, and so does a value other than the LIN one.
    return store.stringOr(keys::kCanLin, settings::defaults::kVariantCan) ==
           settings::defaults::kVariantLin;
}

DatabaseListKeys databaseListKeys(bool linVariant) {
    if (linVariant) return {keys::kLinDatabases, keys::kLinDatabasesSelected};
    return {keys::kCanDatabases, keys::kCanDatabasesSelected};
}

// Adding a name that is already listed makes no second entry but still selects it.
void addAndSelectDatabase(settings::SettingsStore& store, bool linVariant,
                          const std::string& name) {
    const DatabaseListKeys k = databaseListKeys(linVariant);
    auto names = store.getStringList(k.listKey).value_or(settings::StringList{});
    if (!contains(names, name)) {
        names.push_back(name);
        store.setStringList(k.listKey, std::move(names));
    }
    store.setString(k.selectedKey, name);
}

// Returns only the names that were added; the stored list is written when there is at least one.
std::vector<std::string> completeDatabaseList(settings::SettingsStore& store, bool linVariant) {
    const std::string folder = store.stringOr(keys::kApplLocalPath, "");
    if (folder.empty()) return {};
    const DatabaseListKeys k = databaseListKeys(linVariant);
    auto names = store.getStringList(k.listKey).value_or(settings::StringList{});

    std::vector<std::filesystem::path> candidates;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const auto& p = entry.path();
        if (p.extension() != ".json" || !entry.is_regular_file(ec)) continue;
        if (p.filename().string().find("internalFile") != std::string::npos) continue;
        // The signature check reads three bytes and spares decrypting files that are not encrypted
        // databases.
        if (hasAesCryptSignature(p)) candidates.push_back(p);
    }
    // Reading a database means decrypting it, so that happens only when there are more files than
    // listed names. Files of the other variant count too: with two CAN names, two CAN files and
    // one LIN file, the LIN file is opened and then refused by its content.
    if (candidates.size() <= names.size()) return {};
    // New names are appended in path order, not in the undefined order of the directory.
    std::sort(candidates.begin(), candidates.end());

    const std::string password = databasePassword(store);
    std::vector<std::string> added;
    for (const auto& p : candidates) {
        const std::string name = p.stem().string();
        if (contains(names, name)) continue;
        json content;
        // One unreadable file is reported on the console and passed over, so it does not stop the
        // search.
        if (!readDatabaseFile(p, password, content).empty()) {
            util::consoleLine(p.string());
            continue;
        }
        // The schedule list tells the variants apart: a database with it belongs to LIN, one
        // without it to CAN. applyDatabase demands the same member for LIN.
        if (content.contains("SCHEDULER_LIST") != linVariant) continue;
        names.push_back(name);
        added.push_back(name);
    }
    if (!added.empty()) store.setStringList(k.listKey, std::move(names));
    return added;
}

SelectionChoice prepareDatabaseSelection(settings::SettingsStore& store) {
    const bool lin = isLinVariant(store);
    const DatabaseListKeys k = databaseListKeys(lin);
    // An empty list ends here, before the folder is searched.
    if (store.getStringList(k.listKey).value_or(settings::StringList{}).empty()) return {};
    completeDatabaseList(store, lin);

    // Read again, since completeDatabaseList may just have extended the stored list.
    const auto listed = store.getStringList(k.listKey).value_or(settings::StringList{});
    const std::string folder = store.stringOr(keys::kApplLocalPath, "");
    SelectionChoice choice;
    for (const std::string& name : listed)
        if (!folder.empty() && fileExists(databaseFilePath(folder, name)))
            choice.names.push_back(name);
    // Names without a file are dropped from the store only while others remain. If no file is
    // found at all, for instance because the folder cannot be reached, the stored list survives.
    if (choice.names.size() != listed.size() && !choice.names.empty())
        store.setStringList(k.listKey, choice.names);
    if (choice.names.empty()) return choice;
    const std::string selected = store.stringOr(k.selectedKey, "");
    // Only a proposal: the stored selection changes in chooseDatabase, not here.
    choice.preselected = contains(choice.names, selected) ? selected : choice.names.front();
    return choice;
}

bool chooseDatabase(settings::SettingsStore& store, const std::string& chosen,
                    std::vector<std::string> names) {
    const DatabaseListKeys k = databaseListKeys(isLinVariant(store));
    const std::string folder = store.stringOr(keys::kApplLocalPath, "");
    // The file may have gone since the names were offered. Then the name leaves the list, the
    // stored selection stays as it was, and false tells the caller to ask again.
    if (folder.empty() || !fileExists(databaseFilePath(folder, chosen))) {
        names.erase(std::remove(names.begin(), names.end(), chosen), names.end());
        store.setStringList(k.listKey, std::move(names));
        return false;
    }
    store.setString(k.selectedKey, chosen);
    store.setStringList(k.listKey, std::move(names));
    return true;
}

// Returns an error text, or an empty one on success. Each check comes before the first write to
// the store, so a refused database changes neither the settings nor the caller's block; keep that
// order when adding checks.
std::string applyDatabase(settings::SettingsStore& store, const std::string& name,
                          std::vector<std::uint8_t>& block) {
    const bool lin = isLinVariant(store);
    const std::string folder = store.stringOr(keys::kApplLocalPath, "");
    if (folder.empty()) return "no local folder for database files";
    const auto path = databaseFilePath(folder, name);
    json content;
    std::string err = readDatabaseFile(path, databasePassword(store), content);
    if (!err.empty()) return err;

    auto it = content.find("ZurazaZurData");
    if (it == content.end() || !it->is_array())
        return "database " + path.string() + " has no configuration block";
    std::vector<std::uint8_t> bytes;
    bytes.reserve(it->size());
    for (const json& b : *it) {
        // Tested before the cast, which would silently turn 256 into 0.
        if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255)
            return "database " + path.string() + " has a damaged configuration block";
        bytes.push_back(static_cast<std::uint8_t>(b.get<std::int64_t>()));
    }

    std::vector<std::string> filters;
    if (lin) {
        std::vector<std::string> nads;
        std::vector<std::string> schedules;
        auto nadPos = content.find("nadDataPos");
        // contains comes before operator[], which would insert a missing member as null.
        if (!content.contains("nadList") || !readTextList(content["nadList"], nads) ||
            !content.contains("SCHEDULER_LIST") ||
            !readTextList(content["SCHEDULER_LIST"], schedules) || nadPos == content.end() ||
            !nadPos->is_number_integer())
            return "database " + path.string() + " lacks its LIN node addresses or schedules";
        store.setInt(keys::kNadSelected, nadPos->get<std::int64_t>());
        // One "1" for each node address. The size must be taken before the list is moved into the
        // store.
        filters.assign(nads.size(), "1");
        store.setStringList(keys::kNadList, std::move(nads));
        store.setStringList(keys::kSchedulerList, std::move(schedules));
    } else {
        auto dlc = content.find("obj_dlc");
        if (dlc == content.end() || !dlc->is_array())
            return "database " + path.string() + " has no \"obj_dlc\"";
        // The length of "obj_dlc" serves as the message count, and the filter list gets as many
        // entries.
        store.setString(keys::kPrefCanNumber, std::to_string(dlc->size()));
        filters.assign(dlc->size(), "1");
    }
    store.setStringList(keys::kFilterPref, std::move(filters));
    store.setBool(keys::kConfigChanger, true);
    patchChannelByte(bytes, store.stringOr(keys::kCanChannel, settings::defaults::kChannel0));
    block = std::move(bytes);
    return {};
}

bool loadSignalComments(const settings::SettingsStore& store, json& out) {
    const DatabaseListKeys k = databaseListKeys(isLinVariant(store));
    const std::string folder = store.stringOr(keys::kApplLocalPath, "");
    const auto selected = store.getString(k.selectedKey);
    const auto names = store.getStringList(k.listKey).value_or(settings::StringList{});
    // The selection must also still be in the list; loadSelectedPhysical does without this check.
    if (folder.empty() || !selected || !contains(names, *selected)) return false;
    const auto path = databaseFilePath(folder, *selected);
    if (!fileExists(path)) return false;
    static constexpr std::string_view kMember[] = {"Signals_Values_Map"};
    json content;
    // Asks for the value tables only, since nothing else of the database is needed here.
    std::string err = readDatabaseMembers(path, databasePassword(store), kMember, content);
    if (!err.empty()) {
        util::consoleLine(err);
        return false;
    }
    auto it = content.find(kMember[0]);
    if (it == content.end() || !it->is_object()) return false;
    // Assigned only at the end, so the caller's object is unchanged whenever false is returned.
    out = std::move(*it);
    return true;
}

// Returns null without a folder, without a selection or when the file gives no physical values, so
// callers must test the pointer.
std::shared_ptr<const PhysicalDatabase> loadSelectedPhysical(const settings::SettingsStore& store) {
    const DatabaseListKeys k = databaseListKeys(isLinVariant(store));
    const std::string folder = store.stringOr(keys::kApplLocalPath, "");
    const auto selected = store.getString(k.selectedKey);
    if (folder.empty() || !selected) return nullptr;
    auto physical = readPhysicalOf(databaseFilePath(folder, *selected));
    if (!physical) return nullptr;
    return std::make_shared<const PhysicalDatabase>(std::move(*physical));
}

// Discards what the object held and fills in thirty tables, "signal0" to "signal29"; "signal7"
// maps "7" to "no signal".
void placeholderValueTables(json& out) {
    out = json::object();
    for (int i = 0; i < 30; ++i)
        out["signal" + std::to_string(i)] = json{{std::to_string(i), "no signal"}};
}

}  // namespace brenox::db
