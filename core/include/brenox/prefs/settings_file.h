#pragma once

// The settings file: every key of the store as one JSON object, written without indentation in
// ISO 8859-1, and read back into the store.

#include <map>
#include <string>
#include <string_view>

#include "brenox/settings/settings_store.h"

namespace brenox::prefs {

// "preferences_v1.4.1.json"
std::string defaultSettingsFileName();

struct ExportResult {
    bool ok = false;
    std::string bytes;  // ISO 8859-1
    std::string error;  // why nothing can be written
};
// A note that the file holds no secret, then every present key in the store's key order, but
// for the secrets (isSecretKey) and the password part of the MQTT server data. A text with a
// character outside ISO 8859-1 cannot be written in that encoding: the export is refused and names
// the key.
ExportResult exportSettings(const settings::SettingsStore& store);

struct ImportResult {
    bool ok = false;
    std::map<std::string, settings::Value> values;  // what is to be stored
    std::string error;                              // why the file is refused
};
// Reads the bytes as ISO 8859-1 JSON. Texts, flags, integers and reals are taken; arrays,
// objects and null are left out. A file that is not a JSON object, holds no key of this
// application, or gives a known key a value of another kind is refused whole. Known real keys
// (the window size) take an integer as the real it stands for.
ImportResult parseSettingsFile(std::string_view bytes);

// ISO 8859-1 and UTF-8, the two directions; nullopt when a character has no ISO 8859-1 form.
std::optional<std::string> utf8ToLatin1(std::string_view utf8);
std::string latin1ToUtf8(std::string_view latin1);

}  // namespace brenox::prefs
