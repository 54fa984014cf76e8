/*
 * Covers the path from a received frame to what gauges, plots and grid cells show. Slot settings
 * hold "message/signal" positions, which the page states read for titles and ranges and which the
 * dispatcher's assignments read to decide which events to emit. A recording sink collects those
 * events and the tests pass them on to the page states by hand, so both sides must be built from
 * the same store and model. The remaining tests feed the states directly or check the drawing
 * rules and the automatic filling of grid cells.
 */
#include "brenox/viz/dashboard_state.h"

#include <gtest/gtest.h>

#include "brenox/live/assignments.h"
#include "brenox/live/frame_dispatcher.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/viz/chart_page_state.h"
#include "brenox/viz/viz_texts.h"
#include "live_sink.h"
#include "live_test_util.h"
#include "physical_test_util.h"
#include "protocol_test_util.h"

using namespace brenox;
using namespace brenox::viz;
namespace keys = brenox::settings::keys;

namespace {

std::string gaugeSlot(const settings::SettingsStore& store, int slot) {
    return settings::slotKey(store, keys::kSlotGauge, slot);
}

}  // namespace

TEST(Dashboard, TilesFollowTheirSlotNumbersThroughTheDispatcher) {
    test::ScratchStore s;
    // The inner lists are signal widths in bits, which set the raw maximum of a tile: 8 bits give
    // 255 and 16 bits give 65535. Message 0 thus has signals in byte 0, byte 1 and bytes 2 to 3.
    auto model = test::makeModel({{0x100, 8, {8, 8, 16}}, {0x200, 8, {64}}});
    s.store.setString(gaugeSlot(s.store, 0), "0/0");
    s.store.setString(gaugeSlot(s.store, 2), "0/2");  // slot 1 stays empty
    s.store.setString(gaugeSlot(s.store, 3), "1/0");
    s.store.setString(gaugeSlot(s.store, 4), "0/9");  // no such signal
    DashboardState dash(model.get(), s.store, {{"Sig0", {{"0", "Off"}, {"7", "On"}}}});
    EXPECT_EQ(dash.tile(0).maximum, 255);
    EXPECT_EQ(dash.tile(2).maximum, 65535);
    // A double cannot hold this number exactly. Both sides round to 2 to the power of 64, so the
    // comparison still works.
    EXPECT_EQ(dash.tile(3).maximum, 18446744073709551615.0);
    EXPECT_EQ(dash.header(0), "Sig0:");
    EXPECT_EQ(dash.header(1), std::string(texts::kPleaseAssign) + ":");
    EXPECT_EQ(dash.header(4), std::string(texts::kPleaseAssign) + ":");
    // A slot that points to a signal the model lacks behaves like an empty one: the title asks for
    // an assignment and the maximum is 250.
    EXPECT_EQ(dash.tile(4).maximum, 250);
    EXPECT_EQ(dash.tile(0).table.size(), 2u);
    EXPECT_EQ(dash.description(1), texts::kValueNotSet);

    test::RecordingSink sink;
    live::FrameDispatcher d(model, {}, live::Assignments::fromSettings(s.store, *model), sink);
    const std::uint8_t a[8] = {7, 0, 0x34, 0x12, 0, 0, 0, 0};
    d.onLine(0, a, "10:00:00", "channel0", 0);
    d.onLine(0, a, "10:00:01", "channel0", 0);  // unchanged: no second event
    // Only slots 0 and 2 get an event. Slot 1 is empty, slot 3 belongs to the other message and
    // slot 4 has no signal. Bytes 0x34 0x12 read low byte first give 0x1234. The second number is
    // the slot, so the gap at slot 1 must not shift slot 2.
    EXPECT_EQ(sink.elements, (std::vector<std::vector<std::int64_t>>{{1, 0, 7}, {1, 2, 0x1234}}));
    for (const auto& e : sink.elements) dash.onGauge({int(e[1]), std::uint64_t(e[2])});
    EXPECT_EQ(dash.tile(2).value, 0x1234);
    EXPECT_EQ(dash.tile(1).value, 0);
    // Value 7 has a text in the table of Sig0. Slot 2 has no table and only reports that a value
    // is set.
    EXPECT_EQ(dash.description(0), "On");
    EXPECT_EQ(dash.description(2), texts::kValueSet);
}

// Physical values on: gauges and plots of one signal show its physical value, with the unit in
// their titles and the value-table text where the signal has one.
TEST(Dashboard, GaugesAndPlotsShowPhysicalValuesWithTheirUnits) {
    test::ScratchStore s;
    test::PlotDatabase db;
    const int chassis = db.message(100);
    // Positions are looked up by name, so the test does not depend on the order of signals in the
    // database.
    auto slot = [&](const char* name) {
        return std::to_string(chassis) + "/" + std::to_string(db.field(chassis, name));
    };
    // Each signal is put on a gauge and on a plot, so one frame has to update both kinds of
    // element.
    for (int n : {0, 1}) {
        s.store.setString(gaugeSlot(s.store, n), slot(n == 0 ? "Angle" : "Mode"));
        s.store.setString(settings::slotKey(s.store, keys::kSlotPlot, n),
                          slot(n == 0 ? "Angle" : "Mode"));
    }
    DashboardState dash(db.model.get(), s.store, db.tables, db.physical.get());
    ChartPageState page(db.model.get(), s.store, db.tables, db.physical.get());
    EXPECT_EQ(dash.header(0), "Angle [deg]:");
    EXPECT_EQ(dash.tile(0).maximum, 3271.7);  // the database's range, not the raw field's
    EXPECT_EQ(dash.header(1), "Mode:");
    EXPECT_EQ(dash.description(0), texts::kValueNotSet);
    ASSERT_EQ(page.plots().size(), 2u);
    EXPECT_EQ(page.plots()[0].label, "Angle [deg]\n");
    // A signal with a value table shows a text before any frame has arrived, here the one for its
    // initial value.
    EXPECT_EQ(page.plots()[1].label, "Mode\n: Off");
    // Switched off (no database given): the raw look.
    EXPECT_EQ(DashboardState(db.model.get(), s.store, db.tables).header(0), "Angle:");
    EXPECT_EQ(ChartPageState(db.model.get(), s.store, db.tables).plots()[0].label, "Angle\n");

    test::RecordingSink sink;
    live::FrameDispatcher d(db.model, {}, live::Assignments::fromSettings(s.store, *db.model),
                            sink);
    // Must be set before onLine, because the events carry values the dispatcher has already
    // converted. The page states were given the same physical database for units and ranges.
    d.setPhysical(db.physical);
    const std::uint8_t frame[8] = {0x50, 0x01, 0, 0, 0xFF, 0x83, 0, 0};
    d.onLine(chassis, frame, "10:00:00", "channel0", 0);
    for (const live::ElementEvent& e : sink.elementEvents) {
        // The sink stores both event kinds in one variant. An event that is not a gauge event must
        // be a chart point, otherwise std::get throws and the test fails.
        if (const auto* g = std::get_if<live::GaugeEvent>(&e)) {
            EXPECT_TRUE(dash.onGauge(*g).tile);
        } else {
            EXPECT_TRUE(page.onPoint(std::get<live::ChartPointEvent>(e)));
        }
    }
    EXPECT_EQ(dash.tile(0).value, -17.5);
    // Without a value table the description is the number with its unit.
    EXPECT_EQ(dash.description(0), "-17.5 deg");
    EXPECT_EQ(dash.tile(1).value, 1);
    EXPECT_EQ(dash.description(1), "Eco");
    EXPECT_EQ(page.plots()[0].series.back().value, -17.5);
    EXPECT_EQ(page.plots()[0].label, "Angle [deg]\n");
    EXPECT_EQ(page.plots()[1].label, "Mode\n: Eco");
}

// The two flags have separate causes: gauge means the value changed, tile means the description
// changed. Going from 5 to 9 moves the gauge but keeps the text, so only gauge is set. The steps
// share one state, so their order matters.
TEST(Dashboard, GaugeEventsRedrawOnlyWhatChanged) {
    test::ScratchStore s;
    DashboardState dash(nullptr, s.store, {});
    struct Step {
        std::uint64_t value;
        bool gauge, tile;
        const char* description;
    } steps[] = {
        {0, false, false, "value is not set"},  // nothing new
        {5, true, true, "value is set"},       {5, false, false, "value is set"},
        {9, true, false, "value is set"},      {0, true, true, "value is not set"},
        {1, true, true, "value is set"},
    };
    for (const Step& st : steps) {
        auto c = dash.onGauge({1, st.value});
        EXPECT_EQ(c.gauge, st.gauge) << st.value;
        EXPECT_EQ(c.tile, st.tile) << st.value;
        EXPECT_EQ(dash.description(1), st.description) << st.value;
    }
    // Slots outside the range, above or below, are ignored and report no change.
    EXPECT_FALSE(dash.onGauge({6, 3}).gauge);
    EXPECT_FALSE(dash.onGauge({-1, 3}).gauge);
}

TEST(Dashboard, ValueFindsItsOwnDescriptionInALongTable) {
    // Keys sort as text: "0", "1", "10", "11", "12", "2", ... A value of 2 must not take the
    // text of 12, nor 1 the text of 10.
    test::ScratchStore s;
    auto model = test::makeModel({{0x100, 8, {8}}});
    s.store.setString(gaugeSlot(s.store, 0), "0/0");
    live::ValueTable gears;
    for (int g = 0; g <= 12; ++g) gears[std::to_string(g)] = "gear " + std::to_string(g);
    DashboardState dash(model.get(), s.store, {{"Sig0", gears}});
    // The order jumps between one-digit and two-digit values, so a lookup by prefix or by position
    // in the sorted keys would give a wrong text.
    for (int v : {2, 1, 12, 0, 10}) {
        dash.onGauge({0, std::uint64_t(v)});
        EXPECT_EQ(dash.description(0), "gear " + std::to_string(v)) << v;
    }
    // A value the signal's table does not name shows as its number, not as another's text.
    dash.onGauge({0, 13});
    EXPECT_EQ(dash.description(0), "13");
    dash.onGauge({0, 14});
    EXPECT_EQ(dash.description(0), "14");
    dash.onGauge({0, 3});
    EXPECT_EQ(dash.description(0), "gear 3");
}

// The scale steps change just above 100, 200 and 400, so each limit is tested together with its
// neighbour: 200 still has factor 2, while 255 has 4.
TEST(Dashboard, DisplayElementRules) {
    struct Scale {
        double maximum, start, factor, end;
    } scales[] = {{1, 0.1, 1, 0.91},     {100, 0.1, 1, 0.91},    {101, 0.05, 2, 0.91},
                  {200, 0.05, 2, 0.91},  {255, 0.05, 4, 0.96},   {400, 0.05, 4, 0.96},
                  {401, 0.05, 32, 0.96}, {65535, 0.05, 32, 0.96}};
    for (const Scale& c : scales) {
        SpeedometerScale sc = speedometerScale(c.maximum);
        EXPECT_EQ(sc.start, c.start) << c.maximum;
        EXPECT_EQ(sc.factor, c.factor) << c.maximum;
        EXPECT_EQ(sc.end, c.end) << c.maximum;
    }
    // This angle is computed, so it is compared with a tolerance, unlike the fixed scale values
    // above.
    EXPECT_DOUBLE_EQ(speedometerScale(255).angleOf(200), 0.55);

    const double stops[] = {40, 80, 100};
    // The result is the index of the last stop strictly below the value, or -1 if there is none.
    // 80 is not above the stop 80 and stays in range 0, while 90 is in range 1.
    const std::pair<double, int> ranges[] = {{0, -1}, {40, -1}, {40.5, 0}, {80, 0},
                                             {90, 1}, {100, 1}, {101, 2},  {1e9, 2}};
    for (const auto& [v, range] : ranges) EXPECT_EQ(ringRange(v, stops), range) << v;

    // Segment use as a reader of the display expects it.
    enum { a = 1, b = 2, c = 4, d = 8, e = 16, f = 32, g = 64 };
    // sevenSegments returns a bit mask with one bit per segment, and this tests a single bit of
    // it.
    auto on = [](int digit, int seg) { return (sevenSegments(digit) & seg) != 0; };
    for (int n = 0; n <= 9; ++n) {
        EXPECT_EQ(on(n, a), n != 1 && n != 4) << n;
        EXPECT_EQ(on(n, f), n == 0 || n == 4 || n == 5 || n == 6 || n == 8 || n == 9) << n;
        EXPECT_EQ(on(n, b), n != 5 && n != 6) << n;
        EXPECT_EQ(on(n, g), n != 0 && n != 1 && n != 7) << n;
        EXPECT_EQ(on(n, e), n == 0 || n == 2 || n == 6 || n == 8) << n;
        EXPECT_EQ(on(n, c), n != 2) << n;
        EXPECT_EQ(on(n, d), n != 1 && n != 4 && n != 7) << n;
    }
    // Ten is not a single digit, so no segment is lit.
    EXPECT_EQ(sevenSegments(10), 0);
    const std::pair<std::int64_t, const char*> digits[] = {
        {7, "07"}, {0, "00"}, {123, "123"}, {-5, "-05"}};
    // Two digits are a minimum, not a limit: 123 stays whole. The sign goes before the padding, so
    // -5 gives -05.
    for (const auto& [n, text] : digits) EXPECT_EQ(digitalDigits(n), text) << n;

    // The larger grid starts above 500, so 500 itself still gets the smaller one.
    EXPECT_EQ(dashboardGrid(501), (std::pair{6, 3}));
    EXPECT_EQ(dashboardGrid(500), (std::pair{4, 2}));
    // Without any counts there are four placeholder slices; a single real count replaces them all.
    EXPECT_EQ(donutSlices({}).size(), 4u);
    EXPECT_EQ(donutSlices({}).front(), (std::pair<std::string, int>{"0", 100}));
    EXPECT_EQ(donutSlices({{"5 digit", 2}}).size(), 1u);
}

TEST(GridCells, EmptyCellsTakeTheTablesOfLastSignals) {
    test::ScratchStore s;
    auto model = test::makeModel(
        {{0x100, 8, {8, 8}}, {0x101, 8, {8, 8}}, {0x102, 8, {8}}, {0x103, 8, {4, 4, 8}}});
    // Tables of message 0's last signal and of message 3's; message 1's first signal has one
    // too, but its last does not.
    auto rename = [&](int m, std::vector<std::string> lines) {
        // The layout lines carry the signal names, so replacing them renames the signals without
        // touching the frames.
        model->layoutByHeader[model->headers[std::size_t(m)]] = std::move(lines);
    };
    rename(0, {"Speed  :   8", "Gear  :   8"});
    rename(1, {"Lamp  :   8", "Spare  :   8"});
    rename(2, {"GearLimit  :   8"});  // a name that only starts with "Gear"
    rename(3, {"Door  :   4", "Mode  :   4", "Mode  :   8"});
    // The order of this list does not decide the cells: Mode comes first here, yet Gear gets cell
    // 0 because message 0 comes first.
    const std::vector<std::string> tables = {"Mode", "Lamp", "Gear"};
    live::assignGridCells(s.store, *model, tables);
    auto cell = [&](int c) {
        return s.store.getString(settings::slotKey(s.store, keys::kSlotGridStat, c));
    };
    EXPECT_EQ(cell(0), "0/1");
    // Message 3 qualifies through its last signal, 3/2, but the name is then resolved to its first
    // occurrence, 3/1.
    EXPECT_EQ(cell(1), "3/1");  // the first signal of that name
    // Lamp gets no cell because it is not the last signal of its message, and GearLimit must not
    // match Gear. The unused cells stay unset rather than being stored as empty.
    for (int c = 2; c < 6; ++c) EXPECT_FALSE(cell(c)) << c;

    // A cell the user assigned keeps its table; cleared cells ("") are left alone.
    test::ScratchStore u;
    u.store.setString(settings::slotKey(u.store, keys::kSlotGridStat, 0), "3/2");
    u.store.setString(settings::slotKey(u.store, keys::kSlotGridStat, 1), "");
    live::assignGridCells(u.store, *model, tables);
    EXPECT_EQ(u.store.getString(settings::slotKey(u.store, keys::kSlotGridStat, 1)), "");
    // Cell 0 already shows Mode and cell 1 is cleared, so Gear moves on to cell 2. Mode is not
    // assigned a second time, which leaves cell 3 unset.
    EXPECT_EQ(u.store.getString(settings::slotKey(u.store, keys::kSlotGridStat, 2)), "0/1");
    EXPECT_FALSE(u.store.getString(settings::slotKey(u.store, keys::kSlotGridStat, 3)));
}
