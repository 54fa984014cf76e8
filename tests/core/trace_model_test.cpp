/*
 * Feeds hand-made frames into a TraceModel and checks what it stores, marks, shows and pages
 * through. The tests pass the clock in as plain milliseconds, so a refresh falls due only when a
 * test lets time pass. Frames go through addLive into a memory of 100-frame blocks and wait for a
 * refresh to reach the grid; pause replaces that live grid with pages cut from the memory, which
 * the step calls and goToTime move. The later tests take the filter alone: its dialog, its
 * per-block function, and an index that must give the same pages as reading the blocks.
 */
#include "brenox/live/trace_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "brenox/live/trace_feed.h"
#include "brenox/live/trace_filter.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/trace/trace.h"
#include "test_util.h"

namespace brenox::live {
namespace {

// The delta is taken as given and never worked out from t, so a test can pair any delta with any
// time. The data must fit the frame's fixed array, because the copy below is bounded only by the
// vector's size.
TraceEntry entry(std::uint32_t id, std::uint64_t t, std::int64_t delta,
                 std::vector<std::uint8_t> data, int channel = 0) {
    TraceEntry e;
    e.frame.identifier = id;
    e.frame.timestampMicros = t;
    e.frame.deltaMicros = delta;
    // Every entry counts as received; any non-zero channel sets the channel 1 flag, so the texts
    // end in (RX0) or (RX1).
    e.frame.flags = static_cast<std::uint8_t>(trace::kFrameRx | (channel ? trace::kFrameChannel1 : 0));
    e.frame.length = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), e.frame.data.begin());
    return e;
}

// Knows three identifiers, all shown. A test that needs hidden ones changes the flags afterwards
// or builds its own model.
TraceModel model(bool perIdentifier = false) {
    TraceViewOptions o;
    o.perIdentifier = perIdentifier;
    return TraceModel({"100", "1A3", "1A"}, {"1", "1", "1"}, o);
}

// A changed byte sets the mark bit of its position and starts a hold of 3000 divided by the
// millisecond part of the delta, rounded down: 100 ms gives 30, 7 ms gives 428. A part of 0 cannot
// be divided by, so a delta of exactly 1 s marks nothing. The marks text lists the positions: {1,
// 2, 3, 4} followed by {1, 9, 3, 7} gives "1/3".
TEST(TraceModel, ChangeMarksAndHoldCount) {
    struct Case {
        std::int64_t delta;
        std::vector<std::uint8_t> second;
        std::string marks;
        // -1 stands for no hold running.
        int hold;
    } cases[] = {{100'000, {1, 9, 3, 7}, "1/3", 30},
                 {1'000'000, {1, 9, 3, 7}, "", -1},   // millisecond part 0: no marks
                 {100'000, {1, 2, 3, 4}, "", -1},     // same data
                 {100'000, {1, 9}, "1", 30},          // only bytes present in both
                 {7'000, {0, 2, 3, 4}, "0", 428}};
    for (const Case& c : cases) {
        TraceModel m = model();
        m.addLive(entry(0x100, 1'000'000, 1'000'000, {1, 2, 3, 4}), 0);
        m.addLive(entry(0x100, 1'000'000 + c.delta, c.delta, c.second), 0);
        m.refresh(false);
        // Time, delta and data are left blank here because the hold is looked up by the identifier
        // and channel of the frame alone.
        EXPECT_EQ(m.holdCount(entry(0x100, 0, 0, {}).frame), c.hold);
        // The marks are read from the stored second frame, index 1, since they are kept with the
        // entry in memory and not only in the grid.
        const TraceEntry last = m.memory().empty() ? TraceEntry{} : [&] {
            TraceEntry e;
            m.memory().find(1, e);
            return e;
        }();
        EXPECT_EQ(marksText(last.marks), c.marks) << c.delta;
    }
}

TEST(TraceModel, GridRowMarks) {
    TraceEntry e = entry(0x1A3, 1'000, 1'000, {0x11, 0x22, 0x33});
    // Bits 0 and 2 are set, so the first and third bytes get the asterisks. The identifier gets
    // them too, as a sign that something in the row changed.
    e.marks = 0b101;
    const GridRow g = gridRow(e, {});
    EXPECT_EQ(g.messageId, "0x1A3(RX0)**");
    EXPECT_EQ(g.data, "11**-22-33**");
}

// Follows the two limits on the live grid: the refresh interval and the row limit. All frames up
// to the first refresh carry the time 0, so they pile up unseen.
TEST(TraceModel, BlocksRefreshAndCutBack) {
    TraceModel m = model();
    for (int i = 0; i < 99; ++i) m.addLive(entry(0x100, i * 1000, 1000, {1}), 0);
    // 99 frames leave the first block one short. Saving works on full blocks, so the hundredth
    // frame is what makes it available.
    EXPECT_FALSE(m.saveAvailable());
    m.addLive(entry(0x100, 99'000, 1000, {1}), 0);
    EXPECT_TRUE(m.saveAvailable());
    // Refreshes come at most every 500 ms; the grid is cut back once it holds more than 300.
    for (int i = 0; i < 250; ++i) m.addLive(entry(0x100, 0, 1000, {1}), 0);
    EXPECT_EQ(m.grid().size(), 0u);
    // 500 ms have passed, so this frame brings everything waiting into the grid: 100 + 250 + 1 =
    // 351 rows. Going over 300 does not cut the grid in the same refresh.
    m.addLive(entry(0x1A3, 0, 1000, {2}), 500);
    EXPECT_EQ(m.grid().size(), 351u);
    EXPECT_EQ(m.grid().front().frame.identifier, 0x1A3u);  // newest first
    // These nine arrive only 100 ms after the last refresh and keep waiting. The tenth, at 1000,
    // is due: the grid is over 300, so its old rows go and just the ten waiting ones remain.
    for (int i = 0; i < 9; ++i) m.addLive(entry(0x100, 0, 1000, {1}), 600);
    m.addLive(entry(0x100, 0, 1000, {1}), 1000);
    EXPECT_EQ(m.grid().size(), 10u);
}

// The live view keeps what it shows while nothing arrives (a quiet bus), however full its grid.
TEST(TraceModel, QuietBusKeepsTheShownRows) {
    TraceModel m = model();
    for (int i = 0; i < 350; ++i) m.addLive(entry(0x100, i * 1000, 1000, {1}), 0);
    m.addLive(entry(0x1A3, 350'000, 1000, {2}), 500);
    ASSERT_EQ(m.grid().size(), 351u);
    // The steps of 150 ms pass the refresh interval many times over. With nothing waiting there is
    // no refresh, and so no cut either, although 351 rows are over the limit; otherwise the view
    // would go blank on a silent bus.
    for (std::int64_t now = 1000; now <= 60'000; now += 150) EXPECT_FALSE(m.flushPending(now));
    EXPECT_EQ(m.grid().size(), 351u);
    EXPECT_EQ(m.grid().front().frame.identifier, 0x1A3u);
}

// A second link feeds the same trace: a box whose clock started over has its rows placed after
// the old ones with the real pause between, one whose clock ran on keeps its times. The new
// link's own clock (of a new pipeline, starting low again) does not hold the refresh back.
TEST(TraceModel, NewSessionRowsComeAfterTheOldOnes) {
    // The old session ends at box time 50 s, taken at 40,000 ms on the host clock, and the new one
    // starts at 43,000 ms. A first box time of 2,000 lies before the old end, so it is moved to 50
    // s plus the 3 s pause; 60 s already lies after it and stays.
    struct Case {
        const char* name;
        std::uint64_t firstNewBoxTime;
        std::uint64_t expected;
    } cases[] = {{"clock started over", 2'000, 50'000'000 + 3'000'000},
                 {"clock ran on", 60'000'000, 60'000'000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraceModel m = model();
        m.addLive(entry(0x100, m.sessionTime(50'000'000, 40'000), 1, {1}), 40'000);
        EXPECT_EQ(m.sessionTime(50'000'000, 40'000), 50'000'000u);  // no session: as the box says
        // Has to come before the new link's first sessionTime call, since that call settles how
        // far the whole session is shifted.
        m.beginSession();
        const std::uint64_t t = m.sessionTime(c.firstNewBoxTime, 43'000);
        EXPECT_EQ(t, c.expected);
        // The host clock moved on by 1 ms but the box clock by 100 us, and the result follows the
        // box. The shift is fixed once per session, so the spacing within it stays exact.
        EXPECT_EQ(m.sessionTime(c.firstNewBoxTime + 100, 43'001), t + 100);
        // The refresh clock drops from 40,000 to 100 here. Measured against the old session's last
        // refresh, the wait would look negative and the row would stay hidden for a long time.
        EXPECT_TRUE(m.addLive(entry(0x1A3, t, 1, {2}), 100));
        ASSERT_FALSE(m.grid().empty());
        EXPECT_EQ(m.grid().front().frame.identifier, 0x1A3u);
    }
}

// The filter decides what the grid shows, not what is stored: 0x100 is hidden but still counts
// among the three frames in memory. An identifier without a flag is shown, and one met for the
// first time is added to the list with the flag "1".
TEST(TraceModel, HiddenIdentifiersStayInMemoryAndNewOnesAreShown) {
    TraceViewOptions o;
    TraceModel m({"100", "1A3"}, {"0"}, o);  // fewer flags than identifiers
    m.addLive(entry(0x100, 0, 1, {1}), 0);
    m.addLive(entry(0x1A3, 0, 1, {1}), 0);
    m.addLive(entry(0x1A, 0, 1, {1}), 500);
    EXPECT_EQ(m.identifiers(), (std::vector<std::string>{"100", "1A3", "1A"}));
    EXPECT_EQ(m.flags(), (std::vector<std::string>{"0", "1", "1"}));
    ASSERT_EQ(m.grid().size(), 2u);
    EXPECT_EQ(m.grid()[0].frame.identifier, 0x1Au);
    EXPECT_EQ(m.memory().frameCount(), 3u);
    m.setFlags({"0", "0", "0"});
    EXPECT_TRUE(m.filterButtonState());
}

// In the view by identifier a row is replaced by each new frame of its key, so a mark would vanish
// with the next unchanged frame. The hold keeps it lit for a number of frames instead.
TEST(TraceModel, PerIdentifierMarksStayLitWhileHeld) {
    TraceModel m = model(true);
    m.addLive(entry(0x100, 0, 1'000'000, {1}), 0);
    m.addLive(entry(0x100, 0, 1'000'000, {1}, 1), 0);  // same identifier, other channel
    m.addLive(entry(0x100, 0, 1'000, {2}), 0);          // change: hold 3000
    std::vector<std::string> lit;
    for (int i = 0; i < 3; ++i) m.addLive(entry(0x100, 0, 1'500, {2}), 0);
    // Identifier and channel together form the key, so 0x100 has one row per channel.
    ASSERT_EQ(m.latestRows().size(), 2u);
    // The three unchanged frames have used up little of the hold of 3000, so the mark of byte 0 is
    // still on.
    EXPECT_EQ(marksText(m.latestRows()[0].marks), "0");
    // A hold of 1 runs down in two frames; then the marks go out.
    TraceModel s = model(true);
    s.addLive(entry(0x100, 0, 1'000'000, {1}), 0);
    // The delta is 3,999,000 us; only its millisecond part counts, and 3000 / 999 gives 3.
    s.addLive(entry(0x100, 0, 999'000 + 3000'000, {2}), 0);  // ms 999: hold 3
    // In this view the changed frame itself already takes one from the hold, so 2 are left. Three
    // more unchanged frames keep the mark, and the fourth puts it out.
    EXPECT_EQ(s.holdCount(entry(0x100, 0, 0, {}).frame), 2);
    for (int i = 0; i < 3; ++i) s.addLive(entry(0x100, 0, 1'500, {2}), 0);
    EXPECT_EQ(marksText(s.latestRows()[0].marks), "0");
    s.addLive(entry(0x100, 0, 1'500, {2}), 0);
    EXPECT_EQ(s.latestRows()[0].marks, 0u);
    s.setSort(SortColumn::messageId, SortOrder::descending);
    s.refresh(false);
    EXPECT_EQ(s.grid().size(), 1u);
}

// The four frames make three keys, because the second 0x1A3 replaces the first in its place.
// Without a sort column the rows keep the order in which their keys first came. All timestamps are
// 0, so the time column has to sort by delta: 0x1A3 leads with its newest delta of 1,000, not the
// 5,000 it came with first.
TEST(TraceModel, SortOrdersKeepOneRowPerKey) {
    TraceModel m = model(true);
    m.addLive(entry(0x1A3, 0, 5'000, {1, 2}), 0);
    m.addLive(entry(0x100, 0, 9'000, {1}), 0);
    m.addLive(entry(0x100, 0, 2'000, {1}, 1), 0);
    m.addLive(entry(0x1A3, 0, 1'000, {1, 2}, 0), 0);
    struct Case {
        // A column with SortOrder::none sorts upwards, as the second case shows.
        SortColumn c;
        SortOrder o;
        std::vector<std::string> ids;
    } cases[] = {
        {SortColumn::none, SortOrder::none, {"0x1A3(RX0)", "0x100(RX0)", "0x100(RX1)"}},
        {SortColumn::messageId, SortOrder::none, {"0x100(RX0)", "0x100(RX1)", "0x1A3(RX0)"}},
        {SortColumn::messageId, SortOrder::descending, {"0x1A3(RX0)", "0x100(RX1)", "0x100(RX0)"}},
        {SortColumn::dl, SortOrder::ascending, {"0x100(RX0)", "0x100(RX1)", "0x1A3(RX0)"}},
        {SortColumn::time, SortOrder::ascending, {"0x1A3(RX0)", "0x100(RX1)", "0x100(RX0)"}}};
    for (const Case& c : cases) {
        // Setting the sort is followed by a refresh, so that the grid is built in the new order
        // before it is read.
        m.setSort(c.c, c.o);
        m.refresh(false);
        std::vector<std::string> ids;
        for (std::size_t i = 0; i < m.grid().size(); ++i) ids.push_back(m.gridRow(i).messageId);
        EXPECT_EQ(ids, c.ids);
    }
}

// Keeps the grid's own order, so front() is the newest row of a page.
std::vector<std::uint64_t> gridTimes(const TraceModel& m) {
    std::vector<std::uint64_t> t;
    for (const TraceEntry& e : m.grid()) t.push_back(e.frame.timestampMicros);
    return t;
}

// With 0x1A3 hidden a full block has 50 rows to show and the filling one 25. A page takes in whole
// blocks until it has at least 100 rows, so the newest page needs blocks 4, 3 and 2: 25 + 50 + 50
// = 125.
TEST(TraceModel, PauseAndBrowse) {
    TraceModel m = model();
    // 4 full blocks and 50 frames in the filling one; 0x100 at odd times.
    for (int i = 0; i < 450; ++i)
        m.addLive(entry(i % 2 ? 0x100 : 0x1A3, std::uint64_t(i) * 1000, 1000, {1}), 0);
    m.setFlags({"1", "0", "1"});  // hide 1A3
    // The steps run on one model, each from the page the last one left, so their order matters.
    // Stepping down starts at the block before the first one shown, stepping up at the block after
    // the current one; at either end the page stays as it is.
    struct Step {
        const char* what;
        void (TraceModel::*step)();
        std::size_t first, current, rows;
        std::uint64_t newest;
    } steps[] = {
        {"pause: the newest frames, the filling block's too", &TraceModel::pause, 2, 4, 125,
         449'000},
        {"step down", &TraceModel::stepDown, 0, 1, 100, 199'000},
        {"step down on block 0: stays", &TraceModel::stepDown, 0, 1, 100, 199'000},
        {"step up", &TraceModel::stepUp, 2, 3, 100, 399'000},
        {"step up to the filling block", &TraceModel::stepUp, 4, 4, 25, 449'000},
        {"step up at the end: stays", &TraceModel::stepUp, 4, 4, 25, 449'000},
        {"oldest", &TraceModel::stepDownLong, 0, 1, 100, 199'000},
        {"newest", &TraceModel::stepUpLong, 2, 4, 125, 449'000},
    };
    for (const Step& st : steps) {
        (m.*st.step)();
        EXPECT_EQ(m.firstBlock(), st.first) << st.what;
        EXPECT_EQ(m.currentBlock(), st.current) << st.what;
        const auto times = gridTimes(m);
        ASSERT_EQ(times.size(), st.rows) << st.what;
        EXPECT_EQ(times.front(), st.newest) << st.what;
        // Newest first, as the live view, page after page.
        EXPECT_TRUE(std::is_sorted(times.rbegin(), times.rend())) << st.what;
    }
    // 0x100 is a shown identifier and the time is far past the refresh interval, so only the pause
    // keeps this frame out of the grid.
    m.addLive(entry(0x100, 0, 1, {1}), 10'000);  // paused: not shown
    EXPECT_EQ(m.grid().size(), 125u);
    m.run();
    EXPECT_FALSE(m.paused());
}

// The lengths lie on both sides of the block size, where a page could lose or repeat a frame: 99,
// 100 and 101 give a lone filling block, a full block with nothing after it, and a second block of
// one frame.
TEST(TraceModel, PagesShowEveryFrameOnceInOrder) {
    for (int frames : {1, 3, 99, 100, 101, 150, 250, 3002}) {
        TraceModel m = model();
        for (int i = 0; i < frames; ++i)
            m.addLive(entry(0x100, std::uint64_t(i) * 1000, 1000, {1}), 0);
        m.pause();
        m.stepDownLong();
        std::vector<std::uint64_t> seen;
        // Walks up from the oldest page until the current block stops moving. The page limit ends
        // the loop even if a step never reached the end.
        for (int page = 0; page <= frames; ++page) {
            const auto times = gridTimes(m);
            // A page is newest first, so it is appended backwards to get one rising list over all
            // pages.
            seen.insert(seen.end(), times.rbegin(), times.rend());
            const std::size_t before = m.currentBlock();
            m.stepUp();
            if (m.currentBlock() == before) break;
        }
        ASSERT_EQ(seen.size(), std::size_t(frames)) << frames;
        for (int i = 0; i < frames; ++i)
            ASSERT_EQ(seen[std::size_t(i)], std::uint64_t(i) * 1000) << frames;
    }
}

// The frames are one second apart and fill three blocks, so a frame's number is also its time in
// seconds. The wanted frame becomes the newest row, and older blocks are added while the page has
// fewer than 100 rows: 00:02:30.5 lands on frame 151, which gives 52 rows of its own block and 100
// of the one before, 152 in all.
TEST(TraceModel, GoToTime) {
    TraceModel m = model();
    for (int i = 0; i < 300; ++i)
        m.addLive(entry(0x100, std::uint64_t(i) * 1'000'000, 1000, {1}), 0);
    EXPECT_EQ(m.timeSpan(), (std::pair<std::string, std::string>{"00:00:00.000", "00:04:59.000"}));
    m.pause();
    const struct {
        const char* typed;
        std::uint64_t newest;  // the page's newest row, in seconds
        std::size_t rows;
    } cases[] = {
        {"00:03:19", 199, 100},
        {"00:02:30.5", 151, 152},  // the first frame after the time; older rows below
        {"00:00", 0, 1},           // before the first frame
        {"23:00:00", 299, 100},    // after the last
    };
    for (const auto& c : cases) {
        const auto t = trace::parseTimeOfDay(c.typed);
        ASSERT_TRUE(t) << c.typed;
        ASSERT_TRUE(m.goToTime(*t));
        const auto times = gridTimes(m);
        ASSERT_EQ(times.size(), c.rows) << c.typed;
        EXPECT_EQ(times.front(), c.newest * 1'000'000) << c.typed;
    }
    // From a page cut inside its block, step up shows that block whole.
    m.goToTime(*trace::parseTimeOfDay("00:02:30.5"));
    // The page ended at 151 s, so moving straight to the next block would skip frames 152 to 199.
    m.stepUp();
    EXPECT_EQ(gridTimes(m).front(), 199'000'000u);

    // A trace over midnight: the time is found where the clock passes it.
    TraceModel night = model();
    const std::uint64_t day = 86'400'000'000ULL;
    // Starts at 23:59:00 on one day and ends at 00:00:59 on the next. 00:00:30 is earlier than the
    // start as a time of day, so it has to be taken from the following day: frame 90.
    for (int i = 0; i < 120; ++i)
        night.addLive(entry(0x100, 7 * day - 60'000'000 + std::uint64_t(i) * 1'000'000, 1000, {1}),
                      0);
    night.pause();
    ASSERT_TRUE(night.goToTime(*trace::parseTimeOfDay("00:00:30")));
    EXPECT_EQ(night.grid().front().frame.timestampMicros, 7 * day + 30'000'000);
    // Without frames there is nowhere to go, and the call reports it.
    EXPECT_FALSE(model().goToTime(0));
}

// Hours may have one digit, minutes and seconds need two, and the fraction has one to six digits
// after a point. The fraction is filled up on the right: ".5" is 500,000 us, ".000123" is 123 us.
// Blanks around the text are ignored.
TEST(TraceModel, TypedTimeOfDay) {
    const struct {
        const char* text;
        std::int64_t micros;  // -1: refused
    } cases[] = {
        {"10:13", 36'780'000'000},
        {"10:13:20", 36'800'000'000},
        {"10:13:20.5", 36'800'500'000},
        {" 1:02:03.000123 ", 3'723'000'123},
        {"23:59:59.999999", 86'399'999'999},
        {"24:00", -1},
        {"10:60", -1},
        {"10:13:2", -1},
        {"10:13:20.", -1},
        {"10:13:20.1234567", -1},
        {"10:13:20,5", -1},
        {"abc", -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        const auto t = trace::parseTimeOfDay(c.text);
        EXPECT_EQ(t.value_or(-1), c.micros) << c.text;
    }
}

TEST(TraceModel, LoadedTraceAndClear) {
    // Each frame's byte differs from the one before and the delta is 100 ms, so the rows after the
    // first are marked.
    const auto load = [](int frames) {
        trace::Trace t;
        for (int i = 0; i < frames; ++i) {
            trace::TraceFrame f;
            f.identifier = 0x7FF;
            f.timestampMicros = std::uint64_t(i) * 100'000;
            f.deltaMicros = 100'000;
            f.flags = trace::kFrameFromFile;
            f.length = 1;
            f.data[0] = static_cast<std::uint8_t>(i);
            t.frames.push_back(f);
        }
        return t;
    };
    TraceModel m = model(true);
    m.addLive(entry(0x100, 0, 1, {1}), 0);
    // Loading replaces the live frame, pauses the model and leaves the view by identifier,
    // whatever was set before. It opens on the oldest block, 100 of the 150 frames.
    m.loadTrace(load(150));
    EXPECT_TRUE(m.paused());
    EXPECT_FALSE(m.options().perIdentifier);
    EXPECT_EQ(m.memory().frameCount(), 150u);
    EXPECT_EQ(m.grid().size(), 100u);
    // Frames from a file carry no direction or channel suffix; the asterisks come from the changed
    // byte.
    EXPECT_EQ(m.gridRow(0).messageId, "0x7FF**");
    EXPECT_EQ(m.identifiers().back(), "7FF");
    // The tail that forms no full block is the next page.
    m.stepUp();
    EXPECT_EQ(m.grid().size(), 50u);
    EXPECT_EQ(m.grid().front().frame.timestampMicros, 149 * 100'000u);
    // Clears the view only: the grid is empty while the memory keeps its frames.
    m.clear();
    EXPECT_TRUE(m.grid().empty());
    EXPECT_EQ(m.memory().frameCount(), 150u);

    // A file shorter than a block shows whole.
    TraceModel small = model();
    small.loadTrace(load(3));
    EXPECT_FALSE(small.loading());
    EXPECT_EQ(small.grid().size(), 3u);
}

// Every third frame is 0x1A3 and the channel alternates, so both identifiers occur on both
// channels and the page folds into four rows.
TEST(TraceModel, ScrollModeWhilePausedShowsThePageByIdentifier) {
    TraceModel m = model();
    for (int i = 0; i < 150; ++i)
        m.addLive(entry(i % 3 == 0 ? 0x1A3 : 0x100, std::uint64_t(i) * 1000, 1000,
                        {std::uint8_t(i)}, i % 2),
                  0);
    m.pause();
    m.toggleScrollMode();
    // One row per key of the page (two identifiers on two channels), each the key's newest.
    ASSERT_EQ(m.grid().size(), 4u);
    for (const TraceEntry& e : m.grid()) {
        // Looks through the page's rows for a later frame of the same key; finding none proves
        // that the grid row is the newest.
        const auto newer =
            std::count_if(m.rowsToShow().begin(), m.rowsToShow().end(), [&](const TraceEntry& r) {
                return identifierKey(r.frame) == identifierKey(e.frame) &&
                       r.frame.timestampMicros > e.frame.timestampMicros;
            });
        EXPECT_EQ(newer, 0);
    }
    // Switching back brings all rows of the page again, so the folding must not drop them from
    // rowsToShow.
    m.toggleScrollMode();
    EXPECT_EQ(m.grid().size(), m.rowsToShow().size());
    // The other toggles keep the page.
    m.toggleTimeMode();
    m.toggleAscii();
    EXPECT_EQ(m.grid().size(), m.rowsToShow().size());
}

// Covers the dialog's list of 121 identifiers, 100 to 177 and 1A3, and what it leaves in the
// settings. Only 100 flags are given; the identifiers beyond them start ticked.
TEST(TraceFilter, DialogRules) {
    test::TempDir dir;
    settings::SettingsStore store(dir / "s.json");
    store.init();
    std::vector<std::string> ids;
    for (int i = 0; i < 120; ++i) {
        char b[8];
        std::snprintf(b, sizeof b, "%X", 0x100 + i);
        ids.push_back(b);
    }
    ids.push_back("1A3");
    FilterDialog d(ids, std::vector<std::string>(100, "0"));
    EXPECT_FALSE(d.ticks()[99]);
    EXPECT_TRUE(d.ticks()[100]);
    EXPECT_TRUE(d.ticks()[120]);
    // The prefix is dropped and the rest is matched at the start of an identifier: 160 to 16F are
    // 16 hits, while 116 is not one. A search without hits shows the whole list instead of an
    // empty one.
    d.setSearch("0x16");
    EXPECT_EQ(d.visible().size(), 16u);
    d.setSearch("zz");
    EXPECT_EQ(d.visible().size(), 121u);

    // The label names what the next press will do. It is kept in the settings store, so every
    // press has to switch it there along with the ticks.
    EXPECT_EQ(FilterDialog::selectLabel(store), "SelectAll");
    d.selectButton(store);
    EXPECT_TRUE(d.ticks()[0]);
    EXPECT_EQ(FilterDialog::selectLabel(store), "UnselectAll");
    d.selectButton(store);
    EXPECT_FALSE(d.ticks()[0]);
    EXPECT_EQ(FilterDialog::selectLabel(store), "SelectAll");
    EXPECT_EQ(d.boxCommand(), "SET_ZURAZAZUR_FILTER\n\t");
    // Ticked in reverse on purpose: the command lists the identifiers in list order, one per line,
    // and closes with a newline and a tab even when none is ticked.
    d.tick("0x1A3", true);
    d.tick("0x100", true);
    EXPECT_EQ(d.boxCommand(), "SET_ZURAZAZUR_FILTER100\n1A3\n\t");

    // With nothing saved yet the list is made up of as many "1" flags as asked for. After ok() the
    // saved flags come back in full, 121 of them, whatever count is asked for.
    EXPECT_EQ(buildFilterList(store, 3), (std::vector<std::string>{"1", "1", "1"}));
    d.ok(store);
    const auto flags = buildFilterList(store, 3);
    EXPECT_EQ(flags.size(), 121u);
    EXPECT_EQ(flags[0], "1");
    EXPECT_EQ(flags[1], "0");
}

// Frames whose identifier is not in the list are left out, so 0x555 never appears. The first
// switch keeps the newest frame of each key, the second keeps only rows with blanked hex data.
TEST(TraceFilter, IsolateTraceData) {
    std::vector<TraceEntry> block = {entry(0x100, 1, 1, {1}), entry(0x1A3, 2, 1, {}),
                                     entry(0x100, 3, 1, {2}), entry(0x100, 4, 1, {3}, 1),
                                     entry(0x555, 5, 1, {1})};
    block[1].hexBlanked = true;
    const std::vector<std::string> ids = {"100", "1A3"};
    auto list = isolateTraceData(block, ids, {"1", "1"}, false, false);
    EXPECT_EQ(list.rows.size(), 4u);
    auto map = isolateTraceData(block, ids, {"1", "0"}, true, false);
    ASSERT_EQ(map.byKey.size(), 2u);
    // 0x100 on channel 0 came at 1 and 3; the later frame wins, and the one at 4 belongs to
    // channel 1.
    EXPECT_EQ(map.byKey[0].frame.timestampMicros, 3u);
    auto empties = isolateTraceData(block, ids, {"1", "1"}, false, true);
    ASSERT_EQ(empties.rows.size(), 1u);
    EXPECT_TRUE(isolateTraceData(block, ids, {"0", "0"}, false, false).empty());
    // 0x1A3 has the only blanked row but no flag. Here a missing flag hides the identifier, unlike
    // in the model, which fills up missing flags with "1".
    EXPECT_TRUE(isolateTraceData(block, ids, {"1"}, true, true).empty());
}

// Runs two equal models side by side, one with an index and one that reads its blocks, and
// compares their pages after each move. The shown identifiers are rare, so a page has to be
// gathered from many blocks, which is the case an index helps with.
TEST(TraceFilter, IndexOfAllFramesPagesAsAFullReadDoes) {
    // Mostly 0x100; 0x1A3 and one extended identifier now and then.
    auto fill = [](TraceModel& m, int from, int to) {
        for (int i = from; i < to; ++i) {
            const std::uint32_t id = i % 700 == 3 ? 0x18DAF110u : i % 450 == 7 ? 0x1A3u : 0x100u;
            m.addLive(entry(id, std::uint64_t(i) * 1000, 1000, {std::uint8_t(i)}), 0);
        }
    };
    const std::vector<std::string> ids = {"100", "1A3", "18DAF110"};
    const std::vector<std::string> rare = {"0", "1", "1"};
    TraceModel plain(ids, {"1", "1", "1"}, {});
    TraceModel indexed(ids, {"1", "1", "1"}, {});
    fill(plain, 0, 3050);
    fill(indexed, 0, 3050);
    plain.setFlags(rare);
    indexed.setFlags(rare);

    // The flag is set before the run starts, so the index is incomplete. It is refused even with
    // the right generation; otherwise frames it never reached would be missing from the pages.
    std::atomic<bool> cancel{true};
    TraceFilterIndex stopped = indexTraceFilter(indexed.memory().snapshot(), ids, rare, {}, &cancel);
    stopped.generation = indexed.filterGeneration();
    EXPECT_FALSE(indexed.setFilterIndex(stopped));

    std::size_t lastDone = 0;
    TraceFilterIndex index = indexTraceFilter(indexed.memory().snapshot(), ids, rare,
                                              [&](std::size_t done, std::size_t) { lastDone = done; });
    // Progress is counted in blocks, and only full ones are indexed: 30 blocks hold 3,000 of the
    // 3,050 frames.
    EXPECT_EQ(lastDone, 30u);
    EXPECT_EQ(index.frames, 3000u);
    EXPECT_EQ(index.shownFrames, 7u + 5u);  // 7, 457, ... 2707; 3, 703, ... 2803
    TraceFilterIndex stale = index;
    // The generation ties an index to the flags it was made for. One made for earlier flags would
    // show the wrong frames, so it is refused.
    stale.generation = indexed.filterGeneration() - 1;
    EXPECT_FALSE(indexed.setFilterIndex(stale));
    index.generation = indexed.filterGeneration();
    ASSERT_TRUE(indexed.setFilterIndex(index));

    // Saved blocks leave and new ones come after the index was made: still the same pages.
    plain.memory().removeFirstBlocks(2);
    indexed.memory().removeFirstBlocks(2);
    fill(plain, 3050, 3300);
    fill(indexed, 3050, 3300);
    auto rows = [](const TraceModel& m) {
        std::vector<std::uint64_t> t;
        for (const TraceEntry& e : m.grid()) t.push_back(e.frame.timestampMicros);
        return t;
    };
    plain.pause();
    indexed.pause();
    EXPECT_EQ(rows(indexed), rows(plain));
    for (int step = 0; step < 4; ++step) {
        plain.stepDown();
        indexed.stepDown();
        ASSERT_EQ(rows(indexed), rows(plain)) << step;
        ASSERT_EQ(indexed.currentBlock(), plain.currentBlock()) << step;
    }
    // The timestamps stay within the first few seconds of a day, so they can be passed to goToTime
    // as times of day without conversion.
    const auto at = [](const TraceModel& m) {
        return std::int64_t(m.memory().entry(10, kTraceBlockRows - 1).frame.timestampMicros);
    };
    indexed.goToTime(at(indexed));
    plain.goToTime(at(plain));
    EXPECT_EQ(indexed.rowsToShow().size(), plain.rowsToShow().size());
    // New flags drop the index: every block is read again.
    indexed.setFlags({"1", "1", "1"});
    EXPECT_EQ(indexed.filterIndex(), nullptr);
}

}  // namespace
}  // namespace brenox::live
