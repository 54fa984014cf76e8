/*
 * Checks how taps choose signals for a display slot and how a message list is filtered by
 * identifier. A slot is stored as text, with the message number, a slash and the signal numbers
 * separated by semicolons. Tapping takes that text and returns the new one, so each result is the
 * input of the next tap. The variant that works on the store adds reading and writing the slot and
 * marks the configuration as changed.
 */
#include "brenox/live/slot_selection.h"

#include <gtest/gtest.h>

#include "brenox/live/assignments.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "protocol_test_util.h"

using namespace brenox::live;
namespace keys = brenox::settings::keys;

namespace {

// One tap and the slot text and selection state expected right after it.
struct Tap {
    int message;
    int signal;
    const char* stored;  // afterwards
    bool selected;
};

// Taps build on each other: the text a tap really returned goes into the next one, so one wrong
// step can make later rows fail too.
void runTaps(const char* start, bool chart, std::initializer_list<Tap> taps) {
    std::string stored = start;
    for (const Tap& t : taps) {
        SCOPED_TRACE(std::string(chart ? "chart " : "single ") + start + " tap " +
                     std::to_string(t.message) + "/" + std::to_string(t.signal));
        TapResult r = tapSignal(stored, t.message, t.signal, chart);
        EXPECT_EQ(r.stored, t.stored);
        EXPECT_EQ(r.selected, t.selected);
        stored = r.stored;
    }
}

}  // namespace

// Signals sort by number, so 10 follows 5. Removing the last one leaves "3/" with the message
// still there. In "2/;1;;1;4", tapping 1 removes both copies and drops the empty entries, leaving
// "2/4".
TEST(SlotSelection, ChartSlotsToggleAndKeepSignalsAscending) {
    runTaps("", true,
            {{3, 5, "3/5", true},
             {3, 2, "3/2;5", true},
             {3, 10, "3/2;5;10", true},
             {3, 5, "3/2;10", false},
             {3, 10, "3/2", false},
             {3, 2, "3/", false},
             {3, 7, "3/7", true}});
    // Signals of another message do not mix into the new one's list.
    runTaps("3/2;5", true, {{4, 1, "4/1", true}, {4, 1, "4/", false}});
    // A stored list with empty entries and a duplicate of the tapped signal.
    runTaps("2/;1;;1;4", true, {{2, 1, "2/4", false}, {2, 0, "2/0;4", true}});
}

// While a signal is chosen, a tap on a different one is ignored; only tapping the same one again
// clears it. Text lacking a message or a signal counts as no choice, so the next tap is accepted.
TEST(SlotSelection, SingleChoiceSlotsMustBeClearedFirst) {
    runTaps("1/4", false,
            {{1, 3, "1/4", false},
             {2, 4, "1/4", false},
             {0, 0, "1/4", false},
             {1, 4, "1/", false},
             {2, 6, "2/6", true}});
    for (const char* empty : {"", "4/", "/3", "garbage"})
        runTaps(empty, false, {{0, 2, "0/2", true}});
}

TEST(SlotSelection, TapsOnTheStoreWriteTheSlotAndMarkTheChange) {
    brenox::test::ScratchStore s;
    // Set before the slot keys are built, because the channel is part of the key.
    s.store.setString(keys::kCanChannel, "channel1");
    const std::string gauge = brenox::settings::slotKey(s.store, keys::kSlotGauge, 2);
    const std::string chart = brenox::settings::slotKey(s.store, keys::kSlotPlot, 0);
    EXPECT_TRUE(isChartSlot(chart));
    EXPECT_FALSE(isChartSlot(gauge));
    EXPECT_FALSE(isChartSlot(brenox::settings::slotKey(s.store, keys::kSlotIcon, 2)));

    EXPECT_TRUE(tapSignal(s.store, gauge, 1, 4).selected);
    EXPECT_EQ(s.store.getString("CAN Variantchannel1GAUGE_ELEMENTS2"), "1/4");
    EXPECT_EQ(s.store.getBool(keys::kConfigChanger), true);
    // Reset so that the check below can only pass if the ignored tap sets the mark again.
    s.store.setBool(keys::kConfigChanger, false);
    EXPECT_FALSE(tapSignal(s.store, gauge, 1, 3).selected);  // no effect, still a change mark
    EXPECT_EQ(s.store.getBool(keys::kConfigChanger), true);

    // An older list-valued slot is read through its first element.
    s.store.setStringList(chart, {"2/1", "9/9"});
    // "2/1" is used and "9/9" is dropped. Adding signal 0 gives "2/0;1", and the slot now holds
    // plain text instead of a list.
    EXPECT_TRUE(tapSignal(s.store, chart, 2, 0).selected);
    EXPECT_EQ(s.store.getString(chart), "2/0;1");

    EXPECT_EQ(selectedSignals("2/0;1", 2), (std::vector<int>{0, 1}));
    EXPECT_TRUE(selectedSignals("2/0;1", 3).empty());
    EXPECT_TRUE(selectedSignals("", 0).empty());
}

TEST(SlotSelection, FilterMatchesIdentifiersFromTwoCharacters) {
    // Input below two characters gives an empty filter. Otherwise the text gets one "0x" prefix
    // with a small x, and the rest becomes capitals, whether or not it is hexadecimal.
    const std::pair<const char*, const char*> norm[] = {
        {"", ""},         {"1", ""},    {"1a", "0x1A"},   {"0x1a3", "0x1A3"},
        {"0X1a", "0x1A"}, {"0x", "0x"}, {"abS", "0xABS"},
    };
    for (const auto& [in, out] : norm) EXPECT_EQ(normaliseFilter(in), out) << in;

    const std::vector<std::string> names = {"Engine 0x1A3", "Gear 0x2A0", "Brake 0x1A0",
                                            "Door 0x3FF"};
    struct Case {
        const char* text;
        // Positions in the name list, in list order. For example, "1a" becomes "0x1A", which is
        // found in the names at 0 and 2.
        std::vector<int> shown;
    } cases[] = {
        {"", {0, 1, 2, 3}},       {"1", {0, 1, 2, 3}},  // one character filters nothing
        {"1a", {0, 2}},           {"0x1a3", {0}},      {"2a", {1}},
        {"a0", {0, 1, 2, 3}},      // the text follows "0x": "0xA0" is in no name
        {"zz", {0, 1, 2, 3}},      // no match shows all
        {"engine", {0, 1, 2, 3}},  // names are matched as identifiers
    };
    for (const auto& c : cases) EXPECT_EQ(filterMessages(names, c.text), c.shown) << c.text;
}
