#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace brenox::settings {
class SettingsStore;
}

// Lists of imported databases per bus variant and the rules that choose, drop and apply one.
// Screens show the dialogs; everything they decide on is here. UI thread.
namespace brenox::db {

inline constexpr std::string_view kDemoCanAsset = "images/demo_can.dbc";
inline constexpr std::string_view kDemoLinAsset = "images/demo_lin.ldf";
inline constexpr std::string_view kFileNotFoundText = "file not found";

// The variant is LIN only when CAN/LIN reads "LIN Variant" (unset counts as CAN).
bool isLinVariant(const settings::SettingsStore& store);

struct DatabaseListKeys {
    std::string_view listKey;      // CAN_DATABASES / LIN_DATABASES
    std::string_view selectedKey;  // "CAN_DATABASES_SELECTED " / "LIN_DATABASES_SELECTED "
};
DatabaseListKeys databaseListKeys(bool linVariant);

// Adds `name` to the variant's list when missing and selects it (after a parse).
void addAndSelectDatabase(settings::SettingsStore& store, bool linVariant, const std::string& name);

// What the selection dialog offers. `names` empty: the dialog does not open.
struct SelectionChoice {
    std::vector<std::string> names;
    std::string preselected;
};

// Steps before the dialog: the variant's list, completed from the database files of
// APPL_LOCALPATH that are missing from it, without the names whose file is gone (the list is
// stored again when it changed and names remain). The preselected entry is the selected name
// when it is still listed, else the first name.
SelectionChoice prepareDatabaseSelection(settings::SettingsStore& store);

// Adds to the variant's list every database file of the folder that is not listed and belongs
// to the variant (a LIN file has "SCHEDULER_LIST", a CAN file has not). Only files that start
// with the AES Crypt signature take part; files named "...internalFile..." never do. A file
// that cannot be opened is skipped and named on the console. Returns the names added.
std::vector<std::string> completeDatabaseList(settings::SettingsStore& store, bool linVariant);

// "select" in the dialog. Returns false when the chosen file is missing: the name then leaves
// `names`, the list is stored and the caller shows kFileNotFoundText. Otherwise stores the
// name as selected and the list, and returns true.
bool chooseDatabase(settings::SettingsStore& store, const std::string& chosen,
                    std::vector<std::string> names);

// Makes `name` of the current variant the active database for the box: reads its file, takes
// its configuration block with the channel byte patched, and restores the per-database
// settings (CAN: PREF_CAN_NUMBER, FILTER_PREF; LIN: NAD_LIST, NAD_SELECTED, SCHEDULER_LIST,
// FILTER_PREF); sets CONFIG_CHANGER. Used after a selection and when the box reports ready.
// Returns "" and the block to send, or an error (then no setting changed).
std::string applyDatabase(settings::SettingsStore& store, const std::string& name,
                          std::vector<std::uint8_t>& block);

// "Signals_Values_Map" of the selected database of the current variant into `out`; false when
// there is none (no folder, name not listed, file missing or unreadable).
bool loadSignalComments(const settings::SettingsStore& store, nlohmann::json& out);

struct PhysicalDatabase;
// The physical values of the selected database of the current variant, from the source kept
// beside its file; null when there is none.
std::shared_ptr<const PhysicalDatabase> loadSelectedPhysical(const settings::SettingsStore& store);

// The map the screens use when there is no value table: "signal0" ... "signal29", each
// mapping its own number to "no signal".
void placeholderValueTables(nlohmann::json& out);

}  // namespace brenox::db
