#pragma once

// What a settings file may change: only the user's preferences, each checked for a sane value.
// Secrets, the keys and addresses that updates are checked against and fetched from, and what
// this installation keeps for itself are never taken from a file, since a shared file could
// otherwise swap them unnoticed. The plan lists every change so the user sees it first.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brenox/settings/settings_store.h"

namespace brenox::prefs {

// The member an exported file starts with, saying that it holds no secret; an import skips it.
inline constexpr std::string_view kExportNoteKey = "_comment";
inline constexpr std::string_view kExportNote =
    "Brenox preferences. This file holds no passwords, pass phrases or keys: they stay in the "
    "credential store of the computer they were entered on.";

// Passwords, pass phrases and keys: never written into a settings file, never read from one.
bool isSecretKey(std::string_view key);

// MQTT_SERVER_TAG with its password part emptied (older installations kept it there).
std::string withoutMqttPassword(std::string_view tag);

struct ImportChange {
    std::string key;
    std::optional<settings::Value> before;  // absent: not set yet
    settings::Value after;
};
struct ImportRefusal {
    std::string key;
    std::string reason;
};
struct ImportPlan {
    std::vector<ImportChange> changes;  // in key order; exactly what applying stores
    std::vector<ImportRefusal> refused;
    std::size_t unchanged = 0;  // taken, but equal to the stored value
    std::map<std::string, settings::Value> values() const;
};

// `userFolders`: where paths from a file may point (the user's home); a path elsewhere, relative
// or with ".." is refused.
ImportPlan planImport(const settings::SettingsStore& store,
                      const std::map<std::string, settings::Value>& fileValues,
                      const std::vector<std::filesystem::path>& userFolders);

// A value as the confirmation shows it: texts quoted, lists joined.
std::string valueText(const settings::Value& value);
// One line per change ("KEY: before -> after") and per refusal ("not taken: KEY (reason)").
std::vector<std::string> planLines(const ImportPlan& plan);

}  // namespace brenox::prefs
