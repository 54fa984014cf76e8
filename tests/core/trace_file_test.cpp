/*
 * Checks the text format in which traces are recorded, saved and loaded again. Frames become rows
 * of text fields, rows become lines with slashes between the fields, and loading turns such lines
 * back into frames from which rows can be rebuilt. Saving works on a copy of the completed blocks,
 * and the originals are released in a separate step only after the write has succeeded. The last
 * test sends random frames through the whole path and compares the rows before and after.
 */
#include "brenox/trace/trace_file.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "test_util.h"

namespace brenox::trace {
namespace {

const std::string kCanHead = std::string(kHeaderCan) + "\n";
const std::string kLinHead = std::string(kHeaderLin) + "\n";

// Builds a row the way live reception does, from a frame marked as received. The byte list must
// fit the data array of the frame, as the loop does not check its length.
TraceRow liveRow(std::uint32_t id, std::uint64_t ts, std::vector<std::uint8_t> bytes,
                 const RowOptions& options = {}, std::array<std::uint32_t, 6> lin = {}) {
    TraceFrame f;
    f.identifier = id;
    f.timestampMicros = ts;
    f.flags = kFrameRx;
    f.lin = lin;
    // The length doubles as the write position, so it ends up equal to the number of bytes.
    for (std::uint8_t b : bytes) f.data[f.length++] = b;
    return makeTraceRow(f, options);
}

TEST(TraceFileTest, FolderAndFileNames) {
    // The time of day is a count of microseconds: 14:03:22 is 50602 s, giving 50602125431 in
    // total. The LL suffix keeps the product in 64 bits.
    const LocalDateTime when{2024, 3, 7, ((14 * 60 + 3) * 60 + 22) * 1'000'000LL + 125'431};
    // Month and day have no leading zeros, while the time in the file name does. The folder name
    // is compared exactly as spelled here.
    EXPECT_EQ(traceDayFolder("/w", when), std::filesystem::path("/w/DataRocorded/Data_2024_3_7"));
    EXPECT_EQ(traceFileName(when), "messageData_14_03_22_125431.csv");
    LocalDateTime whole = when;
    // Takes the microseconds from 125431 to 125000. The last three digits are then left out, so
    // the name ends in 125 and not 125000.
    whole.microsOfDay -= 431;
    EXPECT_EQ(traceFileName(whole), "messageData_14_03_22_125.csv");

    test::TempDir dir;
    std::string error;
    EXPECT_FALSE(prepareTraceFilePath("", when, error).has_value());
    EXPECT_TRUE(error.empty());
    // The work folder does not exist yet, so the call has to create it together with the day
    // folder below it.
    const auto path = prepareTraceFilePath(dir.path() / "work", when, error);
    ASSERT_TRUE(path.has_value()) << error;
    EXPECT_TRUE(std::filesystem::is_directory(path->parent_path()));
    EXPECT_EQ(path->filename(), "messageData_14_03_22_125431.csv");
}

TEST(TraceFileTest, LineForms) {
    const TraceRow lin = liveRow(0x3D, 1000, {1, 2}, {.lin = true, .linBaud = 20000},
                                 {750, 500, 800, 2000, 2000, 0x3C});
    // Nine fields, so the LIN fields from position 9 on are missing and must not be read. The line
    // takes the identifier from position 2, the time stamp from 8 and the data from 3, which gives
    // "0/x/1.2".
    TraceRow qev = {"QEVINFODATA", "0", "0", "1.2", "3.4", "5.6", "7", "8", "x"};
    const struct {
        const char* name;
        TraceRow row;
        bool isLin;
        // The identifier loses its 0x prefix and direction suffix, and the data bytes are
        // separated by blanks. Without LIN values the separators stay, so every line has the same
        // number of fields.
        const char* line;
    } cases[] = {
        {"can", liveRow(0x1A3, 123456, {0x11, 0x22, 0x33}), false, "1A3/123456/11 22 33/////\n"},
        {"empty data", liveRow(0x1A3, 5, {}), false, "1A3/5//////\n"},
        {"lin", lin, true, "3D/1000/01 02/3C/750us/2100us/4000us/20000.00 (0.00%)\n"},
        {"lin row in a CAN file stays readable", lin, false, "3D/1000/01 02/////\n"},
        {"short row", qev, false, "0/x/1.2/////\n"},
    };
    for (const auto& c : cases) {
        std::string out;
        appendTraceLine(out, c.row, c.isLin);
        EXPECT_EQ(out, c.line) << c.name;
    }
}

TEST(TraceFileTest, SaveWritesFullBlocksAndKeepsThemWhenTheWriteFails) {
    std::deque<TraceBlock> memory;
    TraceBlock filling;
    for (int i = 0; i < 250; ++i) {
        filling.push_back(liveRow(0x100 + i % 3, 1000 + i, {static_cast<std::uint8_t>(i)}));
        // Clearing after the move matters: a moved-from vector has no promised content, and the
        // next block must start empty.
        if (filling.size() == 100) memory.push_back(std::move(filling)), filling.clear();
    }
    // 250 rows make two full blocks. The last 50 stay in the block still being filled and are not
    // part of the save.
    ASSERT_EQ(memory.size(), 2u);
    // The number of blocks copied for the save. finishSave needs it to tell them from blocks that
    // are completed later.
    const std::size_t c = memory.size();

    test::TempDir dir;
    const std::vector<TraceBlock> copy(memory.begin(), memory.end());
    // The folder is missing, so the file can't be created. The failed outcome must then release
    // nothing from memory.
    SaveOutcome bad = isolateSearchForData(dir / "missing/x.csv", copy, false);
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(bad.error.empty());
    EXPECT_EQ(finishSave(memory, c, bad), 0u);
    EXPECT_EQ(memory.size(), 2u);

    const auto path = dir / "t.csv";
    SaveOutcome good = isolateSearchForData(path, copy, false);
    ASSERT_TRUE(good.ok) << good.error;
    // Added behind the two saved blocks. finishSave removes two from the front, so this one must
    // remain.
    memory.push_back(TraceBlock(100, liveRow(0x7, 1, {})));  // completed while saving
    EXPECT_EQ(finishSave(memory, c, good), 2u);
    EXPECT_EQ(memory.size(), 1u);
    EXPECT_EQ(memory.front().front()[field::kIdentifier], "0x07(RX0)");

    const std::string text = test::readText(path);
    // One header line and 200 rows.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 201);
    EXPECT_TRUE(text.starts_with(kCanHead + "100/1000/00/////\n101/1001/01/////\n"));
    // The last saved row is number 199, with time stamp 1000 + 199 and data byte 199, which is C7.
    EXPECT_TRUE(text.ends_with("/1199/C7/////\n"));
}

TEST(TraceFileTest, LoadResults) {
    std::string sixtyFiveBytes;
    // One byte more than a frame can hold.
    for (int i = 0; i < 65; ++i) sixtyFiveBytes += "AA ";
    const struct {
        const char* name;
        std::string text;
        LoadStatus status;
        std::size_t frames;
        std::size_t badLine;
    } cases[] = {
        {"no text", "", LoadStatus::empty, 0, 0},
        {"header only", kCanHead, LoadStatus::empty, 0, 0},
        {"one-field lines are passed over", kCanHead + "garbage\n\n", LoadStatus::empty, 0, 0},
        {"headers anywhere are removed", kCanHead + "1/2/3/////\n" + kCanHead + "1/3/4/////",
         LoadStatus::ok, 2, 0},
        {"carriage returns", kCanHead + "1A3/5/11 22/////\r\n", LoadStatus::ok, 1, 0},
        {"time stamp not a number", kCanHead + "1A3/abc/11\n", LoadStatus::corrupted, 0, 2},
        {"exactly two fields", kCanHead + "1/1/1/////\n1A3/10\n", LoadStatus::corrupted, 0, 3},
        {"identifier not hex", "zz/10/11/////\n", LoadStatus::corrupted, 0, 1},
        {"identifier above 32 bits", "100000000/10/11/////\n", LoadStatus::corrupted, 0, 1},
        {"negative time stamp", "1/-10/11/////\n", LoadStatus::corrupted, 0, 1},
        {"data part not a byte", "1/10/11 1FF/////\n", LoadStatus::corrupted, 0, 1},
        {"data part not hex", "1/10/11 G1/////\n", LoadStatus::corrupted, 0, 1},
        {"more than 64 bytes", "1/10/" + sixtyFiveBytes + "/////\n", LoadStatus::corrupted, 0, 1},
    };
    for (const auto& c : cases) {
        const LoadResult r = isolateLoadData(c.text);
        EXPECT_EQ(r.status, c.status) << c.name;
        // A corrupted file yields no frames at all: in the case with exactly two fields, the good
        // second line is dropped because the third is bad.
        EXPECT_EQ(r.trace.frames.size(), c.frames) << c.name;
        if (c.status == LoadStatus::corrupted) {
            EXPECT_EQ(r.detail.line, c.badLine) << c.name;
            EXPECT_FALSE(r.detail.message.empty()) << c.name;
        }
    }
}

TEST(TraceFileTest, LoadedRowFields) {
    // Covers mixed spelling of an identifier, extra blanks between data bytes, a line without
    // data, and a time stamp that goes backwards.
    const std::string text = kCanHead +
                             "1a3/1000/11 22/////\n"
                             "1A3/3500/ 4E  4F /////\n"
                             "2B/90061001500//////\n"
                             "2B/90061001400/00/////\n";
    // The lookup compares text exactly and takes the first match: "1a3" is at 1, "1A3" is not
    // found and gives -1, and "2B" gives 0 although it also stands at 2.
    const std::vector<std::string> hexIds = {"2B", "1a3", "2B"};
    const LoadResult r = isolateLoadData(text, hexIds);
    ASSERT_EQ(r.status, LoadStatus::ok);
    const auto rows = loadedRows(r.trace);
    ASSERT_EQ(rows.size(), 4u);
    // The time difference goes by identifier number: 3500 - 1000 gives 2500 microseconds. Clock
    // times wrap at a day, so 90061 s shows as 01:01:01, and a step back of 100 microseconds shows
    // as 23:59:59.999900. A first occurrence shows its own time, and a line without data gets
    // length 8.
    const std::vector<TraceRow> expected = {
        {"TRACEDATALOCAL", "00:00:00.001", "0x1a3", "11-22", "1", "\x11-\"", "2", "00:00:00.001",
         "1000", "", "", "", "", ""},
        // Same identifier number, other spelling: its own text and model lookup, shared delta.
        {"TRACEDATALOCAL", "00:00:00.003500", "0x1A3", "4E-4F", "-1", "N-O", "2", "00:00:00.002500",
         "3500", "", "", "", "", ""},
        {"TRACEDATALOCAL", "01:01:01.001500", "0x2B", "", "0", "", "8", "01:01:01.001500",
         "90061001500", "", "", "", "", ""},
        {"TRACEDATALOCAL", "01:01:01.001400", "0x2B", "00", "0", std::string(1, '\0'), "1",
         "23:59:59.999900", "90061001400", "", "", "", "", ""},
    };
    EXPECT_EQ(rows, expected);
}

TEST(TraceFileTest, LoadedLinFields) {
    const std::string text = kLinHead +
                             "3D/1000/01 02/3C/750us/2100us/4000us/19200.00 (0.00%)\n"
                             "3C/2000/01/////\n";
    const LoadResult r = isolateLoadData(text);
    ASSERT_EQ(r.status, LoadStatus::ok);
    EXPECT_TRUE(r.trace.isLin);
    const TraceRow full = r.trace.row(0);
    // The row order differs from the file order: the checksum stands first among the LIN fields of
    // a line but last in the row, and the baud rate moves up to second place.
    EXPECT_EQ(std::vector<std::string>(full.begin() + 9, full.end()),
              (std::vector<std::string>{"750us", "19200.00 (0.00%)", "2100us", "4000us", "3C"}));
    const TraceRow shortLine = r.trace.row(1);
    // Empty LIN fields still take up their five positions, so code that indexes them works for
    // every row of the file.
    EXPECT_EQ(std::vector<std::string>(shortLine.begin() + 9, shortLine.end()),
              std::vector<std::string>(5, ""));
}

TEST(TraceFileTest, RowsWrittenThenLoadedKeepTheirFields) {
    const std::uint64_t seed = test::testSeed();
    // Printed before any check, so that a failing run can be repeated with the same frames.
    std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
    std::mt19937_64 rng(seed);
    for (bool isLin : {false, true}) {
        const RowOptions options{.lin = isLin, .linBaud = 19200};
        std::vector<TraceBlock> blocks(3);
        Trace frames;
        for (auto& block : blocks) {
            for (int i = 0; i < 100; ++i) {
                TraceFrame f;
                // LIN identifiers stay below 0x40 and CAN identifiers within 29 bits.
                f.identifier = static_cast<std::uint32_t>(rng() % (isLin ? 0x40 : 0x20000000));
                // Up to 200000 s, more than two days, so the clock times wrap in many of the rows.
                f.timestampMicros = rng() % 200'000'000'000ULL;
                f.flags =
                    static_cast<std::uint8_t>(rng() & (kFrameRx | kFrameChannel1));
                // Lengths run from 1 to 64. Empty frames are not covered here, as a line without
                // data loads with a length of 8.
                f.length = static_cast<std::uint8_t>(1 + rng() % 64);
                // Fills the whole array whatever the length, so bytes past the length would show
                // up in the text if they were used.
                for (auto& b : f.data) b = static_cast<std::uint8_t>(rng());
                for (auto& v : f.lin) v = static_cast<std::uint32_t>(1 + rng() % 5000);
                block.push_back(makeTraceRow(f, options));
                frames.frames.push_back(f);
            }
        }
        const std::string text = buildTraceText(blocks, isLin);
        // There is one writer for finished rows and one for frames. Both must give the same text,
        // or a saved trace would depend on which one was used.
        EXPECT_EQ(text, buildTraceText(frames, isLin, 19200)) << "rows and frames write alike";
        const LoadResult r = isolateLoadData(text);
        ASSERT_EQ(r.status, LoadStatus::ok);
        ASSERT_EQ(r.trace.frames.size(), 300u);
        for (std::size_t i = 0; i < 300; ++i) {
            // Blocks hold 100 rows each, so loaded row 250 belongs to row 50 of block 2.
            const TraceRow& written = blocks[i / 100][i % 100];
            const TraceRow loaded = r.trace.row(i);
            const std::string& id = written[field::kIdentifier];
            // The live identifier carries a suffix such as "(RX0)" that the file does not keep, so
            // just the part before the bracket is compared.
            EXPECT_EQ(loaded[field::kIdentifier], id.substr(0, id.find('(')));
            // The row kind, the lookup position and the time difference are not in this list; they
            // are not stored in the line but worked out on loading.
            for (std::size_t k : {field::kTime, field::kDataHex, field::kDataChars, field::kLength,
                                  field::kTimestamp, field::kLinBreak, field::kLinBaud,
                                  field::kLinHeader, field::kLinResponse, field::kLinChecksum})
                ASSERT_EQ(loaded[k], written[k]) << "row " << i << " field " << k;
        }
    }
}

}  // namespace
}  // namespace brenox::trace
