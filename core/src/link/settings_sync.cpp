/*
 * Copies the settings block reported by the box into the settings store, reading each field at a
 * fixed offset. A field whose bytes are all 0xFF counts as unset and leaves the stored value
 * alone. The result tells the caller whether the CAN/LIN variant changed and which commands follow
 * from that; the other fields are only stored.
 */
#include "brenox/link/settings_sync.h"

#include "brenox/link/commands.h"
#include "brenox/link/protocol_texts.h"
#include "brenox/link/record.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "hex_text.h"

namespace brenox::link {

namespace {

namespace keys = settings::keys;
namespace defaults = settings::defaults;

constexpr std::uint8_t kUnsetByte = 255;
constexpr std::uint32_t kUnsetWord = 0xFFFFFFFF;

// The 32-bit words start at odd offsets such as 5 and 21, so they are read with loadLe32 and not
// through a cast pointer.
enum Offset : std::size_t {
    kVariant = 0,
    kCanBitRate = 1,
    kCanFdBitRate = 2,
    kCanFdOn = 3,
    kCanFdPayload = 4,
    kIsoTpIds = 5,  // four LE32: 5, 9, 13, 17
    kLinBitRate = 21,
    kUartWord = 25,
    kSchedule = 29,
    kIsoTpPayload = 30,
};

template <std::size_t N>
void storeTableText(std::uint8_t position, const std::array<std::string_view, N>& table,
                    std::string_view key, settings::SettingsStore& store) {
    // A position past the table is dropped like an unset one, and the old text stays.
    if (position == kUnsetByte || position >= N) return;
    store.setString(key, std::string(table[position]));
}

std::string hexWord(std::uint32_t value) {
    std::string out = "0x";
    // Width 1 means no padding: 0x7E0 gives "0x7E0" and 0 gives "0x0".
    detail::appendHex(out, value, 1);
    return out;
}

}  // namespace

BoxSettingsSync applyBoxSettings(std::span<const std::uint8_t> block,
                                 settings::SettingsStore& store) {
    BoxSettingsSync result;
    // A short block is refused before anything is stored, since the reads below use fixed offsets
    // without further checks.
    if (block.size() < kBoxSettingsFieldsSize) return result;
    const std::uint8_t* b = block.data();

    if (b[kVariant] == 0 || b[kVariant] == 1) {
        std::string_view boxVariant =
            b[kVariant] == 1 ? defaults::kVariantLin : defaults::kVariantCan;
        // A missing setting compares as CAN, so a box that reports CAN then causes neither a write
        // nor a reset.
        if (store.stringOr(keys::kCanLin, defaults::kVariantCan) != boxVariant) {
            store.setString(keys::kCanLin, std::string(boxVariant));
            result.variantChanged = true;
            result.commands.push_back(cmd::resetCommand());
        }
    }

    storeTableText(b[kCanBitRate], texts::kCanBitRates, keys::kCanBaudrate, store);
    storeTableText(b[kCanFdBitRate], texts::kCanFdBitRates, keys::kCanFdBaudrate, store);
    if (b[kCanFdOn] != kUnsetByte) store.setBool(keys::kCanFdPrefTag0, b[kCanFdOn] != 0);
    storeTableText(b[kCanFdPayload], texts::kPayloadSizes, keys::kCan1FdPayload, store);

    // The first word decides for all four, which are stored as one text such as
    // "0x7E0/0x7E8/0x7E1/0x7E9".
    if (loadLe32(b + kIsoTpIds) != kUnsetWord) {
        std::string tag;
        for (int i = 0; i < 4; ++i) {
            if (i > 0) tag.push_back('/');
            tag += hexWord(loadLe32(b + kIsoTpIds + 4 * i));
        }
        store.setString(keys::kIsoTpTag, tag);
    }

    if (std::uint32_t lin = loadLe32(b + kLinBitRate); lin != kUnsetWord)
        store.setString(keys::kLinBaudrate, std::to_string(lin));
    if (std::uint32_t uart = loadLe32(b + kUartWord); uart != kUnsetWord)
        store.setString(keys::kConfigureUartTag, hexWord(uart));
    // The box counts schedule codes from 2; 0 (stopped) becomes -2, which the scheduler accepts.
    if (b[kSchedule] != kUnsetByte) store.setInt(keys::kSchedulerActive, b[kSchedule] - 2);
    storeTableText(b[kIsoTpPayload], texts::kPayloadSizes, keys::kIsoTpPayload, store);
    return result;
}

}  // namespace brenox::link
