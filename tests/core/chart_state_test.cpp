/*
 * Checks how received frames become chart lines, from the stored slot settings to the points that
 * are drawn. Both the page and the frame dispatcher read the slots, and the dispatcher posts a
 * plot number with each value, so the two must number the plots alike. The page adds accepted
 * points to a bounded ring per plot and keeps labels, limits and a shared time zero. A full-screen
 * view continues from one plot with its points, counter and time. decimateMinMax then thins a ring
 * to the width of the drawing.
 */
#include <gtest/gtest.h>

#include <random>

#include "brenox/live/assignments.h"
#include "brenox/live/frame_dispatcher.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/viz/chart_page_state.h"
#include "brenox/viz/viz_texts.h"
#include "live_sink.h"
#include "live_test_util.h"
#include "protocol_test_util.h"

using namespace brenox;
using namespace brenox::viz;
namespace keys = brenox::settings::keys;

namespace {

std::string plotSlot(const settings::SettingsStore& store, int slot) {
    return settings::slotKey(store, keys::kSlotPlot, slot);
}

// The cast to unsigned suits the non-negative whole numbers pushed here; a fraction would be
// dropped.
std::vector<std::uint64_t> values(const PointRing& r) {
    std::vector<std::uint64_t> v;
    for (std::size_t i = 0; i < r.size(); ++i) v.push_back(std::uint64_t(r[i].value));
    return v;
}

// Ten messages; message 2 has fields of 4, 4, 8 bits, message 7 three 8-bit fields.
std::shared_ptr<db::ParameterCanObj> tenMessages() {
    std::vector<test::TestMessage> msgs;
    for (std::uint32_t i = 0; i < 10; ++i) msgs.push_back({0x100 + i, 8, {8, 8, 8}});
    msgs[2].widths = {4, 4, 8};
    return test::makeModel(msgs);
}

}  // namespace

TEST(PointRing, KeepsTheNewestPointsOldestFirst) {
    PointRing r(3);
    for (std::uint64_t v = 1; v <= 5; ++v) r.push({std::int64_t(v), double(v)});
    EXPECT_EQ(values(r), (std::vector<std::uint64_t>{3, 4, 5}));
    // keepLast drops points but not capacity, so 6 and 7 still fit beside 5 in the ring of three.
    r.keepLast(1);
    EXPECT_EQ(values(r), (std::vector<std::uint64_t>{5}));
    r.push({6, 6});
    r.push({7, 7});
    EXPECT_EQ(values(r), (std::vector<std::uint64_t>{5, 6, 7}));
    r.keepLast(0);
    EXPECT_TRUE(r.empty());
    PointRing none(0);
    none.push({1, 1});
    EXPECT_TRUE(none.empty());
}

TEST(PointRing, DecimationKeepsEveryPeakWithinTwoPointsPerColumn) {
    std::mt19937 rng(7);
    SCOPED_TRACE("seed 7");
    PointRing r(500);
    for (int i = 1; i <= 500; ++i) r.push({i, double(rng() % 1000)});
    // The ring is full, so this push drops the point at x = 1 and the first x becomes 2. 5000 lies
    // above the random values of 0 to 999, so losing it would show as a wrong maximum.
    r.push({501, 5000});  // a spike in the last column
    std::vector<PlotPoint> out;

    decimateMinMax(r, 1000, out);  // wide enough: every point
    ASSERT_EQ(out.size(), r.size());
    EXPECT_EQ(out.front().x, 2);

    for (int columns : {1, 7, 100}) {
        decimateMinMax(r, columns, out);
        EXPECT_LE(out.size(), 2u * std::size_t(columns) + 2) << columns;
        double lo = 1e18, hi = -1;
        for (std::size_t i = 0; i < r.size(); ++i) {
            lo = std::min(lo, double(r[i].value));
            hi = std::max(hi, double(r[i].value));
        }
        double outLo = 1e18, outHi = -1;
        for (std::size_t i = 0; i < out.size(); ++i) {
            outLo = std::min(outLo, out[i].y);
            outHi = std::max(outHi, out[i].y);
            // Strictly rising x means that a column's minimum and maximum come out in time order,
            // and that a point which is both is written once.
            if (i) EXPECT_LT(out[i - 1].x, out[i].x) << columns;
        }
        EXPECT_EQ(outLo, lo) << columns;
        EXPECT_EQ(outHi, 5000) << columns;
    }
}

// A slot holds a message number, a slash and signal numbers split by semicolons. An unknown
// message or an empty signal list gives no plot, so slots 0 and 2 become plots 0 and 1. The
// dispatcher must skip the same slots, or its points would land in the wrong chart.
TEST(ChartPage, PlotsFollowTheFilledSlotsAndTheDispatcherNumbersThemAlike) {
    test::ScratchStore s;
    auto model = tenMessages();
    s.store.setString(plotSlot(s.store, 0), "2/1");
    s.store.setString(plotSlot(s.store, 1), "99/0");   // no such message: empty
    s.store.setString(plotSlot(s.store, 2), "7/0;3");  // signal 3 is beyond the message
    s.store.setString(plotSlot(s.store, 3), "5/");
    live::ValueTables tables = {{"Sig2", {{"0", "Off"}, {"1", "On"}}}};
    ChartPageState page(model.get(), s.store, tables);
    ASSERT_EQ(page.plots().size(), 2u);
    EXPECT_EQ(page.plots()[0].message, 2);
    EXPECT_EQ(page.plots()[0].label, "Sig1\n");
    EXPECT_EQ(page.plots()[1].message, 7);
    EXPECT_EQ(page.plots()[1].label, "Sig0\n" + std::string(texts::kSignalNotInList) + "\n");
    EXPECT_TRUE(page.showsPrevious());
    EXPECT_TRUE(page.showsNext());

    // The frame dispatcher posts plot numbers the page knows.
    test::RecordingSink sink;
    live::FrameDispatcher d(model, {}, live::Assignments::fromSettings(s.store, *model), sink);
    const std::uint8_t data[8] = {0xA5, 0x3C, 0x7E, 0, 0, 0, 0, 0};
    d.onLine(7, data, "10:00:00", "channel0", 0);
    d.onLine(2, data, "10:00:00", "channel0", 0);
    // Message 2's signal 1 is the high nibble of byte 0.
    EXPECT_EQ(sink.elements, (std::vector<std::vector<std::int64_t>>{{0, 1, 0xA5}, {0, 0, 0xA}}));

    // Add fills the hole that the unknown message left; remove empties the last plot's slot.
    EXPECT_EQ(page.addSlotKey(s.store), plotSlot(s.store, 1));
    // Cleared first, so that the true read below comes from removeLast.
    s.store.setBool(keys::kConfigChanger, false);
    EXPECT_TRUE(page.removeLast(s.store));
    // Only the signal list is emptied. The message number stays, and such a slot gives no plot,
    // just like 5/ in slot 3.
    EXPECT_EQ(s.store.getString(plotSlot(s.store, 2)), "7/");
    EXPECT_EQ(s.store.getBool(keys::kConfigChanger), true);
    EXPECT_EQ(ChartPageState(model.get(), s.store, tables).plots().size(), 1u);
}

// The chosen signals are joined with no gap for the skipped one: 5 from the low nibble and 0x3C
// moved up by 4 bits make 0x3C5 = 965.
TEST(ChartPage, CompositeOfSignalsZeroAndTwo) {
    test::ScratchStore s;
    auto model = tenMessages();
    s.store.setString(plotSlot(s.store, 0), "2/0;2");
    test::RecordingSink sink;
    live::FrameDispatcher d(model, {}, live::Assignments::fromSettings(s.store, *model), sink);
    const std::uint8_t data[8] = {0xA5, 0x3C, 0, 0, 0, 0, 0, 0};
    d.onLine(2, data, "10:00:00", "channel0", 0);
    // Low nibble of byte 0, then byte 1 from bit 4 up.
    EXPECT_EQ(sink.elements, (std::vector<std::vector<std::int64_t>>{{0, 0, 0x5 | (0x3C << 4)}}));
    // These letters are not taken as signal data, so no point is posted and the count stays at
    // one.
    const std::uint8_t noAnswer[8] = {'N', 'O', 'A', 'N', 'S', 'W', 'E', 'R'};
    d.onLine(2, noAnswer, "10:00:01", "channel0", 0);
    EXPECT_EQ(sink.elements.size(), 1u);
}

TEST(ChartPage, EventsLabelsLimitsAndPause) {
    test::ScratchStore s;
    auto model = tenMessages();
    s.store.setString(plotSlot(s.store, 0), "7/0;2");
    // The table of the last signal that has one; its "0" entry joins the label.
    live::ValueTables tables = {{"Sig0", {{"0", "A"}}},
                                {"Sig2", {{"0", "Idle: low"}, {"2", "Running"}}}};
    ChartPageState page(model.get(), s.store, tables);
    ASSERT_EQ(page.plots().size(), 1u);
    // Held by reference, so the checks below see each change the page makes to the plot.
    const ChartPlot& p = page.plots()[0];
    EXPECT_EQ(p.label, "Sig0\nSig2\n: Idle: low");
    EXPECT_FALSE(page.showsPrevious());
    EXPECT_FALSE(page.showsNext());

    EXPECT_TRUE(page.onPoint({0, 2}));
    EXPECT_EQ(p.label, "Sig0\nSig2\n: Running");
    EXPECT_TRUE(page.onPoint({0, 7}));  // no entry: the label stays
    EXPECT_EQ(p.label, "Sig0\nSig2\n: Running");
    // Plot numbers outside the page are refused and not counted: after four calls the counter
    // stands at 2.
    EXPECT_FALSE(page.onPoint({1, 7}));
    EXPECT_FALSE(page.onPoint({-1, 7}));
    EXPECT_EQ(p.counter, 2);
    EXPECT_EQ(p.series.back(), (LinearChartData{2, 7}));

    page.setPaused(true);
    EXPECT_FALSE(page.onPoint({0, 3}));
    EXPECT_EQ(p.counter, 2);
    page.setPaused(false);

    for (int i = 0; i < 450; ++i) page.onPoint({0, std::uint64_t(i)});
    EXPECT_EQ(p.series.size(), std::size_t(kInitialPointLimit));
    // 2 + 450 points make 452 samples, numbered from 1, so the oldest one kept is 452 - limit + 1.
    // The point refused during the pause used up no number.
    EXPECT_EQ(p.series[0].sample, 453 - kInitialPointLimit);

    // The limit is five times the position, as in 37 * 5 = 185, and trims the stored points at
    // once. The position shown back does not go below 10, so a limit of 25, which would be 5,
    // reads as 10.
    struct Slider {
        int position, limit, shownAs;
    } sliders[] = {{100, 500, 100}, {37, 185, 37}, {5, 25, 10}, {0, 0, 10}};
    for (const Slider& c : sliders) {
        page.setSlider(0, c.position);
        EXPECT_EQ(p.pointLimit, c.limit) << c.position;
        EXPECT_EQ(ChartPageState::sliderPosition(p), c.shownAs) << c.position;
        EXPECT_LE(p.series.size(), std::size_t(c.limit));
    }
    page.onPoint({0, 1});
    EXPECT_TRUE(p.series.empty());  // slider at 0: the chart stays empty
    page.setSlider(0, 100);
    for (int i = 0; i < 600; ++i) page.onPoint({0, 1});
    EXPECT_EQ(p.series.size(), std::size_t(kMaxPointLimit));
}

TEST(ChartPage, FullScreenViewTakesItsPlotOnlyAndHandsTheCounterBack) {
    test::ScratchStore s;
    auto model = tenMessages();
    s.store.setString(plotSlot(s.store, 0), "1/0");
    s.store.setString(plotSlot(s.store, 1), "3/0");
    ChartPageState page(model.get(), s.store, {});
    for (int i = 0; i < 5; ++i) page.onPoint({1, 9});
    HeroChartState hero(1, page.plots()[1]);
    EXPECT_EQ(hero.plot().series.size(), 5u);
    EXPECT_FALSE(hero.onPoint({0, 1}));
    // The view starts with the page's samples 1 to 5. After 400 more it holds samples 6 to 405, so
    // its first entry carries the loop's first value, 1, and the counter reads 405.
    for (int i = 1; i <= kHeroPointLimit; ++i) EXPECT_TRUE(hero.onPoint({1, std::uint64_t(i)}));
    // The 401st point dropped the first.
    EXPECT_EQ(hero.plot().series.size(), std::size_t(kHeroPointLimit));
    EXPECT_EQ(hero.plot().series[0], (LinearChartData{6, 1}));
    EXPECT_EQ(hero.counter(), 5 + kHeroPointLimit);
}

TEST(ChartPage, DatabaseWithoutMessagesOrTablesGetsPlaceholders) {
    test::ScratchStore s;
    db::ParameterCanObj empty;
    ChartPageState none(&empty, s.store, {});
    ASSERT_EQ(none.plots().size(), 1u);
    // A page with nothing to plot still has one entry, marked by slot -1. No stored slot belongs
    // to it, so removeLast refuses, and adding begins at slot 0.
    EXPECT_EQ(none.plots()[0].slot, -1);
    EXPECT_FALSE(none.removeLast(s.store));
    EXPECT_EQ(none.addSlotKey(s.store), plotSlot(s.store, 0));

    // Without tables, a signal named "signal3" reads "no signal" for 3.
    auto model = test::makeModel({{0x10, 8, {8}}});
    auto& lines = model->layoutByHeader[model->headers[0]];
    // The number in the signal's name equals the value sent below, and that match produces the
    // text.
    lines = {"signal3  :   8"};
    s.store.setString(plotSlot(s.store, 0), "0/0");
    ChartPageState page(model.get(), s.store, {});
    page.onPoint({0, 3});
    EXPECT_EQ(page.plots()[0].label, "signal3\n: no signal");
    EXPECT_EQ(seriesColour(0), 0xFF00BCD4u);
    EXPECT_EQ(seriesColour(6), seriesColour(1));
}

// The x axis is time: seconds from the page's first point, shared by all plots, carried into
// the full-screen view, and never going back when the box's clock starts again.
TEST(ChartPage, PointsLieAtTheirTimeInSeconds) {
    test::ScratchStore s;
    auto model = tenMessages();
    s.store.setString(plotSlot(s.store, 0), "2/1");
    s.store.setString(plotSlot(s.store, 1), "7/0");
    ChartPageState page(model.get(), s.store, {});
    test::RecordingSink sink;
    live::FrameDispatcher d(model, {}, live::Assignments::fromSettings(s.store, *model), sink);
    const std::uint8_t data[8] = {0xA5, 0, 0, 0, 0, 0, 0, 0};
    // The line's time of day becomes the frame's time stamp, and the chart point's.
    d.onLine(2, data, "10:00:00.000", "channel0", 0);
    d.onLine(7, data, "10:00:00.250", "channel0", 0);
    d.onLine(2, data, "10:00:01.500", "channel0", 0);
    ASSERT_EQ(sink.elementEvents.size(), 3u);
    for (const auto& e : sink.elementEvents)
        ASSERT_TRUE(page.onPoint(std::get<live::ChartPointEvent>(e)));
    const auto& a = page.plots()[0].series;
    const auto& b = page.plots()[1].series;
    ASSERT_EQ(a.size(), 2u);
    EXPECT_DOUBLE_EQ(a[0].seconds, 0.0);
    EXPECT_DOUBLE_EQ(a[1].seconds, 1.5);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_DOUBLE_EQ(b[0].seconds, 0.25);  // the page's time zero, not its own first point

    live::ChartPointEvent e{0, 9};
    // Ten hours are 36,000 seconds, so this point lies 3 seconds after the page's first one. The
    // view's point half a second later reads 3.5 only if the view took over the page's time zero.
    e.timeMicros = 36'000'000'000ULL + 3'000'000;  // 10:00:03
    page.onPoint(e);
    HeroChartState hero(0, page.plots()[0]);
    e.timeMicros += 500'000;
    hero.onPoint(e);
    EXPECT_DOUBLE_EQ(hero.plot().series.back().seconds, 3.5);
    // A box that restarted counts from zero: the line stays where it was instead of going back.
    e.timeMicros = 1000;
    // The point is still added and numbered; only its time is held. The page made samples 1 to 3,
    // so this is sample 5, which is the last x once the axis counts samples.
    hero.onPoint(e);
    EXPECT_DOUBLE_EQ(hero.plot().series.back().seconds, 3.5);

    std::vector<PlotPoint> out;
    decimateMinMax(hero.plot().series, 100, out, XAxis::seconds);
    EXPECT_DOUBLE_EQ(out.front().x, 0.0);
    EXPECT_DOUBLE_EQ(out.back().x, 3.5);
    decimateMinMax(hero.plot().series, 100, out);
    EXPECT_DOUBLE_EQ(out.back().x, double(hero.plot().series.back().sample));
}
