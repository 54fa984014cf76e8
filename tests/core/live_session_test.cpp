// The live session on its own: bytes in, state and output out, time from a clock the test steps.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "brenox/link/commands.h"
#include "brenox/link/record.h"
#include "brenox/session/live_session.h"
#include "brenox/settings/settings_store.h"

namespace brenox {
namespace {

using session::LiveSession;

// Keeps each call the session makes on its output. The bytes are copied into strings, so they
// outlast the view, and quiet holds the whole series of changes, which lets a test see a notice
// given twice.
struct Output : session::SessionOutput {
    std::vector<std::string> sent;
    int noAnswers = 0;
    std::vector<bool> quiet;
    int linkIdles = 0;
    void send(std::string_view bytes) override { sent.emplace_back(bytes); }
    void noAnswer() override { ++noAnswers; }
    void quietChanged(bool q) override { quiet.push_back(q); }
    void linkIdle() override { ++linkIdles; }
};

// Message 0 is 0x100 and message 1 is 0x200, both with field A in bits 0 to 3 and field B in bits
// 4 to 7 of the first byte. The vectors run in parallel by message index, while the layout is
// found by the header text, so both must use the same string.
std::shared_ptr<const db::ParameterCanObj> twoMessages() {
    auto m = std::make_shared<db::ParameterCanObj>();
    for (std::uint32_t id : {0x100u, 0x200u}) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", id);
        const std::string header = std::string("RX CAN Message  M") + hex + ":  0x" + hex;
        m->headers.push_back(header);
        m->dlcs.push_back(8);
        m->hexIds.push_back(hex);
        m->messageIds.push_back(id);
        m->layoutByHeader[header] = {"A  :   4", "B  :   4"};
        m->fieldPlans.push_back({{0, 4}, {4, 4}});
    }
    return m;
}

// Records lie 1 ms apart. With first = 1 the data byte goes 0x01, 0x12, 0x23 and so on; at i = 15
// it is 0xF0, and at i = 16 the shifted part falls off in the cast, so the pattern starts again at
// 0x01.
std::vector<std::uint8_t> records(std::uint32_t id, std::uint8_t first, int count,
                                  std::uint64_t fromMicros = 1'000'000) {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < count; ++i) {
        // Field A (low nibble) counts; field B (high nibble) steps through every value.
        const std::uint8_t data[8] = {static_cast<std::uint8_t>(((first + i) & 0x0F) | (i << 4)),
                                      0, 0, 0, 0, 0, 0, 0};
        const auto rec = link::encodeRecord(
            {id, fromMicros + std::uint64_t(i) * 1000, data, 0, true});
        out.insert(out.end(), rec.begin(), rec.end());
    }
    return out;
}

class LiveSessionTest : public ::testing::Test {
protected:
    LiveSessionTest() { store.init(); }

    std::unique_ptr<LiveSession> make(bool withIcons = false) {
        session::SessionConfig config;
        config.model = twoMessages();
        // The clock reads the fixture's member at each call, so a test moves the session's time
        // just by changing now. The session must not outlive the fixture; the tests hold it in a
        // local.
        config.clock = [this] { return now; };
        if (withIcons) {
            // Icon slot 0 follows field A of 0x100. The panel is filled while config still owns
            // the model, before config is moved into the session.
            config.icons = std::make_shared<viz::IconPanelState>();
            std::array<std::optional<viz::IconPanelState::FieldRef>, viz::kIconSlots> refs;
            refs[0] = viz::IconPanelState::FieldRef{0, 0};
            config.icons->assign(refs, *config.model);
        }
        auto live = std::make_unique<LiveSession>(store, std::move(config), out);
        // The dashboard needs the session's own model, so this half can only follow the
        // construction. Gauge 0 takes field B of message 0, the one that steps with each record.
        if (withIcons) {
            live::Assignments a;
            a.icons.push_back({0, 0});
            a.gauges[0] = live::FieldRef{0, 1};
            live->setAssignments(a);
            live->attachPlots(nullptr, std::make_shared<viz::DashboardState>(
                                           live->model().get(), store, live::ValueTables{}));
        }
        return live;
    }

    settings::SettingsStore store{std::filesystem::path{}};
    Output out;
    std::int64_t now = 10'000;
};

TEST_F(LiveSessionTest, StreamingBoxIsCountedAndScreensReadStateOnTheirTick) {
    auto live = make(true);
    live->start();
    ASSERT_EQ(out.sent.size(), 1u);
    EXPECT_EQ(out.sent[0], link::cmd::applGreetingToday(store));

    // No greeting: the box already streams, and is asked for its configuration instead.
    live->onChunk(records(0x100, 1, 20));
    // The two calls add up to 20 + 5 = 25 records from two different messages.
    live->onChunk(records(0x200, 1, 5));
    EXPECT_EQ(live->records(), 25u);
    EXPECT_EQ(live->messagesSeen(), 2u);
    EXPECT_EQ(out.sent.back(), link::cmd::sendBrenoxConfig());
    EXPECT_TRUE(live->takeCardsDirty());
    EXPECT_FALSE(live->takeCardsDirty()) << "a dirty flag is cleared by reading it";
    EXPECT_TRUE(live->takeIconsDirty());
    EXPECT_GT(live->icons().slot(0).counter, 0);
    // Trace rows wait for the refresh pace of the trace model.
    now += 1000;
    live->tick();
    EXPECT_TRUE(live->takeTraceDirty());
    EXPECT_EQ(live->statusLine().records, 25u);
    EXPECT_EQ(out.noAnswers, 0);
}

TEST_F(LiveSessionTest, QuietBusAndMissingAnswerFollowTheGivenClock) {
    auto live = make();
    live->start();
    // Only the test's clock moves, so the quiet limit is reached exactly without waiting. The
    // later step adds the greeting time-out on top of this one, and the second tick there shows
    // that the notice is not repeated.
    now += LiveSession::kQuietMs;
    live->everySecond();
    EXPECT_EQ(out.quiet, std::vector<bool>{true});
    EXPECT_TRUE(live->quietBus());
    live->tick();
    EXPECT_EQ(out.noAnswers, 0) << "too early for the greeting time-out";
    now += LiveSession::kGreetingTimeoutMs;
    live->tick();
    live->tick();
    EXPECT_EQ(out.noAnswers, 1) << "said once";
    EXPECT_TRUE(live->noAnswer());

    // Fresh records end the quiet state, which arms the notice again: the hour below adds one more
    // true, not one per second.
    live->onChunk(records(0x100, 1, 3));
    EXPECT_EQ(out.quiet, (std::vector<bool>{true, false}));
    // An hour of quiet bus: one notice, no restart.
    for (int s = 0; s < 3600; ++s) {
        now += 1000;
        live->everySecond();
    }
    EXPECT_EQ(out.quiet, (std::vector<bool>{true, false, true}));
    EXPECT_FALSE(live->restarting());
}

TEST_F(LiveSessionTest, LinkIdleSetsTheSleepEntryAndTheNextIconClearsIt) {
    auto live = make(true);
    live->start();
    live->onChunk(records(0x100, 1, 2));
    // Steps until the first idle notice, with ten seconds as the bound so that a session that
    // never reports it fails at the assertion instead of looping on.
    for (int s = 0; s < 10 && out.linkIdles == 0; ++s) {
        now += 1000;
        live->everySecond();
    }
    ASSERT_EQ(out.linkIdles, 1);
    EXPECT_EQ(live->bottomBar().state(0), 1);
    // Reading the flag here clears it, so the same check at the end can only pass through the
    // change back to 0.
    EXPECT_TRUE(live->takeBottomBarDirty());
    // Field A was 1 and 2 before, so 7 is a real change of the icon's field.
    live->onChunk(records(0x100, 7, 1, 5'000'000));
    EXPECT_EQ(live->bottomBar().state(0), 0);
    EXPECT_TRUE(live->takeBottomBarDirty());
}

#if BRENOX_COUNT_NEW
TEST_F(LiveSessionTest, SteadyStateAllocatesAlmostNothingPerFrame) {
    auto live = make(true);
    live->start();
    // Warm-up: every card line shown once, the trace's first blocks made.
    const auto warm = records(0x100, 1, 300);
    live->onChunk(warm);
    live->onChunk(records(0x200, 1, 300, 2'000'000));
    // The icon's field stays put (a signal changes far less often than frames come); the card
    // lines, the gauge and the trace take every frame.
    std::vector<std::vector<std::uint8_t>> chunks;
    // Even rounds send 0x100 and odd ones 0x200. Each round covers 100 records of 1 ms, just the
    // 100'000 microseconds between two starts, so time runs on without gaps. All chunks are made
    // before the counter is read, which keeps their own allocations out of the result.
    for (int i = 0; i < 10; ++i) {
        auto c = records(i % 2 ? 0x200 : 0x100, 0, 100, 3'000'000 + std::uint64_t(i) * 100'000);
        // Sets field A to 5 in each record and leaves field B stepping in the high nibble.
        for (std::size_t at = 0; at < c.size(); at += link::kRecordSize)
            c[at + link::kOffsetData] = static_cast<std::uint8_t>((c[at + link::kOffsetData] & 0xF0) | 5);
        chunks.push_back(std::move(c));
    }
    const std::size_t before = test::newCalls();
    for (const auto& c : chunks) live->onChunk(c);
    const std::size_t allocations = test::newCalls() - before;
    // Trace memory grows in blocks of frames; nothing else allocates per frame.
    EXPECT_LE(allocations, 1000u / 50) << allocations << " allocations for 1000 frames";
    // 300 + 300 from the warm-up and 10 * 100 measured.
    EXPECT_EQ(live->records(), 1600u);
}
#endif

}  // namespace
}  // namespace brenox
