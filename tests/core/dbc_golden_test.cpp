// Every real DBC file parses and its summary matches the reviewed golden text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "brenox/db/dbc_parser.h"
#include "brenox/db/dbc_summary.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;
using brenox::db::DbcFileParser;

std::vector<fs::path> realDbcFiles() {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(BRENOX_DATA_DIR "/dbc"))
        if (e.path().extension() == ".dbc") files.push_back(e.path());
    // Directory order is unspecified; sorting keeps the order of traces and failures the same
    // everywhere.
    std::sort(files.begin(), files.end());
    return files;
}

// Joins the parse result with the selectable nodes read separately from the same file; a file
// without a node list is summarised with an empty one.
std::string summaryOf(const fs::path& dbc) {
    DbcFileParser p;
    auto result = p.parseFile("/local/" + dbc.stem().string() + ".json", dbc.string(), true,
                              "channel0", {}, "");
    auto nodes = DbcFileParser::readNodes(dbc.string(), true);
    return brenox::db::summarizeDbc(
        result, DbcFileParser::selectableNodes(nodes.value_or(std::vector<std::string>{})));
}

TEST(DbcGolden, RealFilesMatchTheirSummaries) {
    const auto files = realDbcFiles();
    // With no files the loop would check nothing and the test would pass.
    ASSERT_FALSE(files.empty());
    // Being set is enough: even BRENOX_UPDATE_GOLDEN=0 rewrites the golden texts.
    const bool update = std::getenv("BRENOX_UPDATE_GOLDEN") != nullptr;
    for (const fs::path& dbc : files) {
        SCOPED_TRACE(dbc.filename().string());
        const std::string summary = summaryOf(dbc);
        // Checked before the update, so that a text without the summary header never replaces a
        // golden file.
        ASSERT_EQ(summary.rfind("dbc summary 1\n", 0), 0u) << summary.substr(0, 300);
        const fs::path golden =
            fs::path(BRENOX_FIXTURES_DIR) / "dbc" / "golden" / (dbc.stem().string() + ".summary");
        if (update) {
            fs::create_directories(golden.parent_path());
            brenox::test::writeText(golden, summary);
        }
        // After an update this compares the summary with the file just written, which also checks
        // the writing.
        ASSERT_TRUE(fs::exists(golden)) << "no golden summary " << golden;
        EXPECT_TRUE(summary == brenox::test::readText(golden))
            << "summary differs from " << golden << " (regenerate with BRENOX_UPDATE_GOLDEN=1)";
    }
}

}  // namespace
