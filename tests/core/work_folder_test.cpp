/*
 * Checks how the application picks its work folder, derives the local files folder below it,
 * decides which folders count as its own and wipes them on reset. The tests build real directories
 * in a temporary folder and put their paths into a settings store kept there too, so results are
 * checked both on disk and in the settings. The stored work folder path links the calls: choosing
 * writes it, and preparing the local files folder and resetting read it. Console messages are
 * captured as well, because a refused deletion shows up only there.
 */
#include "brenox/prefs/work_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/console.h"
#include "test_util.h"

namespace brenox::prefs {
namespace {

namespace fs = std::filesystem;
namespace keys = settings::keys;

class WorkFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.init();
        // The sink captures this fixture, so TearDown must put the previous one back; otherwise a
        // later console line would write into a destroyed vector.
        previous = util::setConsoleSink([this](std::string_view l) { lines.emplace_back(l); });
    }
    void TearDown() override { util::setConsoleSink(previous); }

    test::TempDir dir;
    // Declared after dir because its path is built from dir, and members are initialised in
    // declaration order.
    settings::SettingsStore store{dir / "settings.json"};
    std::vector<std::string> lines;
    util::ConsoleSink previous;
};

TEST_F(WorkFolderTest, ChosenFolderGetsDataAndLocalFilesFolders) {
    fs::path chosen = dir / "data";
    fs::create_directories(chosen);

    // An empty choice yields nothing and must not leave a path behind in the settings.
    EXPECT_EQ(chooseWorkFolder(store, ""), std::nullopt);
    EXPECT_FALSE(store.getString(keys::kApplWorkLocalPath));

    auto work = chooseWorkFolder(store, chosen);
    ASSERT_TRUE(work);
    EXPECT_EQ(*work, chosen / "Brenox_data");
    EXPECT_EQ(store.getString(keys::kApplWorkLocalPath), (chosen / "Brenox_data").string());
    EXPECT_TRUE(fs::is_directory(*work));
    EXPECT_EQ(existingWorkFolder(store), *work);

    // The folder name appears twice in the result: the work folder already ends in Brenox_data,
    // and localFiles / Brenox_data is added below it.
    fs::path local = prepareLocalFilesFolder(store);
    EXPECT_EQ(local, chosen / "Brenox_data" / "localFiles" / "Brenox_data");
    EXPECT_TRUE(fs::is_directory(local));
    EXPECT_EQ(store.getString(keys::kApplLocalPath), local.string());
}

TEST_F(WorkFolderTest, FallsBackWhenFoldersCannotBeCreated) {
    // A plain file where a folder should go makes creation fail.
    fs::path blocker = dir / "blocker";
    test::writeText(blocker, "x");
    fs::path work = dir / "work" / "Brenox_data";
    fs::create_directories(work);
    store.setString(keys::kApplWorkLocalPath, work.string());

    // No folder can be made below a plain file, so the result comes from the work folder stored
    // before, extended by localFiles / Brenox_data.
    auto stored = chooseWorkFolder(store, blocker);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, work / "localFiles" / "Brenox_data");
    EXPECT_TRUE(fs::is_directory(*stored));

    // Local files folder below a plain file: the base is stored.
    store.setString(keys::kApplWorkLocalPath, blocker.string());
    EXPECT_EQ(prepareLocalFilesFolder(store), blocker / "localFiles");
    EXPECT_EQ(store.getString(keys::kApplLocalPath), (blocker / "localFiles").string());
}

TEST_F(WorkFolderTest, ApplicationFolderRule) {
    fs::path work = dir / "w" / "Brenox_data";
    // None of these paths is created, so the verdict rests on the paths alone. The dot-dot rows
    // matter most: work / "sub" / ".." / ".." begins with the work folder but names dir / "w", so
    // accepting it by its beginning would open the parent to deletion.
    struct Case {
        fs::path folder;
        fs::path workFolder;
        bool allowed;
    } cases[] = {
        {work, "", true},
        {work / "localFiles" / "Brenox_data", work, true},
        {work / "localFiles", work, true},
        {work / "other", work, true},
        {dir / "home", "", false},
        {dir / "home", work, false},
        {work, work / "x", true},
        {work / "..", "", false},
        {work / ".." / "..", work, false},
        {work / "sub" / ".." / "..", work, false},
        {dir / "elsewhere" / "sub", dir / "elsewhere", false},  // work folder not ours either
        {"/", "", false},
        {"", work, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isApplicationFolder(c.folder, c.workFolder), c.allowed)
            << c.folder << " in " << c.workFolder;
}

TEST_F(WorkFolderTest, ResetDeletesOwnFoldersAndClearsSettings) {
    fs::path work = dir / "w" / "Brenox_data";
    fs::path local = work / "localFiles" / "Brenox_data";
    fs::create_directories(local);
    test::writeText(local / "db.json", "{}");
    store.setString(keys::kApplWorkLocalPath, work.string());
    store.setString(keys::kApplLocalPath, local.string());
    store.setString(keys::kApplTheme, "dark");

    auto deleted = resetAppl(store).deleted;
    // Both folders are counted although one lies inside the other, so the inner one has to be
    // handled before the outer one takes it away.
    EXPECT_EQ(deleted.size(), 2u);
    EXPECT_FALSE(fs::exists(work));
    EXPECT_TRUE(fs::exists(dir / "w"));
    EXPECT_TRUE(store.getKeys().empty());
}

TEST_F(WorkFolderTest, ResetRefusesForeignFoldersButStillClearsSettings) {
    // Paths an imported settings file could carry: a user's folder must survive.
    fs::path home = dir / "home";
    fs::path docs = home / "Documents";
    fs::create_directories(docs);
    test::writeText(docs / "thesis.txt", "keep me");
    store.setString(keys::kApplWorkLocalPath, home.string());
    store.setString(keys::kApplLocalPath, docs.string());

    auto deleted = resetAppl(store).deleted;
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(test::readText(docs / "thesis.txt"), "keep me");
    EXPECT_TRUE(store.getKeys().empty());
    // One line for each refused folder, the local files folder first and the work folder second.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(docs.string()), std::string::npos);
    EXPECT_NE(lines[0].find("not deleting"), std::string::npos);
    EXPECT_NE(lines[1].find(home.string()), std::string::npos);
}

TEST_F(WorkFolderTest, ResetWithoutWorkFolderOnlyClearsSettings) {
    store.setString(keys::kApplTheme, "dark");
    EXPECT_TRUE(resetAppl(store).deleted.empty());
    EXPECT_TRUE(store.getKeys().empty());
    EXPECT_TRUE(lines.empty());
}


// A folder that cannot be deleted (an immutable file inside, which even root cannot remove)
// stops the reset there: the settings stay, so nothing restarts as if the wipe had worked.
TEST_F(WorkFolderTest, ResetStopsAtAFolderThatCannotBeDeleted) {
    fs::path work = dir / "w" / "Brenox_data";
    fs::create_directories(work);
    const fs::path pinned = work / "pinned.txt";
    test::writeText(pinned, "x");
    const std::string chattr = "chattr +i '" + pinned.string() + "' 2>/dev/null";
    // Setting the immutable flag needs both the privilege and a file system that supports it;
    // without them the test has no undeletable file and is skipped.
    if (std::system(chattr.c_str()) != 0) GTEST_SKIP() << "no immutable files here";
    store.setString(keys::kApplWorkLocalPath, work.string());
    store.setString(keys::kApplTheme, "dark");

    auto outcome = resetAppl(store);
    // Cleared before anything is checked, since the temporary folder could not be removed while
    // the file is immutable.
    std::system(("chattr -i '" + pinned.string() + "'").c_str());
    EXPECT_FALSE(outcome.ok());
    EXPECT_NE(outcome.error.find(work.string()), std::string::npos);
    EXPECT_EQ(store.getString(keys::kApplTheme), "dark");
    EXPECT_TRUE(fs::exists(work));
}

}  // namespace
}  // namespace brenox::prefs
