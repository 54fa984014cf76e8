#pragma once

// Which nodes of a new database the box simulates, and on which CAN channel: the model behind the
// simulation-node dialog. The home page keeps one for the application (the select button's state
// outlives a dialog); the dialog widget draws `nodes()`, `selectLabel()` and `channel()` and
// forwards ticks and presses.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::tx {

struct SimulatedNode {
    std::string name;
    bool simulated = true;
};

// What "OK" hands to the configuration builder.
struct NodeSelectionResult {
    std::map<std::string, bool> nodeMap;
    std::string channel;
};

class NodeSelection {
public:
    // Opens the dialog for a database: every node simulated; for CAN (a DBC) the select button
    // shows "UnselectAll". The channel comes from "CAN_CHANNEL", else `currentChannel`.
    void open(std::vector<std::string> nodes, bool canVariant, const settings::SettingsStore& store,
              std::string_view currentChannel = "channel0");
    // The demo database: no dialog, every node simulated, channel "channel0".
    NodeSelectionResult demo(const std::vector<std::string>& nodes) const;

    std::string_view title() const;
    const std::vector<SimulatedNode>& nodes() const { return nodes_; }
    std::string_view selectLabel() const;
    const std::string& channel() const { return channel_; }
    bool canVariant() const { return can_; }

    // Stores the channel in "CAN_CHANNEL" at once.
    void chooseChannel(settings::SettingsStore& store, std::string_view channel);
    // In LIN the master (first node) stays ticked.
    void tick(std::size_t index, bool simulated);
    void pressSelect();

    // "OK": the node map and channel for the configuration ("done").
    NodeSelectionResult ok() const;

private:
    std::vector<SimulatedNode> nodes_;
    bool can_ = true;
    int selectState_ = 1;
    std::string channel_ = "channel0";
};

// After "OK" the configuration starts by stopping the box's tasks (when a port exists).
std::optional<std::string> commandBeforeConfiguration(bool portExists);

}  // namespace brenox::tx
