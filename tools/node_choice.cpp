/*
 * Turns a comma-separated node selection into an on/off flag per node. The list starts from
 * db::selectAllNodes, and one left-to-right pass trims each item, checks it and changes the flags.
 * The first bad item ends the pass with an error text and no partial result.
 */
#include "node_choice.h"

#include <algorithm>

namespace brenox::tool {
namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
    return out.empty() ? std::string("none") : out;
}

}  // namespace

std::optional<db::NodeChoices> chooseNodes(std::string_view choice,
                                           const std::vector<std::string>& nodes, bool lin,
                                           std::string& error) {
    db::NodeChoices out = db::selectAllNodes(nodes);
    // In LIN, index 0 stays on even for "none", which never reaches the master check further down.
    auto setAll = [&](bool on) {
        for (std::size_t i = 0; i < out.size(); ++i) out[i].second = on || (lin && i == 0);
    };
    std::size_t position = 0;
    // `<=` lets an empty text or a trailing comma yield one last empty item, which is rejected:
    // "A=1," has size 4, and start reaches 4.
    for (std::size_t start = 0; start <= choice.size(); ++position) {
        std::size_t comma = std::min(choice.find(',', start), choice.size());
        std::string_view item = trimmed(choice.substr(start, comma - start));
        start = comma + 1;
        if (item.empty()) {
            error = "--nodes: empty item";
            return std::nullopt;
        }
        // Later in the list these words have no '=' and fail as malformed.
        if (position == 0 && (item == "all" || item == "none")) {
            setAll(item == "all");
            continue;
        }
        // Splitting at the last '=' allows one inside a name: "A=B=1" sets node "A=B".
        std::size_t eq = item.rfind('=');
        std::string_view value =
            eq == item.npos ? std::string_view() : trimmed(item.substr(eq + 1));
        if (eq == item.npos || (value != "0" && value != "1")) {
            error = "--nodes: " + std::string(item) + ": expected NAME=0 or NAME=1";
            return std::nullopt;
        }
        std::string_view name = trimmed(item.substr(0, eq));
        auto it = std::find_if(out.begin(), out.end(), [&](auto& n) { return n.first == name; });
        if (it == out.end()) {
            error = "--nodes: no node " + std::string(name) +
                    " in the database (nodes: " + joined(nodes) + ")";
            return std::nullopt;
        }
        if (lin && it == out.begin() && value == "0") {
            error =
                "--nodes: " + std::string(name) + " is the LIN master, which is always simulated";
            return std::nullopt;
        }
        // A repeated name is accepted; its last value wins.
        it->second = value == "1";
    }
    return out;
}

}  // namespace brenox::tool
