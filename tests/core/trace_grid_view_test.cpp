/*
 * Checks the live trace grid away from any screen: how cell text is filtered, how rows are ordered
 * and cut into pages, and how traces pass to and from files. The grid tests build entries in
 * memory, hand them to a view and read back positions in that same list, which must therefore stay
 * unchanged while the result is used. The file tests write into a temporary folder, load the file
 * again and compare the frames with the source or with a single read of the same text.
 */
#include "brenox/live/trace_grid_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "brenox/live/trace_model.h"
#include "brenox/live/trace_sheet_io.h"
#include "brenox/trace/interchange.h"
#include "test_util.h"

namespace brenox::live {
namespace {

// The delta is set to the time stamp itself, which is what fillDeltaTimes gives the first frame of
// a key. The length comes from the vector, and the bytes go into the frame's fixed array, so data
// must not be longer than that array.
TraceEntry entry(std::uint32_t id, std::uint64_t t, std::vector<std::uint8_t> data) {
    TraceEntry e;
    e.frame.identifier = id;
    e.frame.timestampMicros = t;
    e.frame.deltaMicros = static_cast<std::int64_t>(t);
    e.frame.flags = trace::kFrameRx;
    e.frame.length = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), e.frame.data.begin());
    return e;
}

TEST(TraceGridView, FilterKinds) {
    using K = FilterKind;
    // Each row pairs a filter with one cell as the grid shows it. Letter case is ignored, as "1a"
    // finds "0x1A3(RX0)", but the text is otherwise literal: startsWith "1A" fails there because
    // the cell begins with "0x".
    struct Case {
        K kind;
        std::string text, cell;
        bool match;
    } cases[] = {
        {K::contains, "1a", "0x1A3(RX0)", true},
        {K::contains, "1a", "0x2B3(RX0)", false},
        {K::contains, "", "anything", true},              // no text: no filter
        {K::equals, "0x1a3(rx0)", "0x1A3(RX0)**", true},  // marks are not part of the text
        {K::equals, "8", "08", true},                     // numbers compare as numbers
        {K::startsWith, "0x1", "0x1A3(RX0)", true},
        {K::startsWith, "1A", "0x1A3(RX0)", false},
        {K::endsWith, "(rx1)", "0x1A3(RX1)", true},
        {K::greaterThan, "8", "12", true},  // numerically, not as text
        {K::greaterThan, "12", "12", false},
        {K::greaterOrEqual, "12", "12", true},
        {K::lessThan, "00:00:02.000", "00:00:01.500", true},  // times order as they read
        {K::lessOrEqual, "00:00:01.500", "00:00:01.500", true},
        {K::lessThan, "8", "12", false},
        {K::emptyContents, "", "", true},
        {K::emptyContents, "", "3C", false},
        {K::commaSeparatedContains, "c9, 1a3", "0x1A3(RX0)", true},
        {K::commaSeparatedContains, "c9,240", "0x1A3(RX0)", false},
        {K::commaSeparatedContains, "c9,", "0x1A3(RX0)", false},  // an empty part matches nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(filterMatches({c.kind, c.text}, c.cell), c.match)
            << filterKindName(c.kind) << " '" << c.text << "' on '" << c.cell << "'";
    // The table above uses ten different kinds, so this count ties it to the list: a kind added to
    // kFilterKinds fails here until the table is extended too.
    EXPECT_EQ(kFilterKinds.size(), 10u);
}

TEST(TraceGridView, ColumnsOfTheVariantsAndDataWidth) {
    const auto can = gridColumns(false), lin = gridColumns(true);
    ASSERT_EQ(can.size(), 6u);
    ASSERT_EQ(lin.size(), 11u);
    EXPECT_EQ(can[4].title, "D0-D1-D2-D3... : ");
    EXPECT_EQ(lin[6].title, "Checksum: ");
    EXPECT_EQ(lin[10].key, "Lin_baudrate");
    // A wanted width is kept up to half of the total. Half of 1440 is 720, so 240 stays as it is,
    // while 800 is over and becomes 1440 / 4 = 360.
    EXPECT_EQ(dataColumnWidth(240, 1440), 240);
    EXPECT_EQ(dataColumnWidth(800, 1440), 360);  // more than half: a quarter
}

TEST(TraceGridView, FiltersSortAndPages) {
    std::vector<TraceEntry> grid;
    // Odd positions get 0x1A3 and even ones 0xC9, 20 of each. The data length runs from 1 to 9 and
    // starts again, so the later sort by length meets many equal keys.
    for (int i = 0; i < 40; ++i)
        grid.push_back(entry(i % 2 ? 0x1A3 : 0xC9, 1'000'000 + i * 1000,
                             std::vector<std::uint8_t>(std::size_t(1 + i % 9), 0x11)));
    TraceGridView v;
    v.rebuild(grid, {}, true);
    EXPECT_EQ(v.order().size(), 40u);
    EXPECT_EQ(v.pageCount(), 3u);
    // Pages count from 0. Page 2 begins at row 30, so a page holds 15 rows, and 40 rows leave 10
    // for the third and last page.
    v.setPage(2);
    EXPECT_EQ(v.pageBegin(), 30u);
    EXPECT_EQ(v.pageRows(), 10u);
    v.setPage(9);  // past the end: the last page
    EXPECT_EQ(v.page(), 2u);

    // setFilter is not given the grid, so rebuild has to run before the order is read. The 20 rows
    // left make two pages, and page 2, chosen before, has to fall back to page 1.
    v.setFilter(GridColumnId::messageId, {FilterKind::contains, "1a3"});
    v.rebuild(grid, {}, true);
    EXPECT_EQ(v.order().size(), 20u);
    EXPECT_EQ(v.page(), 1u);  // the page follows the shorter list
    for (std::size_t i : v.order()) EXPECT_EQ(grid[i].frame.identifier, 0x1A3u);

    // "DL :" sorts as numbers, descending; equal keys keep the grid's order.
    v.setSort(GridColumnId::dlc, true, false);
    v.rebuild(grid, {}, true);
    // Compares neighbours in the sorted order. Where the lengths are equal, the grid positions
    // must still rise, which holds only for a stable sort, even though the direction is
    // descending.
    for (std::size_t k = 1; k < v.order().size(); ++k) {
        const auto& a = grid[v.order()[k - 1]].frame;
        const auto& b = grid[v.order()[k]].frame;
        EXPECT_GE(a.length, b.length);
        if (a.length == b.length) {
            EXPECT_LT(v.order()[k - 1], v.order()[k]);
        }
    }
    // Sorting left to the trace model: the grid's order stays.
    v.clearFilters();
    // The last argument decides whether the view sorts for itself. With false and no filters left,
    // row k of the view must be entry k of the grid.
    v.rebuild(grid, {}, false);
    for (std::size_t k = 0; k < v.order().size(); ++k) EXPECT_EQ(v.order()[k], k);
    // An empty grid still has one page, with no rows on it, so the page number 0 stays valid.
    v.rebuild({}, {}, true);
    EXPECT_EQ(v.pageCount(), 1u);
    EXPECT_EQ(v.pageRows(), 0u);
}

TEST(TraceSheetIo, SavedEntriesReadBackAndAFailedWriteSaysSo) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("brenox_sheet_io_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::vector<TraceEntry>> blocks(2);
    // Spreads 200 entries over two blocks of 100. The second data byte is the running number, so a
    // row lost or swapped between blocks shows up in the comparison.
    for (int i = 0; i < 200; ++i)
        blocks[std::size_t(i / 100)].push_back(
            entry(i % 2 ? 0x1A3 : 0x18FEF100, 5'000'000 + i * 100, {0x11, std::uint8_t(i)}));
    const auto path = dir / "t.csv";
    const auto ok = saveTraceEntries(path, blocks, false, {});
    ASSERT_TRUE(ok.ok) << ok.error;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const auto loaded = trace::isolateLoadData(text.str());
    ASSERT_EQ(loaded.status, trace::LoadStatus::ok);
    ASSERT_EQ(loaded.trace.frames.size(), 200u);
    for (std::size_t i = 0; i < 200; ++i) {
        // The file holds the blocks one after another, so frame 150 is compared with block 1, row
        // 50.
        const auto& was = blocks[i / 100][i % 100].frame;
        const auto& now = loaded.trace.frames[i];
        EXPECT_EQ(now.identifier, was.identifier);
        EXPECT_EQ(now.timestampMicros, was.timestampMicros);
        EXPECT_EQ(std::vector<std::uint8_t>(now.data.begin(), now.data.begin() + now.length),
                  std::vector<std::uint8_t>(was.data.begin(), was.data.begin() + was.length));
    }
    // The folder "missing" was not created, so the file cannot be opened for writing. The failure
    // has to come back as a result with a text, not pass silently.
    const auto failed = saveTraceEntries(dir / "missing" / "t.csv", blocks, false, {});
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.error.empty());
    std::filesystem::remove_all(dir);
}

TEST(TraceSheetIo, DeltaTimesOfAForeignTracePerIdentifierKey) {
    trace::Trace t;
    // Same identifier in all three lines, but can1 in the second. The third therefore counts from
    // the first, 1.75 s - 1.0 s = 750000 microseconds, and not from the line just before it.
    std::string text = "(1.000000) can0 123#11\n(1.500000) can1 123#11\n(1.750000) can0 123#12\n";
    ASSERT_TRUE(trace::readCandump(text, t).ok);
    fillDeltaTimes(t);
    ASSERT_EQ(t.frames.size(), 3u);
    EXPECT_EQ(t.frames[0].deltaMicros, 1'000'000);  // first of its key: the time itself
    EXPECT_EQ(t.frames[1].deltaMicros, 1'500'000);  // another channel is another key
    EXPECT_EQ(t.frames[2].deltaMicros, 750'000);
}

// A log larger than the reader's piece, with CR LF and blank lines, so lines and line pairs
// fall across the pieces.
std::string largeLog(std::size_t lines) {
    std::string text;
    char line[96];
    for (std::size_t i = 0; i < lines; ++i) {
        // Frames are 1 ms apart on alternating channels, and the data follows from i. For i = 1234
        // the line is "(1001.234000) can0 10D#D2BE", ended by a plain line feed, since only
        // multiples of 5 get CR LF.
        const int n = std::snprintf(line, sizeof line, "(%zu.%06zu) can%zu %03zX#%02zX%02zX%s",
                                    1000 + i / 1000, (i % 1000) * 1000, i % 2, 0x100 + i % 37,
                                    i & 0xFF, (i * 7) & 0xFF, i % 5 == 0 ? "\r\n" : "\n");
        text.append(line, std::size_t(n));
        if (i % 1000 == 0) text += "\n";
    }
    return text;
}

TEST(TraceSheetIo, StreamedCandumpLoadEqualsTheWholeTextRead) {
    test::TempDir dir;
    const std::string text = largeLog(60'000);  // about 1.7 MB, two pieces
    // Guards the test itself: if largeLog made shorter lines, the text could fit into one piece
    // and the joins between pieces would go untested.
    ASSERT_GT(text.size(), std::size_t{1} << 20);
    const auto file = dir / "big.log";
    // Binary mode keeps the mixed line ends as they were made. The unnamed stream is destroyed at
    // the end of this statement, so the file is flushed and closed before it is read.
    std::ofstream(file, std::ios::binary) << text;

    trace::Trace whole;
    ASSERT_TRUE(trace::readCandump(text, whole).ok);
    fillDeltaTimes(whole);
    TraceModel expected({}, {}, {});
    expected.loadTrace(whole);

    TraceModel streamed({}, {}, {});
    streamed.loadStarted();
    std::size_t firstPages = 0, heldAtFirstPage = 0, skipped = 0;
    std::vector<TraceEntry> firstPage;
    const trace::ReadResult r = loadCandumpFile(
        file, streamed, {},
        [&](std::vector<TraceEntry> rows) {
            ++firstPages;
            // Counted inside the callback, because that shows how far the load had come when the
            // first page was handed over. Read after the load, it would give the full number.
            heldAtFirstPage = streamed.memory().frameCount();
            firstPage = std::move(rows);
        },
        skipped);
    streamed.loadFinished();
    ASSERT_TRUE(r.ok) << r.line << ": " << r.message;
    EXPECT_EQ(firstPages, 1u);
    EXPECT_EQ(heldAtFirstPage, kTraceBlockRows);  // shown before the rest was read
    ASSERT_EQ(streamed.memory().frameCount(), expected.memory().frameCount());
    // Samples the start, the middle and the end instead of all rows. At 100 rows a block, 60000
    // frames fill blocks 0 to 599.
    for (std::size_t b : {std::size_t{0}, std::size_t{299}, std::size_t{599}}) {
        const auto got = streamed.memory().block(b);
        const auto want = expected.memory().block(b);
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(entryRow(got[i], {}), entryRow(want[i], {})) << b << "/" << i;
            EXPECT_EQ(got[i].marks, want[i].marks);
        }
    }
    ASSERT_EQ(firstPage.size(), kTraceBlockRows);
    EXPECT_EQ(entryRow(firstPage[99], {}), entryRow(expected.memory().block(0)[99], {}));
    EXPECT_EQ(streamed.grid().size(), expected.grid().size());
}

TEST(TraceSheetIo, StreamedCandumpErrorsNameTheirLine) {
    test::TempDir dir;
    std::string text = largeLog(50'000);
    const std::size_t lines = std::size_t(std::count(text.begin(), text.end(), '\n'));
    text += "(9.0) can0 12G#00\n";
    const struct {
        std::string name, text;
        std::size_t line;
        const char* message;
    } cases[] = {
        {"late.log", text, lines + 1, "identifier"},
        {"foreign.log", "date Mon\n" + text, 1, "not a candump log"},
    };
    // A new model for each case keeps the rows loaded before one error out of the next case. The
    // empty callback shows that a caller may do without the first page.
    for (const auto& c : cases) {
        std::ofstream(dir / c.name, std::ios::binary) << c.text;
        TraceModel model({}, {}, {});
        std::size_t skipped = 0;
        const trace::ReadResult r = loadCandumpFile(dir / c.name, model, {}, {}, skipped);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.line, c.line) << c.name;
        EXPECT_NE(r.message.find(c.message), std::string::npos) << c.name << ": " << r.message;
    }
    TraceModel model({}, {}, {});
    std::size_t skipped = 0;
    EXPECT_FALSE(loadCandumpFile(dir / "missing.log", model, {}, {}, skipped).ok);
    // On Linux a folder can be opened for reading and only the read itself fails, so this takes
    // another path than the missing file.
    EXPECT_FALSE(loadCandumpFile(dir.path(), model, {}, {}, skipped).ok);  // a folder
}

}  // namespace
}  // namespace brenox::live
