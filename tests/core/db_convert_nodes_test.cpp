// The nodes `brenox-tool db convert --nodes` hands to the parse, and what they do to the block.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "brenox/db/dbc_parser.h"
#include "brenox/util/atomic_file.h"
#include "node_choice.h"

using namespace brenox;
namespace fs = std::filesystem;

namespace {

// The path climbs two levels from the fixtures folder into sim/assets, so these tests read the
// demo database itself and not a copy kept with the fixtures.
const fs::path kDemoDbc =
    fs::path(BRENOX_FIXTURES_DIR) / ".." / ".." / "sim" / "assets" / "demo_can.dbc";
// Order matters in both lists: the expected flags and names below are compared by position, and
// the LIN cases count on the master standing first.
const std::vector<std::string> kCanNodes = {"Engine", "Brake", "Body", "Gateway"};
const std::vector<std::string> kLinNodes = {"Master", "SlaveA", "SlaveB"};

// Drops the names and keeps the order, so an expected choice can be written as a plain row of
// booleans; the names are compared separately.
std::vector<bool> flags(const db::NodeChoices& nodes) {
    std::vector<bool> out;
    for (const auto& n : nodes) out.push_back(n.second);
    return out;
}

// Reads four bytes, lowest first: 40 01 00 00 gives 0x140, and four FF bytes give -1, the mark
// that ends a list. The top byte is made unsigned before its shift, because a value from 0x80 up
// would otherwise run into the sign bit of int. A read past the end throws through at().
std::int32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::int32_t>(b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 |
                                     static_cast<std::uint32_t>(b.at(at + 3)) << 24);
}

// Sets leave order and repeats in the block out of the comparison; only which identifiers occur
// counts.
struct BlockLists {
    std::set<std::int32_t> receive, transmit, cyclic;
};

// The receive, transmit and cyclic identifiers of a CAN configuration block.
BlockLists listsOf(const std::vector<std::uint8_t>& b) {
    BlockLists l;
    // The receive list begins at byte 33 and the transmit list follows it directly, each a run of
    // 4-byte identifiers closed by -1.
    std::size_t at = 33;
    for (; le32(b, at) != -1; at += 4) l.receive.insert(le32(b, at));
    // The first step skips the -1 that closed the receive list; without it the transmit list would
    // look empty.
    for (at += 4; le32(b, at) != -1; at += 4) l.transmit.insert(le32(b, at));
    // The search runs backwards for the last FILE_NAME, which bounds the cyclic records, as those
    // are not read up to an end mark.
    const std::size_t fileName = std::string(b.begin(), b.end()).rfind("FILE_NAME");
    // Cyclic records are 100 bytes long with the identifier in the first four. A record counts
    // only if it fits whole before the file name.
    for (at += 4; at + 100 <= fileName; at += 100) l.cyclic.insert(le32(b, at));
    return l;
}

// Parses the demo database from its path or from its text already in memory, and returns the
// configuration block. The checks are EXPECT because ASSERT cannot be used in a function that
// returns a value; a missing block is reported and comes back empty.
std::vector<std::uint8_t> demoBlock(const db::NodeChoices& nodes, bool fromFile) {
    std::string text;
    EXPECT_TRUE(util::readWholeFile(kDemoDbc, text));
    db::DbcFileParser parser;
    auto r = parser.parseFile("/local/demo_can.json", fromFile ? kDemoDbc.string() : text, fromFile,
                              "channel0", db::NodeSelection(nodes.begin(), nodes.end()), "");
    EXPECT_TRUE(r.contains("ZurazaZurData")) << r.dump();
    return r.value("ZurazaZurData", std::vector<std::uint8_t>{});
}

}  // namespace

TEST(DbConvertNodes, ChoicesSetTheSimulatedNodes) {
    // A null error marks a choice that must succeed. The rows also fix the grammar: names are
    // case-sensitive, and "all" or "none" is accepted as the first item but not after NAME=1.
    struct Case {
        const char* choice;
        bool lin;
        std::vector<bool> simulated;
        const char* error;  // part of the error text, or null
    } cases[] = {
        {"all", false, {true, true, true, true}, nullptr},
        {"none", false, {false, false, false, false}, nullptr},
        {"none,Gateway=1", false, {false, false, false, true}, nullptr},
        {"Engine=0, Body=0", false, {false, true, false, true}, nullptr},   // the rest as "all"
        {"all,Brake=0,Brake=1", false, {true, true, true, true}, nullptr},  // left to right
        {"Engine=0,Brake=0,Body=0,Gateway=1", false, {false, false, false, true}, nullptr},
        {"none", true, {true, false, false}, nullptr},  // the LIN master stays simulated
        {"none,SlaveB=1", true, {true, false, true}, nullptr},
        {"Master=0", true, {}, "LIN master"},
        {"gateway=1",
         false,
         {},
         "no node gateway in the database (nodes: Engine Brake Body "
         "Gateway)"},
        {"Gateway=yes", false, {}, "expected NAME=0 or NAME=1"},
        {"Gateway", false, {}, "expected NAME=0 or NAME=1"},
        {"Engine=1,all", false, {}, "expected NAME=0 or NAME=1"},
        {"Engine=1,,Body=0", false, {}, "empty item"},
        {"", false, {}, "empty item"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        std::string error;
        auto nodes = tool::chooseNodes(c.choice, c.lin ? kLinNodes : kCanNodes, c.lin, error);
        if (c.error) {
            EXPECT_FALSE(nodes);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        // Stops here on failure, since the lines below dereference the result.
        ASSERT_TRUE(nodes) << error;
        EXPECT_EQ(flags(*nodes), c.simulated);
        // The names come back in database order, whatever order the choice text used.
        for (std::size_t i = 0; i < nodes->size(); ++i)
            EXPECT_EQ((*nodes)[i].first, (c.lin ? kLinNodes : kCanNodes)[i]);
    }
}

// Without --nodes the tool's block is the one the application builds for the demo database:
// its text parsed with every node simulated.
TEST(DbConvertNodes, DefaultBlockIsTheApplicationsDemoBlock) {
    auto names = db::DbcFileParser::selectableNodes(
        db::DbcFileParser::readNodes(kDemoDbc.string(), true).value_or(std::vector<std::string>{}));
    // Guards the comparison below: an unreadable file turns into an empty name list and fails
    // here.
    ASSERT_EQ(names.size(), 6u);
    std::string error;
    auto tool = tool::chooseNodes("all", names, false, error);
    ASSERT_TRUE(tool) << error;
    // One side reads the file and the other gets its text, so the block must not depend on the way
    // the source came in either.
    EXPECT_EQ(demoBlock(*tool, true), demoBlock(db::selectAllNodes(names), false));
}

// Only the gateway simulated: the box transmits the gateway's messages (and keeps only their
// cycles); the others come from the bus, and the box receives those the gateway listens to.
TEST(DbConvertNodes, GatewayOnlyBlock) {
    auto names = db::DbcFileParser::selectableNodes(
        db::DbcFileParser::readNodes(kDemoDbc.string(), true).value_or(std::vector<std::string>{}));
    std::string error;
    auto gateway = tool::chooseNodes("none,Gateway=1", names, false, error);
    ASSERT_TRUE(gateway) << error;
    BlockLists l = listsOf(demoBlock(*gateway, true));
    // 0x7DF is transmitted but absent from the cyclic set below, so a sent message need not have a
    // cyclic record.
    EXPECT_EQ(l.transmit, (std::set<std::int32_t>{0x140, 0x1A0, 0x18FEF100, 0x7DF}));
    EXPECT_EQ(l.cyclic, (std::set<std::int32_t>{0x140, 0x1A0, 0x18FEF100}));
    EXPECT_EQ(l.receive, (std::set<std::int32_t>{0xC9, 0xD1, 0xF1, 0x120, 0x130, 0x220, 0x300,
                                                 0x3E0, 0x600, 0x501, 0x7E8}));

    // The counter-checks: with every node simulated 20 identifiers are transmitted instead of
    // four, and with none the transmit list ends at once.
    BlockLists all = listsOf(demoBlock(db::selectAllNodes(names), true));
    EXPECT_EQ(all.transmit.size(), 20u);
    EXPECT_TRUE(
        listsOf(demoBlock(*tool::chooseNodes("none", names, false, error), true)).transmit.empty());
}
