/*
 * Exercises a settings store that holds typed values in memory and saves them to a JSON file after
 * a delay, on flush, or when the object ends. Tests that touch the disk put the file in a
 * temporary folder that is removed with its object. They call init before reading or writing
 * values, then look at the file itself or open a second store on the same path to see what was
 * really saved. Later tests cover damaged files, refused paths, failing saves, and the key text
 * built for display slots.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>
#include <thread>

#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/console.h"
#include "test_util.h"

using namespace brenox::settings;
using brenox::test::TempDir;

namespace {

// Captures console lines for the life of the object.
struct ConsoleCapture {
    std::vector<std::string> lines;
    // The sink that was active before this object, kept so the destructor can put it back.
    brenox::util::ConsoleSink previous;
    ConsoleCapture() {
        // The sink keeps a pointer to this object, so the object must stay where it was built; a
        // copy would not receive any lines.
        previous = brenox::util::setConsoleSink(
            [this](std::string_view l) { lines.emplace_back(l); });
    }
    // Putting the old sink back lets captures nest, provided they end in the reverse order of
    // their creation.
    ~ConsoleCapture() { brenox::util::setConsoleSink(previous); }
};

}  // namespace

TEST(SettingsStore, ReadBeforeInitIsReported) {
    TempDir dir;
    SettingsStore store(dir / "s.json");
    // A plain try block is used because the message text is checked too. An exception of another
    // type is not caught here and fails the test.
    try {
        (void)store.getString(keys::kApplTheme);
        FAIL() << "no error";
    } catch (const NotInitialisedError& e) {
        EXPECT_NE(std::string(e.what()).find("not initialised"), std::string::npos);
    }
    // Writing before init must throw as reading does, so a value can't be accepted before the file
    // has been read.
    EXPECT_THROW(store.setBool(keys::kTraceOnOff, true), NotInitialisedError);
}

TEST(SettingsStore, FiveKindsSurviveARestartOfTheProcess) {
    TempDir dir;
    {
        // The inner scope ends the first store without a flush, so its pending changes must reach
        // the disk by the time its destructor returns.
        SettingsStore store(dir / "s.json", std::chrono::milliseconds(5));
        store.init();
        store.setString(keys::kApplTheme, "dark");
        store.setBool(keys::kTraceOnOff, true);
        store.setInt(keys::kColorPar, -1);
        // This is 2^53 + 1, the first positive whole number a double can't hold. If the file code
        // passed integers through a double, it would come back as 9007199254740992.
        store.setInt("big", INT64_C(9007199254740993));
        store.setDouble(keys::kContextWidth, 1200.0);  // a whole real stays a real
        store.setStringList(keys::kCanDatabases, {"a", "b \u00e4"});
        store.setString(keys::kCanDatabasesSelected, "demo");
    }
    SettingsStore store(dir / "s.json");
    store.init();
    // The getters return an optional, so comparing with a plain value fails for a missing key as
    // well as for a wrong value.
    EXPECT_EQ(store.getString(keys::kApplTheme), "dark");
    EXPECT_EQ(store.getBool(keys::kTraceOnOff), true);
    EXPECT_EQ(store.getInt(keys::kColorPar), -1);
    EXPECT_EQ(store.getInt("big"), INT64_C(9007199254740993));
    EXPECT_EQ(store.getDouble(keys::kContextWidth), 1200.0);
    EXPECT_FALSE(store.getInt(keys::kContextWidth));  // another kind reads as absent
    EXPECT_EQ(store.getStringList(keys::kCanDatabases), (StringList{"a", "b \u00e4"}));
    // The trailing blank is part of the key.
    EXPECT_EQ(store.getString("CAN_DATABASES_SELECTED "), "demo");
    EXPECT_FALSE(store.getString("CAN_DATABASES_SELECTED"));
    // Keys come back in byte order, not in the order they were set: capitals sort before small
    // letters, so "Trace on/off" stands before "big".
    EXPECT_EQ(store.getKeys(), (std::vector<std::string>{"APPL_THEME", "CAN_DATABASES",
                                                         "CAN_DATABASES_SELECTED ", "COLOR_PAR",
                                                         "Trace on/off", "big", "contextwidth"}));
}

TEST(SettingsStore, WritesAreDebouncedAndAtomic) {
    TempDir dir;
    // The delay is long against the 50 quick sets below, so the check that no file exists yet runs
    // before the background save is due.
    SettingsStore store(dir / "s.json", std::chrono::milliseconds(200));
    store.init();
    for (int i = 0; i < 50; ++i) store.setInt("counter", i);
    EXPECT_EQ(store.getInt("counter"), 49);  // in memory at once
    EXPECT_FALSE(std::filesystem::exists(dir / "s.json"));  // not yet on disk
    ASSERT_TRUE(store.flush());
    // The last value must be the one on disk. The search text includes the blank after the colon,
    // so it also depends on how the JSON is laid out.
    EXPECT_NE(brenox::test::readText(dir / "s.json").find("\"counter\": 49"), std::string::npos);
    // Only the final file is left: no temporary files beside it.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
    EXPECT_EQ(files, 1);
}

TEST(SettingsStore, DebouncedWriteLandsWithoutFlush) {
    TempDir dir;
    SettingsStore store(dir / "s.json", std::chrono::milliseconds(10));
    store.init();
    store.setString(keys::kApplTheme, "light");
    // Polls for up to 500 times 10 ms, about 5 s, and stops as soon as the name exists. Reading
    // straight after that needs the file to appear with its content already complete.
    for (int i = 0; i < 500 && !std::filesystem::exists(dir / "s.json"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(brenox::test::readText(dir / "s.json").find("light"), std::string::npos);
}

TEST(SettingsStore, DamagedFileIsSetAsideAndStartIsEmpty) {
    // One text is an object cut off in the middle; another is valid JSON, but its nested object is
    // not one of the value kinds stored here. Both open with a brace after optional blanks, unlike
    // the text files that a later test expects to be refused.
    for (std::string damaged : {std::string("{\"a\": 1,"), std::string("  {\"a\": {\"nested\": 1}}"),
                                std::string("")}) {
        SCOPED_TRACE(damaged);
        TempDir dir;
        brenox::test::writeText(dir / "s.json", damaged);
        // Declared before the store and so destroyed after it: lines printed while the store shuts
        // down still reach the capture.
        ConsoleCapture console;
        SettingsStore store(dir / "s.json");
        store.init();
        EXPECT_TRUE(store.getKeys().empty());
        // This stops the test on a wrong count, because the next check indexes the first line.
        ASSERT_EQ(console.lines.size(), 1u);
        EXPECT_NE(console.lines[0].find("moved aside"), std::string::npos);
        bool backupFound = false;
        for (auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().filename().string().starts_with("s.json.damaged-")) {
                backupFound = true;
                // The backup must hold the damaged text byte for byte, so that nothing the user
                // had is lost.
                EXPECT_EQ(brenox::test::readText(e.path()), damaged);
            }
        EXPECT_TRUE(backupFound);
        // After the damaged file is set aside, the same store must still take changes and save
        // them to the original path.
        store.setBool("x", true);
        EXPECT_TRUE(store.flush());
    }
}

// Two damaged files in the same second keep two backups.
TEST(SettingsStore, BackupsOfDamagedFilesNeverOverwriteEachOther) {
    TempDir dir;
    // The store of the first round ends before the second text is written. Its backup must
    // therefore be found under its own name when the second one is made.
    for (const char* text : {"{first", "{second"}) {
        brenox::test::writeText(dir / "s.json", text);
        ConsoleCapture console;
        SettingsStore store(dir / "s.json");
        store.init();
    }
    // Comparing contents as a set makes the result independent of directory order and of the
    // backup names. The two texts must differ, or the set would merge them.
    std::set<std::string> kept;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().starts_with("s.json.damaged-"))
            kept.insert(brenox::test::readText(e.path()));
    EXPECT_EQ(kept, (std::set<std::string>{"{first", "{second"}));
}

// A path that is no settings file of ours is refused and left exactly as it was.
TEST(SettingsStore, PathsThatAreNoSettingsFileAreRefusedUntouched) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    brenox::test::writeText(dir / "folder" / "inside.txt", "x");
    brenox::test::writeText(dir / "notes.txt", "shopping list");
    brenox::test::writeText(dir / "list.json", "[1,2]");
    // Opening a named pipe for reading blocks until a writer appears, so init has to check the
    // file type before it opens the path, or this test would hang.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const char* name : {"folder", "notes.txt", "list.json", "fifo"}) {
        SCOPED_TRACE(name);
        // The type is taken before init and compared afterwards, which shows that the path was
        // neither moved nor replaced.
        const auto before = std::filesystem::status(dir / name).type();
        SettingsStore store(dir / name);
        EXPECT_THROW(store.init(), SettingsFileError);
        EXPECT_EQ(std::filesystem::status(dir / name).type(), before);
    }
    EXPECT_EQ(brenox::test::readText(dir / "notes.txt"), "shopping list");
    EXPECT_EQ(brenox::test::readText(dir / "folder" / "inside.txt"), "x");
    // A refused path must not leave a backup either; setting aside is only for damaged settings
    // files.
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find("damaged"), std::string::npos);
}

// A failing disk: one console line, no busy retrying, the changes kept in memory and written
// once the disk is back.
TEST(SettingsStore, FailedSavesBackOffAndKeepTheChanges) {
    TempDir dir;
    // A regular file stands where the parent folder should be, so creating the folder fails
    // whatever rights the test runs with.
    brenox::test::writeText(dir / "blocker", "a file where the folder should be");
    const auto file = dir / "blocker" / "s.json";
    ConsoleCapture console;
    {
        // With a 1 ms delay and about 500 ms of changes below, a store that retried on every
        // change would print many lines.
        SettingsStore store(file, std::chrono::milliseconds(1));
        store.init();
        for (int i = 0; i < 50; ++i) {
            store.setInt("n", i);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_FALSE(store.flush());
        EXPECT_NE(store.saveError().find("cannot create"), std::string::npos);
        EXPECT_EQ(store.intOr("n", -1), 49);
        std::size_t said = 0;
        // Each matching line adds 1 to the sum; other console lines are ignored.
        for (const auto& l : console.lines) said += l.find("kept in memory") != std::string::npos;
        EXPECT_EQ(said, 1u);

        // Once a real folder replaces the blocking file, flush must succeed without a new set
        // call: the value 49 is still waiting in memory.
        std::filesystem::remove(dir / "blocker");
        std::filesystem::create_directory(dir / "blocker");
        EXPECT_TRUE(store.flush());
        EXPECT_TRUE(store.saveError().empty());
    }
    SettingsStore again(file);
    again.init();
    EXPECT_EQ(again.intOr("n", -1), 49);
}

// The file can hold a pass phrase: new files are private, existing modes are kept, and a
// symbolic link stays a link to the file it names.
TEST(SettingsStore, SavesKeepModeAndLinks) {
    TempDir dir;
    // Follows links and keeps just the nine permission bits, so the file type does not disturb the
    // comparison.
    auto modeOf = [](const std::filesystem::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 0777;
    };
    {
        SettingsStore store(dir / "new.json");
        store.init();
        store.setBool("b", true);
        ASSERT_TRUE(store.flush());
    }
    EXPECT_EQ(modeOf(dir / "new.json"), 0600u);
    brenox::test::writeText(dir / "shared.json", "{}");
    ::chmod((dir / "shared.json").c_str(), 0640);
    // The target is relative, so it is resolved against the folder of the link and not against the
    // working directory.
    std::filesystem::create_symlink("shared.json", dir / "link.json");
    {
        SettingsStore store(dir / "link.json");
        store.init();
        store.setBool("b", true);
        ASSERT_TRUE(store.flush());
    }
    // A save that renamed its new file over the given path would turn the link into a regular file
    // and leave shared.json unchanged.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.json"));
    EXPECT_EQ(modeOf(dir / "shared.json"), 0640u);
    EXPECT_NE(brenox::test::readText(dir / "shared.json").find("\"b\": true"), std::string::npos);
}

TEST(SettingsStore, DefaultValuesOverwriteAndClearRemoveEverything) {
    TempDir dir;
    SettingsStore store(dir / "s.json");
    store.init();
    store.init();  // second call does nothing
    store.setString(keys::kCanBaudrate, "25KBITS");
    // Defaults replace values that are already set: "25KBITS" becomes "50KBITS ", with its
    // trailing blank.
    store.setDefaultValues({{std::string(keys::kCanBaudrate), Value(std::string("50KBITS "))},
                            {std::string(keys::kAutoconnectBo), Value(true)},
                            {std::string(keys::kFilterPrefLength), Value(std::int64_t{3})}});
    EXPECT_EQ(store.getString(keys::kCanBaudrate), "50KBITS ");
    EXPECT_EQ(store.getBool(keys::kAutoconnectBo), true);
    EXPECT_EQ(store.getInt(keys::kFilterPrefLength), 3);
    store.remove(keys::kAutoconnectBo);
    EXPECT_FALSE(store.get(keys::kAutoconnectBo));
    store.clear();
    EXPECT_TRUE(store.getKeys().empty());
    EXPECT_EQ(store.stringOr(keys::kApplTheme, "light"), "light");
    store.flush();
    // A second store shows that clear reached the disk and did not just empty the memory.
    SettingsStore reread(dir / "s.json");
    reread.init();
    EXPECT_TRUE(reread.getKeys().empty());
}

TEST(SlotKey, BuiltFromVariantChannelFamilyAndNumber) {
    EXPECT_EQ(slotKey("CAN Variant", "channel1", keys::kSlotGauge, 2), "CAN Variantchannel1GAUGE_ELEMENTS2");
    // The LIN variant uses channel0 whatever channel is passed in, so channel1 does not appear in
    // the key.
    EXPECT_EQ(slotKey("LIN Variant", "channel1", keys::kSlotIcon, 0), "LIN Variantchannel0ICON_ELEMENTS0");

    TempDir dir;
    SettingsStore store(dir / "s.json");
    store.init();
    // With neither setting stored, the key falls back to the CAN variant and channel0.
    EXPECT_EQ(slotKey(store, keys::kSlotBottomBar, 4), "CAN Variantchannel0BottomNavigationBar4");
    store.setString(keys::kCanChannel, "channel1");
    EXPECT_EQ(slotKey(store, keys::kSlotPlot, 12), "CAN Variantchannel1SET_PLOT_ELEMENTS12");
    // channel1 is still stored at this point, yet the key has channel0, because the LIN rule also
    // holds for values read from the store.
    store.setString(keys::kCanLin, "LIN Variant");
    EXPECT_EQ(slotKey(store, keys::kSlotPlot, 12), "LIN Variantchannel0SET_PLOT_ELEMENTS12");
}

TEST(SettingsStore, EmptyPathKeepsEverythingInMemory) {
    SettingsStore store("");
    store.init();
    store.setString(keys::kCanLin, "LIN Variant");
    EXPECT_EQ(store.getString(keys::kCanLin), "LIN Variant");
    EXPECT_TRUE(store.flush());
}
