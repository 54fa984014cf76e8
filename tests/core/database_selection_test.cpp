/*
 * Covers the path from picking a database to using it, on a settings store and a folder of real
 * encrypted files. The selection tests repair the stored list of names, choose one and apply it,
 * which restores settings and puts the channel byte into the data block. The value table tests
 * compare loadSignalComments, which picks one member out of the text, with the full reader. The
 * ParseWorker tests follow an import in order: arguments are built and the DBC path stored, the
 * parser runs, and finishDbcParse names and selects the database from that stored path.
 */
#include "brenox/db/database_selection.h"
#include "brenox/db/can_config.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "brenox/crypto/aescrypt.h"
#include "brenox/db/database_file.h"
#include "brenox/db/parse_worker.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/console.h"
#include "db_test_env.h"
#include "test_util.h"

namespace brenox::db {
namespace {

using nlohmann::json;
namespace keys = settings::keys;
using settings::StringList;

// ZurazaZurData has 22 entries: index 20 is the channel byte, stored as the character code of '0',
// and the 9 at index 21 shows whether a neighbour was overwritten. The three obj_dlc entries give
// the count 3 expected later.
const json kCanDb = {{"obj_dlc", {8, 8, 2}},
                     {"Signals_Values_Map", {{"Gear", {{"0", "P"}, {"1", "R"}}}}},
                     {"ZurazaZurData", json::array({0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   0,
                                                    0, 0, 0, 0, 0, 0, 0, 0, 0, '0', 9})}};
const json kLinDb = {{"obj_dlc", {2}},
                     {"nadList", {"0x10", "0x11"}},
                     {"nadDataPos", 1},
                     {"SCHEDULER_LIST", {"Normal", "Diag"}},
                     {"ZurazaZurData", json::array({1, 2, 3})}};

using Env = testing::DbEnv;

TEST(DatabaseSelection, DialogOffersTheListedDatabasesWhoseFilesExist) {
    struct Case {
        const char* what;
        StringList listed;
        std::string selected;
        StringList offered;
        std::string preselected;
        StringList storedAfter;
    };
    // Only A and C have files. An empty list stays empty although files exist, whereas a list with
    // one dead name is completed from the folder. A selection that is not offered falls back to
    // the first offered name.
    const Case cases[] = {
        {"empty list: no dialog", {}, "", {}, "", {}},
        {"selected kept", {"A", "C"}, "C", {"A", "C"}, "C", {"A", "C"}},
        {"unlisted selection", {"A", "C"}, "X", {"A", "C"}, "A", {"A", "C"}},
        {"missing file dropped", {"B", "A", "C"}, "B", {"A", "C"}, "A", {"A", "C"}},
        {"files of the folder join a shorter list", {"B"}, "B", {"A", "C"}, "A", {"A", "C"}},
    };
    for (const Case& c : cases) {
        Env e;
        e.writeDb("A", kCanDb);
        e.writeDb("C", kCanDb);
        e.store.setStringList(keys::kCanDatabases, c.listed);
        e.store.setString(keys::kCanDatabasesSelected, c.selected);
        SelectionChoice choice = prepareDatabaseSelection(e.store);
        EXPECT_EQ(choice.names, c.offered) << c.what;
        EXPECT_EQ(choice.preselected, c.preselected) << c.what;
        EXPECT_EQ(e.list(keys::kCanDatabases), c.storedAfter) << c.what;
    }
}

TEST(DatabaseSelection, ListIsCompletedFromTheFolderByVariant) {
    Env e;
    e.writeDb("A", kCanDb);
    e.writeDb("NewCan", kCanDb);
    e.writeDb("NewLin", kLinDb);
    // Its content is a valid CAN database under the right password, so only its name can keep it
    // out of the list.
    e.writeDb("key_internalFile", kCanDb);
    test::writeText(e.folder / "UDS_services.json", "{}");
    // With another password its variant cannot be found out, so it joins neither list and is named
    // on the console.
    ASSERT_EQ(writeDatabaseFile(e.folder / "Locked.json", kCanDb, "other password"), "");
    e.store.setStringList(keys::kCanDatabases, {"A"});
    e.store.setStringList(keys::kLinDatabases, {"Old"});

    std::vector<std::string> console;
    // The sink outlives this test: keep the old one and put it back, or later output would go to a
    // vector that no longer exists.
    auto old = util::setConsoleSink([&](std::string_view l) { console.emplace_back(l); });
    // The result holds just the names added; false asks for CAN files and true for LIN files.
    EXPECT_EQ(completeDatabaseList(e.store, false), StringList{"NewCan"});
    EXPECT_EQ(completeDatabaseList(e.store, true), StringList{"NewLin"});
    util::setConsoleSink(old);
    EXPECT_EQ(e.list(keys::kCanDatabases), (StringList{"A", "NewCan"}));
    // Old has no file but stays: completing a list adds names and drops none.
    EXPECT_EQ(e.list(keys::kLinDatabases), (StringList{"Old", "NewLin"}));
    ASSERT_FALSE(console.empty());
    EXPECT_NE(console.front().find("Locked.json"), std::string::npos);
}

TEST(DatabaseSelection, ChoosingAMissingFileRemovesItAndSelectsNothing) {
    Env e;
    e.writeDb("A", kCanDb);
    e.store.setString(keys::kCanDatabasesSelected, "A");
    // The list passed in is stored without the missing name, and the earlier selection stays.
    EXPECT_FALSE(chooseDatabase(e.store, "Gone", {"A", "Gone"}));
    EXPECT_EQ(e.list(keys::kCanDatabases), StringList{"A"});
    EXPECT_EQ(e.store.stringOr(keys::kCanDatabasesSelected, ""), "A");

    e.store.setString(keys::kCanLin, "LIN Variant");
    e.writeDb("L", kLinDb);
    EXPECT_TRUE(chooseDatabase(e.store, "L", {"L"}));
    EXPECT_EQ(e.store.stringOr(keys::kLinDatabasesSelected, ""), "L");
    EXPECT_EQ(e.list(keys::kLinDatabases), StringList{"L"});
}

TEST(DatabaseSelection, ApplyingADatabaseRestoresItsSettingsAndPatchesTheChannel) {
    Env e;
    e.writeDb("A", kCanDb);
    std::vector<std::uint8_t> block;
    e.store.setString(keys::kCanChannel, "channel1");
    ASSERT_EQ(applyDatabase(e.store, "A", block), "");
    ASSERT_EQ(block.size(), 22u);
    EXPECT_EQ(block[20], '1');
    EXPECT_EQ(block[21], 9);
    // obj_dlc has three entries, so the count is stored as the text "3" and the filter gets three
    // "1" entries.
    EXPECT_EQ(e.store.stringOr(keys::kPrefCanNumber, ""), "3");
    EXPECT_EQ(e.list(keys::kFilterPref), (StringList{"1", "1", "1"}));
    EXPECT_TRUE(e.store.boolOr(keys::kConfigChanger, false));

    e.store.setString(keys::kCanLin, "LIN Variant");
    e.store.setString(keys::kCanChannel, "channel0");
    e.writeDb("L", kLinDb);
    ASSERT_EQ(applyDatabase(e.store, "L", block), "");
    EXPECT_EQ(block, (std::vector<std::uint8_t>{1, 2, 3}));  // too short for a channel byte
    EXPECT_EQ(e.list(keys::kNadList), (StringList{"0x10", "0x11"}));
    EXPECT_EQ(e.store.intOr(keys::kNadSelected, -1), 1);
    EXPECT_EQ(e.list(keys::kSchedulerList), (StringList{"Normal", "Diag"}));
    // Two filter entries although obj_dlc has one: for LIN the length does not follow obj_dlc as
    // it does for CAN.
    EXPECT_EQ(e.list(keys::kFilterPref), (StringList{"1", "1"}));

    // A database the password does not open changes nothing.
    e.store.setBool(keys::kConfigChanger, false);
    ASSERT_EQ(writeDatabaseFile(databaseFilePath(e.folder, "X"), kLinDb, "other"), "");
    EXPECT_NE(applyDatabase(e.store, "X", block), "");
    // The flag was cleared first so that a wrongly reported change would show; the fallback true
    // makes an absent key fail too.
    EXPECT_FALSE(e.store.boolOr(keys::kConfigChanger, true));
}

TEST(DatabaseSelection, ChannelByte) {
    // Only the exact text channel0 gives '0'; an empty or differently cased name gives '1'. The
    // byte is a character, not the number 0 or 1.
    const std::pair<const char*, std::uint8_t> cases[] = {
        {"channel0", '0'}, {"channel1", '1'}, {"", '1'}, {"Channel0", '1'}};
    for (auto [channel, expected] : cases) {
        std::vector<std::uint8_t> block(25, 'x');
        patchChannelByte(block, channel);
        EXPECT_EQ(block[20], expected) << channel;
        EXPECT_EQ(block[19], 'x');
        EXPECT_EQ(block[21], 'x');
    }
}

TEST(DatabaseSelection, ValueTablesOfTheSelectedDatabaseOrNone) {
    Env e;
    e.writeDb("A", kCanDb);
    json tables;
    EXPECT_FALSE(loadSignalComments(e.store, tables));  // nothing selected
    e.store.setStringList(keys::kCanDatabases, {"A"});
    e.store.setString(keys::kCanDatabasesSelected, "A");
    ASSERT_TRUE(loadSignalComments(e.store, tables));
    EXPECT_EQ(tables, kCanDb["Signals_Values_Map"]);
    e.store.setString(keys::kCanLin, "LIN Variant");
    // No LIN database is selected, and the CAN selection must not be used in its place.
    EXPECT_FALSE(loadSignalComments(e.store, tables));

    json placeholder;
    placeholderValueTables(placeholder);
    EXPECT_EQ(placeholder.size(), 30u);
    // Entry i is named signal followed by i, and maps the same number as text to "no signal".
    EXPECT_EQ(placeholder["signal0"], (json{{"0", "no signal"}}));
    EXPECT_EQ(placeholder["signal29"], (json{{"29", "no signal"}}));
}

// The value tables are picked out of the text without building the rest; the whole file must
// still be read as readDatabaseFile reads it: the same member, the same refusals, the same line
// on the console.
TEST(DatabaseSelection, ValueTablesPickedFromAnyTextAsTheWholeFileGivesThem) {
    // One string holds a quote, a brace, a bracket and a backslash, so counting brackets without
    // tracking strings would misjudge where the object ends. The large number is the greatest
    // unsigned 64-bit value, and the last text contains a surrogate pair; both must come out as
    // the full reader gives them.
    const std::string tables = R"({"Gear": {"0": "P", "1": "R \"{[\\"}, "e": {}, "n": [1, -2,
        18446744073709551615, 1.5e3, true, null, [], {"x": [[{"y": "\u00e9\ud83d\ude00"}]]}]})";
    // Members a reader skips: nested, with braces, brackets and quotes inside strings, escapes.
    const std::string odd = R"("Data_Map": [[["a", {"Signals_Values_Map": {"deep": 1}}], []],
        "}]\"{[\\", "\u007b"], "Header_Map": {"k": "v", "": -0.0}, "obj_dlc": [8, 8e0, 1E-2])";
    // The enclosing object is one level, so 31 arrays make 32 levels, the deepest accepted, and 32
    // arrays make 33, which is refused.
    const std::string deep32 = std::string(31, '[') + std::string(31, ']');
    const std::string deep33 = std::string(32, '[') + std::string(32, ']');
    struct Case {
        const char* what;
        std::string text;
        bool picked;
    };
    const Case cases[] = {
        {"first", "{\"Signals_Values_Map\": " + tables + ", " + odd + "}", true},
        {"last", "{" + odd + ",\n \"Signals_Values_Map\": " + tables + "}", true},
        {"absent", "{" + odd + "}", false},
        {"an array", "{\"Signals_Values_Map\": [" + tables + "], " + odd + "}", false},
        {"a text", "{\"Signals_Values_Map\": \"{}\"}", false},
        {"null", "{\"Signals_Values_Map\": null}", false},
        {"empty object", "{\"Signals_Values_Map\": {}}", true},
        {"repeated: the last counts",
         "{\"Signals_Values_Map\": {\"a\": {}}, " + odd + ", \"Signals_Values_Map\": " + tables +
             "}",
         true},
        {"repeated, the last no object",
         "{\"Signals_Values_Map\": " + tables + ", \"Signals_Values_Map\": 1}", false},
        {"name escaped", "{\"Signals\\u005fValues_Map\": " + tables + "}", true},
        {"byte order mark", "\xEF\xBB\xBF{\"Signals_Values_Map\": " + tables + "}", true},
        {"32 levels", "{\"Signals_Values_Map\": " + tables + ", \"x\": " + deep32 + "}", true},
        {"33 levels", "{\"Signals_Values_Map\": " + tables + ", \"x\": " + deep33 + "}", false},
        {"cut short", "{\"Signals_Values_Map\": " + tables + ", " + odd, false},
        {"text after the object", "{\"Signals_Values_Map\": " + tables + "} {}", false},
        {"broken member after", "{\"Signals_Values_Map\": " + tables + ", \"x\": [1,]}", false},
        {"bad byte in a skipped text", "{\"Signals_Values_Map\": {}, \"x\": \"\xC0\xAF\"}", false},
        {"lone surrogate skipped", "{\"Signals_Values_Map\": {}, \"x\": \"\\udc00\"}", false},
        {"number too large skipped", "{\"Signals_Values_Map\": {}, \"x\": 1e999}", false},
        {"control byte skipped", "{\"Signals_Values_Map\": {}, \"x\": \"a\tb\"}", false},
        {"an array of objects", "[{\"Signals_Values_Map\": {}}]", false},
        {"a lone text", "\"Signals_Values_Map\"", false},
        {"empty", "", false},
    };
    for (const auto& [what, text, picked] : cases) {
        Env e;
        e.store.setStringList(keys::kCanDatabases, {"A"});
        e.store.setString(keys::kCanDatabasesSelected, "A");
        const auto path = databaseFilePath(e.folder, "A");
        // Encrypted directly, since writeDatabaseFile takes a parsed document and could not
        // produce malformed text or repeated members.
        auto enc = crypto::aesCryptEncrypt(
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
            settings::defaults::kDatabasePassword);
        test::writeText(path, std::string(enc.data.begin(), enc.data.end()));

        json whole;
        // The full reader supplies the expected result; it runs before the console is captured, so
        // lines holds output of loadSignalComments alone.
        const std::string err =
            readDatabaseFile(path, settings::defaults::kDatabasePassword, whole);
        const bool expected = err.empty() && whole.contains("Signals_Values_Map") &&
                              whole["Signals_Values_Map"].is_object();
        std::vector<std::string> lines;
        auto old = util::setConsoleSink([&](std::string_view l) { lines.emplace_back(l); });
        json out = "untouched";
        const bool ok = loadSignalComments(e.store, out);
        util::setConsoleSink(old);

        // Checks the full reader against the value written by hand, so that both readers going
        // wrong in the same way would be noticed.
        EXPECT_EQ(expected, picked) << what << ": " << err;
        EXPECT_EQ(ok, expected) << what << ": " << err;
        EXPECT_EQ(out, expected ? whole["Signals_Values_Map"] : json("untouched")) << what;
        // A refused file gives one console line with the reader's own text; a readable file
        // without usable tables gives false silently.
        EXPECT_EQ(lines, err.empty() ? std::vector<std::string>{} : std::vector{err}) << what;
    }
}

TEST(DatabaseSelection, ValueTablesOfAFileThePasswordDoesNotOpenAreNone) {
    Env e;
    e.store.setStringList(keys::kCanDatabases, {"A"});
    e.store.setString(keys::kCanDatabasesSelected, "A");
    const auto path = databaseFilePath(e.folder, "A");
    ASSERT_EQ(writeDatabaseFile(path, kCanDb, "other"), "");
    std::vector<std::string> lines;
    auto old = util::setConsoleSink([&](std::string_view l) { lines.emplace_back(l); });
    json out;
    EXPECT_FALSE(loadSignalComments(e.store, out));
    util::setConsoleSink(old);
    EXPECT_EQ(lines, (std::vector<std::string>{"cannot open database " + path.string() +
                                               ": wrong password or damaged file header"}));
}

TEST(ParseWorker, ArgumentsComeFromTheSettings) {
    Env e;
    e.store.setString(keys::kCanChannel, "channel1");
    auto args = makeParseWorkerArgs(e.store, "/data/Car 1.dbc", true, {{"ECU", true}});
    ASSERT_TRUE(args);
    EXPECT_EQ(args->fileSave, (e.folder / "Car 1.json").string());
    EXPECT_EQ(args->fileName, "/data/Car 1.dbc");
    EXPECT_TRUE(args->isStringList);
    EXPECT_EQ(args->stringReturned, "channel1");
    EXPECT_EQ(args->localPath, e.folder.string());
    EXPECT_EQ(e.store.stringOr(keys::kDbcFilePath, ""), "/data/Car 1.dbc");

    // With false the argument is the DBC text itself, which carries no file name, so demo_can
    // serves for both the output and the stored path.
    args = makeParseWorkerArgs(e.store, "VERSION \"\"\n", false, {});
    ASSERT_TRUE(args);
    EXPECT_EQ(args->fileSave, (e.folder / "demo_can.json").string());
    EXPECT_EQ(e.store.stringOr(keys::kDbcFilePath, ""), "images/demo_can.dbc");

    e.store.setString(keys::kApplLocalPath, "");
    EXPECT_FALSE(makeParseWorkerArgs(e.store, "/data/Car.dbc", true, {}));
}

TEST(ParseWorker, ParserExceptionBecomesTheErrorMap) {
    const ParseWorkerArgs args;
    // An exception must not leave runParseWorker; it becomes an object with the message as name
    // and -1 as value, the form that finishDbcParse is given as an error map below.
    json r = runParseWorker(args, [](const ParseWorkerArgs&) -> json {
        throw std::runtime_error("FormatException: x");
    });
    EXPECT_EQ(r, (json{{"FormatException: x", -1}}));
    r = runParseWorker(args, [](const ParseWorkerArgs&) {
        return json{{"obj_id", json::array()}};
    });
    EXPECT_EQ(r, (json{{"obj_id", json::array()}}));
}

TEST(ParseWorker, FinishingAParseStoresTheDatabaseOnceAndSaysWhatTheUserMustKnow) {
    struct Case {
        const char* what;
        json reply;
        bool box;
        bool parsed;
        const char* message;
    };
    const json ok = {{"CAN_CHANNEL", "CAN"}, {"obj_dlc", {8, 8}}, {"ZurazaZurData", {1, 2}}};
    // The block may come as an array of numbers or as a binary value; both must give the same
    // bytes.
    json okBytes = ok;
    okBytes["ZurazaZurData"] = json::binary({1, 2});
    // The missing box is reported ahead of a parse error, yet a good parse is stored even without
    // it.
    const Case cases[] = {
        {"parsed, box", ok, true, true, ""},
        {"parsed as bytes, box", okBytes, true, true, ""},
        {"parsed, no box", ok, false, true, "ZurazaZur is not connected"},
        {"error map, box", {{"bad number", -1}}, true, false, "can't parse dbc file "},
        {"error map, no box", {{"bad number", -1}}, false, false, "ZurazaZur is not connected"},
    };
    for (const Case& c : cases) {
        Env e;
        e.store.setString(keys::kDbcFilePath, "/x/Car.dbc");
        // Starting in the LIN variant makes the switch to CAN visible; a failed parse must leave
        // the variant alone.
        e.store.setString(keys::kCanLin, "LIN Variant");
        ParseOutcome o = finishDbcParse(e.store, c.reply, c.box);
        EXPECT_EQ(o.parsed, c.parsed) << c.what;
        EXPECT_EQ(o.message, c.message) << c.what;
        EXPECT_EQ(e.list(keys::kCanDatabases), c.parsed ? StringList{"Car"} : StringList{})
            << c.what;
        EXPECT_EQ(e.store.stringOr(keys::kCanLin, ""), c.parsed ? "CAN Variant" : "LIN Variant")
            << c.what;
        if (c.parsed) {
            EXPECT_EQ(o.block, (std::vector<std::uint8_t>{1, 2})) << c.what;
            EXPECT_EQ(e.store.stringOr(keys::kPrefCanNumber, ""), "2") << c.what;
        }
    }

    // The same DBC imported twice keeps one entry; a CAN FD result moves to channel1 and says
    // why, since the channel dialog showed channel0.
    Env e;
    e.store.setString(keys::kDbcFilePath, "/x/Car.dbc");
    e.store.setString(keys::kCanChannel, "channel0");
    // The three calls share one store and depend on their order: the first leaves channel0, the
    // second moves to channel1 and the third finds it there.
    EXPECT_EQ(finishDbcParse(e.store, ok, true).channelNote, "");
    json fd = ok;
    fd["CAN_CHANNEL"] = "CAN FD";
    EXPECT_EQ(finishDbcParse(e.store, fd, true).channelNote, kFdChannelNote);
    EXPECT_EQ(e.list(keys::kCanDatabases), StringList{"Car"});
    EXPECT_EQ(e.store.stringOr(keys::kCanDatabasesSelected, ""), "Car");
    EXPECT_EQ(e.store.stringOr(keys::kCanChannel, ""), "channel1");
    // Already on channel1: nothing moved, nothing to say.
    EXPECT_EQ(finishDbcParse(e.store, fd, true).channelNote, "");
}

TEST(ParseWorker, NodeNamesForTheDialog) {
    // A name is dropped when it is blank or contains BU_: anywhere, as XBU_:Y shows; the others
    // keep their order.
    EXPECT_EQ(cleanNodeNames({"BU_:", "", "Engine", " \t", "Gateway", "XBU_:Y", "Body"}),
              (StringList{"Engine", "Gateway", "Body"}));
    EXPECT_EQ(selectAllNodes({"A", "B"}), (NodeChoices{{"A", true}, {"B", true}}));
}

}  // namespace
}  // namespace brenox::db
