/*
 * Feeds hand-made frames and status reports to the live statistics and compares the texts and
 * counts they produce. Bus load is counted in windows whose borders are set by the frame times
 * passed in, not by a clock. Value statistics take a frame with its field widths, cut out the
 * field a cell is assigned to and count its values. The remaining tests cover the channel notices
 * and the idle state of the link.
 */
#include "brenox/live/bus_statistics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "brenox/live/value_statistics.h"

using namespace brenox::live;
using Counts = std::vector<std::pair<std::string, int>>;

// The frames at 0 and at closeAt count as well, so 3998 in between make 4000, which is 100 %; one
// frame is therefore worth 0.025 %, and 200 give 5 %. A window closes only when more than
// 1'000'000 microseconds have passed, and until then the tooltip keeps its old figure.
TEST(BusLoad, WindowsOfOneSecond) {
    struct Case {
        const char* name;
        int framesBeforeClose;  // at t = 500 000, after the first frame at t = 0
        std::uint64_t closeAt;
        bool closes;
        std::string tooltip;
    } cases[] = {
        {"4000 frames", 3998, 1'000'001, true, "busload 100.00 %"},
        {"200 frames", 198, 1'000'001, true, "busload 5.00 %"},
        {"two frames", 0, 1'000'001, true, "busload 0.05 %"},
        {"exactly one second stays open", 198, 1'000'000, false, "busload 0.00 %"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BusLoad load;
        EXPECT_EQ(load.tooltip(), "busload 0.00 %");
        EXPECT_FALSE(load.calcuBusLoad(0));
        for (int i = 0; i < c.framesBeforeClose; ++i) EXPECT_FALSE(load.calcuBusLoad(500'000));
        EXPECT_EQ(load.calcuBusLoad(c.closeAt), c.closes);
        EXPECT_EQ(load.tooltip(), c.tooltip);
    }

    // The closing frame starts the next window with a count of 0.
    BusLoad load;
    load.calcuBusLoad(5'000'000);  // the first window starts at the first frame
    EXPECT_TRUE(load.calcuBusLoad(6'000'001));
    EXPECT_EQ(load.tooltip(), "busload 0.05 %");
    // The window began at 6'000'001, so this frame comes exactly one second later and leaves it
    // open. With the next frame that makes two, or 0.05 %; had the closing frame been counted
    // again, there would be three.
    EXPECT_FALSE(load.calcuBusLoad(7'000'001));
    EXPECT_TRUE(load.calcuBusLoad(7'000'002));
    EXPECT_EQ(load.tooltip(), "busload 0.05 %");
}

// The first byte is the channel and the second its state: 2 is stopped, 0 recovered, and 1 gives
// no text. A third byte of 171 reports a full FIFO, whose number is half the fourth byte rounded
// down, so 4 gives 2 and 255 gives 127. A report of three bytes gives no text.
TEST(BusState, NoticeTexts) {
    struct Case {
        std::vector<std::uint8_t> report;
        std::optional<std::string> text;
    } cases[] = {
        {{1, 0, 171, 4}, "Receive channel 1 FIFO 2  is full"},
        {{0, 2, 171, 255}, "Receive channel 0 FIFO 127  is full"},  // the code wins over the state
        {{0, 2, 0, 0}, "can bus channel 0  is stopped"},
        {{1, 0, 0, 0}, "can bus channel 1  is recovered"},
        {{1, 1, 0, 0}, std::nullopt},
        {{1, 0, 0}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(busStateText(c.report), c.text);
}

TEST(LinkIdle, SleepEntryOnlyNeverARestart) {
    LinkIdleState idle;
    EXPECT_FALSE(idle.onIconEvent());
    LinkIdleAction a = idle.onLinkIdle();
    EXPECT_TRUE(a.sleepEntryOn);
    EXPECT_TRUE(idle.idle());
    // The first icon event after idling returns true and ends the idle state, so the second one
    // returns false, as before the link went idle.
    EXPECT_TRUE(idle.onIconEvent());
    EXPECT_FALSE(idle.onIconEvent());
}

// A simulator sending as fast as it can measures loads no bus reaches: the figure is capped and
// the measured one named, never shown as a load.
TEST(BusLoad, AboveCapacityIsCappedAndMarked) {
    const struct {
        double percent;
        const char* figure;
    } cases[] = {
        {0.0, "0.00 %"},
        {100.0, "100.00 %"},
        {514.0, "100.00 % (measured 514.00 %: above what the bus can carry)"},
        {17612.25, "100.00 % (measured 17612.25 %: above what the bus can carry)"},
    };
    for (const auto& c : cases) EXPECT_EQ(busLoadFigure(c.percent), c.figure);
    BusLoad load;
    load.calcuBusLoad(0);
    // With the first and the closing frame this makes 20'002 frames at 0.025 % each, or 500.05 %.
    for (int i = 0; i < 20'000; ++i) load.calcuBusLoad(500'000);
    EXPECT_TRUE(load.calcuBusLoad(1'000'001));
    EXPECT_TRUE(load.aboveCapacity());
    EXPECT_EQ(load.tooltip(), "busload 100.00 % (measured 500.05 %: above what the bus can carry)");
}

TEST(ValueStatistics, CountsPerValue) {
    // Message 3 has fields of 4, 4 and 8 bits; message 5 one field of 16 bits.
    const std::vector<int> widths3 = {4, 4, 8};
    struct Frame {
        int message;
        std::vector<std::uint8_t> buffer;
    };
    // Fields are taken from the lowest bit up: in 0x1F field 0 is 15 and field 1 is 1. A value
    // without a table text is labelled "digit", and 0 counts only if the table names it. The field
    // past the buffer has a text for 0, so reading missing bytes as 0 would wrongly count it.
    struct Case {
        const char* name;
        int field;
        std::map<std::string, std::string> table;
        std::vector<Frame> frames;
        Counts counts;
    } cases[] = {
        {"table 1 -> ON, 0 not counted",
         1,
         {{"1", "ON"}},
         {{3, {0x00, 0, 0, 0}}, {3, {0x10, 0, 0, 0}}, {3, {0x1F, 0, 0, 0}}},
         {{"1 ON", 2}}},
        {"no table",
         2,
         {},
         {{3, {0, 5, 0, 0}}, {3, {0, 5, 0, 0}}, {3, {0, 7, 0, 0}}},
         {{"5 digit", 2}, {"7 digit", 1}}},
        {"0 with a text counts",
         0,
         {{"0", "OFF"}},
         {{3, {0x00, 0, 0, 0}}, {3, {0x03, 0, 0, 0}}},
         {{"0 OFF", 1}, {"3 digit", 1}}},
        {"other messages do not count", 2, {}, {{5, {0, 5, 0, 0}}}, {}},
        {"NOANSWER is skipped", 0, {}, {{3, {'N', 'O', 'A', 'N', 'S', 'W', 'E', 'R'}}}, {}},
        {"field past the buffer", 2, {{"0", "OFF"}}, {{3, {0x01}}}, {}},
        {"first-seen order kept",
         2,
         {},
         {{3, {0, 9, 0, 0}}, {3, {0, 2, 0, 0}}, {3, {0, 9, 0, 0}}},
         {{"9 digit", 2}, {"2 digit", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ValueStatistics stats;
        stats.cells()[4].assignment = {{3, c.field}};
        stats.cells()[4].valueTable = c.table;
        for (const auto& f : c.frames) stats.sendDatatoStatistic(f.message, f.buffer, widths3);
        // The counts are a list of pairs, so this compares the order of first appearance too.
        EXPECT_EQ(stats.cells()[4].counts, c.counts);
    }
}

TEST(ValueStatistics, CellsAreIndependentAndClear) {
    const std::vector<int> widths = {12, 4};
    ValueStatistics stats;
    stats.cells()[0].assignment = {{0, 0}};
    stats.cells()[2].assignment = {{0, 1}, {1, 0}};
    stats.cells()[5].assignment = {{0, 7}};          // a field the message does not have
    std::vector<std::uint8_t> frame = {0x41, 0xC3};  // field 0 = 0x341, field 1 = 0xC
    // The result has one bit for each cell that counted something: cells 0 and 2 give 0b101. Cell
    // 5 asks for a field beyond the two widths, so its bit stays clear.
    EXPECT_EQ(stats.sendDatatoStatistic(0, frame, widths), 0b101u);
    EXPECT_EQ(stats.cells()[0].counts, (Counts{{"833 digit", 1}}));
    EXPECT_EQ(stats.cells()[2].counts, (Counts{{"12 digit", 1}}));
    EXPECT_TRUE(stats.cells()[5].counts.empty());
    stats.cells()[2].clear();
    EXPECT_TRUE(stats.cells()[2].counts.empty());
    EXPECT_EQ(stats.cells()[0].counts.size(), 1u);
}
