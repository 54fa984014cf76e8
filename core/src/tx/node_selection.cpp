/*
 * Tracks which nodes are ticked as simulated and which channel is chosen, and returns both as one
 * result. open loads the list with all nodes ticked, tick and pressSelect change the flags, and ok
 * collects them by name. Outside the CAN variant, tick and pressSelect keep the first node ticked.
 */
#include "brenox/tx/node_selection.h"

#include "brenox/link/commands.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/tx/tx_texts.h"

namespace brenox::tx {

void NodeSelection::open(std::vector<std::string> nodes, bool canVariant,
                         const settings::SettingsStore& store, std::string_view currentChannel) {
    nodes_.clear();
    for (auto& name : nodes) nodes_.push_back({std::move(name), true});
    can_ = canVariant;
    if (canVariant) selectState_ = 1;
    // A channel saved earlier wins over the one passed in.
    channel_ = store.stringOr(settings::keys::kCanChannel, currentChannel);
}

NodeSelectionResult NodeSelection::demo(const std::vector<std::string>& nodes) const {
    NodeSelectionResult r{{}, std::string(settings::defaults::kChannel0)};
    for (const auto& name : nodes) r.nodeMap[name] = true;
    return r;
}

std::string_view NodeSelection::title() const {
    return can_ ? texts::kNodesTitleCan : texts::kNodesTitleLin;
}

std::string_view NodeSelection::selectLabel() const {
    return texts::kSelectLabels[static_cast<std::size_t>(selectState_)];
}

void NodeSelection::chooseChannel(settings::SettingsStore& store, std::string_view channel) {
    channel_ = channel;
    store.setString(settings::keys::kCanChannel, channel_);
}

void NodeSelection::tick(std::size_t index, bool simulated) {
    if (index >= nodes_.size()) return;
    if (!can_ && index == 0) simulated = true;
    nodes_[index].simulated = simulated;
}

void NodeSelection::pressSelect() {
    // Wraps around, so the index stays within the labels that selectLabel reads. State 1 ticks all
    // nodes; the others clear them, except the first one outside CAN.
    selectState_ = (selectState_ + 1) % static_cast<int>(texts::kSelectLabels.size());
    for (std::size_t i = 0; i < nodes_.size(); ++i)
        nodes_[i].simulated = selectState_ == 1 || (!can_ && i == 0);
}

NodeSelectionResult NodeSelection::ok() const {
    NodeSelectionResult r{{}, channel_};
    // Nodes that share a name end up as one map entry, holding the flag of the last.
    for (const auto& node : nodes_) r.nodeMap[node.name] = node.simulated;
    return r;
}

std::optional<std::string> commandBeforeConfiguration(bool portExists) {
    if (!portExists) return std::nullopt;
    return link::cmd::stopAllTasks();
}

}  // namespace brenox::tx
