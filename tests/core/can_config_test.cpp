// The CAN configuration block and the initial payloads of cyclic messages.
#include "brenox/db/can_config.h"

#include <gtest/gtest.h>

#include "dbc_test_util.h"

namespace {

using namespace brenox::db;
using Bytes = std::vector<std::uint8_t>;

// Reads four bytes, lowest first. The top byte is widened to unsigned before the shift so that it
// can reach the sign bit, and four 0xFF bytes come out as -1. at() throws on a short block instead
// of reading past it.
std::int32_t le32(const Bytes& b, std::size_t at) {
    return static_cast<std::int32_t>(b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 |
                                     static_cast<std::uint32_t>(b.at(at + 3)) << 24);
}

// Does no range check: at + n must not exceed the size of b.
std::string textAt(const Bytes& b, std::size_t at, std::size_t n) {
    return std::string(b.begin() + at, b.begin() + at + n);
}

Bytes parseFixtureBlock(brenox::db::NodeSelection selection, std::string channel = "channel0") {
    DbcFileParser p;
    auto r = p.parseFile("/local/block.json", BRENOX_FIXTURES_DIR "/dbc/block.dbc", true, channel,
                         std::move(selection), "");
    EXPECT_TRUE(r.contains("ZurazaZurData")) << r.dump();
    // A missing entry gives an empty block, so the callers' size checks or at() calls fail instead
    // of working on stray data.
    return r.value("ZurazaZurData", Bytes{});
}

TEST(CanConfigBlock, FieldByField) {
    const Bytes b = parseFixtureBlock({{"Engine", true}, {"Brake", false}, {"Gateway", true}});
    // The 271 bytes are 57 for the header and both id lists, two cyclic messages of 100 each, and
    // 14 for the file name text.
    ASSERT_EQ(b.size(), 271u);
    EXPECT_EQ(textAt(b, 0, 21), "CONFIG_CAN_IDchannel0");
    EXPECT_EQ(le32(b, 21), 271);
    EXPECT_EQ(le32(b, 25), 250000);
    EXPECT_EQ(le32(b, 29), 0);
    // Receive list: messages with a simulated receiver; transmit list: isTx.
    EXPECT_EQ(le32(b, 33), 256);
    // Both lists have no count in front and end with -1, so the place of what follows depends on
    // their lengths. Id 256 stands in both.
    EXPECT_EQ(le32(b, 37), 512);
    EXPECT_EQ(le32(b, 41), -1);
    EXPECT_EQ(le32(b, 45), 256);
    EXPECT_EQ(le32(b, 49), 0x300);
    EXPECT_EQ(le32(b, 53), -1);

    struct Cyclic {
        std::int32_t fields[9];  // id, cycle, fast, delay, il, start delay, nm, nmh, dlc
        std::map<std::size_t, std::uint8_t> payload;  // non-zero bytes
    } expected[] = {
        {{256, 100, 0, 0, 1, 0, 0, 0, 8}, {{0, 0x34}, {1, 0x12}, {4, 0xAB}, {5, 0xC0}}},
        {{0x300, 20, 5, 3, 0, 7, 0, 0, 8}, {{1, 0x50}}},
    };
    // The transmit list's end mark at 53 takes four bytes. A cyclic message is nine 32-bit fields,
    // 36 bytes, and then a payload area of 64 bytes whatever its dlc, which gives the step of 100.
    std::size_t at = 57;
    for (const Cyclic& c : expected) {
        for (std::size_t k = 0; k < 9; ++k) EXPECT_EQ(le32(b, at + 4 * k), c.fields[k]) << k;
        for (std::size_t k = 0; k < 64; ++k) {
            auto it = c.payload.find(k);
            // Bytes not named in the expectation must be 0, including those after the message's
            // eight data bytes.
            EXPECT_EQ(b.at(at + 36 + k), it == c.payload.end() ? 0 : it->second)
                << "id " << c.fields[0] << " byte " << k;
        }
        at += 100;
    }
    EXPECT_EQ(textAt(b, at, b.size() - at), "FILE_NAMEblock");

    auto back = readCanConfigBlock(b);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->receiveIds, (std::vector<std::int32_t>{256, 512}));
    EXPECT_EQ(back->transmitIds, (std::vector<std::int32_t>{256, 0x300}));
    EXPECT_EQ(back->cyclic.size(), 2u);
    EXPECT_EQ(back->databaseName, "block");
}

TEST(CanConfigBlock, NoSimulatedReceiverPutsTheEndMarkAfterTheFdFlag) {
    const Bytes b = parseFixtureBlock({{"Engine", false}, {"Brake", false}, {"Gateway", false}});
    EXPECT_EQ(le32(b, 33), -1);
    // Nothing transmitted either: no cyclic messages.
    EXPECT_EQ(le32(b, 37), -1);
    // With both lists empty, two end marks stand at 33 and 37 and the name follows at 41, so the
    // length field has to shrink with the block.
    EXPECT_EQ(textAt(b, 41, b.size() - 41), "FILE_NAMEblock");
    EXPECT_EQ(le32(b, 21), static_cast<std::int32_t>(b.size()));
}

TEST(CanConfigBlock, ChannelByteIsPatchedBeforeSending) {
    Bytes b = parseFixtureBlock({});
    for (auto [setting, expected] : {std::pair{"channel1", '1'}, {"channel0", '0'}, {"", '1'}}) {
        // The same block is patched again and again, so the digit must be overwritten in both
        // directions.
        patchChannelByte(b, setting);
        EXPECT_EQ(b.at(kCanChannelByte), expected) << setting;
    }
    // The header text has its channel digit at index 20, so a block of 20 bytes ends just before
    // it and must stay untouched.
    Bytes tiny(20, 0);
    patchChannelByte(tiny, "channel1");
    EXPECT_EQ(tiny, Bytes(20, 0));
}

// A cycle time attribute must be present, but the positive value may come from elsewhere: a cycle
// time of 0 is not enough alone, yet it is together with NmMessage 1. GenMsgILSupport without a
// cycle time does not make the message cyclic.
TEST(CanConfigBlock, CyclicMessagesNeedACycleTimeAndAPositiveValue) {
    struct Case {
        const char* attributes;
        bool cyclic;
    } cases[] = {
        {"BA_ \"GenMsgILSupport\" BO_ 1 1;", false},
        {"BA_ \"GenMsgCycleTime\" BO_ 1 0;", false},
        {"BA_ \"GenMsgCycleTime\" BO_ 1 0;\nBA_ \"NmMessage\" BO_ 1 1;", true},
        {"BA_ \"GenMsgCycleTimeFast\" BO_ 1 10;", true},
    };
    for (const Case& c : cases) {
        auto run = brenox::test::parseDbcText("BO_ 1 M: 8 E\n SG_ A : 0|8@1+ (1,0) [0|0] \"\" E\n" +
                                              std::string(c.attributes) + "\n");
        ASSERT_FALSE(run.failed()) << run.error();
        EXPECT_EQ(run.parser->ilMessages.size(), c.cyclic ? 1u : 0u) << c.attributes;
    }
}

// Little-endian signals grow upwards from the start bit: 0x05 at bit 12 sets bits 12 and 14, so
// byte 1 is 0x50. Big-endian ones put their highest bit at the start bit and run down, then go on
// at bit 7 of the next byte: 0xAB from bit 12 leaves its top five bits, 0x15, in byte 1 and the
// last three, 011, at the top of byte 2 as 0x60.
TEST(CanInitialPayload, EachSignalByItsOwnByteOrder) {
    struct Case {
        const char* name;
        std::int64_t startBit, length;
        bool bigEndian;
        std::int64_t value;
        std::map<std::size_t, std::uint8_t> bytes;  // non-zero bytes
    } cases[] = {
        {"little-endian byte across a byte boundary", 12, 8, false, 0x05, {{1, 0x50}}},
        {"little-endian 16 bits", 0, 16, false, 0x1234, {{0, 0x34}, {1, 0x12}}},
        {"big-endian 16 bits from bit 7", 7, 16, true, 0x1234, {{0, 0x12}, {1, 0x34}}},
        {"big-endian 8 bits from the middle of a byte", 12, 8, true, 0xAB, {{1, 0x15}, {2, 0x60}}},
        {"big-endian 4 bits inside one byte", 5, 4, true, 0xF, {{0, 0x3C}}},
        {"negative value fills the length", 8, 12, false, -1, {{1, 0xFF}, {2, 0x0F}}},
        {"bits past 64 bytes are dropped", 508, 8, false, 0xFF, {{63, 0xF0}}},
        {"big-endian bits past 64 bytes are dropped", 511, 16, true, 0xFFFF, {{63, 0xFF}}},
        {"start bit beyond the payload", 4000, 8, false, 0xFF, {}},
        {"huge length stops at the payload end", 504, 0x7FFFFFFF, false, 1, {{63, 0x01}}},
    };
    for (const Case& c : cases) {
        CanSignalObj s;
        s.startBit = c.startBit;
        s.bitLength = c.length;
        s.bigEndian = c.bigEndian;
        s.startValue = c.value;
        // Packs one signal alone, so a stray bit cannot be hidden by another signal. The loop
        // below covers the whole payload, and bytes the case does not name must be 0.
        auto p = packInitialPayload({s});
        for (std::size_t k = 0; k < p.size(); ++k) {
            auto it = c.bytes.find(k);
            EXPECT_EQ(p[k], it == c.bytes.end() ? 0 : it->second) << c.name << " byte " << k;
        }
    }
}

}  // namespace
