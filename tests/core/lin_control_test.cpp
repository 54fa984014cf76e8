/*
 * Checks how scheduler, NAD and baud rate choices become LIN command strings. The dialogs take
 * their starting state from a settings store, so a test fills the store before it builds the
 * dialog. Actions return an outcome whose command is optional: an empty one means nothing is to be
 * sent. The bool given to start, stop, send and linBaudrateOutcome says whether a port is there,
 * and with false no command comes back. Several tests then read the store again or build a second
 * dialog on it to see what was kept.
 */
#include "brenox/tx/lin_control.h"

#include <gtest/gtest.h>

#include "brenox/settings/keys.h"
#include "brenox/tx/input_validators.h"
#include "protocol_test_util.h"

using namespace brenox::tx;
namespace keys = brenox::settings::keys;
using brenox::settings::StringList;

TEST(SchedulerDialog, DefaultsStartStopAndStoredPosition) {
    brenox::test::ScratchStore s;
    SchedulerDialog d(s.store);
    EXPECT_EQ(d.names(), (StringList{"scheduler0", "scheduler1", "scheduler2", "scheduler3"}));
    EXPECT_EQ(d.activePosition(), 0);
    d.choose("scheduler2");
    DialogOutcome started = d.start(s.store, true);
    // The number sent is not the list position: position 2 goes out as 04, while the store keeps
    // the plain 2.
    EXPECT_EQ(started.command, "CONFIG_START_SCHEDULER04");
    EXPECT_TRUE(started.close);
    EXPECT_EQ(s.store.getInt(keys::kSchedulerActive), 2);

    // Stopping has no command word of its own; it goes out as a start of scheduler 00.
    EXPECT_EQ(d.stop(true).command, "CONFIG_START_SCHEDULER00");
    EXPECT_FALSE(d.stop(false).command);
    EXPECT_TRUE(d.cancel().close);
    EXPECT_FALSE(d.cancel().command);

    // Without a port nothing is sent or stored, and the dialog closes.
    d.choose("scheduler3");
    DialogOutcome offline = d.start(s.store, false);
    EXPECT_FALSE(offline.command);
    EXPECT_TRUE(offline.close);
    // Still the 2 from the first start: neither the stops nor the start without a port wrote a
    // position.
    EXPECT_EQ(s.store.getInt(keys::kSchedulerActive), 2);

    // Four default names allow positions 0 to 3. A stored value on either side of that range falls
    // back to 0 and is not clamped to the nearest end, so 4 shows 0 and not 3.
    struct Case {
        std::int64_t stored;
        int shown;
    } positions[] = {{-2, 0}, {-1, 0}, {3, 3}, {4, 0}, {99, 0}};
    for (auto p : positions) {
        s.store.setInt(keys::kSchedulerActive, p.stored);
        EXPECT_EQ(SchedulerDialog(s.store).activePosition(), p.shown) << p.stored;
    }
}

TEST(SchedulerDialog, LdfListFirstEqualNameAndEmptyList) {
    brenox::test::ScratchStore s;
    // "Normal" appears at 0 and 2. A stored position tells the two apart, but choosing by name
    // finds the first, so the position moves from 2 to 0.
    s.store.setStringList(keys::kSchedulerList, {"Normal", "Diag", "Normal"});
    s.store.setInt(keys::kSchedulerActive, 2);
    SchedulerDialog d(s.store);
    EXPECT_EQ(d.activePosition(), 2);
    d.choose("Normal");
    EXPECT_EQ(d.activePosition(), 0);
    d.choose("Missing");
    EXPECT_EQ(d.activePosition(), 0);

    // A stored empty list is not the same as an unset one: the default names do not step in, the
    // position is -1, and start yields no command even with a port.
    s.store.setStringList(keys::kSchedulerList, {});
    SchedulerDialog none(s.store);
    EXPECT_EQ(none.activePosition(), -1);
    EXPECT_FALSE(none.start(s.store, true).command);
}

TEST(NadDialog, ListModeAddresses) {
    // The address is the hex text after the last colon, so "A:B: 12" gives 12. It is sent as two
    // uppercase digits: "5" becomes 05 and "7f" becomes 7F. Text that is not hex or exceeds FF
    // gives no command.
    struct Case {
        const char* name;
        StringList list;  // empty: unset
        std::int64_t selected;
        std::optional<std::string> command;
        int shown;
    } cases[] = {
        {"default first", {}, 0, "INIT_NAD_CHAR2A", 0},
        {"default second", {}, 1, "INIT_NAD_CHARAA", 1},
        {"single digit", {"Slave1: 5", "Slave2: 7F"}, 0, "INIT_NAD_CHAR05", 0},
        {"second entry", {"Slave1: 5", "Slave2: 7f"}, 1, "INIT_NAD_CHAR7F", 1},
        {"stored position past the list", {"Slave1: 5", "Slave2: 7F"}, 5, "INIT_NAD_CHAR05", 0},
        {"negative position", {"Slave1: 5"}, -1, "INIT_NAD_CHAR05", 0},
        {"address not hex", {"Slave1: zz"}, 0, std::nullopt, 0},
        {"address above a byte", {"Slave1: 1FF"}, 0, std::nullopt, 0},
        {"name holds a colon", {"A:B: 12"}, 0, "INIT_NAD_CHAR12", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        brenox::test::ScratchStore s;
        if (!c.list.empty()) s.store.setStringList(keys::kNadList, c.list);
        s.store.setInt(keys::kNadSelected, c.selected);
        NadDialog d(s.store);
        EXPECT_FALSE(d.typedMode());
        EXPECT_EQ(d.switchLabel(), "customize");
        EXPECT_EQ(d.selected(), c.shown);
        DialogOutcome out = d.send(s.store, true);
        EXPECT_EQ(out.command, c.command);
        // After a send the store holds the position shown, so a stored 5 or -1 has been replaced
        // by 0.
        EXPECT_EQ(s.store.getInt(keys::kNadSelected), c.shown);
    }
}

TEST(NadDialog, TypedModeAndModeSwitch) {
    brenox::test::ScratchStore s;
    NadDialog d(s.store);
    // The switch is stored at once, without a send, which is why the dialog reopened below starts
    // in typed mode.
    d.toggleMode(s.store);
    EXPECT_TRUE(d.typedMode());
    EXPECT_EQ(s.store.getBool(keys::kNadSelectedBo), true);
    EXPECT_EQ(d.switchLabel(), "from LDF");
    EXPECT_EQ(d.typedText(), "FF");  // "0xFF" shown without "0x"

    // 1F is accepted as it stands; adding another F makes 1FF, which is above a byte and turns
    // into FF. Neither edit returns a message, unlike the invalid digit in "FG", which leaves the
    // old text in place.
    EXPECT_FALSE(d.editTyped("1F"));
    EXPECT_FALSE(d.editTyped("1FF"));
    EXPECT_EQ(d.typedText(), "FF");
    EXPECT_EQ(d.editTyped("FG"), "Enter Valid Hex Number");
    EXPECT_EQ(d.typedText(), "FF");
    EXPECT_FALSE(d.editTyped("5"));

    // Without a port the text is still stored.
    EXPECT_FALSE(d.send(s.store, false).command);
    EXPECT_EQ(s.store.getString(keys::kNadSelectedEdited), "5");
    EXPECT_EQ(d.send(s.store, true).command, "INIT_NAD_CHAR05");

    // Empty text is a valid entry and counts as address 0.
    EXPECT_FALSE(d.editTyped(""));
    EXPECT_EQ(d.send(s.store, true).command, "INIT_NAD_CHAR00");

    // A stored prefix and lowercase digits are accepted; the field shows them without "0x" and in
    // uppercase.
    s.store.setString(keys::kNadSelectedEdited, "0x3b");
    NadDialog reopened(s.store);
    EXPECT_TRUE(reopened.typedMode());
    EXPECT_EQ(reopened.typedText(), "3B");
}

TEST(NadDialog, TypedFieldCapsAtFf) {
    struct Case {
        const char* oldText;
        const char* newText;
        const char* text;
    } cases[] = {
        {"1F", "1FF", "FF"}, {"FF", "FFF", "FF"},  {"0F", "0FF", "0FF"},
        {"10", "100", "FF"}, {"00", "000", "000"}, {"A", "a", "a"},
    };
    // The cap goes by value, not by length: "100" is 256 and becomes FF, while "0FF" is 255 and
    // keeps its three characters. Lowercase input is left as typed.
    for (const auto& c : cases) {
        FormatResult r = formatNadEdit(c.oldText, c.newText);
        EXPECT_EQ(r.text, c.text) << c.newText;
        EXPECT_FALSE(r.toast);
    }
    // A leading-zero text still sends one byte.
    EXPECT_EQ(nadFromText("0FF"), 0xFF);
}

TEST(LinBaudrate, RangeAndMalformedTexts) {
    struct Case {
        const char* text;
        std::optional<std::string> command;
    } cases[] = {
        {"2400", "LIN_BAUDRATE00002400"},
        {"20000", "LIN_BAUDRATE00020000"},
        {"19200", "LIN_BAUDRATE00019200"},
        {"2399", std::nullopt},
        {"20001", std::nullopt},
        {"", std::nullopt},
        {"fast", std::nullopt},
        {"19200.5", std::nullopt},
        {" 19200", std::nullopt},
        {"-19200", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    // Both limits belong to the range, and the rate is padded to eight digits: 2400 becomes
    // 00002400. A space, sign, fraction or a number too large for 64 bits gets the same message as
    // a rate out of range.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        BaudrateOutcome out = linBaudrateOutcome(c.text, true);
        EXPECT_EQ(out.command, c.command);
        if (c.command) {
            EXPECT_FALSE(out.toast);
            EXPECT_FALSE(linBaudrateOutcome(c.text, false).command);
        } else {
            EXPECT_EQ(out.toast, "Please select baudrate between 2400 and 20000");
        }
    }

    brenox::test::ScratchStore s;
    EXPECT_EQ(storedLinBaudrate(s.store), "19200");
    // The setting is a number but comes back as text, with 19200 standing in while it is unset.
    s.store.setInt(keys::kLinBaudrate, 9600);
    EXPECT_EQ(storedLinBaudrate(s.store), "9600");
}
