#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace brenox::app {

// Body of the DBC parse worker: DbcFileParser::parseToDatabaseFile, writing the database file
// with `password`. Worker thread; it touches nothing but its arguments. Kept apart from the parse
// worker rules because the two headers name different node-selection types alike.
nlohmann::json parseDbcInWorker(const std::string& fileSave, const std::string& source, bool isFile,
                                const std::string& channel,
                                const std::vector<std::pair<std::string, bool>>& nodes,
                                const std::string& localPath, const std::string& password);

// The node names of a DBC text a user can choose from (none when it has no node list).
std::vector<std::string> demoDbcNodes(const std::string& text);

}  // namespace brenox::app
