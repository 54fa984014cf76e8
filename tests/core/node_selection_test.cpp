/*
 * Checks the choice of simulated nodes by pressing its buttons and comparing ticks, label and
 * result after each step. One table drives the same selection for CAN and LIN nodes, where the
 * first LIN node cannot be unticked. A second test follows the channel through the settings store
 * into the result. Each open() starts over with all nodes ticked, so steps build on each other
 * only until the next one.
 */
#include "brenox/tx/node_selection.h"

#include <gtest/gtest.h>

#include "brenox/settings/keys.h"
#include "protocol_test_util.h"

using namespace brenox::tx;
namespace keys = brenox::settings::keys;

namespace {
std::vector<bool> ticks(const NodeSelection& n) {
    std::vector<bool> out;
    for (const auto& node : n.nodes()) out.push_back(node.simulated);
    return out;
}
}  // namespace

TEST(NodeSelection, SelectButtonCyclesForCanAndLin) {
    struct Step {
        const char* press;  // "select", or "tick N on/off"
        std::vector<bool> ticks;
        const char* label;
    };
    // The label follows the select button alone: ticking single nodes leaves it as it was, even
    // when the ticks are mixed. In the LIN case select leaves node 0 ticked, and unticking it, or
    // a node 9 that does not exist, changes nothing.
    struct Case {
        const char* name;
        bool can;
        std::vector<Step> steps;
    } cases[] = {
        {"dbc",
         true,
         {{"", {true, true, true}, "UnselectAll"},
          {"select", {false, false, false}, "SelectAll"},
          {"tick 1 on", {false, true, false}, "SelectAll"},
          {"select", {true, true, true}, "UnselectAll"},
          {"tick 0 off", {false, true, true}, "UnselectAll"}}},
        {"ldf",
         false,
         {{"", {true, true, true}, "UnselectAll"},
          {"select", {true, false, false}, "SelectAll"},
          {"tick 0 off", {true, false, false}, "SelectAll"},
          {"tick 2 on", {true, false, true}, "SelectAll"},
          {"select", {true, true, true}, "UnselectAll"},
          {"tick 0 off", {true, true, true}, "UnselectAll"},
          {"tick 9 off", {true, true, true}, "UnselectAll"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store and selection for each case, so the LIN run inherits nothing from the CAN
        // run.
        brenox::test::ScratchStore s;
        NodeSelection n;
        n.open({"Master", "Slave1", "Slave2"}, c.can, s.store);
        for (const auto& step : c.steps) {
            // The empty press of the first step does nothing and so checks the state right after
            // open().
            std::string press = step.press;
            if (press == "select") {
                n.pressSelect();
            } else if (press.starts_with("tick")) {
                // For "tick 1 on" the text from position 5 is "1 on"; stoul reads the 1 and stops
                // at the space, and the ending gives true.
                n.tick(std::stoul(press.substr(5)), press.ends_with(" on"));
            }
            SCOPED_TRACE(press);
            EXPECT_EQ(ticks(n), step.ticks);
            EXPECT_EQ(n.selectLabel(), step.label);
        }
    }
}

TEST(NodeSelection, TitleChannelAndResult) {
    brenox::test::ScratchStore s;
    NodeSelection n;
    n.open({"ECU1", "ECU2"}, true, s.store, "channel1");
    EXPECT_EQ(n.title(), "checkin simulation nodes:");
    EXPECT_EQ(n.channel(), "channel1");  // the application's channel when none is stored
    // The choice goes to the store at once, without waiting for ok(), and from then on it wins
    // over the channel given to open().
    n.chooseChannel(s.store, "channel0");
    EXPECT_EQ(s.store.getString(keys::kCanChannel), "channel0");
    n.tick(1, false);
    NodeSelectionResult r = n.ok();
    EXPECT_EQ(r.channel, "channel0");
    // Unticked nodes stay in the map with false instead of being left out.
    EXPECT_EQ(r.nodeMap, (std::map<std::string, bool>{{"ECU1", true}, {"ECU2", false}}));
    EXPECT_EQ(commandBeforeConfiguration(true), "STOP_ALL_TASKS");
    EXPECT_FALSE(commandBeforeConfiguration(false));

    // A new DBC opens with everything ticked again.
    n.pressSelect();
    n.open({"ECU1", "ECU2"}, true, s.store);
    EXPECT_EQ(ticks(n), (std::vector<bool>{true, true}));
    EXPECT_EQ(n.selectLabel(), "UnselectAll");

    n.open({"Master"}, false, s.store);
    EXPECT_EQ(n.title(), "checkin simulation slaves:");

    // The demo result takes its own node names, all ticked, and not the Master opened above; the
    // channel is still the stored one.
    NodeSelectionResult demo = n.demo({"A", "B"});
    EXPECT_EQ(demo.channel, "channel0");
    EXPECT_EQ(demo.nodeMap, (std::map<std::string, bool>{{"A", true}, {"B", true}}));
}
