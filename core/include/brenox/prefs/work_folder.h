#pragma once

// The work folder ("<chosen>/Brenox_data") and the local files folder below it: where they are,
// how they are created with their fall-backs, and the wipe of both.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::prefs {

inline constexpr std::string_view kDataFolderName = "Brenox_data";
inline constexpr std::string_view kLocalFilesName = "localFiles";
inline constexpr std::string_view kDiagnoseFolderName = "Diagnose_Files";

// The stored work folder when it is set and exists, else nothing (the forced dialog is due).
std::optional<std::filesystem::path> existingWorkFolder(const settings::SettingsStore& store);

// The user picked `chosen` in the work folder dialog (desktop). An empty choice stores nothing
// and returns nothing. Otherwise "<chosen>/Brenox_data" is created when missing and stored; when
// that fails, "<current work folder>/localFiles/Brenox_data" is tried, and finally
// "<current work folder>/localFiles" is stored as is. Returns the stored path.
std::optional<std::filesystem::path> chooseWorkFolder(settings::SettingsStore& store,
                                                      const std::filesystem::path& chosen);

// The local files folder ("<work folder>/localFiles/Brenox_data" on desktops): created when
// missing and stored in APPL_LOCALPATH; when it cannot be created, the base "<work
// folder>/localFiles" is stored instead. Returns the stored path.
std::filesystem::path prepareLocalFilesFolder(settings::SettingsStore& store);

// A folder the wipe may delete: its last component is "Brenox_data", or it lies strictly inside
// a work folder that is itself such a folder. Paths are compared after resolving "." and "..".
bool isApplicationFolder(const std::filesystem::path& folder,
                         const std::filesystem::path& workFolder);

// Wipes the local data: deletes the local files folder and the work folder (each only when it
// is an application folder; a refusal is said on the console), then clears every setting. A
// folder that cannot be deleted stops the wipe there with `error` set and the settings kept, so
// the user can free the folder and try again; the caller must not restart then.
struct ResetOutcome {
    std::vector<std::filesystem::path> deleted;
    std::string error;  // empty when the wipe went through
    bool ok() const { return error.empty(); }
};
ResetOutcome resetAppl(settings::SettingsStore& store);

// What resetAppl would delete, for the user to see before confirming: each folder it would
// remove with the files and bytes below it (symbolic links are not followed).
struct ResetFolder {
    std::filesystem::path path;
    std::uintmax_t files = 0;
    std::uintmax_t bytes = 0;
    bool insideAnother = false;  // the local files folder inside the work folder
};
std::vector<ResetFolder> previewReset(const settings::SettingsStore& store);
// "0 bytes", "512 bytes", "1.5 KB", "3.4 MB", "2.0 GB" (steps of 1024).
std::string sizeText(std::uintmax_t bytes);
// The lines the confirmation shows: one per folder with its size, or that no folder goes.
std::vector<std::string> resetPreviewLines(const std::vector<ResetFolder>& folders);

}  // namespace brenox::prefs
