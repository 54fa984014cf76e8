// Every LDF of the real-data corpus parses and matches its reviewed summary. Set
// BRENOX_UPDATE_GOLDEN=1 to rewrite the summaries after a deliberate change (then review the diff).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "brenox/db/ldf_summary.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "test_util.h"

namespace fs = std::filesystem;
using namespace brenox;

namespace {

std::vector<std::string> corpus() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::path(BRENOX_DATA_DIR) / "ldf"))
        if (e.path().extension() == ".ldf") names.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting gives the tests the same order on each run.
    std::sort(names.begin(), names.end());
    return names;
}

class LdfGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(LdfGolden, ParsesAndMatchesSummary) {
    test::TempDir dir;
    settings::SettingsStore store(dir / "settings.json");
    store.init();
    store.setString(settings::keys::kApplLocalPath, (dir / "db").string());
    // The text is handed over separately, so this path need not exist on disk.
    store.setString(settings::keys::kLdfFilePath, "/somewhere/" + GetParam());
    std::string text = test::readText(fs::path(BRENOX_DATA_DIR) / "ldf" / GetParam());
    std::string summary = db::summarizeLdfText(text, store);
    EXPECT_EQ(summary.find("\nerror: "), std::string::npos) << summary.substr(0, 200);

    fs::path golden = fs::path(BRENOX_FIXTURES_DIR) / "ldf" / "golden" /
                      (fs::path(GetParam()).stem().string() + ".summary.txt");
    // The variable's mere presence counts, so even a value of 0 rewrites the file. The comparison
    // below then reads back what was just written.
    if (std::getenv("BRENOX_UPDATE_GOLDEN")) test::writeText(golden, summary);
    ASSERT_TRUE(fs::exists(golden)) << golden;
    EXPECT_EQ(summary, test::readText(golden)) << "summary of " << GetParam() << " changed";
}

// Test names may hold letters, digits and underscores, so a stem such as a-b 2 becomes a_b_2.
// Names must also be unique: two files whose stems differ just in punctuation would clash.
INSTANTIATE_TEST_SUITE_P(Corpus, LdfGolden, ::testing::ValuesIn(corpus()), [](const auto& info) {
    std::string n = fs::path(info.param).stem().string();
    std::replace_if(
        n.begin(), n.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
        '_');
    return n;
});

}  // namespace
