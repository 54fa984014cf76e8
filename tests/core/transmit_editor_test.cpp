/*
 * Checks the way from the texts typed on a transmit card to the command sent to the box. A
 * TransmitSlot holds the texts and its last sent length; the send functions turn it into a
 * TxAction with either a command or a message for the user, and sendButton looks at the connection
 * first. The input formatters tested at the end decide which edits reach the text fields at all.
 */
#include "brenox/tx/transmit_editor.h"

#include <gtest/gtest.h>

#include "brenox/settings/keys.h"
#include "brenox/tx/input_validators.h"
#include "protocol_test_util.h"

using namespace brenox::tx;

// A command is the channel, the byte count as four hex digits, the identifier filled up to eight
// digits, the data without dashes and, if a cycle was typed, "//" and the cycle. "AA-BB-CC" for
// 1A3 gives 0003, 000001A3, AABBCC. Identifier and data come out in upper case but the count in
// lower case, so 13 bytes are 000d.
TEST(TransmitEditor, CommandFromTheCardTexts) {
    struct Case {
        const char* name;
        bool lin;
        const char* id;
        const char* data;
        const char* cycle;
        const char* channel;
        std::string command;
        // Counts bytes, not typed digits: "ABC" is filled up to ABC0 and counts as 2.
        std::size_t lastLength;
    } cases[] = {
        {"cyclic", false, "1A3", "AA-BB-CC", "100", "channel0",
         "SEND_MESSAGEchannel00003000001A3AABBCC//100", 3},
        {"odd data gets a 0", false, "1A3", "ABC", "", "channel0",
         "SEND_MESSAGEchannel00002000001A3ABC0", 2},
        {"typed lower case", false, "7ff", "aa-bb", "", "channel1",
         "SEND_MESSAGEchannel10002000007FFAABB", 2},
        {"long identifier unshortened", false, "123456789", "01", "", "channel0",
         "SEND_MESSAGEchannel0000112345678901", 1},
        {"cycle 0 stops", false, "1", "01", "0", "channel0",
         "SEND_MESSAGEchannel000010000000101//0", 1},
        {"count in lower case", false, "18DAF110", "00112233445566778899AABBCC", "", "channel1",
         "SEND_MESSAGEchannel1000d18DAF11000112233445566778899AABBCC", 13},
        {"lin has no channel", true, "3C", "01-02", "20", "channel1",
         "SEND_LIN_MESSAGE00020000003C0102//20", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TransmitSlot slot;
        slot.setIdentifier(c.id);
        slot.setData(c.data);
        slot.setCycle(c.cycle);
        slot.channel = c.channel;
        TxAction a = sendBuildedMessage(slot, c.lin);
        EXPECT_EQ(a.command, c.command);
        EXPECT_FALSE(a.toast);
        EXPECT_EQ(slot.lastRequestLength, c.lastLength);
    }
}

// An action that cannot be carried out has an empty command and a toast with the reason.
TEST(TransmitEditor, NothingToSendAndNoPort) {
    TransmitSlot empty;
    empty.lastRequestLength = 7;
    empty.setIdentifier("1A3");
    TxAction a = sendBuildedMessage(empty, false);
    EXPECT_EQ(a.command, "");
    EXPECT_EQ(a.toast, "nothing to send");
    // The length of the last real request survives the failed attempt; it changes only when a
    // command is built.
    EXPECT_EQ(empty.lastRequestLength, 7u);

    TransmitSlot full;
    full.setIdentifier("1A3");
    full.setData("01");
    // The last argument is the state of the connection. It is checked even though this slot could
    // be sent, and with a connection the same slot gives its command.
    EXPECT_EQ(sendButton(full, false, false).toast, "ZurazaZur is not connected");
    EXPECT_EQ(sendButton(full, false, false).command, "");
    EXPECT_EQ(sendButton(full, false, true).command, "SEND_MESSAGEchannel00001000001A301");
    EXPECT_EQ(deleteButton(true).command, "RESET_ALL_DYNAMIC_MESSAGE");
    EXPECT_EQ(deleteButton(false).toast, "ZurazaZur is not connected");
    EXPECT_EQ(deleteButton(false).command, "");
}

// An empty store gives channel0, and a saved channel replaces what the slot held.
TEST(TransmitEditor, SlotFromSettingsAndCardCopy) {
    brenox::test::ScratchStore s;
    TransmitSlot slot;
    initChannel(slot, s.store);
    EXPECT_EQ(slot.channel, "channel0");
    s.store.setString(brenox::settings::keys::kCanChannel, "channel1");
    initChannel(slot, s.store);
    EXPECT_EQ(slot.channel, "channel1");

    // Blanks go from the identifier wherever they stand, and the 0x prefix with them, because the
    // slot keeps bare hex digits. The data is taken over with its dashes.
    copyFromCard(slot, " 0x18DA F110 ", "01-02-03");
    EXPECT_EQ(slot.identifier, "18DAF110");
    EXPECT_EQ(slot.data, "01-02-03");
}

// The formatter judges the whole new text, not the typed character, and on a refusal returns the
// old text with a message. Half-typed input such as "AA-b" or a lone "-" must pass, or a byte list
// could not be typed one key at a time; an empty text must pass so that a field can be cleared.
TEST(InputValidators, FormatterKeepsTheOldTextOnAnInvalidEdit) {
    struct Case {
        const char* name;
        // Held by reference, so the validators must outlive the table; they are objects at
        // namespace scope.
        const RegexValidator& validator;
        const char* oldText;
        const char* newText;
        const char* text;
        const char* toast;  // nullptr: accepted
    } cases[] = {
        {"hex", HexSubmitRegexValidator, "1A", "1Af", "1Af", nullptr},
        {"hex rejects dash", HexSubmitRegexValidator, "1A", "1A-", "1A", "Enter Valid Hex Number"},
        {"hex rejects 0x", HexSubmitRegexValidator, "0", "0x", "0", "Enter Valid Hex Number"},
        {"clearing is allowed", HexSubmitRegexValidator, "1A", "", "", nullptr},
        {"bytes", HexSubmitRegexValidator2, "AA", "AA-b", "AA-b", nullptr},
        {"bytes only dash", HexSubmitRegexValidator2, "", "-", "-", nullptr},
        {"bytes reject blank", HexSubmitRegexValidator2, "AA", "AA ", "AA",
         "Enter Valid Hex bytes separated with -"},
        {"number", NumberSubmitRegexValidator, "1", "10", "10", nullptr},
        {"number rejects hex", NumberSubmitRegexValidator, "1", "1A", "1", "Enter Valid Number"},
        {"number rejects sign", NumberSubmitRegexValidator, "", "-1", "", "Enter Valid Number"},
        {"number rejects non-ascii digit", NumberSubmitRegexValidator, "1", "1\xd9\xa3", "1",
         "Enter Valid Number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FormatResult r =
            ValidatorInputFormatter{c.validator}.formatEditUpdate(c.oldText, c.newText);
        EXPECT_EQ(r.text, c.text);
        if (c.toast) {
            EXPECT_EQ(r.toast, c.toast);
        } else {
            EXPECT_FALSE(r.toast);
        }
    }
}
