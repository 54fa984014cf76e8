/*
 * Prints, summarizes and creates database files, with runDb choosing the action from the first
 * argument and passing on the rest. A conversion branches on the file extension: DBC and LDF
 * sources are parsed here, while an ARXML file first goes through an external converter whose DBC
 * files then take the DBC path one by one. Both paths settle the node choice before they create
 * the folder, then write the database and finally keep the source beside it. Status 1 stands for a
 * file or its content that failed, 2 for wrong usage, a wrong node choice or an unsupported
 * extension.
 */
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
#include "brenox/db/physical_values.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/atomic_file.h"
#include "arxml_run.h"
#include "commands.h"
#include "node_choice.h"

namespace brenox::tool {
namespace {

namespace fs = std::filesystem;

// The tool has no settings store: BRENOX_DB_PASSWORD overrides the built-in password.
std::string password() {
    // Only an unset variable gives nullptr, so one that is set but empty still replaces the
    // built-in password.
    if (const char* p = std::getenv("BRENOX_DB_PASSWORD")) return p;
    return std::string(settings::defaults::kDatabasePassword);
}

// Unknown covers every other extension, and a file with none.
enum class Kind { Dbc, Ldf, Arxml, Unknown };

// Judges by the last extension alone, in any letter case, and never opens the file: "BUS.DBC" is
// Dbc, "bus.dbc.txt" is Unknown.
Kind kindOf(const fs::path& p) {
    std::string ext = p.extension().string();
    // std::tolower is undefined for negative values other than EOF, and plain char may be signed,
    // hence the cast to unsigned char first.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".dbc") return Kind::Dbc;
    if (ext == ".ldf") return Kind::Ldf;
    if (ext == ".arxml") return Kind::Arxml;
    return Kind::Unknown;
}

// The error result of a DBC parse is an object with one text key whose value is -1.
bool dbcFailed(const nlohmann::json& result, std::string& error) {
    // The size test comes first because begin() of an empty result must not be dereferenced.
    // {"some text": -1} yields the error "some text"; a single key with another value counts as a
    // parsed result.
    if (result.size() == 1 && result.begin().value() == -1) {
        error = result.begin().key();
        return true;
    }
    return false;
}

int show(int argc, char** argv) {
    if (argc != 1) return usageError("db");
    nlohmann::json content;
    // An empty string means success, here and in the other calls that return err; content is used
    // only after that test.
    std::string err = db::readDatabaseFile(argv[0], password(), content);
    if (!err.empty()) {
        std::fprintf(stderr, "brenox-tool db show: %s\n", err.c_str());
        return 1;
    }
    std::string text = content.dump(2);
    std::printf("%s\n", text.c_str());
    return 0;
}

// Tests for a directory first, since some platforms let a stream open one. The error_code overload
// does not throw: if the test itself fails it returns false, and opening the file decides. The
// stream is a temporary, so the file is closed again before the parsers open it.
bool readable(const fs::path& p, const char* cmd) {
    std::error_code ec;
    if (!fs::is_directory(p, ec) && std::ifstream(p, std::ios::binary).is_open()) return true;
    std::fprintf(stderr, "brenox-tool db %s: cannot read %s\n", cmd, p.string().c_str());
    return false;
}

bool makeFolder(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Tests ec and not the return value, because create_directories also returns false when the
    // folder already exists, which is fine here.
    if (!ec) return true;
    std::fprintf(stderr, "brenox-tool db convert: cannot create %s: %s\n", dir.string().c_str(),
                 ec.message().c_str());
    return false;
}

// Prints a summary without asking for a password or writing a database through the writers that
// convert uses.
int inspect(int argc, char** argv) {
    if (argc != 1) return usageError("db");
    fs::path file = argv[0];
    if (!readable(file, "inspect")) return 1;
    switch (kindOf(file)) {
        case Kind::Dbc: {
            db::DbcFileParser parser;
            // The first path is built from the stem alone: "/data/body.dbc" gives "/body.json",
            // whatever folder the source is in.
            auto result = parser.parseFile(fs::path("/") / (file.stem().string() + ".json"),
                                           file.string(), true, "channel0", {}, "");
            std::string error;
            if (dbcFailed(result, error)) {
                std::fprintf(stderr, "brenox-tool db inspect: %s: %s\n", file.string().c_str(),
                             error.c_str());
                return 1;
            }
            // A node list that cannot be read becomes an empty one, so the summary is still
            // printed.
            auto nodes = db::DbcFileParser::readNodes(file.string(), true);
            std::string summary = db::summarizeDbc(
                result,
                db::DbcFileParser::selectableNodes(nodes.value_or(std::vector<std::string>{})));
            std::fwrite(summary.data(), 1, summary.size(), stdout);
            return 0;
        }
        case Kind::Ldf: {
            std::string text;
            if (!util::readWholeFile(file, text)) {
                std::fprintf(stderr, "brenox-tool db inspect: cannot read %s\n", file.string().c_str());
                return 1;
            }
            // The summarizer takes its variant from a settings store, so a local one is set up for
            // this call and marked as LIN.
            settings::SettingsStore store("");
            store.init();
            store.setString(settings::keys::kCanLin, std::string(settings::defaults::kVariantLin));
            std::string summary = db::summarizeLdfText(text, store);
            std::fwrite(summary.data(), 1, summary.size(), stdout);
            // The summary is printed even when it reports a problem; the exit status is then taken
            // from the text. Only "error: " at the start of a line after the first one counts, so
            // the words inside a line do not turn the status into 1.
            return summary.find("\nerror: ") == std::string::npos ? 0 : 1;
        }
        case Kind::Arxml:
        // Unlike convert, inspect does not take ARXML, so it ends in the same message as an
        // unknown extension.
        case Kind::Unknown:
            break;
    }
    std::fprintf(stderr, "brenox-tool db inspect: %s is neither .dbc nor .ldf\n",
                 file.string().c_str());
    return 2;
}

// The options of convert: the output folder and the --nodes text.
struct ConvertTarget {
    // Has no default: convert refuses to run without -o.
    fs::path dir;
    std::string nodeChoice = "all";
};

// The source beside the database file, for physical values ("trace decode --physical").
int keepSource(const fs::path& databaseFile, const fs::path& source, bool lin) {
    // Runs after the database file was written. If it fails, the status is 1 and nothing here
    // removes that database file.
    const std::string err = db::keepPhysicalSource(databaseFile, source.string(), true, lin);
    if (err.empty()) return 0;
    std::fprintf(stderr, "brenox-tool db convert: %s\n", err.c_str());
    return 1;
}

// Converts one DBC, given by the user or produced from an ARXML. The path in out is meant for
// printing only when the result is 0, since it is set before the parse has succeeded.
int convertDbc(const fs::path& file, const ConvertTarget& target, fs::path& out) {
    std::string error;
    auto names = db::DbcFileParser::readNodes(file.string(), true);
    auto nodes =
        chooseNodes(target.nodeChoice,
                    db::DbcFileParser::selectableNodes(names.value_or(std::vector<std::string>{})),
                    false, error);
    // Leaving here, before makeFolder, means that a wrong --nodes text creates no folder.
    if (!nodes) {
        std::fprintf(stderr, "brenox-tool db convert: %s: %s\n", file.string().c_str(),
                     error.c_str());
        return 2;
    }
    if (!makeFolder(target.dir)) return 1;
    db::NodeSelection selection(nodes->begin(), nodes->end());
    out = db::databaseFilePath(target.dir, db::databaseName(file.string()));
    const std::string pw = password();
    // The parser produces the text and this callback encrypts and stores it, so the password is
    // not among the parser's arguments. It holds pw by reference, so pw must outlive the parse
    // call below.
    auto writer = [&pw](const fs::path& p, const db::DatabaseTextSource& text) {
        return db::writeDatabaseText(p, text, pw);
    };
    db::DbcFileParser parser;
    auto result = parser.parseToDatabaseFile(out, file.string(), true, "channel0",
                                             std::move(selection), target.dir.string(), writer);
    if (dbcFailed(result, error)) {
        std::fprintf(stderr, "brenox-tool db convert: %s: %s\n", file.string().c_str(),
                     error.c_str());
        return 1;
    }
    return keepSource(out, file, false);
}

// Same order as convertDbc, but the parser returns the database content and its path, and the
// writing happens here.
int convertLdf(const fs::path& file, const ConvertTarget& target, fs::path& out) {
    std::string text;
    if (!util::readWholeFile(file, text)) {
        std::fprintf(stderr, "brenox-tool db convert: cannot read %s\n", file.string().c_str());
        return 1;
    }
    // The prepared lines serve both the node list and the parse; the raw text is kept for
    // locateLdfError.
    auto lines = db::LdfParserClass::prepareLines(text);
    auto names = db::LdfParserClass::getLinNodes(lines);
    std::string error;
    auto nodes = chooseNodes(target.nodeChoice, names, true, error);
    if (!nodes) {
        std::fprintf(stderr, "brenox-tool db convert: %s: %s\n", file.string().c_str(),
                     error.c_str());
        return 2;
    }
    if (!makeFolder(target.dir)) return 1;
    // The LDF parser reads the variant, the target folder and the source path from a settings
    // store, so they must be set before it runs.
    settings::SettingsStore store("");
    store.init();
    store.setString(settings::keys::kCanLin, std::string(settings::defaults::kVariantLin));
    store.setString(settings::keys::kApplLocalPath, target.dir.string());
    store.setString(settings::keys::kLdfFilePath, file.string());
    // parseLdfText with the chosen nodes in place of every node.
    db::LdfParserClass parser(store);
    // The second name is passed before the first. With one name the former is empty, with none
    // both are, so neither index runs past the end.
    auto result = parser.getSignals(lines, names.size() > 1 ? names[1] : std::string(),
                                    names.empty() ? std::string() : names[0], *nodes);
    // Gets the raw text and the result to work on, so it has to run before result.error is
    // printed.
    db::locateLdfError(text, result);
    // A parse that is ok but has no path also fails, since there would be nowhere to write; only
    // then is the message "no database name".
    if (!result.ok || !result.databasePath) {
        std::fprintf(stderr, "brenox-tool db convert: %s: %s\n", file.string().c_str(),
                     result.ok ? "no database name" : result.error.c_str());
        return 1;
    }
    out = *result.databasePath;
    std::string err = db::writeDatabaseFile(out, result.database, password());
    if (!err.empty()) {
        std::fprintf(stderr, "brenox-tool db convert: %s\n", err.c_str());
        return 1;
    }
    return keepSource(out, file, true);
}

// One database file per bus of the ARXML, each printed as it is written.
int convertArxml(const fs::path& file, const ConvertTarget& target) {
    std::string looked;
    // Fills looked with the places searched, which the message below needs when the path comes
    // back empty.
    const fs::path program = findArxmlConverter(looked);
    if (program.empty()) {
        std::fprintf(stderr,
                     "brenox-tool db convert: no ARXML converter found (looked in %s); set "
                     "BRENOX_ARXML_CONVERTER to the program\n",
                     looked.c_str());
        return 1;
    }
    const ConverterRun run = runArxmlConverter(program, file);
    if (!run.error.empty()) {
        std::fprintf(stderr, "brenox-tool db convert: %s: %s\n", file.string().c_str(),
                     run.error.c_str());
        return 1;
    }
    // The same folder and node choice apply to each bus. The first failure ends the loop: if the
    // second of three buses fails, the first file stays and its path is already on stdout, while
    // the third is not attempted.
    for (const auto& dbc : run.dbcs) {
        fs::path out;
        if (int code = convertDbc(dbc, target, out); code != 0) return code;
        std::printf("%s\n", out.string().c_str());
    }
    return 0;
}

// FILE followed by "-o DIR" and optionally "--nodes CHOICE", in either order.
int convert(int argc, char** argv) {
    if (argc < 1) return usageError("db");
    fs::path file = argv[0];
    ConvertTarget target;
    bool haveDir = false;
    // Options come in pairs from index 1, so i is an option and i + 1 its value. An option at the
    // very end has no value and is a usage error; of a repeated option the last one wins.
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 >= argc) return usageError("db");
        if (std::strcmp(argv[i], "-o") == 0) {
            target.dir = argv[i + 1];
            haveDir = true;
        } else if (std::strcmp(argv[i], "--nodes") == 0) {
            target.nodeChoice = argv[i + 1];
        } else {
            return usageError("db");
        }
    }
    if (!haveDir) return usageError("db");
    if (!readable(file, "convert")) return 1;
    fs::path out;
    int code = 0;
    switch (kindOf(file)) {
        case Kind::Dbc:
            code = convertDbc(file, target, out);
            break;
        case Kind::Ldf:
            code = convertLdf(file, target, out);
            break;
        case Kind::Arxml:
            // Returns at once because convertArxml has printed its paths itself; the code after
            // the switch prints exactly one.
            return convertArxml(file, target);
        case Kind::Unknown:
            std::fprintf(stderr, "brenox-tool db convert: %s is neither .dbc, .arxml nor .ldf\n",
                         file.string().c_str());
            return 2;
    }
    if (code != 0) return code;
    // Only the path goes to stdout and messages go to stderr, so a script can capture the name.
    std::printf("%s\n", out.string().c_str());
    return 0;
}

}  // namespace

// Strips the action's name, so that each handler finds its first own argument in argv[0].
int runDb(int argc, char** argv) {
    if (argc < 1) return usageError("db");
    if (std::strcmp(argv[0], "show") == 0) return show(argc - 1, argv + 1);
    if (std::strcmp(argv[0], "inspect") == 0) return inspect(argc - 1, argv + 1);
    if (std::strcmp(argv[0], "convert") == 0) return convert(argc - 1, argv + 1);
    return usageError("db");
}

}  // namespace brenox::tool
