/*
 * Chooses, creates and remembers the folders that hold the application's data, and deletes them on
 * a reset. Two settings carry the state: chooseWorkFolder writes the work path, and
 * prepareLocalFilesFolder derives the local path from it, so the choice has to come first.
 * resetAppl and previewReset put both folders through isApplicationFolder with the same arguments,
 * and these must stay in step for the preview to name what a reset deletes.
 */
#include "brenox/prefs/work_folder.h"

#include <cstdio>
#include <system_error>

#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/console.h"

namespace brenox::prefs {

namespace fs = std::filesystem;
namespace keys = settings::keys;

namespace {

// True only if the folder is there at the end. A plain file of the same name gives false, and the
// error_code overloads report file system failures without throwing.
bool ensureFolder(const fs::path& p) {
    std::error_code ec;
    if (fs::is_directory(p, ec)) return true;
    fs::create_directories(p, ec);
    return !ec && fs::is_directory(p, ec);
}

fs::path resolved(const fs::path& p) {
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    if (ec) abs = p;
    // Follows symbolic links in the part of the path that exists and tidies the rest as text, so
    // two spellings of one folder compare equal. If that fails, the path is normalised as text
    // alone.
    fs::path out = fs::weakly_canonical(abs, ec);
    if (ec) out = abs.lexically_normal();
    // "a/b/" has an empty last component; drop it so filename() names the folder.
    if (!out.empty() && out.filename().empty()) out = out.parent_path();
    return out;
}

// Looks at the last component only, so a trailing slash or a link could hide the name. Callers
// pass a path that went through resolved.
bool isDataFolder(const fs::path& p) { return !p.empty() && p.filename() == kDataFolderName; }

// "/u/D/x" lies inside "/u/D" because the relative path is "x"; the folder itself gives "." and
// "/u/E" gives "../E", and neither counts. Both paths must be in the same form, hence resolved in
// the callers.
bool strictlyInside(const fs::path& inner, const fs::path& outer) {
    auto rel = inner.lexically_relative(outer);
    if (rel.empty() || rel == ".") return false;
    return *rel.begin() != "..";
}

}  // namespace

// Nothing is created here: a path that is unset, or no longer leads to a folder, gives nullopt.
std::optional<fs::path> existingWorkFolder(const settings::SettingsStore& store) {
    std::string path = store.stringOr(keys::kApplWorkLocalPath, "");
    std::error_code ec;
    if (path.empty() || !fs::is_directory(path, ec)) return std::nullopt;
    return fs::path(path);
}

// An empty choice changes nothing. Otherwise a path is stored and returned in any case, so a
// result does not prove that the folder exists.
std::optional<fs::path> chooseWorkFolder(settings::SettingsStore& store, const fs::path& chosen) {
    if (chosen.empty()) return std::nullopt;
    fs::path target = chosen / kDataFolderName;
    util::consoleLine("p2 " + target.string());
    if (ensureFolder(target)) {
        store.setString(keys::kApplWorkLocalPath, target.string());
        return target;
    }
    // The fallback is built from the work path stored earlier, so it must be read before the
    // setString below replaces it. If the data folder cannot be made there either, base is stored
    // unchecked.
    fs::path base = fs::path(store.stringOr(keys::kApplWorkLocalPath, "")) / kLocalFilesName;
    fs::path fallback = base / kDataFolderName;
    fs::path stored = ensureFolder(fallback) ? fallback : base;
    store.setString(keys::kApplWorkLocalPath, stored.string());
    return stored;
}

// Reads the work path and writes only the local path. With no work path stored, base is relative
// to the current directory.
fs::path prepareLocalFilesFolder(settings::SettingsStore& store) {
    fs::path base = fs::path(store.stringOr(keys::kApplWorkLocalPath, "")) / kLocalFilesName;
    fs::path folder = base / kDataFolderName;
    util::consoleLine(folder.string());
    fs::path stored = ensureFolder(folder) ? folder : base;
    store.setString(keys::kApplLocalPath, stored.string());
    return stored;
}

// This guards remove_all. A folder qualifies by its own name, or by lying inside a work folder
// that bears that name; a work folder called anything else vouches for nothing beneath it.
bool isApplicationFolder(const fs::path& folder, const fs::path& workFolder) {
    if (folder.empty()) return false;
    fs::path f = resolved(folder);
    if (isDataFolder(f)) return true;
    if (workFolder.empty()) return false;
    fs::path w = resolved(workFolder);
    return isDataFolder(w) && strictlyInside(f, w);
}

ResetOutcome resetAppl(settings::SettingsStore& store) {
    ResetOutcome out;
    const std::string work = store.stringOr(keys::kApplWorkLocalPath, "");
    // False means that deleting failed and the reset must stop. A folder that is unset, missing or
    // not the application's returns true, so it is left alone and the reset goes on.
    auto wipe = [&](const std::string& path, const std::string& workFolder) {
        std::error_code ec;
        if (path.empty() || !fs::is_directory(path, ec)) return true;
        if (!isApplicationFolder(path, workFolder)) {
            util::consoleLine("reset: not deleting " + path +
                              ": it is not a Brenox_data folder of this application");
            return true;
        }
        // A failure may leave the folder partly deleted. It then shows up in error and not in
        // deleted.
        fs::remove_all(path, ec);
        if (ec) {
            out.error = "cannot delete " + path + ": " + ec.message();
            util::consoleLine("reset: " + out.error);
            return false;
        }
        out.deleted.emplace_back(path);
        return true;
    };
    // The folders go first: a folder that stays leaves the settings that name it.
    if (!wipe(store.stringOr(keys::kApplLocalPath, ""), work) || !wipe(work, "")) return out;
    // Reached only if neither folder failed. A failure in the local folder also leaves the work
    // folder untouched.
    store.clear();
    return out;
}

std::vector<ResetFolder> previewReset(const settings::SettingsStore& store) {
    std::vector<ResetFolder> out;
    const std::string work = store.stringOr(keys::kApplWorkLocalPath, "");
    auto add = [&](const std::string& path, const std::string& workFolder) {
        std::error_code ec;
        if (path.empty() || !fs::is_directory(path, ec) || !isApplicationFolder(path, workFolder))
            return;
        ResetFolder f;
        f.path = path;
        // increment with an error_code is used because ++ would throw. A read error ends the walk
        // early, and the counts so far are kept.
        for (auto it = fs::recursive_directory_iterator(
                 path, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            std::error_code e;
            // Tested first because is_regular_file follows links. A reset removes the link and not
            // its target, so the target's size must not be added.
            if (it->is_symlink(e)) {
                ++f.files;
                continue;
            }
            if (it->is_regular_file(e)) {
                ++f.files;
                f.bytes += it->file_size(e);
            }
        }
        out.push_back(std::move(f));
    };
    // The order resetAppl deletes them in.
    add(store.stringOr(keys::kApplLocalPath, ""), work);
    add(work, "");
    // The files of a nested folder are counted in both entries; the mark lets the text say so. Two
    // settings that name the same folder mark neither.
    for (auto& f : out)
        for (const auto& g : out)
            if (&f != &g && strictlyInside(resolved(f.path), resolved(g.path)))
                f.insideAnother = true;
    return out;
}

std::string sizeText(std::uintmax_t bytes) {
    // This return also ensures that the loop below runs at least once, so u is 0 or more when it
    // indexes units.
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    const char* units[] = {"KB", "MB", "GB", "TB"};
    double v = double(bytes);
    int u = -1;
    // 1536 bytes take one pass and print as "1.5 KB". The limit on u keeps larger sizes in TB.
    while (v >= 1024 && u < 3) {
        v /= 1024;
        ++u;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f %s", v, units[u]);
    return buf;
}

std::vector<std::string> resetPreviewLines(const std::vector<ResetFolder>& folders) {
    std::vector<std::string> out;
    if (folders.empty()) {
        out.push_back("No folder of saved data is deleted; all settings are cleared.");
        return out;
    }
    out.push_back(
        "This deletes for good, with everything in it (saved traces, coding files, "
        "databases):");
    for (const auto& f : folders) {
        std::string line = f.path.string() + ": " + std::to_string(f.files) +
                           (f.files == 1 ? " file, " : " files, ") + sizeText(f.bytes);
        // "Below" is right because previewReset adds the local folder before the work folder.
        if (f.insideAnother) line += " (inside the folder below)";
        out.push_back(std::move(line));
    }
    out.push_back("All settings are cleared as well.");
    return out;
}

}  // namespace brenox::prefs
