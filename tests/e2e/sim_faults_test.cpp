/*
 * Starts the simulator with one fault switch at a time, completes the greeting over TCP and checks
 * what a client then sees in the record stream. startWith adds the switch to a fixed command line,
 * takes the 82-byte block off the stream and only then sends the start command. The tests read
 * records until a predicate holds and inspect what was collected. A failed setup leaves `app`
 * empty, so each test asserts it before use.
 */
#include <gtest/gtest.h>

#include "sim_client.h"

using namespace brenox;
using namespace brenox::test;
using link::RecordView;

namespace {

// Each fault option once, over TCP, with synthetic traffic running.
struct Started {
    explicit Started(std::vector<std::string> args) : sim(std::move(args)) {}
    SimProcess sim;
    std::optional<AppClient> app;
};

std::unique_ptr<Started> startWith(std::vector<std::string> faults) {
    std::vector<std::string> args = {"--port", "0",   "--rate", "5000",
                                     "--ids",  "123", "--seed", "7"};
    args.insert(args.end(), faults.begin(), faults.end());
    auto s = std::make_unique<Started>(args);
    int port = s->sim.tcpPort();
    if (port <= 0) return s;
    s->app = AppClient::tcp(port);
    if (!s->app) return s;
    s->app->greet();
    std::vector<std::uint8_t> block;
    // These raw bytes come ahead of the records, so they have to be consumed first or record
    // reading would begin inside them.
    if (!s->app->readRaw(82, block))
        s->app.reset();
    else
        s->app->send("START_SENDINGchannel0");
    return s;
}

TEST(SimFaults, ChunkingAndJunkKeepRecordsWhole) {
    struct Case {
        std::vector<std::string> option;
        bool junk;
    } cases[] = {{{"--chunks", "13"}, false}, {{"--junk", "3"}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option[0]);
        auto s = startWith(c.option);
        ASSERT_TRUE(s->app);
        auto rs = s->app->readRecords([](auto& r) { return countId(r, 0x123) >= 200; });
        ASSERT_GE(countId(rs, 0x123), 200u);
        // Counters run on without a gap: nothing was lost or torn apart.
        std::optional<std::uint8_t> last;
        for (auto& r : rs) {
            RecordView v(r.data());
            if (v.identifier() != 0x123) continue;
            // The first record only sets the baseline. The cast wraps the sum to eight bits, so
            // 255 is followed by 0.
            if (last) {
                ASSERT_EQ(static_cast<std::uint8_t>(*last + 1), v.data()[0]);
            }
            last = v.data()[0];
        }
        if (c.junk) {
            EXPECT_GT(s->app->skipped(), 0u);
        } else {
            EXPECT_EQ(s->app->skipped(), 0u);
        }
    }
}

TEST(SimFaults, DropAfterRecordsClosesTheConnection) {
    auto s = startWith({"--drop-after", "50"});
    ASSERT_TRUE(s->app);
    // The predicate never holds, so no record count ends the read early, and the size below covers
    // every record that arrived, whatever its identifier.
    auto rs = s->app->readRecords([](auto&) { return false; }, 3000);
    EXPECT_TRUE(s->app->closedByPeer());
    EXPECT_EQ(rs.size(), 50u);
}

TEST(SimFaults, StatusRecordFaults) {
    struct Case {
        std::vector<std::string> option;
        std::uint32_t id;
        std::size_t atLeast;
    } cases[] = {
        {{"--bus-state", "20"}, link::kStatusBusState, 3},
        {{"--restart-after", "40"}, link::kStatusRestartRequest, 1},
        {{"--repeat-config"}, link::kStatusConfigRequest, 2},
        // A box that restarts on its own greets with a record after 40 frames.
        {{"--reboot-after", "40"}, link::kStatusGreeting, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option[0]);
        auto s = startWith(c.option);
        ASSERT_TRUE(s->app);
        auto rs = s->app->readRecords([&](auto& r) { return countId(r, c.id) >= c.atLeast; });
        ASSERT_GE(countId(rs, c.id), c.atLeast);
        if (c.id == link::kStatusBusState) {
            auto first =
                std::find_if(rs.begin(), rs.end(), [&](auto& r) { return idOf(r) == c.id; });
            auto d = RecordView(first->data()).dataArea();
            EXPECT_EQ(d[0], 0);  // channel
            EXPECT_EQ(d[1], 2);  // stopped
        }
        if (c.id == link::kStatusRestartRequest || c.id == link::kStatusGreeting) {
            // Counts the 0x123 frames ahead of the first matching status record; other records in
            // between do not add to the 40.
            std::size_t frames = 0;
            for (auto& r : rs) {
                if (idOf(r) == c.id) break;
                frames += idOf(r) == 0x123;
            }
            EXPECT_EQ(frames, 40u);
            EXPECT_EQ(countId(rs, c.id), 1u);
        }
        // The read may stop at the second request, so the exact count also rejects a surplus one
        // delivered with it.
        if (c.id == link::kStatusConfigRequest) {
            EXPECT_EQ(countId(rs, c.id), 2u);
        }
    }
}

}  // namespace
