/*
 * Builds the binary CAN configuration block from a parsed database and reads such a block back.
 * The transmit messages with cycle attributes are first turned into cyclic entries with a packed
 * start payload; the block then carries the receive ids, the transmit ids, these entries and the
 * database name. Numbers are 32-bit little-endian. Writer and reader each spell out the layout, so
 * a change to the field order or sizes has to be made in both.
 */
#include "brenox/db/can_config.h"

#include "brenox/link/config_request.h"

#include <algorithm>
#include <cstring>

#include "dbc_index.h"

namespace brenox::db {
namespace {

constexpr std::int64_t kPayloadBits = static_cast<std::int64_t>(kInitialPayloadSize) * 8;

// Bits are only ever set, so signals that overlap are ORed together. The caller keeps `bit`
// between 0 and kPayloadBits - 1.
void setBit(std::array<std::uint8_t, kInitialPayloadSize>& p, std::int64_t bit) {
    p[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(1u << (bit % 8));
}

// Bit i of the start value; bits above 63 repeat the sign.
bool valueBit(std::int64_t v, std::int64_t i) { return (v >> std::min<std::int64_t>(i, 63)) & 1; }

// Stores the low 32 bits, lowest byte first; -1 becomes FF FF FF FF, which get32 turns back into
// -1.
void put32(std::vector<std::uint8_t>& out, std::int64_t v) {
    auto u = static_cast<std::uint32_t>(v);
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(u >> (8 * k)));
}

void putText(std::vector<std::uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

std::int32_t get32(std::span<const std::uint8_t> b, std::size_t at) {
    std::uint32_t u = 0;
    for (int k = 0; k < 4; ++k) u |= static_cast<std::uint32_t>(b[at + k]) << (8 * k);
    return static_cast<std::int32_t>(u);
}

}  // namespace

std::array<std::uint8_t, kInitialPayloadSize> packInitialPayload(
    std::span<const CanSignalObj> signals) {
    std::array<std::uint8_t, kInitialPayloadSize> p{};
    for (const CanSignalObj& s : signals) {
        const std::int64_t v = s.startValue.value_or(0);
        // A signal without a usable position or length adds nothing; the others are still packed.
        if (s.startBit < 0 || s.bitLength <= 0) continue;
        if (!s.bigEndian) {
            // Bits that would fall behind the payload are dropped, the ones before it stay.
            for (std::int64_t k = 0; k < s.bitLength && s.startBit + k < kPayloadBits; ++k)
                if (valueBit(v, k)) setBit(p, s.startBit + k);
        } else {
            // Most significant bit first, from the start bit down to bit 0 of its byte, then on
            // at bit 7 of the next byte. Positions only grow past a byte, so stop at the end.
            std::int64_t pos = s.startBit;
            // Example with start bit 7 and length 12: value bits 11 to 4 go to positions 7 to 0,
            // then 0 + 15 leads to position 15, and bits 3 to 0 go to positions 15 to 12.
            for (std::int64_t i = s.bitLength - 1; i >= 0 && pos < kPayloadBits; --i) {
                if (valueBit(v, i)) setBit(p, pos);
                pos = (pos % 8 == 0) ? pos + 15 : pos - 1;
            }
        }
    }
    return p;
}

std::vector<CanIlMessageClass> buildIlMessageList(const std::vector<CanNodeOjc>& messages) {
    std::vector<CanIlMessageClass> out;
    out.reserve(messages.size());
    for (const CanNodeOjc& m : messages) {
        if (!m.isTx || m.attributeMaps.empty()) continue;
        const CanAttributeMap& a = m.attributeMaps.front();
        // One of the two attributes has to be present, whatever its value; a message that has
        // neither is left out even if other attributes are set.
        if (!a.count("GenMsgCycleTimeFast") && !a.count("GenMsgCycleTime")) continue;
        auto get = [&](const char* name) -> std::int64_t {
            auto it = a.find(name);
            if (it == a.end()) return 0;
            // An attribute that is absent counts as 0, but one that is present without an integer
            // value ends the whole list with an exception.
            if (!it->second)
                throw DbcParseError(std::string("attribute ") + name + " of message " +
                                    std::to_string(m.id) + " is not an integer");
            return *it->second;
        };
        CanIlMessageClass il;
        il.id = m.id;
        il.dlc = m.dlc;
        il.initialPayload = packInitialPayload(m.signals);
        il.cycleTime = get("GenMsgCycleTime");
        il.fastCycleTime = get("GenMsgCycleTimeFast");
        il.delayTime = get("GenMsgDelayTime");
        il.ilSupport = get("GenMsgILSupport");
        il.startDelayTime = get("GenMsgStartDelayTime");
        il.nmMessage = get("NmMessage");
        il.nmhMessage = get("NmhMessage");
        // Presence alone is not enough: one of these five has to be positive. Delay times by
        // themselves do not keep a message.
        if (il.ilSupport > 0 || il.nmMessage > 0 || il.nmhMessage > 0 || il.cycleTime > 0 ||
            il.fastCycleTime > 0)
            out.push_back(il);
    }
    return out;
}

std::vector<std::uint8_t> buildCanConfigBlock(const CanConfigInput& in,
                                              const std::vector<CanNodeOjc>& messages,
                                              const std::vector<CanIlMessageClass>& ilMessages) {
    std::size_t receive = 0, transmit = 0;
    for (const CanNodeOjc& m : messages) {
        receive += m.hasSimulatedReceiver;
        transmit += m.isTx;
    }
    // The block states its own length near the front, so the sum is made before anything is
    // written, and the reader refuses a block whose size differs. The 20 bytes are five numbers:
    // total, bit rate, FD flag and the two -1 list ends.
    const std::size_t total = kCanConfigTag.size() + in.channel.size() + kFileNameTag.size() +
                              in.databaseName.size() + 20 + 4 * (receive + transmit) +
                              kCyclicEntrySize * ilMessages.size();
    std::vector<std::uint8_t> out;
    out.reserve(total);
    putText(out, kCanConfigTag);
    putText(out, in.channel);
    put32(out, static_cast<std::int64_t>(total));
    put32(out, parseInteger(in.baudrateText).value_or(500000));
    put32(out, in.busType.find("CAN FD") != std::string_view::npos ? 1 : 0);
    for (const CanNodeOjc& m : messages)
        if (m.hasSimulatedReceiver) put32(out, m.id);
    // The lists carry no count; -1 ends each one, also when it is empty.
    put32(out, -1);
    for (const CanNodeOjc& m : messages)
        if (m.isTx) put32(out, m.id);
    put32(out, -1);
    std::vector<const CanIlMessageClass*> sorted;
    for (const CanIlMessageClass& il : ilMessages) sorted.push_back(&il);
    // Sorts pointers, which leaves the caller's list in its order. Being stable, it keeps entries
    // with equal ids in their given sequence.
    std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->id < b->id; });
    for (const CanIlMessageClass* il : sorted) {
        for (std::int64_t v :
             {il->id, il->cycleTime, il->fastCycleTime, il->delayTime, il->ilSupport,
              il->startDelayTime, il->nmMessage, il->nmhMessage, il->dlc})
            put32(out, v);
        out.insert(out.end(), il->initialPayload.begin(), il->initialPayload.end());
    }
    putText(out, kFileNameTag);
    putText(out, in.databaseName);
    return out;
}

void patchChannelByte(std::vector<std::uint8_t>& block, std::string_view canChannelSetting) {
    link::patchConfigChannel(block, canChannelSetting);
}

// Gives nullopt as soon as something does not fit, never a partly filled result.
std::optional<CanConfigContents> readCanConfigBlock(std::span<const std::uint8_t> b) {
    // The channel has no length of its own: the reader takes exactly 8 characters after the tag,
    // so a block reads back only if it was built with that many.
    const std::size_t head = kCanConfigTag.size() + 8;
    // Covers the five fixed numbers and the name tag, so the reads up to the FD flag need no
    // checks of their own.
    if (b.size() < head + 20 + kFileNameTag.size()) return std::nullopt;
    if (std::memcmp(b.data(), kCanConfigTag.data(), kCanConfigTag.size()) != 0) return std::nullopt;
    CanConfigContents c;
    c.channel.assign(b.begin() + kCanConfigTag.size(), b.begin() + head);
    c.total = get32(b, head);
    if (c.total < 0 || static_cast<std::size_t>(c.total) != b.size()) return std::nullopt;
    c.bitRate = get32(b, head + 4);
    c.fdFlag = get32(b, head + 8);
    std::size_t at = head + 12;
    // Receive ids come first, as written. A list whose -1 is missing runs into the size check and
    // fails.
    for (auto* list : {&c.receiveIds, &c.transmitIds}) {
        for (;;) {
            if (at + 4 > b.size()) return std::nullopt;
            std::int32_t v = get32(b, at);
            at += 4;
            if (v == -1) break;
            list->push_back(v);
        }
    }
    auto isFileName = [&](std::size_t p) {
        return p + kFileNameTag.size() <= b.size() &&
               std::memcmp(b.data() + p, kFileNameTag.data(), kFileNameTag.size()) == 0;
    };
    // The number of entries is not stored either. Whole entries are taken until the name tag
    // stands where the next one would begin.
    while (!isFileName(at)) {
        if (at + kCyclicEntrySize > b.size()) return std::nullopt;
        CanIlMessageClass il;
        // Same order as in buildCanConfigBlock; the nine values take 36 bytes and the payload
        // follows them.
        std::int64_t* fields[] = {&il.id,        &il.cycleTime,  &il.fastCycleTime,
                                  &il.delayTime, &il.ilSupport,  &il.startDelayTime,
                                  &il.nmMessage, &il.nmhMessage, &il.dlc};
        for (std::size_t k = 0; k < 9; ++k) *fields[k] = get32(b, at + 4 * k);
        std::memcpy(il.initialPayload.data(), b.data() + at + 36, kInitialPayloadSize);
        c.cyclic.push_back(il);
        at += kCyclicEntrySize;
    }
    // The name has no length or terminator; it is whatever remains of the block.
    c.databaseName.assign(b.begin() + at + kFileNameTag.size(), b.end());
    return c;
}

}  // namespace brenox::db
