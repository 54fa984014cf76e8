/*
 * Carries out the DBC parse for a worker thread, using only its arguments. The parser writes the
 * database file through a callback, and the source is then kept for physical values if the parse
 * gave a result.
 */
#include "db/demo_dbc_worker.h"

#include <filesystem>

#include "brenox/db/database_file.h"
#include "brenox/db/dbc_parser.h"
#include "brenox/db/physical_values.h"
#include "brenox/util/console.h"

namespace brenox::app {

nlohmann::json parseDbcInWorker(const std::string& fileSave, const std::string& source, bool isFile,
                                const std::string& channel,
                                const std::vector<std::pair<std::string, bool>>& nodes,
                                const std::string& localPath, const std::string& password) {
    db::NodeSelection selection;
    // If a name occurs twice, the later pair wins: {"A", true} followed by {"A", false} leaves "A"
    // false.
    for (const auto& [name, simulated] : nodes) selection[name] = simulated;
    db::DbcFileParser parser;
    // The parser hands path and text to the callback, which adds the password, so the parser
    // itself does not receive it.
    nlohmann::json reply = parser.parseToDatabaseFile(
        fileSave, source, isFile, channel, std::move(selection), localPath,
        [password](const std::filesystem::path& p, const db::DatabaseTextSource& text) {
            return db::writeDatabaseText(p, text, password);
        });
    // Keeping the source needs a local folder and a reply with this key. A failure here is only
    // logged, and the reply goes back unchanged.
    if (!localPath.empty() && reply.contains("ZurazaZurData")) {
        const std::string err = db::keepPhysicalSource(fileSave, source, isFile, false);
        if (!err.empty()) util::consoleLine("physical values unavailable: " + err);
    }
    return reply;
}

std::vector<std::string> demoDbcNodes(const std::string& text) {
    auto nodes = db::DbcFileParser::readNodes(text, false);
    return nodes ? db::DbcFileParser::selectableNodes(*nodes) : std::vector<std::string>{};
}

}  // namespace brenox::app
