/*
 * Checks how a JSON description of CAN or LIN messages becomes the model that views and decoding
 * read. buildParameterCanObj sorts the messages by identifier into parallel lists and returns an
 * error text, empty on success. fnGetListData first picks the database from the settings and may
 * correct those settings when a file is gone. ClassIdsObj::getParameter delivers the model
 * together with the diagnostic lists and keeps it. The tests of these last two write database
 * files into a test folder, because the presence of a file is part of the rules.
 */
#include "brenox/db/view_model.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "brenox/db/database_file.h"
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

// Each call parses the file anew, so a test can change its copy without affecting the others.
json fixture(const char* name) {
    return json::parse(test::readText(std::filesystem::path(BRENOX_FIXTURES_DIR) / "db" / name));
}

TEST(ViewModel, MessagesInAscendingIdentifierOrderEqualIdentifiersInFileOrder) {
    ParameterCanObj m;
    ASSERT_EQ(buildParameterCanObj(fixture("can_view.json"), false, m), "");
    EXPECT_EQ(m.headers,
              (StringList{"TX CAN Message  Tiny:  0x5", "TX CAN Message  Engine:  0x100",
                          "RX CAN Message  EngineB:  0x100", "RX CAN Message  Brake:  0x300"}));
    EXPECT_EQ(m.ids, (std::vector<std::int64_t>{5, 256, 256, 768}));
    EXPECT_EQ(m.dlcs, (std::vector<std::int64_t>{2, 4, 8, 8}));
    // The hexadecimal text is padded to two digits: 5 becomes "05", while 256 stays "100".
    EXPECT_EQ(m.hexIds, (StringList{"05", "100", "100", "300"}));
    using W = std::vector<std::optional<std::int64_t>>;
    // A layout line without a number keeps its place as an empty entry, so the indexes still line
    // up with the layout lines.
    EXPECT_EQ(m.bitLengths[0], (W{1, std::nullopt, 31}));
    EXPECT_EQ(m.bitLengths[2], (W{12, 32, 20}));
    // These maps are keyed by the whole header, not the identifier, because two messages here
    // share 0x100.
    EXPECT_EQ(m.layoutByHeader.at("RX CAN Message  EngineB:  0x100")[0], "Load  :   12");
    EXPECT_EQ(m.initByHeader.at("TX CAN Message  Engine:  0x100")[1], "Temp  :   28");
    // Senders are keyed by the identifier as decimal text, so the two messages with 256 share one
    // entry and four messages give three senders.
    EXPECT_EQ(m.senderById, (std::map<std::string, std::string>{
                                {"256", "Engine"}, {"5", "Body"}, {"768", "Brakes"}}));

    // The decode plan: running start bits; a line without a number is a field of width 0.
    ASSERT_EQ(m.fieldPlans.size(), m.headers.size());
    auto starts = [](const std::vector<FieldSpan>& p) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        for (const FieldSpan& f : p) out.emplace_back(f.startBit, f.width);
        return out;
    };
    using P = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    // Each start is the sum of the widths before it: widths 1, none and 31 give the starts 0, 1
    // and 1.
    EXPECT_EQ(starts(m.fieldPlans[0]), (P{{0, 1}, {1, 0}, {1, 31}}));
    EXPECT_EQ(starts(m.fieldPlans[1]), (P{{0, 16}, {16, 8}, {24, 8}}));
    EXPECT_EQ(starts(m.fieldPlans[3]), (P{{0, 8}, {8, 32}, {40, 24}}));
}

TEST(ViewModel, LayoutLineWidth) {
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"Rpm  :   16", 16},
        {"sig  :  7", 7},
        {"a:3 ", 3},
        {"x  :   +4", 4},
        {"x  :   ", std::nullopt},
        {"no colon 8", std::nullopt},
        {"x : 8 bits", std::nullopt},
        {"x : 0x8", std::nullopt},
    };
    // Only a whole number after the colon counts, with an optional sign and blanks around it. "8
    // bits" and "0x8" give no width at all, not the 8 or 0 that a lenient number parser would read
    // from their start.
    for (auto [line, w] : cases) EXPECT_EQ(layoutLineWidth(line), w) << line;
}

TEST(ViewModel, SameHeaderTwiceSharesOneLayoutTheLaterWins) {
    json f = fixture("can_view.json");
    // Gives the second message with identifier 256 the header of the first. The identifiers stay
    // as they are, so both still sort next to each other.
    f["Header_Map"][3] = f["Header_Map"][1];
    ParameterCanObj m;
    ASSERT_EQ(buildParameterCanObj(f, false, m), "");
    EXPECT_EQ(m.headers[1], m.headers[2]);
    EXPECT_EQ(m.layoutByHeader.at(m.headers[1])[0], "Load  :   12");
    // Four messages leave three keys, and the shared key holds the later layout with 12 bits,
    // while the first message still has its own 16 in bitLengths.
    EXPECT_EQ(m.layoutByHeader.size(), 3u);
    EXPECT_EQ(m.bitLengths[1].front(), 16);  // per-message lists keep their own entry
}

TEST(ViewModel, LinFramesWithUnusedIdentifierAreLeftOutWithoutShiftingTheOthers) {
    const json f = {
        {"obj_id", {16, 255, 60, 5}},
        {"obj_dlc", {2, 1, 8, 4}},
        {"Header_Map",
         {"RX Message A :  0x10", "RX Message S :  0xFF", "TX Message MasterReq :  0x3C",
          "RX Message B :  0x05"}},
        {"Data_Map", {{"a  :  16"}, {"s  :  8"}, {"d  :  64"}, {"b  :  32"}}},
        {"Init_Data_Map", {{"a  :  0"}, {"s  :  0"}, {"d  :  0"}, {"b  :  0"}}},
        {"node_sender", {{"16", "M"}, {"60", "M"}, {"5", "S1"}}},
    };
    ParameterCanObj m;
    ASSERT_EQ(buildParameterCanObj(f, true, m), "");
    EXPECT_EQ(m.headers, (StringList{"RX Message B :  0x05", "RX Message A :  0x10",
                                     "TX Message MasterReq :  0x3C"}));
    // The length 1 of the message with identifier 255 is gone too, so each length still belongs to
    // the header at the same index.
    EXPECT_EQ(m.dlcs, (std::vector<std::int64_t>{4, 2, 8}));
    // This list keeps the 255, so for LIN it can be longer than the headers and must not be used
    // to index them.
    EXPECT_EQ(m.ids, (std::vector<std::int64_t>{5, 16, 60, 255}));
    // The one list the record scan and the dispatch index by: the messages' own identifiers.
    EXPECT_EQ(m.messageIds, (std::vector<std::uint32_t>{5, 16, 60}));
    // The CAN variant keeps such a message.
    ASSERT_EQ(buildParameterCanObj(f, false, m), "");
    // The model object is used a second time, so the build has to replace its old content: four
    // headers, not seven.
    EXPECT_EQ(m.headers.size(), 4u);
}

TEST(ViewModel, ContentThatDoesNotFitIsAnError) {
    struct Case {
        const char* what;
        std::function<void(json&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"missing key", [](json& f) { f.erase("Init_Data_Map"); }, "Init_Data_Map"},
        {"short list", [](json& f) { f["Header_Map"].erase(3); }, "fewer entries"},
        {"identifier text", [](json& f) { f["obj_id"][0] = "0x300"; }, "obj_id"},
        {"layout not texts",
         [](json& f) {
             f["Data_Map"][1] = {8, 8};
         },
         "Data_Map"},
        {"sender not text", [](json& f) { f["node_sender"]["5"] = 3; }, "node_sender"},
    };
    // Starting from a fresh fixture keeps the damage of one case out of the next. Only a fragment
    // of the message is compared, mostly the name of the key at fault, so the wording around it
    // may change.
    for (const Case& c : cases) {
        json f = fixture("can_view.json");
        c.change(f);
        ParameterCanObj m;
        EXPECT_NE(buildParameterCanObj(f, false, m).find(c.message), std::string::npos) << c.what;
    }
}

using Env = testing::DbEnv;

TEST(ViewModel, SelectionRulesDecideWhetherAModelIsBuilt) {
    struct Case {
        const char* what;
        // Runs after the common start: files A and B exist, both are listed, and B is selected.
        std::function<void(Env&)> setup;
        bool model;
        StringList canList;    // CAN_DATABASES afterwards
        std::string selected;  // CAN_DATABASES_SELECTED afterwards
    };
    const Case cases[] = {
        {"selected CAN database", [](Env&) {}, true, {"A", "B"}, "B"},
        {"selected name not listed",
         [](Env& e) { e.store.setString(keys::kCanDatabasesSelected, "C"); },
         false,
         {"A", "B"},
         "C"},
        {"nothing selected",
         [](Env& e) { e.store.remove(keys::kCanDatabasesSelected); },
         false,
         {"A", "B"},
         ""},
        {"key without its trailing blank",
         [](Env& e) {
             e.store.remove(keys::kCanDatabasesSelected);
             e.store.setString("CAN_DATABASES_SELECTED", "B");
         },
         false,
         {"A", "B"},
         ""},
        {"no local folder",
         [](Env& e) { e.store.setString(keys::kApplLocalPath, ""); },
         false,
         {"A", "B"},
         "B"},
        {"selected file missing, others remain",
         [](Env& e) { std::filesystem::remove(databaseFilePath(e.folder, "B")); },
         false,
         {"A"},
         "A"},
        {"only file missing: list kept",
         [](Env& e) {
             e.store.setStringList(keys::kCanDatabases, {"B"});
             std::filesystem::remove(databaseFilePath(e.folder, "B"));
         },
         false,
         {"B"},
         "B"},
        {"LIN variant without LIN list count",
         [](Env& e) {
             e.store.setString(keys::kCanLin, "LIN Variant");
             e.store.setStringList(keys::kLinDatabases, {"B"});
             e.store.setString(keys::kLinDatabasesSelected, "B");
         },
         false,
         {"A", "B"},
         "B"},
        {"LIN variant with LIN list count",
         [](Env& e) {
             e.store.setString(keys::kCanLin, "LIN Variant");
             e.store.setStringList(keys::kLinDatabases, {"B"});
             e.store.setString(keys::kLinDatabasesSelected, "B");
             e.store.setInt(keys::kLinListCount, 3);
         },
         true,
         {"A", "B"},
         "B"},
    };
    // When the file of the selected database is missing but others remain, its name leaves the
    // list and the selection moves to A, yet this call still gives no model. If it was the only
    // entry, list and selection stay. The selection key ends in a blank, so a value stored without
    // it is not found. With the LIN variant the LIN keys decide, and the stored LIN list count is
    // what lets a model be built.
    for (const Case& c : cases) {
        Env e;
        e.writeDb("A", fixture("can_view.json"));
        e.writeDb("B", fixture("can_view.json"));
        e.store.setStringList(keys::kCanDatabases, {"A", "B"});
        e.store.setString(keys::kCanDatabasesSelected, "B");
        c.setup(e);
        ListDataResult r = fnGetListData(e.store);
        EXPECT_EQ(r.model.has_value(), c.model) << c.what;
        // Having no model is not an error in these cases: a missing selection, folder or file
        // leaves the error text empty.
        EXPECT_EQ(r.error, "") << c.what;
        // Read back from the store because fnGetListData may itself have changed the list and the
        // selection.
        EXPECT_EQ(e.store.getStringList(keys::kCanDatabases).value_or(StringList{}), c.canList)
            << c.what;
        EXPECT_EQ(e.store.stringOr(keys::kCanDatabasesSelected, ""), c.selected) << c.what;
    }
}

TEST(ViewModel, GetParameterAddsDiagnosticListsAndFailsOnADamagedFile) {
    Env e;
    e.writeDb("A", fixture("can_view.json"));
    e.store.setStringList(keys::kCanDatabases, {"A"});
    e.store.setString(keys::kCanDatabasesSelected, "A");
    // Replaces the texts of one group only; the other groups keep their defaults, as the checks
    // below show.
    e.store.setStringList("DIAG_LIST1", {"- UDS Service DID : 22 F1 90 "});

    ClassIdsObj holder;
    auto model = holder.getParameter(e.store);
    ASSERT_TRUE(model);
    // The holder keeps the same model that the caller receives.
    EXPECT_EQ(model, holder.parameters);
    EXPECT_EQ(model->headers.size(), 4u);
    const auto& diag = model->diagnosticServices;
    ASSERT_EQ(diag.size(), 4u);
    EXPECT_EQ(diag.at("ReadDataByIdentifier"), StringList{"- UDS Service DID : 22 F1 90 "});
    EXPECT_EQ(diag.at("DiagnosticSessionControl").back(), "- UDS Service DID : 10 40 ");
    EXPECT_EQ(diag.at("WriteDataByIdentifier_switch"), StringList{"- UDS Service DID : 2E FF F0"});

    // The same file read with another password: no model, the file stays.
    e.store.setString(keys::kDatabasePassword, "another");
    std::string line;
    auto old = util::setConsoleSink([&](std::string_view l) { line = l; });
    EXPECT_FALSE(holder.getParameter(e.store));
    // The sink writes to a local variable, so the previous one has to be put back before the test
    // ends.
    util::setConsoleSink(old);
    // A failed load also clears the model of the earlier success, so no stale data stays in the
    // holder.
    EXPECT_FALSE(holder.parameters);
    EXPECT_NE(line.find("wrong password"), std::string::npos) << line;
    EXPECT_TRUE(std::filesystem::exists(databaseFilePath(e.folder, "A")));
    // Unlike a missing file, one that cannot be read keeps its place in the list.
    EXPECT_EQ(e.store.getStringList(keys::kCanDatabases), StringList{"A"});
}

}  // namespace
}  // namespace brenox::db
