/*
 * Builds the box's information block and greeting byte by byte and runs them through the parser,
 * the greeting record handler and the start-up check. The start-up check gets the whole receive
 * buffer on each call and answers with the number of bytes it has used up, or with nothing while
 * it still needs more. Its outcome then holds the parsed block, the command to send and the toast.
 * The last test takes channel and greeting from a settings store instead of arguments.
 */
#include "brenox/link/box_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brenox/link/protocol_texts.h"
#include "brenox/link/record.h"
#include "brenox/link/startup_check.h"
#include "brenox/settings/keys.h"
#include "protocol_test_util.h"

using namespace brenox::link;
namespace keys = brenox::settings::keys;
namespace defaults = brenox::settings::defaults;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Firmware "2.1.4", mode as given, MAC 0A:1B:2C:3D:4E:5F, hardware "01.15", 87 % free.
Bytes infoBlock(std::uint8_t mode, std::size_t size = kBoxInfoBlockSize) {
    // Bytes no field covers stay 0xEE, so a field read at a wrong offset or with a wrong length
    // shows up. The firmware text fills bytes 2 to 6, the mode 7, the MAC 9 to 14, the hardware
    // text 15 to 19 and the free percentage 20.
    Bytes b(kBoxInfoBlockSize, 0xEE);
    const std::string fw = "2.1.4", hw = "01.15";
    std::copy(fw.begin(), fw.end(), b.begin() + 2);
    b[7] = mode;
    const Bytes mac = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
    std::copy(mac.begin(), mac.end(), b.begin() + 9);
    std::copy(hw.begin(), hw.end(), b.begin() + 15);
    b[20] = 87;
    // Cuts the tail off after the fields are written, so a shorter block keeps its remaining
    // fields at the same offsets.
    b.resize(size);
    return b;
}

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

TEST(BoxInfo, ParsesEveryField) {
    auto info = parseBoxInfo(infoBlock(4));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->firmwareVersion, "2.1.4");
    EXPECT_EQ(info->mode, 4);
    EXPECT_EQ(info->macText(), "0A:1B:2C:3D:4E:5F");
    EXPECT_EQ(info->hardwareVersion, "01.15");
    EXPECT_EQ(info->freeStorageText(), "87%");

    // A block cut before its last field is refused rather than read past its end.
    EXPECT_TRUE(parseBoxInfo(infoBlock(4, kBoxInfoFieldsSize)));
    EXPECT_FALSE(parseBoxInfo(infoBlock(4, kBoxInfoFieldsSize - 1)));
}

TEST(BoxInfo, StandaloneModes) {
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
    // never end.
    for (int mode = 0; mode < 256; ++mode)
        EXPECT_EQ(parseBoxInfo(infoBlock(static_cast<std::uint8_t>(mode)))->standalone(),
                  mode == 2 || mode == 6)
            << mode;
}

TEST(BoxInfo, HardwareVersionIsStored) {
    brenox::test::ScratchStore s;
    storeBoxInfo(*parseBoxInfo(infoBlock(0)), s.store);
    EXPECT_EQ(s.store.getString(keys::kHwVersion), "01.15");
}

TEST(BoxInfo, GreetingRecordOnlyWithItsOwnIdentifier) {
    // The greeting has 18 bytes, so a block cut to 46 fills the data area exactly. The cut removes
    // filler only, which is why the result can be compared with the full block's below.
    Bytes data = concat({text(defaults::kBoxGreeting), infoBlock(2, 46)});
    ASSERT_EQ(data.size(), kDataAreaSize);
    for (std::uint32_t id : {kStatusGreeting, 0xF5F55FB3u}) {
        auto record = encodeRecord({.identifier = id, .data = data});
        auto reply = onGreetingRecord(RecordView(record.data()), "channel1");
        if (id == kStatusGreeting) {
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->command, "START_SENDINGchannel1");
            EXPECT_EQ(reply->boxInfo, *parseBoxInfo(infoBlock(2)));
        } else {
            EXPECT_FALSE(reply) << "0xF5F55FB3 is an ordinary frame";
        }
    }
}

TEST(StartupCheck, DecidesFromTheFirstBytes) {
    const Bytes greeting = text(defaults::kBoxGreeting);
    const Bytes junk(5, 0x00);
    const Bytes record(kRecordSize, 0x41);
    // 30 junk bytes, the greeting, the block: the first 88 bytes hold only 40 of the block.
    const Bytes late = concat({Bytes(30, 0), greeting, infoBlock(2)});
    // A result is the count of leading bytes the check has used: 82 is the 18-byte greeting plus
    // the 64-byte block, 87 adds five junk bytes and leaves the record behind them, and 112 is 30
    // + 18 + 64. A result of 0 means that a decision was made but the bytes belong to the record
    // stream, while nullopt means wait.
    struct Case {
        const char* name;
        std::vector<Bytes> deliveries;  // start-up buffer as it grows, one call each
        std::vector<std::optional<std::size_t>> results;
        bool greeted;
        const char* command;
    } cases[] = {
        {"greeting and block",
         {concat({greeting, infoBlock(2)})},
         {82},
         true,
         "START_SENDINGchannel1"},
        {"greeting after junk",
         {concat({junk, greeting, infoBlock(2), record})},
         {87},
         true,
         "START_SENDINGchannel1"},
        {"block arrives later",
         {Bytes(late.begin(), late.begin() + 88), late},
         {std::nullopt, 112},
         true,
         "START_SENDINGchannel1"},
        {"no greeting", {record}, {0}, false, "SEND_BRENOX_CONFIG"},
        {"less than one record",
         {Bytes(40, 0x41), record},
         {std::nullopt, 0},
         false,
         "SEND_BRENOX_CONFIG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartupCheck check(std::string(defaults::kBoxGreeting), "channel1");
        // The returned callable works on the check itself: calling it is what fills the outcome
        // read below.
        StartupHandOver handOver = check.handOver();
        for (std::size_t i = 0; i < c.deliveries.size(); ++i)
            EXPECT_EQ(handOver(c.deliveries[i]), c.results[i]) << "call " << i;
        const auto& out = check.outcome();
        EXPECT_TRUE(out.finished);
        EXPECT_EQ(out.boxInfo.has_value(), c.greeted);
        if (c.greeted) {
            EXPECT_EQ(*out.boxInfo, *parseBoxInfo(infoBlock(2)));
        }
        EXPECT_EQ(out.commands, std::vector<std::string>{c.command});
        EXPECT_EQ(out.toast, texts::kToastConnected);
        // Finished checks stay finished and add nothing.
        EXPECT_EQ(handOver(record), c.results.back());
        EXPECT_EQ(out.commands.size(), 1u);
    }
}

TEST(StartupCheck, ChannelAndGreetingFromTheSettings) {
    brenox::test::ScratchStore s;
    s.store.setString(keys::kCanChannel, "channel1");
    s.store.setString(keys::kBoxGreeting, "SOMEOTHERBOXHELLOX");
    EXPECT_EQ(startChannelText(s.store), "channel1");
    Bytes bytes = concat({text("SOMEOTHERBOXHELLOX"), infoBlock(0)});
    StartupCheck canCheck(s.store);
    // The optional is true once a decision is made, whatever byte count it holds.
    EXPECT_TRUE(canCheck(bytes));
    EXPECT_EQ(canCheck.outcome().commands, std::vector<std::string>{"START_SENDINGchannel1"});

    // The stored channel is still channel1, so the LIN variant has to override it. A new check is
    // built because the first one has already finished.
    s.store.setString(keys::kCanLin, "LIN Variant");
    EXPECT_EQ(startChannelText(s.store), "channel0");
    StartupCheck linCheck(s.store);
    EXPECT_TRUE(linCheck(bytes));
    EXPECT_EQ(linCheck.outcome().commands, std::vector<std::string>{"START_SENDINGchannel0"});
}
