/*
 * Checks how a block of settings bytes read from the box is taken over into the settings store.
 * applyBoxSettings reads fields at fixed offsets, turns codes into setting texts or numbers, and
 * leaves a key alone when its field is unset or out of range. The tests mostly start from a
 * complete block, change one field, apply it to a fresh store and read the keys back. The result
 * tells the caller whether the bus variant changed and which commands must then be sent.
 */
#include "brenox/link/settings_sync.h"

#include <gtest/gtest.h>

#include <vector>

#include "brenox/link/record.h"
#include "brenox/settings/keys.h"
#include "protocol_test_util.h"

using namespace brenox::link;
namespace keys = brenox::settings::keys;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A 64-byte settings block with every field unset.
Bytes unsetBlock() { return Bytes(kDataAreaSize, 0xFF); }

// Gives every field a usable value. One-byte fields hold codes and the others take four bytes
// each, so the first identifier fills bytes 5 to 8. Bytes from 31 on stay 0xFF.
Bytes fullBlock() {
    Bytes b = unsetBlock();
    b[0] = 0;  // CAN
    b[1] = 1;
    b[2] = 12;
    b[3] = 1;
    b[4] = 7;
    storeLe32(&b[5], 0x7E0);
    storeLe32(&b[9], 0x7E8);
    storeLe32(&b[13], 0x18DA00F1);
    // Written in small letters below as well as capitals here; the stored text has capitals for
    // both, as the number alone is kept in the block.
    storeLe32(&b[17], 0x18daf100);
    storeLe32(&b[21], 19200);
    storeLe32(&b[25], 0xAB12);
    b[29] = 3;
    b[30] = 2;
    return b;
}

}  // namespace

TEST(SettingsSync, StoresEveryField) {
    brenox::test::ScratchStore s;
    auto result = applyBoxSettings(fullBlock(), s.store);
    // The store has no variant yet, which counts as CAN, so a block that says CAN is no change.
    EXPECT_FALSE(result.variantChanged);
    EXPECT_TRUE(result.commands.empty());
    auto& st = s.store;
    EXPECT_EQ(st.getString(keys::kCanBaudrate), "50KBITS ");  // trailing blank kept
    // Code 12 is a position in the table of FD rates. The payload codes work the same way: 7 gives
    // CAN_PLSIZE_64 and 2 gives CAN_PLSIZE_16.
    EXPECT_EQ(st.getString(keys::kCanFdBaudrate), "CAN 250K 1M5");
    EXPECT_EQ(st.getBool(keys::kCanFdPrefTag0), true);
    EXPECT_EQ(st.getString(keys::kCan1FdPayload), "CAN_PLSIZE_64");
    EXPECT_EQ(st.getString(keys::kIsoTpTag), "0x7E0/0x7E8/0x18DA00F1/0x18DAF100");
    // The LIN rate is stored as decimal text, while the UART value below is stored as hexadecimal
    // with a 0x prefix.
    EXPECT_EQ(st.getString(keys::kLinBaudrate), "19200");
    EXPECT_EQ(st.getString(keys::kConfigureUartTag), "0xAB12");
    EXPECT_EQ(st.getInt(keys::kSchedulerActive), 1);
    EXPECT_EQ(st.getString(keys::kIsoTpPayload), "CAN_PLSIZE_16");
}

TEST(SettingsSync, UnsetFieldsLeaveSettingsAlone) {
    // One byte to spoil in an otherwise complete block, and the key that must then stay absent.
    struct Case {
        const char* name;
        std::size_t offset;
        std::uint8_t value;
        std::string_view key;
    } cases[] = {
        {"can rate 255", 1, 255, keys::kCanBaudrate},
        {"fd rate 255", 2, 255, keys::kCanFdBaudrate},
        {"fd on 255", 3, 255, keys::kCanFdPrefTag0},
        {"payload 255", 4, 255, keys::kCan1FdPayload},
        {"schedule 255", 29, 255, keys::kSchedulerActive},
        {"isotp payload 255", 30, 255, keys::kIsoTpPayload},
        // Positions past the end of their table name no value; they must not be read.
        {"can rate past table", 1, 8, keys::kCanBaudrate},
        {"fd rate past table", 2, 21, keys::kCanFdBaudrate},
        {"payload past table", 4, 8, keys::kCan1FdPayload},
        {"isotp payload past table", 30, 200, keys::kIsoTpPayload},
        {"unknown variant", 0, 7, keys::kCanLin},
    };
    for (const auto& c : cases) {
        brenox::test::ScratchStore s;
        Bytes block = fullBlock();
        block[c.offset] = c.value;
        applyBoxSettings(block, s.store);
        // The store starts empty, so a value under this key could only have come from the spoiled
        // byte.
        EXPECT_FALSE(s.store.get(c.key).has_value()) << c.name;
    }

    brenox::test::ScratchStore s;
    s.store.setString(keys::kCanBaudrate, "125KBITS");
    EXPECT_FALSE(applyBoxSettings(unsetBlock(), s.store).variantChanged);
    // An unset block must not add any key, not even with a default value.
    EXPECT_EQ(s.store.getKeys(), std::vector<std::string>{std::string(keys::kCanBaudrate)});
    EXPECT_EQ(s.store.getString(keys::kCanBaudrate), "125KBITS");
}

TEST(SettingsSync, FirstIsoTpIdentifierUnsetSkipsAllFour) {
    brenox::test::ScratchStore s;
    s.store.setString(keys::kIsoTpTag, "0x500/0x501/0x500/0x501");
    Bytes block = fullBlock();
    // The other three identifiers are still valid, but the first one alone decides whether the
    // whole text is rewritten.
    storeLe32(&block[5], 0xFFFFFFFF);
    applyBoxSettings(block, s.store);
    EXPECT_EQ(s.store.getString(keys::kIsoTpTag), "0x500/0x501/0x500/0x501");
}

TEST(SettingsSync, ScheduleCodeIsShiftedByTwo) {
    // The stored number is the code minus 2 and may be negative: 0 gives -2. The largest code is
    // 254, which gives 252, since 255 means unset.
    for (auto [code, active] : {std::pair{3, 1}, {2, 0}, {0, -2}, {254, 252}}) {
        brenox::test::ScratchStore s;
        Bytes block = unsetBlock();
        block[29] = static_cast<std::uint8_t>(code);
        applyBoxSettings(block, s.store);
        EXPECT_EQ(s.store.getInt(keys::kSchedulerActive), active) << code;
    }
}

TEST(SettingsSync, VariantChangeAsksForResetAndRestart) {
    // A missing variant is treated as CAN. In the last row nothing changes, so the key must stay
    // absent and not be filled in with the CAN text.
    struct Case {
        const char* stored;  // nullptr: unset (CAN)
        std::uint8_t boxByte;
        bool changed;
        const char* after;
    } cases[] = {
        {nullptr, 1, true, "LIN Variant"},
        {"CAN Variant", 1, true, "LIN Variant"},
        {"LIN Variant", 0, true, "CAN Variant"},
        {"LIN Variant", 1, false, "LIN Variant"},
        {nullptr, 0, false, nullptr},
    };
    for (const auto& c : cases) {
        brenox::test::ScratchStore s;
        if (c.stored) s.store.setString(keys::kCanLin, c.stored);
        Bytes block = fullBlock();
        block[0] = c.boxByte;
        auto result = applyBoxSettings(block, s.store);
        EXPECT_EQ(result.variantChanged, c.changed) << int(c.boxByte);
        // The reset command is asked for only when the variant differs from the stored one.
        EXPECT_EQ(result.commands, c.changed ? std::vector<std::string>{"RESET_COMMAND"}
                                             : std::vector<std::string>{});
        if (c.after) {
            EXPECT_EQ(s.store.getString(keys::kCanLin), c.after);
        } else {
            EXPECT_FALSE(s.store.getString(keys::kCanLin));
        }
        // The rest of the block is taken over as well; it survives the restart.
        EXPECT_EQ(s.store.getString(keys::kCanBaudrate), "50KBITS ");
    }
}

TEST(SettingsSync, ShortBlockChangesNothing) {
    brenox::test::ScratchStore s;
    Bytes block = fullBlock();
    // One byte too short to hold all fields. The variant byte asks for a change, so the checks
    // below fail if anything is applied before the length is tested.
    block.resize(kBoxSettingsFieldsSize - 1);
    block[0] = 1;
    EXPECT_FALSE(applyBoxSettings(block, s.store).variantChanged);
    EXPECT_TRUE(s.store.getKeys().empty());
}
