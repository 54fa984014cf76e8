/*
 * Checks how received bytes are cut into 84-byte records: the index that maps an identifier to its
 * position in the model, the scan that finds records in one buffer, and the stream that joins
 * chunks and carries an unfinished tail to the next pass. Test input is put together from whole
 * records, parts of records and junk bytes. In the stream tests, start-up has to be over before
 * anything is scanned. After that a chunk is queued by onComingData, scanned by processStep, and
 * whatever still waits at the end is released by flush.
 */
#include "brenox/link/record_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "brenox/link/envelope.h"
#include "brenox/link/record.h"
#include "brenox/link/record_scan.h"
#include "test_util.h"

using namespace brenox::link;

namespace {

constexpr std::uint8_t kJunk = 0xAA;  // never a start-mark byte

// The data bytes count up from the low byte of the id, so records with different ids differ in
// their data too.
std::array<std::uint8_t, kRecordSize> record(std::uint32_t id, std::uint64_t time = 0) {
    std::array<std::uint8_t, 8> data{};
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(id + i);
    return encodeRecord({.identifier = id, .timestampMicros = time, .data = data});
}

// Builds a byte buffer from pieces: whole records, junk runs, and the head or tail of a record.
class Bytes_ {
public:
    Bytes_& rec(std::uint32_t id) { return head(id, kRecordSize); }
    Bytes_& junk(std::size_t n) {
        b.insert(b.end(), n, kJunk);
        return *this;
    }
    // Appends the first n bytes of a record. n must not exceed kRecordSize, as the iterator would
    // run past the array.
    Bytes_& head(std::uint32_t id, std::size_t n) {
        auto r = record(id);
        b.insert(b.end(), r.begin(), r.begin() + static_cast<std::ptrdiff_t>(n));
        return *this;
    }
    // Appends the last n bytes. Since record always gives the same bytes for an id, head(id, 50)
    // followed by tail(id, 34) is exactly one whole record again.
    Bytes_& tail(std::uint32_t id, std::size_t n) {
        auto r = record(id);
        b.insert(b.end(), r.end() - static_cast<std::ptrdiff_t>(n), r.end());
        return *this;
    }
    // Lets a finished chain be passed directly where a vector is expected; the bytes are copied.
    operator std::vector<std::uint8_t>() const { return b; }
    std::vector<std::uint8_t> b;
};
Bytes_ bytes() { return {}; }

struct Seen {
    int messageIndex;
    std::uint32_t identifier;
    bool operator==(const Seen&) const = default;
};

// A stream whose start-up is already over, collecting what it hands out.
struct Harness {
    // Declared before stream, whose callback writes into it through this. A Harness must therefore
    // stay where it was built, because a copy's callback would still fill the old one.
    std::vector<Seen> seen;
    RecordStream stream;

    explicit Harness(std::vector<std::uint32_t> ids = {0x100, 0x200, 0x300})
        : stream(
              [this](const FoundRecord& r) {
                  seen.push_back({r.messageIndex, r.identifier});
              },
              {}, IdentifierIndex(ids)) {
        // Without a start-up check, the first 84 bytes end start-up and are not scanned. They
        // don't count as skipped either, so each test begins with its counters at zero.
        stream.onComingData(std::vector<std::uint8_t>(kRecordSize, 0));
    }
    // One chunk and the step the page schedules for it.
    void chunk(const std::vector<std::uint8_t>& c) {
        if (stream.onComingData(c)) stream.processStep();
    }
};

}  // namespace

TEST(IdentifierIndex, AnswersLikeTheFirstMatchingEntry) {
    // 0x123 and 0x7FF occur twice, and their first positions, 0 and 1, must win. 0 and 0xFFFFFFFF
    // are ordinary identifiers here, so the index can't use either of them as a mark for an empty
    // slot without treating it specially. The seven entries hold five different ids.
    const std::vector<std::uint32_t> ids = {0x123, 0x7FF, 0x123, 0, 0xFFFFFFFF, 0x18FF0001, 0x7FF};
    IdentifierIndex index(ids);
    const std::uint32_t probes[] = {0x123, 0x7FF, 0, 0xFFFFFFFF, 0x18FF0001, 0x124, 0x100, 1};
    for (std::uint32_t id : probes) {
        auto it = std::find(ids.begin(), ids.end(), id);
        int expected = it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
        EXPECT_EQ(index.find(id), expected) << std::hex << id;
    }
    EXPECT_EQ(index.size(), 5u);
    EXPECT_EQ(IdentifierIndex().find(0), -1);
    EXPECT_EQ(IdentifierIndex(std::vector<std::uint32_t>{}).find(0), -1);
}

TEST(IdentifierIndex, MatchesLinearSearchOnRandomModels) {
    auto seed = brenox::test::testSeed();
    std::cout << "seed " << seed << "\n";
    std::mt19937_64 rng(seed);
    for (int round = 0; round < 50; ++round) {
        std::vector<std::uint32_t> ids(rng() % 300);
        // Small range so that duplicates and colliding hashes are common.
        for (auto& id : ids) id = static_cast<std::uint32_t>(rng() % 512) << (rng() % 3 * 11);
        IdentifierIndex index(ids);
        for (int probe = 0; probe < 400; ++probe) {
            // Odd probes take an id known to be in the model. Even ones are random and nearly
            // always absent, so hits and misses are both tested. An empty model gets random probes
            // only.
            std::uint32_t id = probe % 2 && !ids.empty() ? ids[rng() % ids.size()]
                                                         : static_cast<std::uint32_t>(rng());
            auto it = std::find(ids.begin(), ids.end(), id);
            int expected = it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
            ASSERT_EQ(index.find(id), expected) << "seed " << seed << " id " << id;
        }
    }
}

TEST(CheckPatternInArray, FindsRecordsAndTheTailToCarry) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> buffer;
        std::vector<std::size_t> starts;
        bool hasRemainder;
        std::size_t remainderStart;
    };
    // A remainder begins where the last found record ends, or at 0 when none was found, which
    // holds even for the empty buffer. For the records apart by junk: 3 junk bytes put the first
    // record at 3, it ends at 87, 5 more put the second at 92, and that one ends at 176, where the
    // 90 spare bytes begin. In the row without an end mark, 82 record bytes and 2 junk bytes fill
    // the first 84, so the scan must reject that start and still find the record at 84.
    const Case cases[] = {
        {"three whole records", bytes().rec(0x100).rec(0x200).rec(0x300), {0, 84, 168}, false, 0},
        {"two records and two spare bytes",
         bytes().rec(0x100).rec(0x200).head(0x300, 2),
         {0, 84},
         true,
         168},
        // The tail starts after the last record, not at the last multiple of 84 (which would be
        // the last byte of the second record).
        {"junk byte then two records", bytes().junk(1).rec(0x100).rec(0x200), {1, 85}, false, 0},
        // Regression: counting from the buffer length dropped the second, unfinished record.
        {"junk byte, a record and most of the next",
         bytes().junk(1).rec(0x100).head(0x200, 83),
         {1},
         true,
         85},
        {"records apart by junk",
         bytes().junk(3).rec(0x100).junk(5).rec(0x200).junk(90),
         {3, 92},
         true,
         176},
        {"no marks at all", bytes().junk(200), {}, true, 0},
        {"one byte short of a record", bytes().head(0x100, 83), {}, true, 0},
        {"empty buffer", bytes(), {}, true, 0},
        {"start mark without end mark", bytes().head(0x100, 82).junk(2).rec(0x200), {84}, false, 0},
        {"end of one record and start of the next",
         bytes().tail(0x100, 40).head(0x200, 60),
         {},
         true,
         0},
    };
    IdentifierIndex ids(std::vector<std::uint32_t>{0x100, 0x200, 0x300});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessagesParseSeq seq = checkPatternInArray(c.buffer, ids);
        EXPECT_EQ(seq.startIndexes, c.starts);
        EXPECT_EQ(seq.hasRemainder, c.hasRemainder);
        // remainderStart has a meaning only when there is a remainder, so it is not compared
        // otherwise.
        if (c.hasRemainder) {
            EXPECT_EQ(seq.remainderStart, c.remainderStart);
        }
        // Must hold before the loop, which uses the positions in starts to index the lists of the
        // result.
        ASSERT_EQ(seq.identifiers.size(), c.starts.size());
        for (std::size_t i = 0; i < c.starts.size(); ++i) {
            // The identifier lies behind the two start-mark bytes, in little-endian order.
            EXPECT_EQ(seq.identifiers[i], loadLe32(c.buffer.data() + c.starts[i] + 2));
            EXPECT_EQ(seq.messageIndexes[i], ids.find(seq.identifiers[i]));
        }
    }
}

TEST(CheckPatternInArray, MessageIndexIsFirstModelPositionOrMinusOne) {
    // 0x100 is in the model twice and must be reported as 0, its first position. The two ids that
    // the model lacks are still found as records and get -1.
    std::vector<std::uint8_t> buf = bytes().rec(0x200).rec(0x123).rec(0x100).rec(0xF5F55FAC);
    std::vector<std::uint32_t> model = {0x100, 0x200, 0x100};
    MessagesParseSeq seq = CanMessageHandler::checkPatternInArray(buf, IdentifierIndex(model));
    EXPECT_EQ(seq.identifiers, (std::vector<std::uint32_t>{0x200, 0x123, 0x100, 0xF5F55FAC}));
    EXPECT_EQ(seq.messageIndexes, (std::vector<int>{1, -1, 0, -1}));
}

TEST(CheckPatternInArray, ReusedResultStartsAfresh) {
    IdentifierIndex ids;
    MessagesParseSeq seq;
    checkPatternInArray(std::vector<std::uint8_t>(bytes().rec(1).rec(2)), ids, seq);
    // Fills the same result a second time. Anything kept from the first call would show up as
    // extra entries in front of the record at 3.
    checkPatternInArray(std::vector<std::uint8_t>(bytes().junk(3).rec(3)), ids, seq);
    EXPECT_EQ(seq.startIndexes, (std::vector<std::size_t>{3}));
    EXPECT_EQ(seq.identifiers, (std::vector<std::uint32_t>{3}));
    EXPECT_FALSE(seq.hasRemainder);
}

TEST(RecordStream, LargeChunkIsQueuedAsFirstRecordAndRest) {
    Harness h;
    // One chunk of 252 bytes becomes two entries, the first 84 bytes and the remaining 168. A
    // single step joins them and hands out all three records.
    ASSERT_TRUE(h.stream.onComingData(bytes().rec(0x100).rec(0x200).rec(0x300).b));
    EXPECT_EQ(h.stream.pendingEntries(), 2u);
    EXPECT_EQ(h.stream.processStep(), 3u);
    EXPECT_EQ(h.seen, (std::vector<Seen>{{0, 0x100}, {1, 0x200}, {2, 0x300}}));
    EXPECT_EQ(h.stream.pendingBytes(), 0u);
    EXPECT_EQ(h.stream.pendingEntries(), 0u);
}

TEST(RecordStream, RecordSplitOverTwoChunksIsFoundWithTheSecond) {
    Harness h;
    // 50 bytes can't hold a record, so they wait. The next 34 complete the 84.
    h.chunk(bytes().head(0x200, 50));
    EXPECT_TRUE(h.seen.empty());
    h.chunk(bytes().tail(0x200, 34));
    EXPECT_EQ(h.seen, (std::vector<Seen>{{1, 0x200}}));
    EXPECT_EQ(h.stream.pendingBytes(), 0u);
}

TEST(RecordStream, ShortJoinBecomesOneEntryAndKeepsItsBytes) {
    auto r = record(0x300);
    Harness h;
    h.chunk({r.begin(), r.begin() + 30});
    // 30 and 24 bytes join to 54, still short of a record. They are kept as one entry with no byte
    // lost, and the last 30 bytes then complete it.
    h.chunk({r.begin() + 30, r.begin() + 54});
    EXPECT_EQ(h.stream.pendingEntries(), 1u);
    EXPECT_EQ(h.stream.pendingBytes(), 54u);
    h.chunk({r.begin() + 54, r.end()});
    EXPECT_EQ(h.seen, (std::vector<Seen>{{2, 0x300}}));
}

TEST(RecordStream, ChunksWithoutMarksAreCarriedWholeInFrontOfTheNext) {
    Harness h;
    // Joined 120 bytes with no record: carried as one entry; its last 44 bytes start a record.
    h.chunk(bytes().junk(60));
    h.chunk(bytes().junk(16).head(0x300, 44));
    EXPECT_TRUE(h.seen.empty());
    EXPECT_EQ(h.stream.pendingEntries(), 1u);
    EXPECT_EQ(h.stream.pendingBytes(), 120u);
    // The record starts at 76 of the carried 120 bytes, and its missing 40 bytes arrive here. Only
    // the 60 + 16 junk bytes in front of it count as skipped.
    h.chunk(bytes().tail(0x300, 40));
    EXPECT_EQ(h.seen, (std::vector<Seen>{{2, 0x300}}));
    EXPECT_EQ(h.stream.skippedBytes(), 76u);
}

TEST(RecordStream, UnknownIdentifierIsDispatchedWithMinusOne) {
    Harness h;
    h.chunk(bytes().rec(0x123));
    h.chunk(bytes().rec(0x100));
    EXPECT_EQ(h.seen, (std::vector<Seen>{{-1, 0x123}, {0, 0x100}}));
}

// Regression: one junk byte in front of two records, the first pass holding 168 bytes. Counting
// the tail from the buffer length carried nothing and lost the second record.
TEST(RecordStream, OutOfStepRecordAtTheEndOfAPassIsNotLost) {
    // 169 bytes in all. The first pass sees 168 of them: the junk byte, the record at 1 to 84, and
    // 83 bytes of the second record. Those 83 must be carried until the last byte arrives.
    std::vector<std::uint8_t> all = bytes().junk(1).rec(0x100).rec(0x200);
    Harness h;
    h.chunk({all.begin(), all.begin() + 84});
    h.chunk({all.begin() + 84, all.begin() + 168});
    EXPECT_EQ(h.seen, (std::vector<Seen>{{0, 0x100}}));
    EXPECT_EQ(h.stream.pendingBytes(), 83u);
    h.chunk({all.begin() + 168, all.end()});
    EXPECT_EQ(h.seen, (std::vector<Seen>{{0, 0x100}, {1, 0x200}}));
    EXPECT_EQ(h.stream.skippedBytes(), 1u);
    EXPECT_EQ(h.stream.pendingBytes(), 0u);
}

TEST(RecordStream, UnsynchronisedTailIsBoundedWithoutLosingARecord) {
    Harness h;
    std::size_t junk = 0;
    for (int i = 0; i < 40; ++i) {
        // Nothing here can start a record, so the tail grows with each chunk until the stream
        // drops its oldest part. The limit checked leaves room for one more record's worth on top
        // of the carry bound.
        h.chunk(bytes().junk(84));
        junk += 84;
        EXPECT_LE(h.stream.pendingBytes(), RecordStream::kCarryBound + kRecordSize);
    }
    // A record that begins in the kept part of the tail is still found.
    h.chunk(bytes().junk(10).head(0x200, 70));
    h.chunk(bytes().tail(0x200, 14));
    junk += 10;
    h.stream.flush();
    EXPECT_EQ(h.seen, (std::vector<Seen>{{1, 0x200}}));
    // Bytes dropped from an overlong tail count as skipped too, so the total is 40 * 84 + 10 =
    // 3370.
    EXPECT_EQ(h.stream.skippedBytes(), junk);
    EXPECT_EQ(h.stream.pendingBytes(), 0u);
}

TEST(RecordStream, LoneLastEntryWaitsForDrainButNotForFlush) {
    Harness h;
    h.chunk(bytes().rec(0x100));
    // A single entry is left for a later chunk to join, so drain hands out nothing even though the
    // entry holds a whole record. flush does not wait.
    EXPECT_EQ(h.stream.drain(), 0u);
    EXPECT_TRUE(h.seen.empty());
    EXPECT_EQ(h.stream.flush(), 1u);
    EXPECT_EQ(h.seen, (std::vector<Seen>{{0, 0x100}}));
}

TEST(RecordStream, FoundRecordGivesTheOffsetsOfItsFields) {
    // The seven junk bytes move the record off position 0, so an offset that forgot to add the
    // start of the record would be noticed.
    std::vector<std::uint8_t> buf = bytes().junk(7);
    std::array<std::uint8_t, 12> data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    auto r = encodeRecord({.identifier = 0x18DAF110,
                           .timestampMicros = 0x0102030405060708ull,
                           .data = data,
                           .channel = 1,
                           .received = false});
    buf.insert(buf.end(), r.begin(), r.end());
    std::vector<FoundRecord> found;
    std::vector<std::uint8_t> copy;
    RecordStream s([&](const FoundRecord& f) {
        found.push_back(f);
        // The bytes are copied while the callback runs. After the flush only the start, the
        // identifier and the offsets of the stored record are read, so nothing here depends on the
        // scanned buffer staying as it was.
        copy.assign(f.bytes().begin(), f.bytes().end());
        EXPECT_EQ(f.buffer[f.flagsOffset()], r[kOffsetFlags]);
        EXPECT_EQ(loadLe64(f.buffer.data() + f.timeOffset()), 0x0102030405060708ull);
        EXPECT_EQ(f.buffer[f.dataOffset() + 11], 12);
        EXPECT_EQ(f.view().dataLength(), 12u);
        EXPECT_EQ(f.view().channel(), 1);
        EXPECT_FALSE(f.view().received());
    });
    s.onComingData(std::vector<std::uint8_t>(kRecordSize, 0));
    s.onComingData(buf);
    s.flush();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].start, 7u);
    EXPECT_EQ(found[0].identifier, 0x18DAF110u);
    // Each offset is the start, 7, plus the place of the field in the record: data at 14 gives 21,
    // flags at 81 give 88, and the time at 6 gives 13.
    EXPECT_EQ(found[0].dataOffset(), 21u);
    EXPECT_EQ(found[0].flagsOffset(), 88u);
    EXPECT_EQ(found[0].timeOffset(), 13u);
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), r.begin(), r.end()));
}

TEST(RecordStream, StartupCheckGetsTheFirstBytesUntilItIsDone) {
    std::vector<std::size_t> calls;
    std::vector<Seen> seen;
    RecordStream s(
        [&](const FoundRecord& r) {
            seen.push_back({r.messageIndex, r.identifier});
        },
        [&](std::span<const std::uint8_t> b) -> std::optional<std::size_t> {
            calls.push_back(b.size());
            if (b.size() < 120) return std::nullopt;  // needs more the first time
            return b.size();
        });
    // A whole record inside the start-up bytes is never scanned as one.
    std::vector<std::uint8_t> first = bytes().rec(0x100);
    // The check sees every chunk: the box's opening is shorter than a record.
    EXPECT_FALSE(s.onComingData({first.begin(), first.begin() + 50}));
    EXPECT_EQ(calls, (std::vector<std::size_t>{50}));
    EXPECT_FALSE(s.onComingData({first.begin() + 50, first.end()}));
    EXPECT_EQ(calls, (std::vector<std::size_t>{50, 84}));
    EXPECT_FALSE(s.startupDone());
    // An empty chunk must not call the check again, as nothing has changed since the last call.
    EXPECT_FALSE(s.onComingData({}));
    EXPECT_EQ(calls.size(), 2u);
    // The check takes all 120 bytes, so start-up ends with nothing left to scan and the result is
    // still false.
    EXPECT_FALSE(s.onComingData(std::vector<std::uint8_t>(bytes().junk(36))));
    EXPECT_EQ(calls, (std::vector<std::size_t>{50, 84, 120}));
    EXPECT_TRUE(s.startupDone());
    EXPECT_EQ(s.startupBuffer().size(), 120u);

    EXPECT_TRUE(s.onComingData(bytes().rec(0x200).rec(0x300).b));
    s.flush();
    // Record 0x100 lay inside the start-up bytes and is missing here. The positions are -1 because
    // this stream was given no model.
    EXPECT_EQ(seen, (std::vector<Seen>{{-1, 0x200}, {-1, 0x300}}));
    EXPECT_EQ(calls.size(), 3u);
}

TEST(RecordStream, WithoutACheckStartupEndsOnTheFirstRecordsWorth) {
    RecordStream s;
    // 83 bytes are one short of a record. The next 5 end start-up but are used up by it, so only
    // the chunk after that is reported as something to scan.
    EXPECT_FALSE(s.onComingData(std::vector<std::uint8_t>(83, 1)));
    EXPECT_FALSE(s.startupDone());
    EXPECT_FALSE(s.onComingData(std::vector<std::uint8_t>(5, 1)));
    EXPECT_TRUE(s.startupDone());
    EXPECT_TRUE(s.onComingData(std::vector<std::uint8_t>(5, 1)));
}

TEST(RecordStream, RecordsBehindTheStartupBytesAreNotLost) {
    std::vector<std::uint32_t> seen;
    // This check uses up 10 bytes at once, whatever it is given. The 168 bytes behind them in the
    // same chunk must go on to the scan, which is why onComingData returns true here.
    RecordStream s([&](const FoundRecord& r) { seen.push_back(r.identifier); },
                   [](std::span<const std::uint8_t>) -> std::optional<std::size_t> { return 10; });
    std::vector<std::uint8_t> opening(10, 'G');
    auto more = bytes().rec(0x100).rec(0x200).b;
    opening.insert(opening.end(), more.begin(), more.end());
    EXPECT_TRUE(s.onComingData(opening));
    s.flush();
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x100, 0x200}));
}

TEST(RecordStream, DisposedStreamIgnoresDataAndStopsHandingOut) {
    std::vector<std::uint32_t> seen;
    RecordStream s([&](const FoundRecord& r) {
        seen.push_back(r.identifier);
        // Disposes the stream from within its own callback, while a pass is still running over
        // three records.
        if (r.identifier == kStatusRestartRequest) s.dispose();
    });
    s.onComingData(std::vector<std::uint8_t>(kRecordSize, 0));
    s.onComingData(bytes().rec(0x100).rec(kStatusRestartRequest).rec(0x200).b);
    // The record that caused the disposal still counts, so the step reports 2, and 0x200 in the
    // same buffer is no longer handed out. Later data is refused and flush finds nothing.
    EXPECT_EQ(s.processStep(), 2u);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x100, kStatusRestartRequest}));
    EXPECT_FALSE(s.onComingData(bytes().rec(0x300).b));
    EXPECT_EQ(s.flush(), 0u);
    EXPECT_EQ(seen.size(), 2u);
}

// Records with junk between some, cut into random chunks, one step per chunk as the page
// schedules it: exactly the records come out, in order, and exactly the junk is counted.
TEST(RecordStream, RandomChunkingYieldsEveryRecordOnce) {
    auto seed = brenox::test::testSeed();
    std::cout << "seed " << seed << "\n";
    std::mt19937_64 rng(seed);
    const std::vector<std::uint32_t> model = {0x100, 0x7FF, 0x18DAF110, 0x123, kStatusBusState};

    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
        std::vector<std::uint8_t> wire(kRecordSize, 0x55);  // start-up bytes, sent alone
        std::vector<std::array<std::uint8_t, kRecordSize>> sent;
        std::uint64_t junk = 0;
        // A round has 1 to 400 records, with junk in front of about one in four.
        const int n = 1 + static_cast<int>(rng() % 400);
        for (int i = 0; i < n; ++i) {
            if (rng() % 4 == 0) {
                // Junk holds no start-mark byte, so it can never fake a record; the records'
                // own data is fully random and may hold marks the scan must step over.
                std::size_t len = 1 + rng() % (rng() % 8 == 0 ? 600 : 90);
                for (std::size_t k = 0; k < len; ++k) {
                    std::uint8_t b = static_cast<std::uint8_t>(rng());
                    wire.push_back(b == 0x0A ? 0x0B : b);
                }
                junk += len;
            }
            // About one data byte in eight is drawn from 0x0A to 0x0D, which makes start-mark
            // bytes inside records far more frequent than chance would.
            std::array<std::uint8_t, 64> data;
            for (auto& d : data)
                d = static_cast<std::uint8_t>(rng() % 8 ? rng() : 0x0A + rng() % 4);
            std::uint32_t id =
                rng() % 3 ? model[rng() % model.size()] : static_cast<std::uint32_t>(rng());
            // The length code is random and need not fit the 64 data bytes. The scan has to go by
            // the fixed record size, not by the length that a record claims.
            auto r = encodeRecord({.identifier = id,
                                   .timestampMicros = static_cast<std::uint64_t>(i),
                                   .data = data,
                                   .channel = static_cast<int>(rng() % 2),
                                   .lengthCode = static_cast<int>(rng() % 16)});
            sent.push_back(r);
            wire.insert(wire.end(), r.begin(), r.end());
        }

        std::vector<std::array<std::uint8_t, kRecordSize>> got;
        std::vector<int> indexes;
        RecordStream s(
            [&](const FoundRecord& f) {
                // The whole record is copied out during the callback so that all 84 bytes can be
                // compared, and not just the identifier.
                std::array<std::uint8_t, kRecordSize> r;
                std::copy(f.bytes().begin(), f.bytes().end(), r.begin());
                got.push_back(r);
                indexes.push_back(f.messageIndex);
            },
            [](std::span<const std::uint8_t> b) -> std::optional<std::size_t> { return b.size(); },
            IdentifierIndex(model));
        // Exactly the start-up bytes, which the check uses up completely. The records therefore
        // begin with the next chunk.
        ASSERT_FALSE(s.onComingData({wire.data(), kRecordSize}));
        std::size_t pos = kRecordSize;
        // Half of the rounds use chunks of up to 100 bytes, where a record is often split, and the
        // others up to 5000, where one pass finds many. A length of 0 can also come up, so empty
        // chunks are tested as well.
        const std::size_t maxChunk = rng() % 2 ? 100 : 5000;
        while (pos < wire.size()) {
            std::size_t len = std::min<std::size_t>(rng() % (maxChunk + 1), wire.size() - pos);
            if (s.onComingData({wire.data() + pos, len})) s.processStep();
            pos += len;
        }
        s.flush();

        // A wrong count has to end the test here, as the loop below indexes got and indexes by the
        // positions of sent.
        ASSERT_EQ(got.size(), sent.size());
        for (std::size_t i = 0; i < sent.size(); ++i) {
            ASSERT_EQ(got[i], sent[i]) << "record " << i;
            // The expected position comes from a plain search for the id stored in the sent bytes,
            // independent of the index under test.
            auto it = std::find(model.begin(), model.end(), loadLe32(sent[i].data() + 2));
            ASSERT_EQ(indexes[i], it == model.end() ? -1 : static_cast<int>(it - model.begin()));
        }
        // With the count of records right, an equal junk total shows that no byte was lost,
        // counted twice or taken from a record.
        EXPECT_EQ(s.skippedBytes(), junk);
        EXPECT_EQ(s.pendingBytes(), 0u);
    }
}

// What lies between records reaches the junk sink as whole runs, before those records.
TEST(RecordStream, JunkBetweenRecordsIsReportedAsRuns) {
    std::vector<std::string> junk;
    std::vector<std::uint32_t> ids;
    RecordStream s([&](const FoundRecord& r) { ids.push_back(r.identifier); });
    // The sink gets the bytes as a span, which is copied into a string at once.
    s.setJunkSink([&](std::span<const std::uint8_t> b) { junk.emplace_back(b.begin(), b.end()); });
    s.onComingData(std::vector<std::uint8_t>(kRecordSize, 0));  // start-up
    auto r1 = record(0x101), r2 = record(0x102);
    std::vector<std::uint8_t> wire(r1.begin(), r1.end());
    for (char c : std::string("HELLO")) wire.push_back(std::uint8_t(c));
    wire.insert(wire.end(), r2.begin(), r2.end());
    // The cut at 50 falls inside the first record, so the junk can be told apart only after the
    // two chunks have been joined.
    s.onComingData(std::span(wire).first(50));
    s.onComingData(std::span(wire).subspan(50));
    s.flush();
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{0x101, 0x102}));
    // One entry with all five letters is expected, not one for each byte, and the same five bytes
    // are counted as skipped.
    EXPECT_EQ(junk, std::vector<std::string>{"HELLO"});
    EXPECT_EQ(s.skippedBytes(), 5u);
}
