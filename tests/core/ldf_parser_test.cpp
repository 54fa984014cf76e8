/*
 * Parses small LIN description texts and checks what comes out: frame layouts, signal values, node
 * addresses, the database object and the settings written. ldfWith wraps the sections under test
 * into a complete text, and runLdf parses it, optionally with a list of simulated nodes and a file
 * path. The object it returns gives access to result, parser and store, so one parse can be
 * checked from several sides. Number, node and line helpers are called directly on LdfParserClass
 * without a full parse.
 */
#include <gtest/gtest.h>

#include "ldf_test_util.h"

using namespace brenox;
using test::ldfWith;
using test::runLdf;

namespace {

// Reduces a frame to names and widths. Positions need no field of their own: the start of an entry
// is the sum of the widths before it, so order matters in the comparison.
std::vector<std::pair<std::string, int>> layout(const db::LinFramesElements& f) {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& field : f.fields) out.emplace_back(field.name, field.size);
    return out;
}

using Layout = std::vector<std::pair<std::string, int>>;

TEST(LdfLayout, FieldsFromSignalLines) {
    struct Case {
        const char* what;
        std::string signals;
        std::string frame;
        // Gaps are split at byte borders. With A in bits 0 to 3 and B from 16, bits 4 to 7 form
        // one filler and 8 to 15 the next. Fillers are numbered through the frame, and the tail
        // after the last signal is treated alike.
        Layout expected;
    };
    const Case cases[] = {
        {"12-bit gap is a 4-bit then an 8-bit field",
         "  A: 4, 0, M, S1;\n  B: 8, 0, M, S1;\n",
         "  F: 1, M, 3 {\n    A, 0;\n    B, 16;\n  }\n",
         {{"A", 4}, {"reserved_bits0", 4}, {"reserved_bits1", 8}, {"B", 8}}},
        {"64-bit signal is eight byte fields",
         "  W: 64, 0, M, S1;\n",
         "  F: 1, M, 8 {\n    W, 0;\n  }\n",
         {{"W", 8}, {"W1", 8}, {"W2", 8}, {"W3", 8}, {"W4", 8}, {"W5", 8}, {"W6", 8}, {"W7", 8}}},
        {"tail is padded and lines are sorted",
         "  A: 3, 0, M, S1;\n  B: 2, 0, M, S1;\n",
         "  F: 1, M, 2 {\n    B, 3;\n    A, 0;\n  }\n",
         {{"A", 3}, {"B", 2}, {"reserved_bits0", 3}, {"reserved_bits1", 8}}},
        // A frame without a length item takes the bytes its signals need, not 0.
        {"missing length item",
         "  A: 3, 0, M, S1;\n  B: 10, 0, M, S1;\n",
         "  F: 1, M {\n    A, 0;\n    B, 8;\n  }\n",
         {{"A", 3}, {"reserved_bits0", 5}, {"B", 10}, {"reserved_bits1", 6}}},
    };
    for (const auto& c : cases) {
        auto run = runLdf(ldfWith("Signals {\n" + c.signals + "}\nFrames {\n" + c.frame + "}\n"));
        ASSERT_TRUE(run->result.ok) << c.what << ": " << run->result.error;
        // Points into the parser held by run, so it is valid for this pass of the loop.
        const auto* f = test::frameNamed(*run->parser, "F");
        ASSERT_NE(f, nullptr) << c.what;
        EXPECT_EQ(layout(*f), c.expected) << c.what;
        int bits = 0;
        for (const auto& [n, s] : c.expected) bits += s;
        // The widths must add up to whole bytes. Without a length item, B ends at bit 8 + 10 = 18,
        // so the frame takes 3 bytes and 6 bits of filler follow.
        EXPECT_EQ(f->length * 8, bits) << c.what;
    }
}

TEST(LdfSignals, InitialValues) {
    struct Case {
        const char* line;
        // Array elements are bytes with the lowest first: {0x01, 0x02} is 0x0201. An empty element
        // counts as 0 and keeps its place, so {1, , 3} gives 0x030001.
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"  S: 16, {0x01, 0x02}, M, S1;", 0x0201},
        // Array elements are numbers like any other LDF value: "10" is ten, not sixteen.
        {"  S: 16, {10, 0x20}, M, S1;", 0x200A},
        {"  S: 8, 0xFF, M, S1;", 0xFF},
        {"  S: 8, 17, M, S1;", 17},
        {"  S: 24, {1, , 3}, M, S1;", 0x030001},
    };
    for (const auto& c : cases) {
        auto run = runLdf(ldfWith(std::string("Signals {\n") + c.line + "\n}\n"));
        ASSERT_TRUE(run->result.ok) << c.line;
        // Stops here if the count is off, since the next lines index the first signal.
        ASSERT_EQ(run->parser->signals().size(), 1u) << c.line;
        EXPECT_EQ(run->parser->signals()[0].initValue, c.expected) << c.line;
        // The blank after the comma stays in the stored name, so code comparing it with a node
        // name has to reckon with that.
        EXPECT_EQ(run->parser->signals()[0].subscriber, " S1") << c.line;
    }
}

TEST(LdfSignals, EncodingsOnlyFromRepresentation) {
    // First is listed before the other types but assigned to no signal. Its label would turn up in
    // A if the parser fell back on the first type.
    auto run = runLdf(ldfWith(
        "Signals {\n  A: 2, 0, M, S1;\n  B: 8, 0, M, S1;\n  C: 8, 0, M, S1;\n}\n"
        "Signal_encoding_types {\n  First {\n    logical_value, 0, \"wrong label\";\n  }\n"
        "  Light {\n    logical_value, 0, \"Off\";\n    physical_value, 1, 254, 1, 100, \"lux\";\n"
        "    logical_value, 255, \"error\";\n  }\n  Amps {\n    physical_value, 0, 10, 0.5, 0, "
        "\"A\";\n  }\n}\n"
        "Signal_representation {\n  Light: B;\n  Amps: C;\n}\n"));
    ASSERT_TRUE(run->result.ok) << run->result.error;
    const auto& s = run->parser->signals();
    // No representation: no encoding at all (not the file's first encoding type).
    EXPECT_FALSE(s[0].hasEncoding);
    EXPECT_TRUE(s[0].logicalValues.empty());
    EXPECT_EQ(s[1].encodingName, "Light");
    // Values are kept as text and labels keep their quotes.
    EXPECT_EQ(s[1].logicalValues,
              (std::map<std::string, std::string>{{"0", "\"Off\""}, {"255", "\"error\""}}));
    ASSERT_TRUE(s[1].physicalValue);
    // The scaling is the raw text with its leading blank, while the ranges are converted numbers
    // written with a decimal.
    EXPECT_EQ(s[1].physicalValue->at("Scaling"), " 1");
    EXPECT_EQ(s[1].physicalValue->at("Unit"), "\"lux\"");
    EXPECT_EQ(s[1].physicalValue->at("MinRange"), "100.0");
    EXPECT_EQ(s[1].physicalValue->at("MaxRange"), "254.0");
    // The upper end is 10 - 0.5 = 9.5, one scaling step below the written maximum.
    EXPECT_EQ(s[2].physicalValue->at("MaxRange"), "9.5");
    const auto& values = run->result.database["Signals_Values_Map"];
    // A signal gets an entry here through its logical values, so A without an encoding and C with
    // a physical range alone are both absent.
    EXPECT_FALSE(values.contains("A"));
    EXPECT_FALSE(values.contains("C"));  // physical only
    EXPECT_EQ(values["B"]["logical_value"]["255"], "\"error\"");
}

TEST(LdfParser, MaxValueConversion) {
    struct Case {
        double min, max, scale, offset;
        const char* unit;
        const char* minRange;
        const char* maxRange;
    };
    // The rows do not share one formula: 0 to 10 at scale 2 ends at 10 - 2 = 8.0, but 0 to 100 at
    // 0.25 in volts ends at 100 * 0.25 = 25.0. A change to the conversion has to be held against
    // each row.
    const Case cases[] = {
        {0, 200, 0.5, -20, "\"Degree\"", "-20.0", "200.0"},
        {4, 200, 0.5, -20, "\"\"", "4.0", "200.0"},
        {0, 250, 0.5, -40, "\"?C\"", "-40.0", "249.5"},
        {0, 10, 2, 0, "\"A\"", "0.0", "8.0"},
        {0, 100, 0.25, 0, "\"V\"", "0.0", "25.0"},
        {0, 100, 30, 0, "\"1/min\"", "0.0", "3000.0"},
        {0, 65500, 0.008, 250, "\"km/h\"", "250.0", "65500.0"},
    };
    for (const auto& c : cases) {
        auto r = db::LdfParserClass::MaxValueConversion(c.min, c.max, c.scale, c.offset, c.unit);
        EXPECT_EQ(r[0], c.minRange) << c.unit;
        EXPECT_EQ(r[1], c.maxRange) << c.unit;
    }
}

TEST(LdfParser, FatalFaultsLeaveSettingsAlone) {
    // A signal width and a physical range that are not numbers. The second sits in an encoding
    // type, so it shows that errors in late sections are fatal as well.
    const char* cases[] = {
        "Signals {\n  A: x8, 0, M, S1;\n}\n",
        "Signals {\n  A: 8, 0, M, S1;\n}\nSignal_encoding_types {\n  E {\n    physical_value, 0, "
        "max, 1, 0;\n"
        "  }\n}\nSignal_representation {\n  E: A;\n}\n",
    };
    for (const char* body : cases) {
        auto run = runLdf(ldfWith(body));
        EXPECT_FALSE(run->result.ok) << body;
        EXPECT_FALSE(run->result.error.empty());
        EXPECT_TRUE(run->result.block.empty());
        EXPECT_FALSE(run->result.databasePath);
        // The store starts without these keys, so finding one would mean that settings were
        // written before the parse was known to succeed.
        EXPECT_FALSE(run->store->getString(settings::keys::kCanLin)) << body;
        EXPECT_FALSE(run->store->getInt(settings::keys::kLinListCount)) << body;
    }
    // A bus speed that is not a number fails the parse too, even with no sections in the body.
    auto noSpeed = runLdf(ldfWith("", "fast"));
    EXPECT_FALSE(noSpeed->result.ok);
}

TEST(LdfParser, HeaderValues) {
    struct Case {
        const char* speed;
        int expected;
    };
    // kbps values are multiplied by 1000 and keep their decimals, so 10.417 gives 10417; bps
    // values are taken as they are.
    for (const Case& c : {Case{"19.2 kbps", 19200}, Case{"19.200 kbps", 19200},
                          Case{"10.417 kbps", 10417}, Case{"9600 bps", 9600}}) {
        auto run = runLdf(ldfWith("", c.speed));
        ASSERT_TRUE(run->result.ok) << c.speed;
        EXPECT_EQ(run->parser->busSpeed(), c.expected) << c.speed;
    }
    struct Delay {
        const char* line;
        int expected;
    };
    // Fractions are cut, so 7.5 gives 7, and the blank before the number is optional. An
    // unreadable delay gives 0 instead of failing.
    for (const Delay& d : {Delay{"  F delay 10 ms;", 10}, Delay{"F delay 7.5 ms ;", 7},
                           Delay{"F delay10ms;", 10}, Delay{"F delay x ms;", 0}})
        EXPECT_EQ(db::LdfParserClass::getCycleTime(d.line), d.expected) << d.line;
    struct Pid {
        int id, pid;
    };
    // The identifier keeps its six low bits and two parity bits are put on top: 0x01 sets both and
    // becomes 0xC1, 0x10 sets the lower one and becomes 0x50, 0x06 sets neither.
    for (const Pid& p : {Pid{0x00, 0x80}, Pid{0x01, 0xC1}, Pid{0x06, 0x06}, Pid{0x3C, 0x3C},
                         Pid{0x3D, 0x7D}, Pid{0x10, 0x50}, Pid{0x3F, 0xBF}})
        EXPECT_EQ(db::LdfParserClass::calcIdentParity(p.id), p.pid) << p.id;
}

TEST(LdfParser, NodesInTheirWrittenForms) {
    struct Case {
        const char* nodes;
        // The master comes first, then the slaves in file order. The master's two times are left
        // out, and a text without a node section gives an empty list.
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"Nodes {\n  Master: CEM, 5 ms, 0.1 ms;\n  Slaves: LSM, RSM;\n}\n", {"CEM", "LSM", "RSM"}},
        {"Nodes {\n  Master : CEM,5 ms, 0.1 ms ;\n  Slaves : LSM ;\n}\n", {"CEM", "LSM"}},
        {"Nodes {\n   Master:\n      Board,      /* Master node name */\n      1 ms,\n      0.1 "
         "ms;\n"
         "   Slaves:\n      NodeA,\n      NodeB;\n}\n",
         {"Board", "NodeA", "NodeB"}},
        {"Signals {\n}\n", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::LdfParserClass::getLinNodes(db::LdfParserClass::prepareLines(c.nodes)),
                  c.expected)
            << c.nodes;
}

TEST(LdfParser, LineEndsAndCommentsArePrepared) {
    // Covers the three kinds of line end in one text. Lines holding nothing but blanks or a
    // comment vanish, so later steps see no empty lines.
    auto lines = db::LdfParserClass::prepareLines("a\r\nb\rc\n\n  // x\n/* y */\n\t\nd");
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d"}));
}

// Two slaves with different addresses and a frame sent by S1, so the tests below can tell which
// slave was picked in each place.
const std::string kNadNodes =
    "Signals {\n  A: 8, 0, S1, M;\n}\nFrames {\n  F: 1, S1, 1 {\n    A, 0;\n  }\n}\n"
    "Diagnostic_frames {\n  MasterReq: 0x3c {\n    B0, 0;\n  }\n  SlaveResp: 0x3d {\n    C0, 0;\n  "
    "}\n}\n"
    "Node_attributes {\n  S1 {\n    configured_NAD = 0x11;\n  }\n  S2 {\n    configured_NAD = "
    "0x22;\n  }\n}\n";

TEST(LdfParser, TargetSlaveAndNads) {
    // Every node simulated: the fallback (first) slave for the block's NAD, the last node for
    // the diagnostic frames.
    auto all = runLdf(ldfWith(kNadNodes));
    ASSERT_TRUE(all->result.ok);
    EXPECT_EQ(all->parser->nad(), 0x11);
    EXPECT_EQ(test::frameNamed(*all->parser, "MasterReq")->nad, "22");
    EXPECT_EQ(test::frameNamed(*all->parser, "SlaveResp")->publisher, "S2");
    // The stored address follows the last node, unlike the parser's own 0x11. It is a number here,
    // while the frame holds the hex text 22.
    EXPECT_EQ(all->store->getInt(settings::keys::kLinNad), 0x22);
    EXPECT_EQ(all->store->getInt(settings::keys::kNadSelected), 0);
    EXPECT_EQ(all->store->getStringList(settings::keys::kNadList),
              (settings::StringList{"S1: 11", "S2: 22"}));

    // Leaving S1 out of the simulated nodes moves the diagnostic frame to its address, 11, whereas
    // the parser's own address stays as before.
    auto one = runLdf(ldfWith(kNadNodes), {"M", "S2"});
    EXPECT_EQ(one->parser->nad(), 0x11);
    EXPECT_EQ(test::frameNamed(*one->parser, "MasterReq")->nad, "11");
    EXPECT_EQ(one->store->getInt(settings::keys::kNadSelected), 0);
    // S1 is not simulated: its frame is received, the box does not answer it.
    EXPECT_EQ(test::frameNamed(*one->parser, "F")->direction, 2);
    EXPECT_EQ(one->parser->frameStructs()[0].responseMode, 16);
}

TEST(LdfParser, SettingsOfASuccessfulParse) {
    // The path has backslashes and a blank in the name. The name My Bus must still be cut out
    // correctly, as it goes into the database list, the selection and the JSON file name.
    auto run = runLdf(
        ldfWith(kNadNodes + "Schedule_tables {\n  Main {\n    F delay 10 ms;\n  }\n  Diag {\n"
                            "    MasterReq delay 10 ms;\n  }\n}\n"),
        {}, "C:\\ldf\\My Bus.ldf");
    ASSERT_TRUE(run->result.ok);
    using namespace settings::keys;
    EXPECT_EQ(run->store->getInt(kLinListCount), 3);
    EXPECT_EQ(run->store->getString(kCanLin), "LIN Variant");
    EXPECT_EQ(run->store->getBool(kCanLinSw), true);
    // Table names are stored in the order of the file, not sorted.
    EXPECT_EQ(run->store->getStringList(kSchedulerList), (settings::StringList{"Main", "Diag"}));
    EXPECT_EQ(run->store->getStringList(kLinDatabases), (settings::StringList{"My Bus"}));
    EXPECT_EQ(run->store->getString(kLinDatabasesSelected), "My Bus");
    EXPECT_EQ(run->result.databasePath, run->dir / "db" / "My Bus.json");
    // Diag schedules MasterReq but nothing schedules SlaveResp. That yields a message, not a
    // failure, and the blank at its end is part of the text.
    EXPECT_EQ(run->result.messages, (std::vector<std::string>{"no SlaveResp is scheduled "}));
}

}  // namespace
