#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "brenox/db/database_file.h"
#include "brenox/db/dbc_parser.h"
#include "brenox/db/dbc_summary.h"
#include "brenox/db/ldf_parser.h"
#include "brenox/db/ldf_summary.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/atomic_file.h"
#include "commands.h"

namespace brenox::tool {
namespace {

namespace fs = std::filesystem;

// The tool has no settings store: BRENOX_DB_PASSWORD overrides the built-in password.
std::string password() {
    if (const char* p = std::getenv("BRENOX_DB_PASSWORD")) return p;
    return std::string(settings::defaults::kDatabasePassword);
}

enum class Kind { Dbc, Ldf, Unknown };

Kind kindOf(const fs::path& p) {
    std::string ext = p.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".dbc") return Kind::Dbc;
    if (ext == ".ldf") return Kind::Ldf;
    return Kind::Unknown;
}

// The error result of a DBC parse is an object with one text key whose value is -1.
bool dbcFailed(const nlohmann::json& result, std::string& error) {
    if (result.size() == 1 && result.begin().value() == -1) {
        error = result.begin().key();
        return true;
    }
    return false;
}

int show(int argc, char** argv) {
    if (argc != 1) return usageError("db");
    nlohmann::json content;
    std::string err = db::readDatabaseFile(argv[0], password(), content);
    if (!err.empty()) {
        std::fprintf(stderr, "brenox-tool db show: %s\n", err.c_str());
        return 1;
    }
    std::string text = content.dump(2);
    std::printf("%s\n", text.c_str());
    return 0;
}

bool readable(const fs::path& p, const char* cmd) {
    if (std::ifstream(p, std::ios::binary).is_open()) return true;
    std::fprintf(stderr, "brenox-tool db %s: cannot read %s\n", cmd, p.string().c_str());
    return false;
}

int inspect(int argc, char** argv) {
    if (argc != 1) return usageError("db");
    fs::path file = argv[0];
    if (!readable(file, "inspect")) return 1;
    switch (kindOf(file)) {
        case Kind::Dbc: {
            db::DbcFileParser parser;
            auto result = parser.parseFile(fs::path("/") / (file.stem().string() + ".json"),
                                           file.string(), true, "channel0", {}, "");
            std::string error;
            if (dbcFailed(result, error)) {
                std::fprintf(stderr, "brenox-tool db inspect: %s: %s\n", file.string().c_str(),
                             error.c_str());
                return 1;
            }
            auto nodes = db::DbcFileParser::readNodes(file.string(), true);
            std::string summary = db::summarizeDbc(
                result, db::DbcFileParser::selectableNodes(nodes.value_or(std::vector<std::string>{})));
            std::fwrite(summary.data(), 1, summary.size(), stdout);
            return 0;
        }
        case Kind::Ldf: {
            std::string text;
            util::readWholeFile(file, text);
            settings::SettingsStore store("");
            store.init();
            store.setString(settings::keys::kCanLin, std::string(settings::defaults::kVariantLin));
            std::string summary = db::summarizeLdfText(text, store);
            std::fwrite(summary.data(), 1, summary.size(), stdout);
            return summary.find("\nerror: ") == std::string::npos ? 0 : 1;
        }
        case Kind::Unknown:
            break;
    }
    std::fprintf(stderr, "brenox-tool db inspect: %s is neither .dbc nor .ldf\n", file.string().c_str());
    return 2;
}

int convert(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "-o") != 0) return usageError("db");
    fs::path file = argv[0];
    fs::path dir = argv[2];
    if (!readable(file, "convert")) return 1;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "brenox-tool db convert: cannot create %s: %s\n", dir.string().c_str(),
                     ec.message().c_str());
        return 1;
    }
    const std::string pw = password();
    fs::path out;
    switch (kindOf(file)) {
        case Kind::Dbc: {
            out = db::databaseFilePath(dir, db::databaseName(file.string()));
            db::DbcFileParser parser;
            auto writer = [&pw](const fs::path& p, const db::DatabaseTextSource& text) {
                return db::writeDatabaseText(p, text, pw);
            };
            auto result = parser.parseToDatabaseFile(out, file.string(), true, "channel0", {},
                                                     dir.string(), writer);
            std::string error;
            if (dbcFailed(result, error)) {
                std::fprintf(stderr, "brenox-tool db convert: %s: %s\n", file.string().c_str(),
                             error.c_str());
                return 1;
            }
            break;
        }
        case Kind::Ldf: {
            std::string text;
            util::readWholeFile(file, text);
            settings::SettingsStore store("");
            store.init();
            store.setString(settings::keys::kCanLin, std::string(settings::defaults::kVariantLin));
            store.setString(settings::keys::kApplLocalPath, dir.string());
            store.setString(settings::keys::kLdfFilePath, file.string());
            auto result = db::parseLdfText(text, store);
            if (!result.ok || !result.databasePath) {
                std::fprintf(stderr, "brenox-tool db convert: %s: %s\n", file.string().c_str(),
                             result.ok ? "no database name" : result.error.c_str());
                return 1;
            }
            out = *result.databasePath;
            std::string err = db::writeDatabaseFile(out, result.database, pw);
            if (!err.empty()) {
                std::fprintf(stderr, "brenox-tool db convert: %s\n", err.c_str());
                return 1;
            }
            break;
        }
        case Kind::Unknown:
            std::fprintf(stderr, "brenox-tool db convert: %s is neither .dbc nor .ldf\n",
                         file.string().c_str());
            return 2;
    }
    std::printf("%s\n", out.string().c_str());
    return 0;
}

}  // namespace

int runDb(int argc, char** argv) {
    if (argc < 1) return usageError("db");
    if (std::strcmp(argv[0], "show") == 0) return show(argc - 1, argv + 1);
    if (std::strcmp(argv[0], "inspect") == 0) return inspect(argc - 1, argv + 1);
    if (std::strcmp(argv[0], "convert") == 0) return convert(argc - 1, argv + 1);
    return usageError("db");
}

}  // namespace brenox::tool
