#pragma once

// Rules of the import screens (DBC, ARXML, LDF) and of what follows a parse or a selection on
// the display slots. The screens ask and show; what they decide on is here. UI thread.

#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::db {

namespace import_texts {
inline constexpr std::string_view kUseLastTitle = "Use Last file:";
inline constexpr std::string_view kUseLastQuestion = "Want to use the last file?";
inline constexpr std::string_view kNo = "NO";
inline constexpr std::string_view kYes = "YES";
inline constexpr std::string_view kPickDbcTitle = "select a dbc File";
inline constexpr std::string_view kPickLdfTitle = "select a ldf File";
inline constexpr std::string_view kDbcNotPicked = "file not selected";
inline constexpr std::string_view kLdfNotPicked = "no file is selected";
inline constexpr std::string_view kWrongDbcType = "Please select DBC or arxml file";
inline constexpr std::string_view kLdfMissing = "file not exist";
inline constexpr std::string_view kWrongLdfType = "Please select LDf file";
inline constexpr std::string_view kConvertingTitle = "Converting arxml to dbc:";
inline constexpr std::string_view kArxmlFailed = "ARXML not converted: ";
inline constexpr std::string_view kDatabaseNotWritten = "Database not imported: ";
inline constexpr std::string_view kMultipleTitle = "Multiple DBC Files";
inline constexpr std::string_view kMultipleLabel = "Select DBC File :";
inline constexpr std::string_view kNodeConfigTitle = "Node Configuration:";
inline constexpr std::string_view kPleaseWait = "please wait...";
inline constexpr std::string_view kMayTakeMinutes = "it may take minutes...";
inline constexpr std::string_view kConfiguresNodes = "configures nodes";
inline constexpr std::string_view kSelectDatabaseTitle = "Select Database:";
inline constexpr std::string_view kDatabaseLabel = "DataBase :";
inline constexpr std::string_view kVariantTitle = "select CAN or LIN Simulation";
inline constexpr std::string_view kVariantLabel = "select Variant :";
inline constexpr std::string_view kCancel = "cancel";
inline constexpr std::string_view kSelect = "select";
inline constexpr std::string_view kPickError = "Error while picking the file: ";
}  // namespace import_texts

inline constexpr std::string_view kDbcExtensions[] = {".dbc", ".arxml"};
inline constexpr std::string_view kLdfExtensions[] = {".ldf"};

enum class DbcImportKind { Dbc, Arxml, Wrong };
// Mobile platforms take ".dbc" only; desktops ".dbc" and ".arxml".
DbcImportKind dbcImportKind(std::string_view path, bool desktop);

// A picked LDF path: "" when it may be parsed, else the message to show. "" picked counts as
// nothing picked.
std::string_view checkLdfPath(const std::string& path);

// The converter program bundled for the platform ("images/convert_linux" ...), none for mobiles.
enum class ConverterPlatform { Windows, Linux, MacOS, Other };
std::optional<std::string_view> converterAssetName(ConverterPlatform p);
// The converter's output: the ARXML path with ".arxml" replaced by ".dbc".
std::filesystem::path arxmlTargetPath(const std::filesystem::path& arxml);
std::vector<std::string> converterArguments(const std::filesystem::path& arxml,
                                            const std::filesystem::path& target);
// Every ".dbc" file beside the ARXML whose name starts with the ARXML's name, sorted by name.
std::vector<std::filesystem::path> collectConvertedDbcs(const std::filesystem::path& arxml);

// After a parse: the display slots of the current variant and channel become "i/" (assigned to
// nothing): icons 0 ... 29, grid cells 0 ... gridCells - 1, charts 0 ... charts - 1, gauges
// 0 ... 5 and bottom-bar entries 1 ... 4.
void resetDisplaySlots(settings::SettingsStore& store, int charts, int gridCells);

// The slot copies of a database file written back into the slots of the current variant and
// channel; members that are absent leave their slots alone.
void initSettingTofile(settings::SettingsStore& store, const nlohmann::json& database);
// The same from the database file of `name` in APPL_LOCALPATH; "" or the read error.
std::string restoreDisplaySlots(settings::SettingsStore& store, const std::string& name);

// The slots of the current variant and channel copied into the selected database file (chart
// slots 0 ... messages - 1; unset slots as ""). Nothing happens without a database
// (messages < 0), without APPL_LOCALPATH or when the file does not exist. The file is
// replaced atomically. "" or the read or write error.
std::string saveSettingTofile(const settings::SettingsStore& store, int messages);

}  // namespace brenox::db
