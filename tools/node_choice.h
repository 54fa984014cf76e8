#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brenox/db/parse_worker.h"

namespace brenox::tool {

// The nodes of a database that the box simulates, from the text of `db convert --nodes`:
// "all" (what the application starts a new database with), "none", or items NAME=1 / NAME=0
// separated by commas, applied from left to right; "all" and "none" may open such a list
// ("none,Gateway=1"). A node the text does not name stays simulated. In LIN the first node (the
// master) is always simulated, as the application's node dialog keeps it. Returns the nodes in
// their database order, or nullopt and an error text (unknown node, bad value, empty item).
std::optional<db::NodeChoices> chooseNodes(std::string_view choice,
                                           const std::vector<std::string>& nodes, bool lin,
                                           std::string& error);

}  // namespace brenox::tool
