#pragma once

#include <filesystem>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>

namespace brenox::settings {
class SettingsStore;
}
namespace brenox::util {
class JsonTextWriter;
}

// The database file: one JSON object per bus database (CAN or LIN), written with a two-blank
// indent and encrypted in the AES Crypt format (version 2) with the database password. It is
// the only hand-over between a parse and the screens.
//
// Texts inside the JSON are UTF-8: a parser that reads DBC/LDF text as Latin-1 converts each
// byte to its code point before putting it into the JSON.
namespace brenox::db {

// The database password: setting DATABASE_PASSWORD, else its built-in default.
std::string databasePassword(const settings::SettingsStore& store);

// Name of a database: the source's file name without directory and extension
// ("images/demo_can.dbc" -> "demo_can").
std::string databaseName(std::string_view sourcePath);

// <folder>/<name>.json
std::filesystem::path databaseFilePath(const std::filesystem::path& folder, std::string_view name);

// Serialises `content` (two-blank indent), encrypts it and replaces `path` atomically: a
// temporary file beside it is written, flushed and renamed over the old file, so a failed
// write leaves the old database intact. Returns "" on success, else a message a user can act
// on (nothing is written then). May be called from a worker thread.
std::string writeDatabaseFile(const std::filesystem::path& path, const nlohmann::json& content,
                              std::string_view password);

// Writes the database-file text through the writer it is given (the writer formats as the
// two-blank dump does).
using DatabaseTextSource = std::function<void(util::JsonTextWriter& out)>;

// writeDatabaseFile for a text made piece by piece: each piece is encrypted and written to the
// temporary file as it comes, so neither the whole text nor the whole file is held in memory.
// An exception of `text` ends the write like a failed serialisation (nothing is replaced).
std::string writeDatabaseText(const std::filesystem::path& path, const DatabaseTextSource& text,
                              std::string_view password);

// Reads, decrypts and parses `path` into `out`. Returns "" on success, else a message naming
// the file and the cause (missing, unreadable, wrong password, damaged, truncated, not JSON);
// `out` is left unchanged then. May be called from a worker thread.
std::string readDatabaseFile(const std::filesystem::path& path, std::string_view password,
                             nlohmann::json& out);

// readDatabaseFile for a reader that wants only a few top-level members: the file is checked
// as readDatabaseFile checks it (same messages) but only `members` are built; `out` becomes an
// object of those present. The other members of a large database are never held as a tree.
std::string readDatabaseMembers(const std::filesystem::path& path, std::string_view password,
                                std::span<const std::string_view> members, nlohmann::json& out);

// The same from the bytes of a database file; `name` stands for the file in messages.
std::string decodeDatabase(std::span<const std::uint8_t> file, std::string_view password,
                           std::string_view name, nlohmann::json& out);

// Read, let `edit` change the object, write back. When the read fails (wrong password,
// damaged file) nothing is written and the read error is returned.
std::string updateDatabaseFile(const std::filesystem::path& path, std::string_view password,
                               const std::function<void(nlohmann::json&)>& edit);

}  // namespace brenox::db
