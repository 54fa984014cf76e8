/*
 * Sorts files for import by their extension, prepares paths and arguments for the ARXML converter,
 * and moves the display slots between the settings store and a database file. The slots go both
 * ways through one table, kCopies: restoreDisplaySlots reads a database and hands it to
 * initSettingTofile, which fills the store, while saveSettingTofile gathers the same slots from
 * the store into the selected database. Both directions need the local folder from the settings;
 * without it restoring returns an error text and saving does nothing.
 */
#include "brenox/db/database_import.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "brenox/db/database_file.h"
#include "brenox/db/database_selection.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"

namespace brenox::db {
namespace {

namespace keys = settings::keys;
using nlohmann::json;

// The dot is searched only behind the last separator, so "v1.2/net" has no extension, while
// "net.v2.dbc" gives ".dbc" with its dot. The result is a view into the argument and must not
// outlive it.
std::string_view extensionOf(std::string_view path) {
    auto slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

void setSlot(settings::SettingsStore& store, std::string_view family, int slot, std::string v) {
    store.setString(settings::slotKey(store, family, slot), std::move(v));
}

// The members of a database file that carry the slots, with the first slot of each.
struct Copy {
    const char* member;
    std::string_view family;
    // The bottom bar starts at slot 1, so element 0 of its list belongs to slot 1; in the other
    // lists element and slot numbers agree.
    int first;
    int count;  // -1: one per message of the database
};
constexpr Copy kCopies[] = {
    {"SET_GRID_STAT_ELEMENTSList", keys::kSlotGridStat, 0, 6},
    {"SET_ICON_ELEMENTSList", keys::kSlotIcon, 0, 30},
    {"SET_PLOT_ELEMENTSList", keys::kSlotPlot, 0, -1},
    {"SET_GAUGE_ELEMENTSList", keys::kSlotGauge, 0, 6},
    {"BottomNavigationBarPARList", keys::kSlotBottomBar, 1, 4},
};

// Older settings files stored some slots as a list of texts: its first element counts.
std::string slotText(const settings::SettingsStore& store, std::string_view family, int slot) {
    const std::string key = settings::slotKey(store, family, slot);
    if (auto s = store.getString(key)) return *s;
    if (auto l = store.getStringList(key); l && !l->empty()) return l->front();
    // A slot without a setting yields an empty text instead of being skipped, which keeps the
    // later list elements at their slot positions.
    return {};
}

}  // namespace

DbcImportKind dbcImportKind(std::string_view path, bool desktop) {
    const auto ext = extensionOf(path);
    if (ext == ".dbc") return DbcImportKind::Dbc;
    if (ext == ".arxml" && desktop) return DbcImportKind::Arxml;
    return DbcImportKind::Wrong;
}

// An empty result means the path can be used; otherwise it is the text of the first check that
// failed. A file system error counts as a missing file instead of throwing.
std::string_view checkLdfPath(const std::string& path) {
    if (path.empty()) return import_texts::kLdfNotPicked;
    if (extensionOf(path) != ".ldf") return import_texts::kWrongLdfType;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return import_texts::kLdfMissing;
    return {};
}

std::optional<std::string_view> converterAssetName(ConverterPlatform p) {
    switch (p) {
        case ConverterPlatform::Windows:
            return "images/convert.exe";
        case ConverterPlatform::Linux:
            return "images/convert_linux";
        case ConverterPlatform::MacOS:
            return "images/convert_macos";
        case ConverterPlatform::Other:
            break;
    }
    return std::nullopt;
}

std::filesystem::path arxmlTargetPath(const std::filesystem::path& arxml) {
    std::filesystem::path target = arxml;
    return target.replace_extension(".dbc");
}

std::vector<std::string> converterArguments(const std::filesystem::path& arxml,
                                            const std::filesystem::path& target) {
    return {"-s", arxml.string(), target.string()};
}

std::vector<std::filesystem::path> collectConvertedDbcs(const std::filesystem::path& arxml) {
    const std::string stem = arxml.stem().string();
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    auto folder = arxml.parent_path();
    // A bare file name has an empty parent path, which cannot be opened as a folder; the current
    // directory is meant.
    if (folder.empty()) folder = ".";
    // With the error code a folder that cannot be opened gives an empty loop, and so an empty
    // result, instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const auto& p = entry.path();
        // The match is by prefix: for "net.arxml" both "net.dbc" and "net_1.dbc" are taken.
        if (p.extension() == ".dbc" && p.filename().string().starts_with(stem) &&
            entry.is_regular_file(ec))
            out.push_back(p);
    }
    // Directory iteration has no defined order; sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

void resetDisplaySlots(settings::SettingsStore& store, int charts, int gridCells) {
    auto reset = [&store](std::string_view family, int from, int to) {
        // Both bounds are included, and slot 3 gets "3/". With no charts or grid cells the upper
        // bound is -1 and nothing is written.
        for (int i = from; i <= to; ++i) setSlot(store, family, i, std::to_string(i) + "/");
    };
    reset(keys::kSlotIcon, 0, 29);
    reset(keys::kSlotGridStat, 0, gridCells - 1);
    reset(keys::kSlotPlot, 0, charts - 1);
    reset(keys::kSlotGauge, 0, 5);
    reset(keys::kSlotBottomBar, 1, 4);
}

void initSettingTofile(settings::SettingsStore& store, const json& database) {
    if (!database.is_object()) return;
    for (const auto& c : kCopies) {
        auto it = database.find(c.member);
        // A list the database lacks leaves its slots in the store as they are.
        if (it == database.end() || !it->is_array()) continue;
        int slot = c.first;
        // The length of the list decides how many slots are written; Copy::count matters only when
        // saving. An element that is not a string is kept as its JSON text, so the number 5
        // becomes "5".
        for (const json& v : *it)
            setSlot(store, c.family, slot++, v.is_string() ? v.get<std::string>() : v.dump());
    }
}

std::string restoreDisplaySlots(settings::SettingsStore& store, const std::string& name) {
    const std::string folder = store.stringOr(keys::kApplLocalPath, "");
    if (folder.empty()) return "no local folder for database files";
    json content;
    std::string err =
        readDatabaseFile(databaseFilePath(folder, name), databasePassword(store), content);
    // The store is touched only after the file was read without error, so a failed read keeps the
    // current slots.
    if (err.empty()) initSettingTofile(store, content);
    return err;
}

std::string saveSettingTofile(const settings::SettingsStore& store, int messages) {
    // An empty text is returned both after a successful save and when there is nothing to save to,
    // so callers cannot tell these apart.
    if (messages < 0) return {};
    const std::string folder = store.stringOr(keys::kApplLocalPath, "");
    const std::string name = store.stringOr(databaseListKeys(isLinVariant(store)).selectedKey, "");
    if (folder.empty() || name.empty()) return {};
    const auto path = databaseFilePath(folder, name);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    // Replaced atomically: a failed write keeps the database as it was.
    return updateDatabaseFile(path, databasePassword(store), [&](json& content) {
        if (!content.is_object()) return;
        for (const auto& c : kCopies) {
            json list = json::array();
            // Plot slots follow the number of messages: with 12 messages slots 0 to 11 are saved.
            const int count = c.count < 0 ? messages : c.count;
            for (int k = 0; k < count; ++k) list.push_back(slotText(store, c.family, c.first + k));
            // Replaces the whole list but leaves the other members of the database alone.
            content[c.member] = std::move(list);
        }
    });
}

}  // namespace brenox::db
