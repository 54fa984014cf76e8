// A recorded byte stream through the whole live path: record stream -> dispatcher -> home page
// (trace feed, ISO-TP) -> trace model.

#include <gtest/gtest.h>

#include "brenox/diag/iso_tp.h"
#include "brenox/link/record.h"
#include "brenox/link/record_stream.h"
#include "brenox/live/frame_dispatcher.h"
#include "brenox/live/trace_feed.h"
#include "brenox/live/trace_model.h"
#include "live_sink.h"
#include "live_test_util.h"

namespace brenox::live {
namespace {

// Stands in for the home page: the base class records what the dispatcher emits, and this type
// also passes each trace frame through the feed into the trace model and each diagnostic frame
// into the ISO-TP reader. Feed and trace get their time from now, which stays 0 until the test
// moves it.
struct HomePage : test::RecordingSink {
    TraceRowFeed feed;
    TraceModel trace;
    diag::IsoTpClass isoTp;
    std::vector<std::vector<std::uint8_t>> payloads;
    std::vector<std::string> notices;
    std::int64_t now = 0;

    HomePage(TraceFeedConfig c, TraceModel m) : feed(std::move(c)), trace(std::move(m)) {}

    void onHomeEvent(const HomeEvent& e) override {
        // The base call comes first and for each event, so kinds() also lists the events that
        // neither branch below handles.
        RecordingSink::onHomeEvent(e);
        if (const auto* f = std::get_if<TraceFrameEvent>(&e)) {
            TraceFeedResult r = feed.onTraceFrame(*f, now);
            // Notice and entry are looked at separately because one frame can give both: the 0x501
            // no-answer frame at 4000 adds a notice and still gets a row.
            if (r.receiveErrorNotice) notices.push_back(*r.receiveErrorNotice);
            if (r.entry) trace.addLive(std::move(*r.entry), now);
        } else if (const auto* d = std::get_if<DiagnosticEvent>(&e)) {
            // The reader keeps its state between frames. 10 0A announces ten bytes and brings six
            // of them; 21 brings seven more, of which only 44 45 46 47 are still due, so the three
            // padding zeros are left out of the payload.
            isoTp.IsoTp_receive(d->data.span());
            if (auto p = isoTp.takeFinishedPayload()) payloads.push_back(*p);
        }
    }
};

std::vector<std::uint8_t> recordedStream() {
    using V = std::vector<std::uint8_t>;
    // Exactly eight letters, so they fill the data of a full frame. Such a frame gets a trace row
    // with an empty hex column, and the letters show up in the character column instead.
    const V noAnswer = {'N', 'O', 'A', 'N', 'S', 'W', 'E', 'R'};
    struct R {
        std::uint32_t id;
        std::uint64_t t;
        V data;
        int channel;
    } recs[] = {
        {link::kStatusConfigRequest, 0, {}, 0},
        {0x100, 1000, {1, 2, 3, 4, 5, 6, 7, 8}, 0},
        {0x200, 1500, {0xAA, 0xBB}, 1},
        {0x501, 2000, {0x10, 0x0A, 0x62, 0xF1, 0x90, 0x41, 0x42, 0x43}, 0},
        {link::kStatusBusState, 2500, {1, 2, 171, 4}, 0},
        {0x501, 3000, {0x21, 0x44, 0x45, 0x46, 0x47, 0, 0, 0}, 0},
        {0x501, 4000, noAnswer, 0},
        {0x100, 5000, noAnswer, 0},
        {0x100, 101000, {1, 2, 3, 4, 5, 6, 7, 9}, 0},
        {link::kStatusConfigRequest, 0, {}, 0},
    };
    V bytes = {0x55, 0x0D};  // noise before the first record
    for (const R& r : recs) {
        auto rec = link::encodeRecord({r.id, r.t, r.data, r.channel, true});
        bytes.insert(bytes.end(), rec.begin(), rec.end());
    }
    return bytes;
}

TEST(LiveScenario, RecordedStreamThroughTheLivePath) {
    // The order here sets the message indexes 0, 1 and 2 that the cards and the index column show.
    // The widths fill each length exactly: 8+8+16+32 bits are 8 bytes.
    auto model = test::makeModel({{0x100, 8, {8, 8, 16, 32}}, {0x200, 2, {16}}, {0x501, 8, {64}}});
    TraceFeedConfig fc;
    fc.modelLengths = model->dlcs;
    HomePage home(fc, TraceModel(model->hexIds, {"1", "1", "1"}, {}));
    DispatcherConfig dc;
    dc.cycleEntries = 10;
    FrameDispatcher dispatcher(model, dc, Assignments{}, home);

    std::vector<std::uint32_t> ids = {0x100, 0x200, 0x501};
    link::RecordStream stream([&](const link::FoundRecord& r) { dispatcher.onRecord(r); },
                              [](std::span<const std::uint8_t>) { return std::size_t{0}; },
                              link::IdentifierIndex(ids));
    const auto bytes = recordedStream();
    for (std::size_t at = 0; at < bytes.size();) {
        // Uneven pieces make the cuts fall at changing places within the records: 37 bytes at 0,
        // then 37+37=74 at 37, then 37+11=48 at 111. The minimum keeps the last piece inside the
        // buffer.
        const std::size_t n = std::min<std::size_t>(37 + at % 50, bytes.size() - at);
        stream.onComingData(std::span(bytes).subspan(at, n));
        stream.drain();
        at += n;
    }
    stream.flush();
    // The rows were added at time 0; the step to 1000 lets flushPending bring the waiting ones
    // into the grid before it is read.
    home.now = 1000;
    home.trace.flushPending(home.now);
    // Seven data frames give seven events of kind 1. Kind 8 follows only the first two 0x501
    // frames, not the no-answer one, and the second configuration request adds nothing.
    EXPECT_EQ(home.kinds(), (std::vector<int>{16, 1, 1, 1, 8, 11, 1, 8, 1, 1, 1}));
    EXPECT_EQ(toList(home.home[5]), (std::vector<std::int64_t>{11, 1, 2, 171, 4}));
    ASSERT_EQ(home.payloads.size(), 1u);
    EXPECT_EQ(home.payloads[0],
              (std::vector<std::uint8_t>{0x62, 0xF1, 0x90, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46,
                                         0x47}));
    // Five entries for seven data frames: the two no-answer frames do not reach the cards.
    EXPECT_EQ(home.cards, (std::vector<int>{0, 1, 2, 2, 0}));
    // The cycle counts from the no-answer frame at 5000, although no card showed it: 101000 - 5000
    // = 96000 microseconds. Below, a single frame has no predecessor and reads 0 ms.
    EXPECT_EQ(dispatcher.cycleText(0, 0), "Cycle: 96 ms ");
    EXPECT_EQ(dispatcher.cycleText(1, 1), "Cycle: 0 ms ");
    EXPECT_EQ(home.notices, (std::vector<std::string>{" 0x501(RX0) receive error on 00:00:00.004"}));

    struct Row {
        std::string time, id, hex, index, length, delta, stamp, marks;
    } want[] = {
        {"00:00:00.101", "0x100(RX0)", "01-02-03-04-05-06-07-09", "0", "8", "00:00:00.096", "101000", ""},
        {"00:00:00.005", "0x100(RX0)", "", "0", "8", "00:00:00.004", "5000", ""},
        {"00:00:00.004", "0x501(RX0)", "", "2", "8", "00:00:00.001", "4000", ""},
        {"00:00:00.003", "0x501(RX0)", "21-44-45-46-47-00-00-00", "2", "8", "00:00:00.001", "3000",
         "0/1/2/3/4/5/6/7"},
        {"00:00:00.002", "0x501(RX0)", "10-0A-62-F1-90-41-42-43", "2", "8", "00:00:00.002", "2000", ""},
        {"00:00:00.001", "0x100(RX0)", "01-02-03-04-05-06-07-08", "0", "8", "00:00:00.001", "1000", ""},
    };
    ASSERT_EQ(home.trace.grid().size(), std::size(want));  // channel 1 is not the trace's
    for (std::size_t i = 0; i < std::size(want); ++i) {
        const trace::TraceRow r = entryRow(home.trace.grid()[i], {});
        // Fatal on purpose, since the checks below index into the row.
        ASSERT_EQ(r.size(), 15u);
        EXPECT_EQ(r[trace::field::kTag], "TRACEDATA");
        EXPECT_EQ(r[trace::field::kTime], want[i].time) << i;
        EXPECT_EQ(r[trace::field::kIdentifier], want[i].id) << i;
        EXPECT_EQ(r[trace::field::kDataHex], want[i].hex) << i;
        EXPECT_EQ(r[trace::field::kMessageIndex], want[i].index) << i;
        EXPECT_EQ(r[trace::field::kLength], want[i].length) << i;
        EXPECT_EQ(r[trace::field::kDelta], want[i].delta) << i;
        EXPECT_EQ(r[trace::field::kTimestamp], want[i].stamp) << i;
        EXPECT_EQ(r[trace::field::kChangeMarks], want[i].marks) << i;
        for (std::size_t f = trace::field::kLinBreak; f <= trace::field::kLinChecksum; ++f) EXPECT_EQ(r[f], "");
    }
    EXPECT_EQ(entryRow(home.trace.grid()[2], {})[trace::field::kDataChars], "N-O-A-N-S-W-E-R");
    EXPECT_EQ(home.trace.identifiers(), (std::vector<std::string>{"100", "200", "501"}));
}

}  // namespace
}  // namespace brenox::live
