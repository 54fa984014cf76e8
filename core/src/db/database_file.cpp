#include "brenox/db/database_file.h"

#include <nlohmann/json.hpp>

#include "brenox/crypto/aescrypt.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/atomic_file.h"

namespace brenox::db {

std::string databasePassword(const settings::SettingsStore& store) {
    return store.stringOr(settings::keys::kDatabasePassword, settings::defaults::kDatabasePassword);
}

std::string databaseName(std::string_view sourcePath) {
    return std::filesystem::path(std::string(sourcePath)).stem().string();
}

std::filesystem::path databaseFilePath(const std::filesystem::path& folder, std::string_view name) {
    return folder / (std::string(name) + ".json");
}

std::string writeDatabaseFile(const std::filesystem::path& path, const nlohmann::json& content,
                              std::string_view password) {
    std::string text;
    try {
        text = content.dump(2);
    } catch (const nlohmann::json::exception& e) {
        return "cannot write database " + path.string() + ": " + e.what();
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    crypto::AesCryptResult enc = crypto::aesCryptEncrypt(std::span(bytes, text.size()), password);
    if (!enc.ok())
        return "cannot encrypt database " + path.string() + ": " +
               std::string(crypto::aesCryptStatusText(enc.status));
    std::string err = util::writeFileAtomically(path, std::span<const unsigned char>(enc.data));
    if (!err.empty()) return "cannot write database: " + err;
    return {};
}

std::string readDatabaseFile(const std::filesystem::path& path, std::string_view password,
                             nlohmann::json& out) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return "database file not found: " + path.string();
    std::string raw;
    if (!util::readWholeFile(path, raw)) return "cannot read database file " + path.string();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(raw.data());
    crypto::AesCryptResult dec = crypto::aesCryptDecrypt(std::span(bytes, raw.size()), password);
    if (!dec.ok())
        return "cannot open database " + path.string() + ": " +
               std::string(crypto::aesCryptStatusText(dec.status));
    nlohmann::json parsed = nlohmann::json::parse(dec.data.begin(), dec.data.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return "database " + path.string() + " does not hold a JSON object";
    out = std::move(parsed);
    return {};
}

std::string updateDatabaseFile(const std::filesystem::path& path, std::string_view password,
                               const std::function<void(nlohmann::json&)>& edit) {
    nlohmann::json content;
    std::string err = readDatabaseFile(path, password, content);
    if (!err.empty()) return err;
    edit(content);
    return writeDatabaseFile(path, content, password);
}

}  // namespace brenox::db
