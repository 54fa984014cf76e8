#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "brenox/db/database_file.h"
#include "brenox/settings/keys.h"
#include "commands.h"

namespace brenox::tool {
namespace {

// The tool has no settings store: BRENOX_DB_PASSWORD overrides the built-in password.
std::string password() {
    if (const char* p = std::getenv("BRENOX_DB_PASSWORD")) return p;
    return std::string(settings::defaults::kDatabasePassword);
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

}  // namespace

int runDb(int argc, char** argv) {
    if (argc < 1) return usageError("db");
    if (std::strcmp(argv[0], "show") == 0) return show(argc - 1, argv + 1);
    if (std::strcmp(argv[0], "inspect") == 0 || std::strcmp(argv[0], "convert") == 0) {
        std::fprintf(stderr, "brenox-tool db %s: not available yet\n", argv[0]);
        return 1;
    }
    return usageError("db");
}

}  // namespace brenox::tool
