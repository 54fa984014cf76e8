// Parser records, message walk, lookups by message and signal, failures and node lists.
#include <gtest/gtest.h>

#include "brenox/db/can_config.h"
#include "dbc_test_util.h"
#include "test_util.h"

namespace {

using brenox::db::DbcFileParser;
using brenox::test::parseDbcText;

// The rest of a signal line after its bit position, ending in receiver E and the line break, so
// the next line can be appended directly.
const std::string kSig = " (1,0) [0|0] \"\" E\n";

// The identifiers in the order the result lists them, as 64-bit numbers.
std::vector<std::int64_t> ids(const nlohmann::json& r) {
    return r["obj_id"].get<std::vector<std::int64_t>>();
}

TEST(DbcParser, ResultHasExactlyTheDatabaseFileKeys) {
    auto run = parseDbcText("BO_ 1 M: 8 E\n SG_ A : 0|8@1+" + kSig);
    ASSERT_FALSE(run.failed()) << run.error();
    std::vector<std::string> keys;
    // The json object iterates its keys in sorted order, capitals before small letters, so the
    // expected list is alphabetical and not the order of insertion.
    for (const auto& [k, v] : run.result.items()) keys.push_back(k);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"CAN_CHANNEL", "Data_Map", "Header_Map", "Init_Data_Map",
                                        "Signals_Values_Map", "ZurazaZurData", "node_sender",
                                        "obj_dlc", "obj_id"}));
}

TEST(DbcParser, MessageRecordsHeadersAndSenders) {
    // Gw is simulated and Eng is not. Ext comes from Eng and is therefore received; Std comes from
    // Gw and is transmitted.
    auto run = parseDbcText(
        "BU_: Gw Eng\n\n"
        "BO_ 2147484672 Ext: 8 Eng\n SG_ A : 0|8@1+ (1,0) [0|0] \"\" Gw\n\n"
        "BO_ 291 Std: 2 Gw\n SG_ B : 0|8@1+ (1,0) [0|0] \"\" Sub_Gw\n",
        {{"Gw", true}, {"Eng", false}});
    ASSERT_FALSE(run.failed()) << run.error();
    const auto& m = run.parser->messages;
    ASSERT_EQ(m.size(), 2u);
    // 2147484672 is 0x80000400. The record keeps the raw number, while id loses bit 31, the
    // extended mark, and becomes 0x400.
    EXPECT_EQ(m[0].rawId, 2147484672);
    EXPECT_EQ(m[0].id, 0x400);
    // The token is kept as it stands in the line, colon included, and the header line repeats it
    // that way.
    EXPECT_EQ(m[0].nameToken, "Ext:");
    EXPECT_FALSE(m[0].isTx);
    EXPECT_TRUE(m[0].hasSimulatedReceiver);
    EXPECT_TRUE(m[1].isTx);
    // Receiver names are compared whole: "Gw" is not a receiver of "Sub_Gw".
    EXPECT_FALSE(m[1].hasSimulatedReceiver);
    EXPECT_EQ(run.result["Header_Map"],
              nlohmann::json({"RX CAN Message  Ext:  0x400", "TX CAN Message  Std:  0x123"}));
    EXPECT_EQ(run.result["obj_dlc"], nlohmann::json({8, 2}));
    // Senders are keyed by the identifier without the extended mark, as decimal text: 0x400
    // becomes "1024".
    EXPECT_EQ(run.result["node_sender"], nlohmann::json({{"1024", "Eng"}, {"291", "Gw"}}));
}

TEST(DbcParser, ReceiverListsMatchWholeNames) {
    // Off is in the selection but not simulated, so listing it as receiver does not count. The
    // last row carries the \r of a Windows line end, which must not become part of the name.
    struct Case {
        std::string receivers;
        bool expected;
    } cases[] = {{"Gateway", true},     {"Sub_Gateway", false},
                 {"ECU,Gateway", true}, {"Gateway2,XGateway", false},
                 {"Off", false},        {"ECU,Gateway\r", true}};
    for (const Case& c : cases) {
        auto run = parseDbcText("BO_ 1 M: 8 E\n SG_ A : 0|8@1+ (1,0) [0|0] \"\" " + c.receivers,
                                {{"Gateway", true}, {"Off", false}});
        ASSERT_FALSE(run.failed()) << run.error();
        EXPECT_EQ(run.parser->messages.at(0).hasSimulatedReceiver, c.expected) << c.receivers;
    }
}

TEST(DbcParser, EveryMessageStartIsRead) {
    // The last row differs from the second: a message with no signal lines stays, but one whose
    // signal lines are all unusable is dropped entirely.
    struct Case {
        const char* name;
        std::string dbc;
        std::vector<std::int64_t> ids;
    } cases[] = {
        {"BO_ right after a signal line",
         "BO_ 1 A: 8 E\n SG_ X : 0|8@1+" + kSig + "BO_ 2 B: 8 E\n SG_ Y : 0|8@1+" + kSig,
         {1, 2}},
        {"BO_ right after a message without signals",
         "BO_ 1 A: 8 E\nBO_ 2 B: 8 E\nBO_ 3 C: 8 E\n",
         {1, 2, 3}},
        {"blank lines between messages",
         "BO_ 1 A: 8 E\n\nBO_ 2 B: 8 E\n SG_ Y : 0|8@1+" + kSig,
         {1, 2}},
        {"signal line as the last line", "BO_ 1 A: 8 E\n SG_ X : 0|8@1+ (1,0) [0|0] \"\" E", {1}},
        {"BO_ line as the last line",
         "BO_ 1 A: 8 E\n SG_ X : 0|8@1+" + kSig + "BO_ 2 B: 8 E",
         {1, 2}},
        {"message whose signal lines are all too short is dropped",
         "BO_ 1 A: 8 E\n SG_ X : 0|8@1+\nBO_ 2 B: 8 E\n SG_ Y : 0|8@1+" + kSig,
         {2}},
    };
    for (const Case& c : cases) {
        auto run = parseDbcText(c.dbc);
        ASSERT_FALSE(run.failed()) << c.name << ": " << run.error();
        EXPECT_EQ(ids(run.result), c.ids) << c.name;
        // The header and data maps run parallel to the identifiers, so a dropped message must
        // vanish from all of them.
        EXPECT_EQ(run.result["Header_Map"].size(), c.ids.size()) << c.name;
        EXPECT_EQ(run.result["Data_Map"].size(), c.ids.size()) << c.name;
    }
}

TEST(DbcParser, LastLineOfAFileWithoutFinalLineEnd) {
    brenox::test::TempDir dir;
    // The same file is written once ending in a signal line and once in a message line, both
    // without a line end, after lines that end in \r\n.
    for (const std::string& last :
         {std::string(" SG_ X : 0|8@1+ (1,0) [0|0] \"\" E"), std::string("BO_ 2 B: 8 E")}) {
        const auto path = dir / "last.dbc";
        brenox::test::writeText(path,
                                "BO_ 1 A: 8 E\r\n SG_ W : 8|8@1+ (1,0) [0|0] \"\" E\r\n" + last);
        DbcFileParser p;
        auto r = p.parseFile(dir / "last.json", path.string(), true, "channel0", {}, "");
        ASSERT_EQ(r.count("obj_id"), 1u) << r.dump();
        // A final BO_ line adds a second message and leaves the first with one signal; a final SG_
        // line adds a second signal to the only message.
        EXPECT_EQ(r["obj_id"].size(), last.starts_with("BO_") ? 2u : 1u);
        EXPECT_EQ(p.messages.at(0).signals.size(), last.starts_with("BO_") ? 1u : 2u);
    }
}

TEST(DbcParser, CommentsMatchMessageAndExactSignalName) {
    auto run = parseDbcText("BO_ 1 M: 8 E\n SG_ Speed : 0|8@1+" + kSig + " SG_ SpeedMax : 8|8@1+" +
                            kSig + " SG_ Plain : 16|8@1+" + kSig +
                            "CM_ SG_ 2 Speed \"other message\";\n"
                            "CM_ SG_ 1 SpeedMax \"max\";\n"
                            "CM_ SG_ 1 Speed \"first line\nsecond line\";\n");
    ASSERT_FALSE(run.failed()) << run.error();
    // The signals are Speed, SpeedMax and Plain, in that order. The first CM_ line names message 2
    // and must not reach Speed of message 1.
    const auto& s = run.parser->messages.at(0).signals;
    // A comment that spans lines is kept up to its first line break.
    EXPECT_EQ(s.at(0).comment, "first line");
    EXPECT_EQ(s.at(1).comment, "max");
    // Without a comment the field is unset, which is distinct from an empty text.
    EXPECT_FALSE(s.at(2).comment.has_value());
}

// Short comment and value-table lines, more of them than the index makes room for at first.
TEST(DbcParser, CommentsAndTablesOfManySignalsAreAllFound) {
    std::string text, tail;
    for (int m = 1; m <= 40; ++m) {
        text += "BO_ " + std::to_string(m) + " M" + std::to_string(m) + ": 8 E\n";
        for (int k = 0; k < 10; ++k) {
            const std::string name = "S" + std::to_string(m) + "_" + std::to_string(k);
            // Ten 4-bit signals, six bits apart, end at bit 57, so all of them fit into the 8
            // bytes.
            text += " SG_ " + name + " : " + std::to_string(6 * k) + "|4@1+" + kSig;
            // Each text is made from the signal's own name, so a lookup that lands on a
            // neighbour's line shows up below.
            tail += "CM_ SG_ " + std::to_string(m) + " " + name + " \"c" + name + "\";\n";
            tail += "VAL_ " + std::to_string(m) + " " + name + " 0 \"v" + name + "\" ;\n";
        }
    }
    auto run = parseDbcText(text + tail);
    ASSERT_FALSE(run.failed()) << run.error();
    ASSERT_EQ(run.parser->messages.size(), 40u);
    for (const auto& message : run.parser->messages) {
        // The counts are asserted first; an empty message or signal list would let the loops pass
        // without a check.
        ASSERT_EQ(message.signals.size(), 10u);
        for (const auto& signal : message.signals) {
            EXPECT_EQ(signal.comment, "c" + signal.name);
            EXPECT_EQ(run.result["Signals_Values_Map"][signal.name]["0"], "v" + signal.name);
        }
    }
}

TEST(DbcParser, ValueTablesReadAsNumberAndQuotedText) {
    using Table = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        std::string valLines;
        // No value means that the signal must have no entry at all; an empty Table means that an
        // entry exists but holds no pairs. The rows "broken pair" and "empty table" depend on the
        // difference.
        std::optional<Table> table;  // of signal "Mode"
    } cases[] = {
        {"plain", "VAL_ 1 Mode 0 \"Off\" 1 \"On\" ;", Table{{"0", "Off"}, {"1", "On"}}},
        {"digits followed by a blank in the texts",
         "VAL_ 1 Mode 0 \"Gear 1 engaged\" 2 \"2 wheels\" ;",
         Table{{"0", "Gear 1 engaged"}, {"2", "2 wheels"}}},
        {"the signal's own name in a text", "VAL_ 1 Mode 0 \"Mode off\" 1 \" Mode on \";",
         Table{{"0", "Mode off"}, {"1", "Mode on"}}},
        {"semicolon in a text", "VAL_ 1 Mode 0 \"a;b\" 1 \"c\" ;", Table{{"0", "a;b"}, {"1", "c"}}},
        {"negative raw value", "VAL_ 1 Mode -1 \"neg\" 0 \"zero\";",
         Table{{"-1", "neg"}, {"0", "zero"}}},
        {"other message's table of the same name comes first",
         "VAL_ 7 Mode 0 \"x\";\nVAL_ 1 Mode 0 \"y\";", Table{{"0", "y"}}},
        {"signal name only as a prefix", "VAL_ 1 ModeX 0 \"x\";", std::nullopt},
        {"empty table", "VAL_ 1 Mode ;", Table{}},
        {"broken pair", "VAL_ 1 Mode 0 \"x\" 1 ;", std::nullopt},
        {"VAL_TABLE_ is not a signal's table", "VAL_TABLE_ 1 Mode 0 \"x\";", std::nullopt},
    };
    for (const Case& c : cases) {
        // The same single-signal message for each row, so only the VAL_ lines decide the outcome.
        // Blanks at the ends of a text are trimmed: " Mode on " is expected as "Mode on".
        auto run =
            parseDbcText("BO_ 1 M: 8 E\n SG_ Mode : 0|8@1+" + kSig + "\n" + c.valLines + "\n");
        ASSERT_FALSE(run.failed()) << c.name << ": " << run.error();
        const auto& tables = run.result["Signals_Values_Map"];
        // One broken pair discards the whole table, including the good pairs before it.
        if (!c.table) {
            EXPECT_FALSE(tables.contains("Mode")) << c.name;
            continue;
        }
        ASSERT_TRUE(tables.contains("Mode")) << c.name;
        EXPECT_EQ(tables["Mode"].get<Table>(), *c.table) << c.name;
    }
}

TEST(DbcParser, FirstSignalOfANameKeepsItsValueTable) {
    // Message 2 comes first in the text although its VAL_ line comes last. Message order decides,
    // so "two" must win over "one".
    auto run = parseDbcText("BO_ 2 B: 8 E\n SG_ Mode : 0|8@1+" + kSig + "\nBO_ 1 A: 8 E\n" +
                            " SG_ Mode : 0|8@1+" + kSig + "\nVAL_ 1 Mode 0 \"one\";\n" +
                            "VAL_ 2 Mode 0 \"two\";\n");
    ASSERT_FALSE(run.failed()) << run.error();
    EXPECT_EQ(run.result["Signals_Values_Map"]["Mode"]["0"], "two");
}

TEST(DbcParser, MessageAttributes) {
    // Identifier 10 begins with the digit of identifier 1, so its attribute line checks that
    // identifiers are compared whole.
    auto run = parseDbcText("BO_ 1 M: 8 E\n SG_ A : 0|8@1+" + kSig +
                            "\nBO_ 10 N: 8 E\n SG_ B : 0|8@1+" + kSig +
                            "BA_ \"GenMsgCycleTime\" BO_ 1 100;\n"
                            "BA_ \"GenMsgCycleTime\" BO_ 1 200;\n"
                            "BA_ \"GenMsgSendType\" BO_ 1 \"x\";\n"
                            "BA_ \"GenMsgName\" BO_ 1 \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\";\n"
                            "BA_ \"GenMsgCycleTime\" BO_ 10 50;\n");
    ASSERT_FALSE(run.failed()) << run.error();
    const auto& m = run.parser->messages.at(0);
    // The lines keep every attribute in file order, repeats included, with the quotes removed from
    // texts.
    EXPECT_EQ(
        m.attributeLines,
        (std::vector<std::string>{"GenMsgCycleTime  100", "GenMsgCycleTime  200",
                                  "GenMsgSendType  x", "GenMsgName  ABCDEFGHIJKLMNOPQRSTUVWXYZ"}));
    ASSERT_EQ(m.attributeMaps.size(), 1u);
    // The map is stricter than the lines: the first cycle time, 100, stays against the later 200,
    // the send type given as text has no number, and GenMsgName is not in it.
    brenox::db::CanAttributeMap expected{{"GenMsgCycleTime", 100},
                                         {"GenMsgSendType", std::nullopt}};
    EXPECT_EQ(m.attributeMaps[0], expected);
    EXPECT_EQ(run.parser->messages.at(1).attributeMaps.at(0).at("GenMsgCycleTime"), 50);
}

TEST(DbcParser, BusTypeSwitchesTheChannel) {
    // blockChannel is a character and fdFlag a number, as the two bytes are stored differently in
    // the block.
    struct Case {
        std::string busLine;
        std::string channel;
        std::string canChannel;
        char blockChannel;
        int fdFlag;
    } cases[] = {
        {"BA_ \"BusType\" \"CAN FD\";", "channel0", "CAN FD", '1', 1},
        {"BA_ \"BusType\" \"CAN FD\";", "channel1", "CAN", '1', 1},
        {"BA_ \"BusType\" \"CAN\";", "channel0", "CAN", '0', 0},
        {"", "channel0", "CAN", '0', 0},
    };
    // On a CAN FD bus both channel names give the same block bytes, '1' and 1; only CAN_CHANNEL
    // tells channel0 from channel1.
    for (const Case& c : cases) {
        auto run =
            parseDbcText(c.busLine + "\nBO_ 1 M: 8 E\n SG_ A : 0|8@1+" + kSig, {}, c.channel);
        ASSERT_FALSE(run.failed()) << run.error();
        EXPECT_EQ(run.result["CAN_CHANNEL"], c.canChannel) << c.busLine << c.channel;
        // The block is read back as bytes so that single positions can be checked; at() throws if
        // it is too short.
        auto block = run.result["ZurazaZurData"].get<std::vector<std::uint8_t>>();
        EXPECT_EQ(block.at(brenox::db::kCanChannelByte), c.blockChannel);
        EXPECT_EQ(block.at(29), c.fdFlag);
    }
}

TEST(DbcParser, MalformedInputGivesTheErrorResult) {
    const std::string bo = "BO_ 1 M: 8 E\n";
    // Each text breaks a single field and is otherwise well formed, so a failure points to that
    // field. A length of 100000 is a valid number and is still refused for its size, and a cycle
    // time must be a whole number.
    const std::string cases[] = {
        bo + " SG_ A : 0|8@1+ (x,0) [0|0] \"\" E\n",           // factor
        bo + " SG_ A : 0|8@1+ (1,y) [0|0] \"\" E\n",           // offset
        bo + " SG_ A : 0|8@1+ (1,0 [0|0] \"\" E\n",            // offset without ")"
        bo + " SG_ A : 0|8@1+ (1,0) [z|0] \"\" E\n",           // minimum
        bo + " SG_ A : 0|8 (1,0) [0|0] \"\" E\n",              // no "@"
        bo + " SG_ A : 08@1+ (1,0) [0|0] \"\" E\n",            // no "|"
        bo + " SG_ A : x|8@1+ (1,0) [0|0] \"\" E\n",           // start bit
        bo + " SG_ A : 0|-8@1+ (1,0) [0|0] \"\" E\n",          // negative length
        "BO_ 1 M: x E\n SG_ A : 0|8@1+ (1,0) [0|0] \"\" E\n",  // DLC
        "BO_ 1 M: 100000 E\n",                                 // absurd DLC
        "BO_ one M: 8 E\n",                                    // identifier
        "BO_ 1 M: 8\n",                                        // no sender
        bo + " SG_ A : 0|8@1+" + kSig + "BA_ \"GenMsgCycleTime\" BO_ 1 1.5;\n",  // cyclic attribute
    };
    for (const std::string& dbc : cases) {
        auto run = parseDbcText(dbc);
        EXPECT_TRUE(run.failed()) << dbc << run.result.dump();
    }
    // Maximum, unit and sign are not checked.
    auto run = parseDbcText(bo + " SG_ A : 0|8@1? (1,0) [0|max] unit E\n");
    EXPECT_FALSE(run.failed()) << run.error();
}

// Factors are numbers as the standard library reads them; plain decimals take a shorter road
// that must agree with it.
TEST(DbcParser, FactorsAreNumbersAsTheLibraryReadsThem) {
    // The whole text must be used up: 0x10 and 1.2.3 start like numbers but leave a rest. 1e999 is
    // too large for a double and fails, while the 45 digits before the point in the last row
    // exceed any integer type and still pass.
    const std::pair<const char*, bool> cases[] = {
        {"0.5", true},   {"-10", true},  {"-.25", true},  {"3.", true},    {"007", true},
        {"1e3", true},   {"2.5E-2", true}, {"inf", true}, {"nan", true},   {".", false},
        {"-", false},    {"", false},    {"1.2.3", false}, {"--1", false}, {"1-", false},
        {"1e999", false}, {"0x10", false}, {"1,5", false}, {"+1", true}, {"++1", false},
        {"123456789012345678901234567890123456789012345.5", true},
    };
    for (const auto& [factor, ok] : cases) {
        // The factor is placed before ",0)", so "1,5" yields (1,5,0): the factor reads as 1 and
        // the remaining "5,0" is no valid offset.
        auto run = parseDbcText("BO_ 1 M: 8 E\n SG_ A : 0|8@1+ (" + std::string(factor) +
                                ",0) [0|0] \"\" E\n");
        EXPECT_EQ(run.failed(), !ok) << factor;
    }
}

// An empty database in place of an unreadable source would replace a good one.
TEST(DbcParser, UnreadableSourceFailsTheParse) {
    brenox::test::TempDir dir;
    // A folder with a .dbc name exists but cannot be read as a file, which a mere check for
    // existence would miss.
    std::filesystem::create_directory(dir / "folder.dbc");
    for (const auto& source : {std::string("/nonexistent/file.dbc"), (dir / "folder.dbc").string()}) {
        DbcFileParser p;
        auto r = p.parseFile(dir / "X.json", source, true, "channel0", {}, dir.path().string(),
                             [](const std::filesystem::path&, const nlohmann::json&) {
                                 // A local folder is given, so only the failed read keeps the
                                 // parser from calling this writer.
                                 ADD_FAILURE() << "written";
                                 return std::string();
                             });
        ASSERT_EQ(r.size(), 1u) << r.dump();
        // The single key is the message itself, with the source as it was passed in.
        EXPECT_EQ(r.begin().key(), "cannot read " + source);
        // The node list reports an unreadable source as no value, not as an empty list.
        EXPECT_FALSE(DbcFileParser::readNodes(source, true));
    }
}

TEST(DbcParser, Latin1TextsBecomeUtf8) {
    // \xE9 and \xB0 are single Latin-1 bytes. The second literal is split because a C right after
    // \xB0 would be read as part of the escape.
    auto run = parseDbcText("BO_ 1 M\xE9: 8 E\n SG_ A : 0|8@1+" + kSig +
                            "VAL_ 1 A 0 \"\xB0"
                            "C\";\n");
    ASSERT_FALSE(run.failed()) << run.error();
    // The byte E9 becomes the pair C3 A9. No selection is passed here, and the message counts as
    // transmitted.
    EXPECT_EQ(run.result["Header_Map"][0], "TX CAN Message  M\xC3\xA9:  0x1");
    EXPECT_EQ(run.result["Signals_Values_Map"]["A"]["0"],
              "\xC2\xB0"
              "C");
    // dump() throws on a string that is not valid UTF-8, so this covers every text in the result,
    // also those not compared above.
    EXPECT_NO_THROW(run.result.dump());
}

TEST(DbcParser, DatabaseFileIsWrittenOnlyWithALocalFolder) {
    // The writer is passed both times; the folder argument alone decides whether it is called.
    for (const std::string folder : {"", "/some/folder"}) {
        int calls = 0;
        std::filesystem::path seenPath;
        nlohmann::json seen;
        DbcFileParser p;
        auto r =
            p.parseFile("/some/folder/Demo.json", "BO_ 1 M: 8 E\n", false, "channel0", {}, folder,
                        [&](const std::filesystem::path& path, const nlohmann::json& j) {
                            // Notes the call and its arguments, so they can be checked after the
                            // parse has returned.
                            ++calls;
                            seenPath = path;
                            seen = j;
                            return std::string("disk full");  // the parse fails with it
                        });
        EXPECT_EQ(calls, folder.empty() ? 0 : 1);
        if (calls) {
            EXPECT_EQ(seenPath, "/some/folder/Demo.json");
            // The writer gets the full database object, though the caller sees only the fault.
            EXPECT_TRUE(seen.contains("ZurazaZurData"));
            // A non-empty return from the writer is taken as an error text: it replaces the whole
            // result and becomes its key, with -1 as value.
            EXPECT_EQ(r, (nlohmann::json{{"disk full", -1}}));
        } else {
            EXPECT_TRUE(r.contains("ZurazaZurData"));
        }
    }
}

TEST(DbcParser, ReadNodes) {
    // C and D send messages but are not in the BU_ line; C does so twice. The double blank and the
    // trailing blank are there to produce empty tokens.
    auto nodes = DbcFileParser::readNodes(
        "VERSION \"\"\nBU_: A  B \nBO_ 1 M: 8 C\nBO_ 2 N: 8 A\nBO_ 3 O: 8 D\nBO_ 4 P: 8 C\n",
        false);
    ASSERT_TRUE(nodes.has_value());
    // Senders missing from BU_ are put in front, each once and the latest first: C is added, then
    // D before it. The split line follows with its keyword and empty tokens.
    EXPECT_EQ(*nodes, (std::vector<std::string>{"D", "C", "BU_:", "A", "", "B", ""}));
    // selectableNodes removes the keyword and the empty tokens and keeps the order, which leaves
    // the names a user can choose.
    EXPECT_EQ(DbcFileParser::selectableNodes(*nodes),
              (std::vector<std::string>{"D", "C", "A", "B"}));
    // Without a BU_ line there is no list at all, even though the text names C as a sender.
    EXPECT_FALSE(DbcFileParser::readNodes("BO_ 1 M: 8 C\n", false).has_value());
}

}  // namespace
