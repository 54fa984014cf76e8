/*
 * Stores databases as JSON text inside AES Crypt files and reads them back. Writing passes the
 * text in pieces through the encryptor into an atomic file writer, which is committed only at the
 * very end. Reading decrypts the whole file, checks the nesting depth and only then parses, either
 * everything or selected members. The read and write functions return an error message, with an
 * empty string for success, and the readers set their JSON result only on success.
 */
#include "brenox/db/database_file.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "brenox/crypto/aescrypt.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/atomic_file.h"
#include "brenox/util/json_text_writer.h"
#include "json_members.h"
#include "large_buffer.h"

namespace brenox::db {

std::string databasePassword(const settings::SettingsStore& store) {
    return store.stringOr(settings::keys::kDatabasePassword, settings::defaults::kDatabasePassword);
}

// Only the last extension goes: "a/car.v2.dbc" gives "car.v2".
std::string databaseName(std::string_view sourcePath) {
    return std::filesystem::path(std::string(sourcePath)).stem().string();
}

// The extension is appended to the text rather than replaced, so "car.v2" becomes "car.v2.json"
// and keeps its ".v2".
std::filesystem::path databaseFilePath(const std::filesystem::path& folder, std::string_view name) {
    return folder / (std::string(name) + ".json");
}

namespace {

// Raised by the piece consumer to stop the text source after an encryption or write failure.
struct WriteStopped {};

using PieceSink = std::function<void(std::string_view)>;

// Encrypts the pieces `produce` hands out straight into the temporary file. `produce` may throw
// (a serialisation fault); the old file is then left as it was.
std::string encryptToFile(const std::filesystem::path& path, std::string_view password,
                          const std::function<void(const PieceSink&)>& produce) {
    // The encryptor is set up before the file is opened, so a failure here touches nothing on
    // disk.
    crypto::AesCryptEncryptor enc(password);
    auto encryptError = [&path] {
        return "cannot encrypt database " + path.string() + ": " +
               std::string(crypto::aesCryptStatusText(crypto::AesCryptStatus::kFailed));
    };
    if (!enc.ok()) return encryptError();
    util::AtomicFileWriter file(path);
    std::string err = file.open();
    if (!err.empty()) return "cannot write database: " + err;

    std::vector<std::uint8_t> bytes;
    // WriteStopped carries no reason; this flag tells the handler whether the encryption or the
    // file was at fault.
    bool encryptFailed = false;
    // Encrypts one piece and writes the result. With `last` set the piece is ignored and the
    // encryption is closed with its trailer. `bytes` is reused so that its memory is not allocated
    // for each piece.
    auto put = [&](std::span<const std::uint8_t> piece, bool last) {
        bytes.clear();
        const bool ok = last ? enc.finish(bytes) : enc.update(piece, bytes);
        if (!ok) {
            encryptFailed = true;
            throw WriteStopped{};
        }
        err = file.write(bytes);
        if (!err.empty()) throw WriteStopped{};
    };
    try {
        // The result needs no test: ok() was true above and nothing has run since that could clear
        // it.
        enc.header(bytes);
        err = file.write(bytes);
        if (!err.empty()) throw WriteStopped{};
        constexpr std::size_t kPiece = 64 * 1024;
        produce([&](std::string_view text) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
            // Long texts are cut up so that the ciphertext buffer stays small: 150 KiB go out as
            // 64, 64 and 22. An empty text writes nothing.
            for (std::size_t at = 0; at < text.size(); at += kPiece)
                put(std::span(p + at, std::min(kPiece, text.size() - at)), false);
        });
        // Must follow `produce`, since the encryptor takes no more data after finish, and stay
        // inside the try, since it can raise WriteStopped too.
        put({}, true);
    } catch (const WriteStopped&) {
        if (encryptFailed) return encryptError();
        return "cannot write database: " + err;
    } catch (const std::exception& e) {
        // Takes the faults of `produce` itself. WriteStopped is not derived from std::exception,
        // so a text source that catches std::exception does not swallow it.
        return "cannot write database " + path.string() + ": " + e.what();
    }
    // The failure paths above return before this point, so an incomplete file is never committed.
    err = file.commit();
    if (!err.empty()) return "cannot write database: " + err;
    return {};
}

}  // namespace

std::string writeDatabaseFile(const std::filesystem::path& path, const nlohmann::json& content,
                              std::string_view password) {
    std::string text;
    try {
        // dump throws on strings that are not valid UTF-8. It runs to the end before encryptToFile
        // starts, so the whole text is in memory, unlike in writeDatabaseText.
        text = content.dump(2);
    } catch (const nlohmann::json::exception& e) {
        return "cannot write database " + path.string() + ": " + e.what();
    }
    return encryptToFile(path, password, [&text](const PieceSink& put) { put(text); });
}

std::string writeDatabaseText(const std::filesystem::path& path, const DatabaseTextSource& text,
                              std::string_view password) {
    return encryptToFile(path, password, [&text](const PieceSink& put) {
        util::JsonTextWriter out(put);
        text(out);
        // The flush has to happen before the lambda returns, because encryptToFile closes the
        // encryption right afterwards.
        out.flush();
    });
}

namespace {

// A database file nests four levels; a crafted one nested a million deep would take the
// recursive parts of the JSON library (and a printout of it) down.
constexpr int kMaxDatabaseNesting = 32;

// One pass without recursion, so the check itself cannot exhaust the stack. It does not validate
// the text; that is left to the parser. Brackets inside strings do not count: {"a":"[["} has depth
// 1.
bool nestingDeeperThan(std::span<const std::uint8_t> text, int limit) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (std::uint8_t c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 32, the 33rd bracket open at the same time gives true.
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// The decrypted text of a database file, checked for nesting; "" or the message.
std::string decryptDatabase(std::span<const std::uint8_t> file, std::string_view password,
                            std::string_view name, std::vector<std::uint8_t>& text) {
    crypto::AesCryptResult dec = crypto::aesCryptDecrypt(file, password);
    if (!dec.ok())
        return "cannot open database " + std::string(name) + ": " +
               std::string(crypto::aesCryptStatusText(dec.status));
    if (nestingDeeperThan(dec.data, kMaxDatabaseNesting))
        return "database " + std::string(name) + " is nested deeper than a database file can be (" +
               std::to_string(kMaxDatabaseNesting) + " levels)";
    text = std::move(dec.data);
    return {};
}

// The encrypted bytes are let go before the caller parses the text: a large database is held
// twice for the decryption only.
std::string readDecrypted(const std::filesystem::path& path, std::string_view password,
                          std::vector<std::uint8_t>& text) {
    std::error_code ec;
    // The overload with an error code does not throw; a path that cannot be examined is reported
    // as not found too.
    if (!std::filesystem::is_regular_file(path, ec))
        return "database file not found: " + path.string();
    LargeText raw;  // large pages, not zero-filled first
    if (!raw.readFile(path)) return "cannot read database file " + path.string();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(raw.view().data());
    return decryptDatabase(std::span(bytes, raw.view().size()), password, path.string(), text);
}

std::string notAnObject(std::string_view name) {
    return "database " + std::string(name) + " does not hold a JSON object";
}

std::string parseDatabase(std::span<const std::uint8_t> text, std::string_view name,
                          nlohmann::json& out) {
    // With exceptions switched off, a syntax error comes back as a discarded value. It gets the
    // same message as valid JSON whose top level is not an object.
    nlohmann::json parsed = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return notAnObject(name);
    out = std::move(parsed);
    return {};
}

}  // namespace

std::string readDatabaseFile(const std::filesystem::path& path, std::string_view password,
                             nlohmann::json& out) {
    std::vector<std::uint8_t> text;
    std::string err = readDecrypted(path, password, text);
    if (!err.empty()) return err;
    return parseDatabase(text, path.string(), out);
}

// The counterpart of readDatabaseFile for bytes already in memory; `name` appears only in the
// messages.
std::string decodeDatabase(std::span<const std::uint8_t> file, std::string_view password,
                           std::string_view name, nlohmann::json& out) {
    std::vector<std::uint8_t> text;
    std::string err = decryptDatabase(file, password, name, text);
    if (!err.empty()) return err;
    return parseDatabase(text, name, out);
}

std::string readDatabaseMembers(const std::filesystem::path& path, std::string_view password,
                                std::span<const std::string_view> members, nlohmann::json& out) {
    std::vector<std::uint8_t> text;
    std::string err = readDecrypted(path, password, text);
    if (!err.empty()) return err;
    nlohmann::json picked;
    // Works on the decrypted text directly, so no JSON tree of the complete database is built
    // here.
    if (!pickMembers(text, members, picked)) return notAnObject(path.string());
    out = std::move(picked);
    return {};
}

// If reading fails, `edit` is not called and nothing is written, so a missing file is not created.
// An exception from `edit` passes to the caller with the file unchanged.
std::string updateDatabaseFile(const std::filesystem::path& path, std::string_view password,
                               const std::function<void(nlohmann::json&)>& edit) {
    nlohmann::json content;
    std::string err = readDatabaseFile(path, password, content);
    if (!err.empty()) return err;
    edit(content);
    return writeDatabaseFile(path, content, password);
}

}  // namespace brenox::db
