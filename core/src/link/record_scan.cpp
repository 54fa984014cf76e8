/*
 * Finds records in a byte buffer by their start and end marks and looks up each identifier in an
 * open-addressing hash table. After a hit the scan steps a whole record; otherwise it searches for
 * the next possible start byte, so it falls back into step after stray bytes. The result holds
 * parallel lists, one entry per record, and the position where the remainder begins.
 */
#include "brenox/link/record_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "brenox/link/envelope.h"
#include "brenox/link/record.h"

namespace brenox::link {

IdentifierIndex::IdentifierIndex(std::span<const std::uint32_t> identifiers) {
    if (identifiers.empty()) return;
    // At most half full, so probe runs stay short.
    std::size_t capacity = std::bit_ceil(std::max<std::size_t>(4, identifiers.size() * 2));
    mask_ = capacity - 1;
    // 32 minus log2 of the capacity: 5 identifiers ask for 10 slots, get 16, and the shift is 28.
    shift_ = 32u - static_cast<unsigned>(std::countr_zero(capacity));
    keys_.assign(capacity, 0);
    // A value of -1 marks a free slot; the key cannot do so, because 0 may be a real identifier.
    values_.assign(capacity, -1);
    for (std::size_t i = 0; i < identifiers.size(); ++i) {
        std::uint32_t id = identifiers[i];
        // Probing wraps around through the mask and ends because at least half of the slots stay
        // free.
        std::size_t slot = hash(id);
        while (values_[slot] >= 0 && keys_[slot] != id) slot = (slot + 1) & mask_;
        if (values_[slot] >= 0) continue;  // the first position wins
        keys_[slot] = id;
        values_[slot] = static_cast<int>(i);
        ++count_;
    }
}

void MessagesParseSeq::clear() {
    startIndexes.clear();
    messageIndexes.clear();
    identifiers.clear();
    hasRemainder = false;
    remainderStart = 0;
}

void checkPatternInArray(std::span<const std::uint8_t> buffer, const IdentifierIndex& identifiers,
                         MessagesParseSeq& out) {
    out.clear();
    const std::uint8_t* p = buffer.data();
    const std::size_t n = buffer.size();
    std::size_t end = 0;  // one past the last record found
    if (n >= kRecordSize) {
        // The last offset at which a whole record still fits, which keeps the mark and identifier
        // loads inside the buffer.
        const std::size_t last = n - kRecordSize;
        const std::uint8_t startLow = static_cast<std::uint8_t>(kStartMark & 0xFF);
        std::size_t a = 0;
        while (a <= last) {
            if (loadLe16(p + a) == kStartMark && loadLe16(p + a + kOffsetEndMark) == kEndMark) {
                std::uint32_t id = loadLe32(p + a + kOffsetId);
                out.startIndexes.push_back(a);
                out.identifiers.push_back(id);
                out.messageIndexes.push_back(identifiers.find(id));
                a += kRecordSize;
                end = a;
                continue;
            }
            // Out of step: only a byte equal to the start mark's first byte can begin a record.
            const void* next = std::memchr(p + a + 1, startLow, last - a);
            // At a == last the search length is 0, so this also ends the loop there.
            if (!next) break;
            a = static_cast<std::size_t>(static_cast<const std::uint8_t*>(next) - p);
        }
    }
    // Bytes after the last record stay in the remainder even if the scan passed over them, as they
    // may hold the front of a record that continues in the next buffer.
    out.remainderStart = end;
    out.hasRemainder = out.startIndexes.empty() || end < n;
}

MessagesParseSeq checkPatternInArray(std::span<const std::uint8_t> buffer,
                                     const IdentifierIndex& identifiers) {
    MessagesParseSeq out;
    checkPatternInArray(buffer, identifiers, out);
    return out;
}

MessagesParseSeq CanMessageHandler::checkPatternInArray(std::span<const std::uint8_t> buffer,
                                                        const IdentifierIndex& identifiers) {
    return link::checkPatternInArray(buffer, identifiers);
}

}  // namespace brenox::link
