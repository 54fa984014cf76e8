// The receive path as the cards page assembles it: start-up check on the first bytes, then records.
#include <gtest/gtest.h>

#include <random>

#include "brenox/link/record.h"
#include "brenox/link/record_scan.h"
#include "brenox/link/record_stream.h"
#include "brenox/link/startup_check.h"
#include "brenox/settings/keys.h"
#include "test_util.h"

using namespace brenox::link;

namespace {

// Builds the opening of a box: the greeting text and 64 bytes of box information. The array
// elements not listed are zero. The six bytes from offset 9 of the information are the hardware
// address that the first test expects as 24:0A:C4:01:02:FF.
std::vector<std::uint8_t> greetingBlock(std::string_view greeting) {
    std::vector<std::uint8_t> bytes(greeting.begin(), greeting.end());
    std::uint8_t info[64] = {0,    0,    '1',  '.',  '2', '.', '3', 0,   0,   0x24, 0x0A,
                             0xC4, 0x01, 0x02, 0xFF, '0', '1', '.', '1', '5', 77};
    bytes.insert(bytes.end(), std::begin(info), std::end(info));
    return bytes;  // 18 + 64 = 82 bytes: records follow at once, two bytes off the grid
}

}  // namespace

// Sends the greeting block and 200 records through the start-up check and the record stream in
// chunks of 1 to 300 bytes, so a cut may fall inside the greeting, the box information or a
// record.
TEST(ReceivePath, GreetingThenRecordsOverRandomChunks) {
    std::uint64_t seed = brenox::test::testSeed();
    std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
    std::mt19937_64 rng(seed);

    std::vector<std::uint8_t> stream = greetingBlock(brenox::settings::defaults::kBoxGreeting);
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = 0; i < 200; ++i) {
        // The ids run through 0x100 to 0x106, so the test meets ids that are in the model as well
        // as ids that are not.
        std::uint32_t id = 0x100 + i % 7;
        ids.push_back(id);
        std::uint8_t data[8] = {static_cast<std::uint8_t>(i)};
        auto rec = encodeRecord({id, 1000u * i, data, static_cast<int>(i % 2), true});
        stream.insert(stream.end(), rec.begin(), rec.end());
    }

    // The stream calls into check through the hand-over, and the outcome is read from check
    // afterwards. It is declared first so that it outlives the stream.
    StartupCheck check(std::string(brenox::settings::defaults::kBoxGreeting), "channel0");
    std::vector<std::uint32_t> got;
    std::vector<int> indexes;
    RecordStream rs(
        [&](const FoundRecord& r) {
            got.push_back(r.identifier);
            indexes.push_back(r.messageIndex);
        },
        check.handOver());
    // The positions are deliberately not in order of the ids: 0x106 is entry 0 and 0x100 is entry
    // 1. The other five ids must be reported with -1.
    const std::uint32_t model[] = {0x106, 0x100};
    rs.setIdentifiers(IdentifierIndex(model));

    for (std::size_t pos = 0; pos < stream.size();) {
        std::size_t n = std::min<std::size_t>(1 + rng() % 300, stream.size() - pos);
        // A step is run only when onComingData says that there is something to scan, as it returns
        // false while start-up is still taking the bytes.
        if (rs.onComingData(std::span(stream).subspan(pos, n))) rs.processStep();
        pos += n;
    }
    // The last entry in the queue may be waiting for more data, and flush hands out what it holds.
    rs.flush();

    ASSERT_TRUE(check.outcome().finished);
    ASSERT_TRUE(check.outcome().boxInfo);
    EXPECT_EQ(check.outcome().boxInfo->macText(), "24:0A:C4:01:02:FF");
    EXPECT_EQ(check.outcome().commands, std::vector<std::string>{"START_SENDINGchannel0"});
    EXPECT_EQ(check.outcome().toast, "ZurazaZur is connected");
    EXPECT_EQ(got, ids);
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(indexes[i], got[i] == 0x106 ? 0 : got[i] == 0x100 ? 1 : -1);
    // No skipped bytes means that the check took exactly its 82 bytes. Taking one more would have
    // damaged the first record, and one fewer would have left a stray byte.
    EXPECT_EQ(rs.skippedBytes(), 0u);
}

TEST(ReceivePath, NoGreetingAsksForTheConfiguration) {
    StartupCheck check(std::string(brenox::settings::defaults::kBoxGreeting), "channel1");
    RecordStream rs({}, check.handOver());
    // 100 bytes without a greeting are enough for the check to give up waiting and ask the box for
    // its configuration.
    std::vector<std::uint8_t> junk(100, 'x');
    rs.onComingData(junk);
    ASSERT_TRUE(check.outcome().finished);
    EXPECT_FALSE(check.outcome().boxInfo);
    EXPECT_EQ(check.outcome().commands, std::vector<std::string>{"SEND_BRENOX_CONFIG"});
    EXPECT_TRUE(rs.startupDone());
}

// A greeting that comes only as a greeting record is answered by the record's own bounds: the
// box information is the record's data, and the next record is not read as part of it.
TEST(ReceivePath, GreetingRecordAtStartIsHandledAsARecord) {
    const std::string greeting(brenox::settings::defaults::kBoxGreeting);
    std::vector<std::uint8_t> data(greeting.begin(), greeting.end());
    // With 18 bytes of greeting these 46 fill the 64 data bytes of a record, which is why the
    // length code passed below is 15, the CAN FD code for 64.
    std::uint8_t info[46] = {0, 0,    '2',  '.',  '0',  '.',  '1', 0,
                             0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    data.insert(data.end(), std::begin(info), std::end(info));
    auto greet = encodeRecord({kStatusGreeting, 5, data, 0, true, 15});
    std::vector<std::uint8_t> stream(greet.begin(), greet.end());
    std::uint8_t frame[8] = {1, 2, 3};
    for (std::uint32_t i = 0; i < 3; ++i) {
        auto rec = encodeRecord({0x200 + i, 10u + i, frame, 0, true});
        stream.insert(stream.end(), rec.begin(), rec.end());
    }

    StartupCheck check(greeting, "channel0");
    std::vector<std::uint32_t> got;
    RecordStream rs([&](const FoundRecord& r) { got.push_back(r.identifier); }, check.handOver());
    // 90 bytes are the whole greeting record and 6 bytes of the next one, so the check can finish
    // on the first chunk while a record is still incomplete behind it.
    rs.onComingData(std::span(stream).first(90));
    rs.onComingData(std::span(stream).subspan(90));
    rs.flush();

    ASSERT_TRUE(check.outcome().finished);
    EXPECT_FALSE(check.outcome().boxInfo);  // the record's handler reports it
    EXPECT_TRUE(check.outcome().commands.empty());
    EXPECT_EQ(check.outcome().toast, "ZurazaZur is connected");
    // The check recognises the greeting but doesn't use up the record: it is handed out first,
    // ahead of the three frames.
    EXPECT_EQ(got, (std::vector<std::uint32_t>{kStatusGreeting, 0x200, 0x201, 0x202}));
    EXPECT_EQ(rs.skippedBytes(), 0u);
    // The view reads directly from stream, whose first 84 bytes are the greeting record.
    auto reply = onGreetingRecord(RecordView(stream.data()), "channel0");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->boxInfo.macText(), "10:20:30:40:50:60");
}
