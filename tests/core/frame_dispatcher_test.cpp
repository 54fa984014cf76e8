/*
 * Feeds encoded records and text lines into a FrameDispatcher and checks what arrives at the sink.
 * A test fills in the Fixture's configuration and assignments, calls make() and then feeds frames.
 * The sink keeps home events, element events, card updates and commands in separate lists, so
 * order is checked within a list and not between them. The dispatcher remembers cycle times, gauge
 * values and pending button presses from one frame to the next, which makes the order of calls
 * inside a test matter.
 */
#include "brenox/live/frame_dispatcher.h"

#include <gtest/gtest.h>

#include "alloc_count.h"
#include "brenox/link/record.h"
#include "live_sink.h"
#include "live_test_util.h"
#include "physical_test_util.h"

namespace brenox::live {
namespace {

using Rec = std::array<std::uint8_t, link::kRecordSize>;

// t counts microseconds: the cycle test below turns a distance of 100'000 into 100 ms.
Rec record(std::uint32_t id, std::uint64_t t, std::vector<std::uint8_t> data, int channel = 0,
           bool rx = true) {
    return link::encodeRecord({id, t, data, channel, rx});
}

// The dispatcher is built in make() because config and assign have to be filled in before it
// exists; later changes go through setAssignments(). Being declared last, d is destroyed before
// the sink it reports to. The idx given to feed() is the position in the model, so 0x100 is 0,
// 0x200 is 1 and 0x501 is 2, while -1 stands for a record without a message.
struct Fixture {
    std::shared_ptr<db::ParameterCanObj> model =
        test::makeModel({{0x100, 8, {4, 4, 8, 16, 32}}, {0x200, 2, {8, 8}}, {0x501, 8, {64}}});
    test::RecordingSink sink;
    Assignments assign;
    DispatcherConfig config;
    std::unique_ptr<FrameDispatcher> d;

    void make() { d = std::make_unique<FrameDispatcher>(model, config, assign, sink); }
    void feed(const Rec& r, int idx) { d->onRecord(link::RecordView(r.data()), idx); }
};

TEST(FrameDispatcher, StatusRecords) {
    Fixture f;
    f.make();
    std::vector<std::uint8_t> data(64);
    for (std::size_t i = 0; i < 64; ++i) data[i] = static_cast<std::uint8_t>(i);
    f.feed(record(link::kStatusConfigRequest, 0, {}), -1);
    f.feed(record(link::kStatusConfigRequest, 0, {}), -1);
    f.feed(record(link::kStatusIgnored, 0, {}), -1);
    f.feed(record(link::kStatusBusState, 0, data), -1);
    f.feed(record(link::kStatusFlashNextBlock, 0, data), -1);
    f.feed(record(link::kStatusQevDeviceInfo, 0, data), -1);
    f.feed(record(link::kStatusRestartRequest, 0, {}), -1);
    f.feed(record(link::kStatusGreeting, 0, data), -1);
    // Eight records lead to six events, because the repeated config request and the ignored status
    // leave nothing behind.
    EXPECT_EQ(f.sink.kinds(), (std::vector<int>{16, 11, 12, 6, 14, 4}));
    // Since data[i] equals i, the list shows which payload bytes were taken: kind 11, then bytes 0
    // to 3.
    EXPECT_EQ(toList(f.sink.home[1]), (std::vector<std::int64_t>{11, 0, 1, 2, 3}));
    const auto flash = toList(f.sink.home[2]);
    // Kind, record id and the full payload: 1 + 1 + 64 entries.
    EXPECT_EQ(flash.size(), 66u);
    EXPECT_EQ(flash[1], link::kStatusFlashNextBlock);
    const auto info = toList(f.sink.home[5]);
    ASSERT_EQ(info.size(), 47u);
    EXPECT_EQ(info[1], 18);
    EXPECT_EQ(f.sink.commands, (std::vector<std::string>{"RESET_COMMAND", "START_SENDINGchannel0"}));
}

// A repeated request is answered once; a box that greets again (it restarted and lost its
// configuration) has its next request answered again, once.
TEST(FrameDispatcher, ConfigRequestAgainAfterTheBoxGreetedAgain) {
    Fixture f;
    f.make();
    std::vector<std::uint8_t> greeting(64);
    // The first request gives 16, the second nothing, the greeting 4 and re-arms the answer, the
    // third request 16 and the fourth nothing again.
    for (const std::uint32_t id :
         {link::kStatusConfigRequest, link::kStatusConfigRequest, link::kStatusGreeting,
          link::kStatusConfigRequest, link::kStatusConfigRequest})
        f.feed(record(id, 0, id == link::kStatusGreeting ? greeting : std::vector<std::uint8_t>{}),
               -1);
    EXPECT_EQ(f.sink.kinds(), (std::vector<int>{16, 4, 16}));
}

TEST(FrameDispatcher, CycleBookkeepingPerChannel) {
    Fixture f;
    f.make();
    f.feed(record(0x100, 1'000'000, {1}, 1, true), 0);
    f.feed(record(0x100, 1'100'000, {1}, 1, true), 0);
    // The two frames on channel 1 are 100'000 microseconds apart. Channel 0 has seen none yet, so
    // its text has no number at all.
    EXPECT_EQ(f.d->cycleText(1, 0), "Cycle: 100 ms ");
    EXPECT_EQ(f.d->cycleText(0, 0), "Cycle:  ms ");
    EXPECT_EQ(f.d->cycleText(0), "Cycle:  ms ");  // the cards show channel 0
    // The first frame on channel 0 has no predecessor there and shows 0, not the distance to the
    // last frame of channel 1.
    f.feed(record(0x100, 5'000'000, {1}, 0, true), 0);
    EXPECT_EQ(f.d->cycleText(0, 0), "Cycle: 0 ms ");
}

TEST(FrameDispatcher, DiagnosticsForwarding) {
    const std::vector<std::uint8_t> noAnswer = {'N', 'O', 'A', 'N', 'S', 'W', 'E', 'R'};
    struct Case {
        std::uint32_t id;
        std::vector<std::uint8_t> data;
        bool lin;
        bool forwarded;
    } cases[] = {{0x501, noAnswer, false, false}, {0x501, {0x10, 0x0A, 1}, false, true},
                 {0x3D, {1, 2}, true, true},      {0x3C, {1}, false, true},
                 {0x3D, noAnswer, true, false},   {0x502, {1}, false, false}};
    for (const Case& c : cases) {
        Fixture f;
        f.config.linVariant = c.lin;
        f.make();
        f.feed(record(c.id, 5, c.data), -1);
        // A forwarded frame is listed as kind 8, identifier, data length and then the data bytes.
        std::vector<std::int64_t> want = {8, c.id, static_cast<std::int64_t>(c.data.size())};
        want.insert(want.end(), c.data.begin(), c.data.end());
        // The trace event comes first for every frame in the table, so a second home event is the
        // forwarded one.
        const bool got = f.sink.home.size() == 2;
        EXPECT_EQ(got, c.forwarded) << std::hex << c.id;
        if (got) {
            EXPECT_EQ(toList(f.sink.home[1]), want);
        }
    }
}

// The text needs four parts split by slashes. channel0 takes the second and channel1 the fourth,
// in hex with or without 0x. Fewer parts or a part that is not hex fall back to 0x501, even when
// the second part alone would be usable, as in "7E0/7E8".
TEST(FrameDispatcher, DiagnosticIdFromSettingText) {
    struct Case {
        const char* tag;
        const char* channel;
        std::uint32_t id;
    } cases[] = {{"7E0/7E8/6F0/6F8", "channel0", 0x7E8}, {"7E0/7E8/6F0/0x6F8", "channel1", 0x6F8},
                 {"7E0/7E8", "channel0", 0x501},          {"", "channel0", 0x501},
                 {"a/zz/b/c", "channel0", 0x501}};
    for (const Case& c : cases) EXPECT_EQ(diagnosticResponseId(c.tag, c.channel), c.id) << c.tag;
}

TEST(FrameDispatcher, AssignmentFeeds) {
    Fixture f;
    f.assign.icons = {{0, 1}};
    // This gauge watches message 1, which is not fed here, so slot 0 does not turn up among the
    // elements.
    f.assign.gauges[0] = FieldRef{1, 0};
    f.assign.gauges[1] = FieldRef{0, 2};
    f.assign.charts = {{0, 0, {0, 2}}};
    f.assign.bottomBar[1] = FieldRef{0, 0};
    f.make();
    f.feed(record(0x100, 10, {0xA5, 0x3C}), 0);
    f.feed(record(0x100, 20, {0xA5, 0x3C}), 0);  // same values: gauge stays quiet
    // Buttons count from 1, so 2 presses slot 1. The press only waits here; the command goes out
    // with the next frame of that message, which is why it carries the 3D of the third frame.
    f.d->onBottomBarPress(2, 0);
    f.feed(record(0x100, 30, {0xA0, 0x3D}), 0);
    EXPECT_EQ(f.sink.kinds(), (std::vector<int>{1, 0, 5, 1, 0, 5, 1, 0, 5}));
    const auto icon = toList(f.sink.home[1]);
    EXPECT_EQ((std::vector<std::int64_t>(icon.begin(), icon.begin() + 6)),
              (std::vector<std::int64_t>{0, 0, 1, 10, 0xA5, 0x3C}));
    // The frame brought two bytes, but the icon list holds four leading entries and all eight
    // bytes of the model length.
    EXPECT_EQ(icon.size(), 4u + 8u);
    // The gauge reads field 2, which is byte 1. The chart packs fields 0 and 2 with the first one
    // lowest: 0x5 and 0x3C give 0x3C5, later 0x0 and 0x3D give 0x3D0. The second frame adds only a
    // chart point.
    EXPECT_EQ(f.sink.elements,
              (std::vector<std::vector<std::int64_t>>{{1, 1, 0x3C},
                                                      {0, 0, 0x3C5},
                                                      {0, 0, 0x3C5},
                                                      {1, 1, 0x3D},
                                                      {0, 0, 0x3D0}}));
    // Last value 0 sets the field's bits; the whole decoding buffer goes out with the model length.
    EXPECT_EQ(f.sink.commands,
              (std::vector<std::string>{"SEND_MESSAGEchannel0000800000100AF3D000000000000"}));
    EXPECT_EQ(f.sink.cards, (std::vector<int>{0, 0, 0}));
}

TEST(FrameDispatcher, NewAssignmentsReplaceTheOldFeeds) {
    Fixture f;
    f.assign.icons = {{0, 1}};
    f.assign.bottomBar[0] = FieldRef{0, 0};
    f.make();
    f.d->onBottomBarPress(1, 0);  // pending for the old assignment
    Assignments next;
    next.icons = {{1, 0}, {7, 0}};  // a message beyond the model is left out
    next.bottomBar[2] = FieldRef{1, 1};
    f.d->setAssignments(next);
    f.feed(record(0x100, 10, {0xA5}), 0);
    f.feed(record(0x200, 20, {0x01, 0x02}), 1);
    EXPECT_EQ(f.sink.kinds(), (std::vector<int>{1, 1, 0, 5}));
    // Message 0 did arrive after the change, so a press kept from the old assignment would have
    // produced a command here.
    EXPECT_TRUE(f.sink.commands.empty());
}

TEST(FrameDispatcher, PlotsAndGaugesOfOneSignalCarryItsPhysicalValueWhenSwitchedOn) {
    test::PlotDatabase db;
    const int chassis = db.message(100), mux = db.message(200);
    const int angle = db.field(chassis, "Angle"), volts = db.field(mux, "Volts");
    ASSERT_TRUE(chassis >= 0 && mux >= 0 && angle >= 0 && volts >= 0);
    Assignments a;
    a.charts = {{0, chassis, {angle}},
                {1, chassis, {db.field(chassis, "Temp"), db.field(chassis, "Mode")}},
                {2, mux, {volts}}};
    a.gauges[0] = FieldRef{chassis, angle};
    a.gauges[3] = FieldRef{mux, volts};
    test::RecordingSink sink;
    FrameDispatcher d(db.model, {}, a, sink);
    // Angle (Motorola, bytes 4 and 5) 0xFF83 = -125 -> -12.5 - 5; Temp 0x50, Mode 1.
    const std::vector<std::uint8_t> climate = {0x50, 0x01, 0, 0, 0xFF, 0x83, 0, 0};
    // Byte 0 selects what the frame carries: Volts with 0 and something else with 1. The value
    // behind it is the same 0x2710 in both, so only the selector can tell them apart.
    const std::vector<std::uint8_t> volts1000 = {0x00, 0x10, 0x27, 0}, amps = {0x01, 0x10, 0x27, 0};
    auto feed = [&](int m, const std::vector<std::uint8_t>& data) {
        d.onLine(m, data, "10:00:00", "channel0", 0);
    };
    // Pairs each recorded list with the physical value of the event at the same index, then
    // empties both, so every call returns only what came since the last one.
    auto take = [&] {
        std::vector<std::pair<std::vector<std::int64_t>, std::optional<double>>> got;
        for (std::size_t i = 0; i < sink.elements.size(); ++i) {
            std::optional<double> physical;
            std::visit([&](const auto& e) { physical = e.physical ? e.physical->value : physical; },
                       sink.elementEvents[i]);
            got.emplace_back(sink.elements[i], physical);
        }
        sink.elements.clear();
        sink.elementEvents.clear();
        return got;
    };
    using Got = std::vector<std::pair<std::vector<std::int64_t>, std::optional<double>>>;
    const auto none = std::optional<double>();

    // Switched off: the raw fields, as the box's configuration lays them out.
    feed(chassis, climate);
    feed(mux, amps);
    const Got raw = take();
    // Three from the first frame (gauge 0, charts 0 and 1) and two from the second (gauge 3, chart
    // 2). Later checks index into this list, hence the ASSERT.
    ASSERT_EQ(raw.size(), 5u);
    for (const auto& [list, physical] : raw) EXPECT_EQ(physical, none);

    // Switching makes the gauges report afresh: the next frame yields a gauge event although its
    // data is the same as before.
    d.setPhysical(db.physical);
    feed(chassis, climate);
    feed(chassis, climate);  // the gauge's value did not change: it stays quiet
    feed(mux, volts1000);
    feed(mux, amps);  // Volts is not in this frame: no point, no gauge value
    feed(mux, volts1000);
    // The raw bits come along for the value-table text.
    ASSERT_FALSE(sink.elementEvents.empty());
    EXPECT_EQ(std::get<GaugeEvent>(sink.elementEvents[0]).physical->bits, 0xFF83u);
    // Has to come after the look at elementEvents, because take() empties that list.
    const Got got = take();
    // The expected raw numbers come from the switched-off run, since the lists keep the box's own
    // field layout even while a physical value is attached.
    const std::int64_t angleRaw = raw[0].first[2], composite = raw[2].first[2];
    EXPECT_EQ(got, (Got{{{1, 0, angleRaw}, -17.5},
                        {{0, 0, angleRaw}, -17.5},
                        {{0, 1, composite}, none},  // several fields: the raw composite
                        {{0, 0, angleRaw}, -17.5},
                        {{0, 1, composite}, none},
                        {{1, 3, 0x2710}, 1000.0},
                        {{0, 2, 0x2710}, 1000.0},
                        {{0, 2, 0x2710}, 1000.0}}));

    d.setPhysical(nullptr);
    feed(chassis, climate);
    feed(mux, amps);
    // Equal to the first run including both gauge entries, so switching off also clears what the
    // gauges remembered.
    EXPECT_EQ(take(), raw);

#if BRENOX_COUNT_NEW
    // Per frame only a decode: no look-up, no allocation (a sink that keeps nothing).
    DispatchSink quiet;
    FrameDispatcher steady(db.model, {}, a, quiet);
    steady.setPhysical(db.physical);
    const Rec frames[] = {record(100, 1, climate), record(200, 2, volts1000), record(200, 3, amps)};
    const int indices[] = {chassis, mux, mux};
    // One round before counting lets first-time allocations happen; the 300 frames after it must
    // do without any.
    for (int i = 0; i < 3; ++i) steady.onRecord(link::RecordView(frames[i].data()), indices[i]);
    const std::size_t before = test::newCalls();
    for (int i = 0; i < 300; ++i)
        steady.onRecord(link::RecordView(frames[i % 3].data()), indices[i % 3]);
    EXPECT_EQ(test::newCalls() - before, 0u) << "physical plots allocate per frame";
#endif
}

TEST(FrameDispatcher, UnknownAndNoAnswerFramesReachOnlyTrace) {
    Fixture f;
    f.assign.icons = {{0, 0}};
    f.make();
    f.feed(record(0x999, 1, {1, 2}), -1);
    // Message 0 has an icon and a card, but the NOANSWER text in place of data keeps this frame
    // away from both.
    f.feed(record(0x100, 2, {'N', 'O', 'A', 'N', 'S', 'W', 'E', 'R'}), 0);
    EXPECT_EQ(f.sink.kinds(), (std::vector<int>{1, 1}));
    EXPECT_TRUE(f.sink.cards.empty());
    const auto unknown = toList(f.sink.home[0]);
    EXPECT_EQ(unknown.back(), -1);
    EXPECT_EQ(unknown[8], 0x999);
}

TEST(FrameDispatcher, LinValuesInTheTraceEvent) {
    Fixture f;
    f.config.linVariant = true;
    f.make();
    Rec r = record(0x200, 7, {1, 2});
    link::setLinValues(r, {1, 2, 3, 4, 5, 65535});
    f.feed(r, 1);
    const auto& ev = std::get<TraceFrameEvent>(f.sink.home[0]);
    EXPECT_EQ(ev.lin, (std::array<std::uint32_t, 6>{1, 2, 3, 4, 5, 65535}));
}

TEST(FrameDispatcher, SubscribeModeLines) {
    Fixture f;
    f.config.subscribeMode = true;
    f.make();
    const std::int64_t midnight = 1'000'000'000'000;
    // A line is identifier with direction and channel, time, and data, split by slashes. Only the
    // first two lines pass. The others fail on an identifier the model lacks, a missing part, data
    // that is not hex, and an unreadable time.
    f.d->buildmessage(
        "0x200(RX1)/10:00:00.250(x)/01 ff\n"
        "0x200(RX0)/10:00:00.350/\n"
        "0x300(RX0)/10:00:00.400/01\n"
        "0x200(TX0)/only two\n"
        "0x200(RX0)/10:00:00.500/zz 01\n"
        "0x200(RX0)/bad time/01\n",
        midnight);
    ASSERT_EQ(f.sink.kinds(), (std::vector<int>{3, 3}));
    const auto& a = std::get<SubscribeTraceEvent>(f.sink.home[0]);
    // The bracketed suffix is cut off the time.
    EXPECT_EQ(a.timeText, "10:00:00.250");
    EXPECT_EQ(a.identifier, 0x200u);
    EXPECT_EQ(a.channel, 1);
    EXPECT_EQ(a.data, Bytes64(std::vector<std::uint8_t>{1, 0xFF}));
    const auto& b = std::get<SubscribeTraceEvent>(f.sink.home[1]);
    EXPECT_EQ(b.data.size, 8);  // empty data stands for NOANSWER
    EXPECT_EQ(b.channel, 0);
    // The distance between the two accepted lines, .250 and .350, although the first one came in
    // on channel 1.
    EXPECT_EQ(f.d->cycleText(0, 1), "Cycle: 100 ms ");
    EXPECT_EQ(f.sink.cards, (std::vector<int>{1}));
}

TEST(FrameDispatcher, ShortCycleListDoesNotOverrun) {
    Fixture f;
    f.config.cycleEntries = 1;  // fewer entries than messages
    f.make();
    f.feed(record(0x200, 1000, {1}), 1);
    f.feed(record(0x200, 3000, {1}), 1);
    // Message 1 lies past the single configured entry and still gets its cycle: 3000 - 1000
    // microseconds is 2 ms.
    EXPECT_EQ(f.d->cycleText(0, 1), "Cycle: 2 ms ");
}

// The number before the slash is the message and must be there, as must the slash itself. Fields
// are separated by semicolons; empty ones are skipped, so "1/;;2;" leaves just field 2, and "4/"
// is a valid slot without fields.
TEST(Assignments, SlotTexts) {
    struct Case {
        const char* text;
        bool present;
        int message;
        std::vector<int> fields;
    } cases[] = {{"3/2;5;10", true, 3, {2, 5, 10}}, {"4/", true, 4, {}}, {"", false, 0, {}},
                 {"/1", false, 0, {}},             {"7", false, 0, {}}, {"1/;;2;", true, 1, {2}},
                 {"x/1", false, 0, {}}};
    for (const Case& c : cases) {
        auto v = parseSlot(c.text);
        ASSERT_EQ(v.has_value(), c.present) << c.text;
        // An absent slot has no value to look into, so the two checks below must not run for it.
        if (!v) continue;
        EXPECT_EQ(v->message, c.message);
        EXPECT_EQ(v->fields, c.fields);
    }
}

}  // namespace
}  // namespace brenox::live
