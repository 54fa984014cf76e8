// Schedule tables, event-triggered and sporadic frames: the name-matching and entry-counting
// faults that shifted or mislabelled entries, and the cases without a rule of their own.
#include <gtest/gtest.h>

#include <fstream>

#include "ldf_test_util.h"

using namespace brenox;
using test::ldfWith;
using test::runLdf;

namespace {

using Bytes = std::array<std::uint8_t, 8>;
constexpr Bytes kIdle{0, 0, 0, 0, 0, 0, 0, 0xFF};

// The data rows of the LDF's own tables (after the two built-in rows).
std::vector<db::LinScheduleData> ownRows(const db::LdfParserClass& p) {
    return {p.scheduleData().begin() + 2, p.scheduleData().end()};
}

const std::string kFrames =
    "Signals {\n  V: 8, 0, S1, M;\n  VS: 8, 0, S2, M;\n}\n"
    "Frames {\n  EXV_VoltageState: 0x02, S2, 1 {\n    VS, 0;\n  }\n  EXV_Voltage: 0x01, S1, 1 {\n  "
    "  V, 0;\n  }\n}\n";

TEST(LdfSchedule, EveryCountedLineWritesOneEntry) {
    // No Diagnostic_frames: "MasterReq" is no frame and nothing else names it with a "{".
    auto run = runLdf(
        ldfWith(kFrames + "Schedule_tables {\n  T1 {\n    EXV_Voltage delay 10 ms;\n"
                          "    MasterReq delay 20 ms;\n  }\n  T2 {\n    MasterReq delay 30 ms;\n"
                          "  }\n  T3 {\n    EXV_VoltageState delay 40 ms;\n  }\n}\n"));
    ASSERT_TRUE(run->result.ok);
    const auto& p = *run->parser;
    std::size_t counted = 2;
    for (std::size_t t = 2; t < p.scheduleDescs().size(); ++t)
        counted += p.scheduleDescs()[t].entryCount;
    ASSERT_EQ(p.scheduleData().size(), counted);
    auto rows = ownRows(p);
    // An unknown entry that no line describes with a "{" is a pause of its own delay.
    EXPECT_EQ(rows[1].frameIndex, -1);
    EXPECT_EQ(rows[1].delay, 20);
    EXPECT_EQ(rows[1].data, kIdle);
    EXPECT_EQ(rows[2].frameIndex, -1);
    EXPECT_EQ(rows[2].delay, 30);
    EXPECT_EQ(rows[2].data, kIdle);
    // T3's entry is where T3 starts, not one row earlier.
    EXPECT_EQ(rows[3].frameIndex, 0);
    EXPECT_EQ(rows[3].delay, 40);
    EXPECT_EQ(p.scheduleDescs()[3].kind, 2);
}

TEST(LdfSchedule, UnknownEntriesArePausesUnlessALineDescribesThem) {
    // "Custom { ... }" is described by its own line: it repeats the previous entry of its table
    // (idle when first). "Gap" is described nowhere: it is idle with its own delay, also right
    // after a command whose bytes it must not send again.
    auto run = runLdf(ldfWith(
        kFrames + "Diagnostic_frames {\n  MasterReq: 0x3c {\n    MasterReqB0, 0;\n  }\n}\n"
                  "Schedule_tables {\n  T1 {\n    FreeFormat { 1, 2, 3, 4, 5, 6, 7, 8 } delay 10 ms;\n"
                  "    Gap delay 15 ms;\n    Custom { x, Pub } delay 25 ms;\n  }\n"
                  "  T2 {\n    Custom { x, Pub } delay 35 ms;\n    EXV_Voltage delay 5 ms;\n"
                  "    Custom { x, Pub } delay 45 ms;\n  }\n}\n"));
    ASSERT_TRUE(run->result.ok);
    struct Row {
        bool idle;
        int delay;  // of the entry as written to the block
    };
    const Row expected[] = {{false, 10}, {true, 15}, {true, 15}, {true, 35}, {false, 5}, {false, 5}};
    auto rows = ownRows(*run->parser);
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(rows[k].frameIndex == -1, expected[k].idle);
        EXPECT_EQ(rows[k].delay, expected[k].delay);
        if (expected[k].idle) {
            EXPECT_EQ(rows[k].data, kIdle);
        }
    }
    EXPECT_EQ(rows[0].data, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(rows[5].frameIndex, rows[4].frameIndex);
}

TEST(LdfSchedule, AssignFrameIdOfAnUnknownFrameIsAPauseNotARepeat) {
    // Right after a command: the entry must not send that command's bytes again.
    auto run = runLdf(ldfWith(
        kFrames + "Diagnostic_frames {\n  MasterReq: 0x3c {\n    B0, 0;\n  }\n}\n"
                  "Node_attributes {\n  S1 {\n    configured_NAD = 0x21;\n  }\n}\n"
                  "Schedule_tables {\n  T1 {\n    SaveConfiguration { S1 } delay 10 ms;\n"
                  "    AssignFrameId { S1, Missing } delay 20 ms;\n"
                  "    FreeFormat { 1, 2, 3, 4, 5, 6, 7, 8 } delay 30 ms;\n"
                  "    AssignFrameId { S1, Gone } delay 40 ms;\n  }\n}\n"));
    ASSERT_TRUE(run->result.ok);
    auto rows = ownRows(*run->parser);
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t k : {1u, 3u}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(rows[k].frameIndex, -1);
        EXPECT_EQ(rows[k].data, kIdle);
        EXPECT_EQ(rows[k].delay, int(k + 1) * 10);
    }
    EXPECT_EQ(rows[0].data, (Bytes{0x21, 0x01, 0xB6, 0, 0, 0, 0, 0xFF}));
    // The entry still shows in the scheduler's list.
    EXPECT_EQ(run->parser->schedulerElements()[1].frameName, "AssignFrameId");
}

TEST(LdfSchedule, FramesAreFoundByExactName) {
    auto run = runLdf(ldfWith(
        kFrames +
        "Event_triggered_frames {\n  ET: T2, 0x10, EXV_Voltage;\n}\n"
        "Schedule_tables {\n  T1 {\n    EXV_VoltageState delay 5 ms;\n"
        "    EXV_Voltage delay 15 ms;\n  }\n  T2 {\n    EXV_Voltage delay 25 ms;\n  }\n}\n"));
    ASSERT_TRUE(run->result.ok);
    const auto& p = *run->parser;
    EXPECT_EQ(test::frameNamed(p, "EXV_Voltage")->cycleTime, 15);
    EXPECT_EQ(test::frameNamed(p, "EXV_VoltageState")->cycleTime, 5);
    auto rows = ownRows(p);
    EXPECT_EQ(rows[0].frameIndex, 0);
    EXPECT_EQ(rows[1].frameIndex, 1);
    EXPECT_EQ(test::frameNamed(p, "ET")->associatedFrames, std::vector<int>{1});
    EXPECT_EQ(p.frameStructs()[2].extraData, (Bytes{1, 1, 3, 0, 0, 0, 0, 0}));
}

TEST(LdfSchedule, EachEventFrameGetsItsOwnCollisionTable) {
    auto run = runLdf(
        ldfWith(kFrames +
                "Event_triggered_frames {\n  E1: R1, 0x10, EXV_Voltage;\n"
                "  E2: R2, 0x11, EXV_VoltageState, EXV_Voltage;\n  E3: R, 0x12, EXV_Voltage;\n}\n"
                "Schedule_tables {\n  Main {\n    E1 delay 10 ms;\n  }\n"
                "  R2 { // resolves E2\n    EXV_VoltageState delay 10 ms;\n  }\n"
                "  R1 {\n    EXV_Voltage delay 10 ms;\n  }\n}\n"));
    ASSERT_TRUE(run->result.ok);
    const auto& d = run->parser->frameStructs();
    EXPECT_EQ(d[2].extraData, (Bytes{1, 1, 4, 0, 0, 0, 0, 0}));  // R1 is table 2 + 2
    EXPECT_EQ(d[3].extraData, (Bytes{2, 0, 1, 3, 0, 0, 0, 0}));  // R2, comment removed
    EXPECT_EQ(d[4].extraData,
              (Bytes{1, 1, 0, 0, 0, 0, 0, 0}));  // "R" is a prefix of both: no table
    EXPECT_EQ(run->parser->scheduleNames(), (std::vector<std::string>{"Main", "R2", "R1"}));
}

TEST(LdfSchedule, NodeConfigurationCommands) {
    const std::string body =
        kFrames +
        "Diagnostic_frames {\n  MasterReq: 0x3c {\n    B0, 0;\n  }\n}\n"
        "Node_attributes {\n  S1 {\n    configured_NAD = 0x21;\n    initial_NAD = 0x01;\n"
        "    product_id = 0x4A4F, 0x4841;\n    configurable_frames {\n      EXV_Voltage;\n      "
        "Nowhere;\n"
        "      EXV_VoltageState;\n    }\n  }\n  S2 {\n    configured_NAD = 0x22;\n    product_id = "
        "0x1E, 0x2;\n  }\n}\n"
        "Schedule_tables {\n  Cfg {\n"
        "    AssignNAD { S1 } delay 10 ms;\n"
        "    AssignNAD { S2 } delay 10 ms;\n"
        "    SaveConfiguration { S1 } delay 10 ms;\n"
        "    DataDump { S1, 0x10, 0x80, x, 0xFF } delay 10 ms;\n"
        "    FreeFormat { 0x3C, 0xB2, 0, 1, 2, 3, 4, 5 } delay 10 ms;\n"
        "    AssignFrameIdRange { S1, 0 } delay 10 ms;\n"
        "    AssignFrameIdRange { S1, 1, 0x01, 0x10 } delay 10 ms;\n"
        "    ConditionalChangeNAD { 0x7F, 1 } delay 10 ms;\n"
        "    AssignFrameId { S2, EXV_VoltageState } delay 10 ms;\n"
        "  }\n}\n";
    auto run = runLdf(ldfWith(body));
    ASSERT_TRUE(run->result.ok);
    struct Row {
        int frameIndex;
        Bytes data;
    };
    const Row expected[] = {
        {-1, {0x01, 0x06, 0xB0, 0x4F, 0x4A, 0x41, 0x48, 0x21}},
        // No initial_NAD: the node still answers on its configured NAD.
        {-1, {0x22, 0x06, 0xB0, 0x1E, 0x00, 0x02, 0x00, 0x22}},
        {2, {0x21, 0x01, 0xB6, 0, 0, 0, 0, 0xFF}},
        {2, {0x21, 0x06, 0xB4, 0x10, 0x80, 0xFF, 0, 0xFF}},
        {2, {0x3C, 0xB2, 0, 1, 2, 3, 4, 5}},
        // Configurable frames in order; a name that is no frame keeps its slot as 0xFF.
        {2, {0x21, 0x06, 0xB7, 0xC1, 0xFF, 0x42, 0, 0xFF}},
        {2, {0x21, 0x06, 0xB7, 0x01, 0xC1, 0x50, 0, 0xFF}},
        {-1, kIdle},
        {2, kIdle},
    };
    auto rows = ownRows(*run->parser);
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k].frameIndex, expected[k].frameIndex) << "row " << k;
        EXPECT_EQ(rows[k].data, expected[k].data) << "row " << k;
    }
    const auto& lines = run->parser->schedulerElements();
    EXPECT_EQ(lines[0].frameName, "AssignNAD");
    EXPECT_EQ(lines[2].frameName, "MasterReq");
    EXPECT_EQ(lines[2].publisher, "M");
    EXPECT_EQ(lines[8].publisher, "S2");
    // The sleep entry of the second built-in table points at MasterReq.
    EXPECT_EQ(run->parser->scheduleData()[1].frameIndex, 2);
}

TEST(LdfSchedule, CasesWithoutARule) {
    // No MasterReq frame for SaveConfiguration, an unknown AssignFrameId frame first in its table,
    // a sporadic frame with nine frames: no crash, nothing outside the block's fields.
    std::string sporadic = "Sporadic_frames {\n  SP: EXV_Voltage";
    for (int k = 0; k < 8; ++k) sporadic += k % 2 ? ", EXV_Voltage" : ", EXV_VoltageState";
    sporadic += ";\n}\n";
    auto run = runLdf(ldfWith(
        kFrames + sporadic +
        "Schedule_tables {\n  A {\n    AssignFrameId { S1, Missing } delay 10 ms;\n"
        "    SaveConfiguration { S1 } delay 20 ms;\n  }\n  B {\n    SP delay 5 ms;\n  }\n}\n"));
    ASSERT_TRUE(run->result.ok);
    const auto& p = *run->parser;
    auto rows = ownRows(p);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].frameIndex, -1);
    EXPECT_EQ(rows[0].data, kIdle);
    EXPECT_EQ(rows[1].frameIndex, -1);
    EXPECT_EQ(p.schedulerElements()[1].publisher, "M");
    EXPECT_EQ(rows[2].frameIndex, 2);
    EXPECT_EQ(p.frameStructs()[2].extraData, (Bytes{7, 1, 0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(run->result.diagnostics.front(), "sporadicFramesParser length is more then 8");
    // SaveConfiguration goes out as a master request, so only SlaveResp is missing.
    EXPECT_EQ(run->result.messages, (std::vector<std::string>{"no SlaveResp is scheduled "}));
}

}  // namespace
