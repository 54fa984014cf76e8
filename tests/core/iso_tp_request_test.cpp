/*
 * Checks the two steps that lead from stored settings to a device command for a diagnostic
 * request. isoTpTarget reads the store and yields a LIN flag and a request identifier;
 * isoTpRequestCommand takes such a target, hex request text and a transmit slot, and yields the
 * command text with its byte count. The second test writes its targets by hand, so it does not
 * depend on how settings are read.
 */
#include "brenox/diag/iso_tp_request.h"

#include <gtest/gtest.h>

#include <string>

#include "brenox/settings/keys.h"
#include "brenox/tx/transmit_slot.h"
#include "protocol_test_util.h"

using namespace brenox::diag;
namespace keys = brenox::settings::keys;

TEST(IsoTpRequest, TargetFromSettings) {
    struct Case {
        const char* name;
        const char* variant;  // nullptr: unset
        const char* channel;
        const char* tag;
        bool lin;
        // Hex digits without the 0x. channel0 takes the first part of the tag and channel1 the
        // third, but a tag with fewer than three parts gives 500 even for channel0.
        std::string identifier;
    } cases[] = {
        {"defaults", nullptr, nullptr, nullptr, false, "500"},
        {"channel0", "CAN Variant", "channel0", "0x7E0/0x7E8/0x18DA10F1/0x18DAF110", false, "7E0"},
        {"channel1 takes the third", "CAN Variant", "channel1", "0x7E0/0x7E8/0x18DA10F1/0x18DAF110",
         false, "18DA10F1"},
        {"fewer than three", "CAN Variant", "channel0", "0x7E0/0x7E8", false, "500"},
        {"no separator", "CAN Variant", "channel1", "0x7E0", false, "500"},
        {"lin ignores the tag", "LIN Variant", "channel1", "0x7E0/0x7E8/0x7E0/0x7E8", true, "3C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        brenox::test::ScratchStore s;
        // A null entry leaves its key unset, so the first case runs on a store without these
        // values.
        if (c.variant) s.store.setString(keys::kCanLin, c.variant);
        if (c.channel) s.store.setString(keys::kCanChannel, c.channel);
        if (c.tag) s.store.setString(keys::kIsoTpTag, c.tag);
        IsoTpTarget t = isoTpTarget(s.store);
        EXPECT_EQ(t.lin, c.lin);
        EXPECT_EQ(t.requestIdentifier, c.identifier);
    }
}

TEST(IsoTpRequest, ShortAndLongForms) {
    const IsoTpTarget can0{false, "channel0", "7E0"};
    const IsoTpTarget can1{false, "channel1", "18DA10F1"};
    const IsoTpTarget lin{true, "channel0", "3C"};
    // Two digits make a byte, so 46 digits are 23 bytes, written as hex 0017 in the command. The
    // lengths straddle the limits: on CAN 4 + 8 + 46 = 58 is below 60 while 48 digits reach 60; on
    // LIN 50 digits give 62, below 64, while 52 reach 64.
    const std::string r46(46, 'A'), r48(48, 'B'), r50(50, 'C'), r52(52, 'D');
    struct Case {
        const char* name;
        IsoTpTarget target;
        std::string request;
        std::string command;
        std::size_t byteCount;
    } cases[] = {
        {"padded to 8 digits", can0, "3E00", "SEND_MESSAGEchannel00002000007E03E000000", 2},
        {"blanks and case", can1, " 22 f1 90 ", "SEND_MESSAGEchannel1000318DA10F122F19000", 3},
        {"odd length counts whole bytes", can0, "3E0", "SEND_MESSAGEchannel00001000007E03E000000",
         1},
        {"eight digits unpadded", can0, "2EF19001", "SEND_MESSAGEchannel00004000007E02EF19001", 4},
        {"lin", lin, "22F190", "SEND_LIN_MESSAGE00030000003C22F19000", 3},
        // CAN: body of 4 + 8 + data must stay below 80 - 20.
        {"can longest short", can0, r46, "SEND_MESSAGEchannel00017000007E0" + r46, 23},
        {"can long form", can0, r48, "BIG_SEND_MESSAGEchannel00018000007E0" + r48, 24},
        // LIN: below 80 - 16.
        {"lin longest short", lin, r50, "SEND_LIN_MESSAGE00190000003C" + r50, 25},
        {"lin long form", lin, r52, "SOCKET_SEND_BIG_LIN_MESSAGE001A0000003C" + r52, 26},
        {"long form unpadded odd", can0, std::string(61, 'E'),
         "BIG_SEND_MESSAGEchannel0001E000007E0" + std::string(61, 'E'), 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        brenox::tx::TransmitSlot slot;
        RequestCommand got = isoTpRequestCommand(c.request, c.target, slot);
        EXPECT_EQ(got.text, c.command);
        EXPECT_EQ(got.byteCount, c.byteCount);
        // The count is also left in the slot, so both places must agree.
        EXPECT_EQ(slot.lastRequestLength, c.byteCount);
    }
}
