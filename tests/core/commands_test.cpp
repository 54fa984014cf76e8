/*
 * Pins the exact text or bytes that the cmd builders produce, so a changed width, separator or
 * letter case shows up as a failing string. Most builders are called directly with fixed arguments
 * and compared with a literal. The greeting and writeAllParameters also take values from a
 * settings store, and a fresh scratch store keeps one case from leaking into the next. The
 * position lookups belong to the same path: writeAllParameters reads a text such as a bit rate
 * from the settings and sends its position in a table.
 */
#include "brenox/link/commands.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "brenox/link/protocol_texts.h"
#include "brenox/settings/keys.h"
#include "protocol_test_util.h"

using namespace brenox::link;
using namespace std::chrono;
namespace keys = brenox::settings::keys;

namespace {
const std::vector<std::uint8_t> kAbc = {0xAA, 0xBB, 0xCC};
// The prefix and the length differ on purpose. isoTpTag must drop an optional 0x and pad each
// identifier to eight digits, so 7E8 gives 000007E8 and 0x1 gives 00000001.
const std::array<std::string_view, 4> kIsoTpIds = {"0x7E0", "7E8", "0x18DA00F1", "0x1"};
// The blank in the second name must survive, because the names are separated by a line feed and
// not by spaces.
const std::vector<std::string> kTasks = {"actions1", "wake up"};
// Filter identifiers go out without padding, as 1A3 and 7DF, unlike the eight digits used in the
// send commands.
const std::vector<std::uint32_t> kFilterIds = {0x1A3, 0x7DF};
}  // namespace

// The send rows fix one layout: command word, channel, count as four hex digits, identifier as
// eight hex digits, data. Count 3 with identifier 0x1A3 gives 0003 and 000001A3. LIN commands have
// no channel. A cycle time follows as // and a decimal number, and a cycle of 0 is still written
// as //0, which differs from passing none. HexCase::Lower reaches the count only: 12 becomes 000c
// while the identifier stays 000007FF. The text variants pad a short identifier but pass a
// nine-digit one and an odd number of data digits through uncut.
TEST(Commands, TableRendersEveryCommand) {
    // Some numbers are shifted before they are written. The scheduler index goes out as index plus
    // 2 in two hex digits, so 0 gives 02 and 14 gives 10, which leaves 00 free for stopScheduler.
    // actionsSelected adds 1 and uses four hex digits, so 9 gives 000A. listenOnlyBus writes its
    // bus as a single hex digit, 11 as B, followed by the flag. Baud rate positions and the LIN
    // rate are decimal, the latter padded to eight digits.
    struct Case {
        const char* name;
        std::string actual;
        std::string expected;
    } cases[] = {
        {"greeting", cmd::applGreeting("ABCDEFGHIJKLMNO", 2024y / 3 / 7),
         "ABCDEFGHIJKLMNO20240307"},
        {"start sending", cmd::startSending("channel1"), "START_SENDINGchannel1"},
        {"config", cmd::sendBrenoxConfig(), "SEND_BRENOX_CONFIG"},
        {"reset", cmd::resetCommand(), "RESET_COMMAND"},
        {"stop tasks", cmd::stopAllTasks(), "STOP_ALL_TASKS"},
        {"send", cmd::sendMessage("channel0", 3, 0x1A3, kAbc),
         "SEND_MESSAGEchannel00003000001A3AABBCC"},
        {"send cyclic", cmd::sendMessage("channel0", 3, 0x1A3, kAbc, 100u),
         "SEND_MESSAGEchannel00003000001A3AABBCC//100"},
        {"send stop cycle", cmd::sendMessage("channel1", 12, 0x18DAF100, kAbc, 0u),
         "SEND_MESSAGEchannel1000C18DAF100AABBCC//0"},
        {"send lower count", cmd::sendMessage("channel1", 12, 0x7FF, kAbc, {}, HexCase::Lower),
         "SEND_MESSAGEchannel1000c000007FFAABBCC"},
        {"send lin", cmd::sendLinMessage(3, 0x3C, kAbc), "SEND_LIN_MESSAGE00030000003CAABBCC"},
        {"send lin cyclic", cmd::sendLinMessage(3, 0x3C, kAbc, 20u),
         "SEND_LIN_MESSAGE00030000003CAABBCC//20"},
        {"big send", cmd::bigSendMessage("channel0", 0x4A, 0x7E0, kAbc),
         "BIG_SEND_MESSAGEchannel0004A000007E0AABBCC"},
        {"big lin", cmd::socketSendBigLinMessage(0x4A, 0x3C, kAbc),
         "SOCKET_SEND_BIG_LIN_MESSAGE004A0000003CAABBCC"},
        {"reset dynamic", cmd::resetAllDynamicMessage(), "RESET_ALL_DYNAMIC_MESSAGE"},
        {"send text", cmd::sendMessageText("channel0", 3, "1A3", "AABBCC", "100", HexCase::Lower),
         "SEND_MESSAGEchannel00003000001A3AABBCC//100"},
        {"send text long id", cmd::sendMessageText("channel1", 0x1A, "123456789", "AB"),
         "SEND_MESSAGEchannel1001A123456789AB"},
        {"send text odd data", cmd::sendMessageText("channel0", 1, "7E0", "3E0"),
         "SEND_MESSAGEchannel00001000007E03E0"},
        {"lin text", cmd::sendLinMessageText(2, "3C", "ABC0", "0", HexCase::Lower),
         "SEND_LIN_MESSAGE00020000003CABC0//0"},
        {"big text", cmd::bigSendMessageText("channel1", 0x2A, "18DA00F1", "22F190"),
         "BIG_SEND_MESSAGEchannel1002A18DA00F122F190"},
        {"big lin text", cmd::socketSendBigLinMessageText(0x2A, "0000003C", "22F190"),
         "SOCKET_SEND_BIG_LIN_MESSAGE002A0000003C22F190"},
        {"filter", cmd::setZurazazurFilter(kFilterIds), "SET_ZURAZAZUR_FILTER1A3\n7DF\n\t"},
        {"filter empty", cmd::setZurazazurFilter({}), "SET_ZURAZAZUR_FILTER\n\t"},
        {"scheduler first", cmd::configStartScheduler(0), "CONFIG_START_SCHEDULER02"},
        {"scheduler 14", cmd::configStartScheduler(14), "CONFIG_START_SCHEDULER10"},
        {"scheduler stop", cmd::stopScheduler(), "CONFIG_START_SCHEDULER00"},
        {"nad", cmd::initNadChar(5), "INIT_NAD_CHAR05"},
        {"nad hex", cmd::initNadChar(0x7F), "INIT_NAD_CHAR7F"},
        {"channel", cmd::setChannel("channel1"), "SET_CHANNELchannel1"},
        {"listen only", cmd::listenOnlyBus(1, true), "LISTEN_ONLY_BUS11"},
        {"listen sim", cmd::listenOnlyBus(0, false), "LISTEN_ONLY_BUS00"},
        {"listen hex", cmd::listenOnlyBus(11, false), "LISTEN_ONLY_BUSB0"},
        {"connection", cmd::connectionType(1), "CONNECTION_TYPE1"},
        {"action", cmd::actionsSelected(9), "ACTIONS_SELECTED000A"},
        {"tasks", cmd::actionsTasks(kTasks), "ACTIONS_TASKSactions1\nwake up0"},
        {"sleep on", cmd::sleepMessage(true), "SLEEP_MESSAGE1"},
        {"sleep off", cmd::sleepMessage(false), "SLEEP_MESSAGE0"},
        {"wifi", cmd::wifiMode(1, "LAB", "secret"), "WIFI_MODE1CONFIG_STATIONLAB//secret"},
        {"wifi empty pass", cmd::wifiMode(0, "ZURAZAZUR", ""),
         "WIFI_MODE0CONFIG_STATIONZURAZAZUR//"},
        {"flash ok", cmd::flashWasOk(), "FLASH_WAS_OK"},
        {"variant can", cmd::setVariant("CAN Variant"), "SET_VARIANTC"},
        {"variant lin", cmd::setVariant("LIN Variant"), "SET_VARIANTL"},
        {"variant other", cmd::setVariant(""), "SET_VARIANTC"},
        {"can rate", cmd::canBaudrate(7), "CAN_BAUDRATE7"},
        {"can rate unknown", cmd::canBaudrate(-1), "CAN_BAUDRATE-1"},
        {"fd rate", cmd::canFdBaudrate(20), "CAN_FD_BAUDRATE20"},
        {"brs on", cmd::canFdPrefTag(true), "CANFD_PREF_TAG1"},
        {"brs off", cmd::canFdPrefTag(false), "CANFD_PREF_TAG0"},
        {"fd payload", cmd::can1FdPayload(7), "CAN1_FD_payload7"},
        {"isotp payload", cmd::isoTpPayload(3), "isoTp_payload3"},
        {"isotp ids", cmd::isoTpTag(kIsoTpIds), "ISOTP_TAG000007E0000007E818DA00F100000001"},
        {"lin rate", cmd::linBaudrate(19200), "LIN_BAUDRATE00019200"},
        {"lin rate low", cmd::linBaudrate(2400), "LIN_BAUDRATE00002400"},
        {"reset box", cmd::resetBoxVariant(), "RESET_BOX_VARIANT"},
        {"read all", cmd::readAll("1F", "00020000050122F1"), "READ_ALL001F00020000050122F1"},
        {"write all", cmd::writeAll("A0B1", "0003"), "WRITE_ALLA0B10003"},
    };
    // The row name is streamed because all rows share this one assertion. EXPECT lets the
    // remaining rows run after a mismatch.
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

// 70000 is 0x00011170, so the four length bytes are 70 11 01 00, lowest first. The result is a
// byte vector because the length is raw binary, not digits as in the other commands, and may
// contain zero bytes.
TEST(Commands, StartOtaCarriesTheLengthLittleEndian) {
    std::vector<std::uint8_t> expected = {'S', 'T', 'A',  'R',  'T',  '_', 'O',
                                          'T', 'A', 0x70, 0x11, 0x01, 0x00};
    EXPECT_EQ(cmd::startOta(70000), expected);
}

// Month and day take two digits each. The year is padded to two digits only, not four: 999 stays
// 999 and 7 becomes 07, so the date part is eight characters long only for four-digit years.
TEST(Commands, GreetingDateIsPaddedDecimal) {
    struct Case {
        year_month_day date;
        const char* expected;
    } cases[] = {
        {2024y / 12 / 31, "W20241231"},
        {2025y / 1 / 5, "W20250105"},
        {year(999) / 10 / 10, "W9991010"},
        {year(7) / 2 / 3, "W070203"},
    };
    for (const auto& c : cases) EXPECT_EQ(cmd::applGreeting("W", c.date), c.expected);
}

TEST(Commands, GreetingWordComesFromTheSettings) {
    brenox::test::ScratchStore s;
    std::string standard = cmd::applGreeting(s.store, 2024y / 3 / 7);
    EXPECT_EQ(standard, std::string(brenox::settings::defaults::kApplGreeting) + "20240307");
    // 15 characters of greeting word plus 8 of date. The replacement word below also has 15
    // characters, so the total stays 23.
    EXPECT_EQ(standard.size(), 15u + 8u);
    s.store.setString(keys::kApplGreeting, "OTHERGREETINGXX");
    EXPECT_EQ(cmd::applGreeting(s.store, 2024y / 3 / 7), "OTHERGREETINGXX20240307");
    // Today's date changes from run to run, so only the length can be checked.
    EXPECT_EQ(cmd::applGreetingToday(s.store).size(), 23u);
}

// A lookup returns the zero-based position of an exactly matching text and -1 for a miss. The
// position is what goes out in the baud rate and payload commands, so reordering a table would
// change the meaning of the numbers sent. The same text can hit in one table and miss in another:
// 500KBITS is 5 for CAN but -1 for CAN FD.
TEST(ValueTables, PositionsAndMisses) {
    EXPECT_EQ(texts::kCanFdBitRates.size(), 21u);
    struct Case {
        int (*lookup)(std::string_view);
        std::string_view text;
        int expected;
    } cases[] = {
        {canBitRatePosition, "25KBITS", 0},         {canBitRatePosition, "50KBITS ", 1},
        {canBitRatePosition, "50KBITS", -1},  // the trailing blank is part of the text
        {canBitRatePosition, "500KBITS", 5},        {canBitRatePosition, "1MBITS", 7},
        {canBitRatePosition, "2MBITS", -1},         {canFdBitRatePosition, "CAN 500K 500K", 0},
        {canFdBitRatePosition, "CAN 250K 1M5", 12}, {canFdBitRatePosition, "CAN 125K 500K", 20},
        {canFdBitRatePosition, "500KBITS", -1},     {payloadSizePosition, "CAN_PLSIZE_8", 0},
        {payloadSizePosition, "CAN_PLSIZE_64", 7},  {payloadSizePosition, "CAN_PLSIZE_9", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.lookup(c.text), c.expected) << "'" << c.text << "'";
}

// The expected text is a concatenation of single commands without separators, in a fixed order.
// Bad settings are handled in two ways. An unknown CAN rate is still sent, as position -1, while
// an unusable identifier list or LIN rate drops its whole command and leaves the others in place.
TEST(Commands, WriteAllParametersFollowsTheSettings) {
    using Store = brenox::settings::SettingsStore;
    // Each setup changes only the settings its case is about. Whatever it leaves alone falls back
    // to the defaults shown in the first case.
    struct Case {
        const char* name;
        std::function<void(Store&)> setup;
        const char* expected;
    } cases[] = {
        {"defaults", [](Store&) {},
         "WRITE_ALL_PARAMETERS"
         "SET_VARIANTC"
         "CONNECTION_TYPE0"
         "ISOTP_TAG00000500000005010000050000000501"
         "CAN_FD_BAUDRATE0"
         "CAN_BAUDRATE5"
         "LIN_BAUDRATE00019200"
         "CANFD_PREF_TAG0"
         "CAN1_FD_payload0"
         "isoTp_payload0"},
        {"unknown can rate", [](Store& s) { s.setString(keys::kCanBaudrate, "33KBITS"); },
         "WRITE_ALL_PARAMETERS"
         "SET_VARIANTC"
         "CONNECTION_TYPE0"
         "ISOTP_TAG00000500000005010000050000000501"
         "CAN_FD_BAUDRATE0"
         "CAN_BAUDRATE-1"
         "LIN_BAUDRATE00019200"
         "CANFD_PREF_TAG0"
         "CAN1_FD_payload0"
         "isoTp_payload0"},
        {"all set",
         [](Store& s) {
             // Every value here differs from its default, so each part of the expected text has to
             // come from the store. The texts turn into positions: CAN 1000K 8M is 19,
             // CAN_PLSIZE_64 is 7 and CAN_PLSIZE_12 is 1.
             s.setString(keys::kCanLin, "LIN Variant");
             s.setInt(keys::kConnectionType, 1);
             s.setString(keys::kIsoTpTag, "0x7E0/0x7E8/0x18DA00F1/0x18DAF100");
             s.setString(keys::kCanFdBaudrate, "CAN 1000K 8M");
             s.setString(keys::kCanBaudrate, "50KBITS ");
             s.setString(keys::kLinBaudrate, "20000");
             s.setString(keys::kCanFdPrefTag, "1");
             s.setString(keys::kCan1FdPayload, "CAN_PLSIZE_64");
             s.setString(keys::kIsoTpPayload, "CAN_PLSIZE_12");
         },
         "WRITE_ALL_PARAMETERS"
         "SET_VARIANTL"
         "CONNECTION_TYPE1"
         "ISOTP_TAG000007E0000007E818DA00F118DAF100"
         "CAN_FD_BAUDRATE19"
         "CAN_BAUDRATE1"
         "LIN_BAUDRATE00020000"
         "CANFD_PREF_TAG1"
         "CAN1_FD_payload7"
         "isoTp_payload1"},
        {"no slash, lin out of range",
         [](Store& s) {
             s.setString(keys::kIsoTpTag, "0x500");
             // One above the 20000 that the previous case still sends, so the two cases together
             // fix the upper limit.
             s.setString(keys::kLinBaudrate, "20001");
         },
         "WRITE_ALL_PARAMETERS"
         "SET_VARIANTC"
         "CONNECTION_TYPE0"
         "CAN_FD_BAUDRATE0"
         "CAN_BAUDRATE5"
         "CANFD_PREF_TAG0"
         "CAN1_FD_payload0"
         "isoTp_payload0"},
        // Regression: an identifier list with fewer than four parts must not be read past its end.
        {"short isotp list, lin not a number",
         [](Store& s) {
             s.setString(keys::kIsoTpTag, "0x500/0x501");
             s.setString(keys::kLinBaudrate, "fast");
         },
         "WRITE_ALL_PARAMETERS"
         "SET_VARIANTC"
         "CONNECTION_TYPE0"
         "CAN_FD_BAUDRATE0"
         "CAN_BAUDRATE5"
         "CANFD_PREF_TAG0"
         "CAN1_FD_payload0"
         "isoTp_payload0"},
        // An imported settings file may hold numbers where texts are usual.
        {"imported kinds",
         [](Store& s) {
             // The kinds are swapped against the other cases: the connection type is stored as
             // text and the LIN rate as a number. Both must still be read, giving 1 and 00002400.
             s.setString(keys::kConnectionType, "1");
             s.setInt(keys::kLinBaudrate, 2400);
         },
         "WRITE_ALL_PARAMETERS"
         "SET_VARIANTC"
         "CONNECTION_TYPE1"
         "ISOTP_TAG00000500000005010000050000000501"
         "CAN_FD_BAUDRATE0"
         "CAN_BAUDRATE5"
         "LIN_BAUDRATE00002400"
         "CANFD_PREF_TAG0"
         "CAN1_FD_payload0"
         "isoTp_payload0"},
    };
    for (const auto& c : cases) {
        // Created inside the loop, so a setting from an earlier case cannot hide a missing
        // default.
        brenox::test::ScratchStore s;
        c.setup(s.store);
        EXPECT_EQ(cmd::writeAllParameters(s.store), c.expected) << c.name;
    }
}
