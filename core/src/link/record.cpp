/*
 * Encodes fixed-size records and classifies their identifiers and data lengths. encodeRecord lays
 * out a whole record; setLinValues then overwrites parts of the data area in a finished one.
 */
#include "brenox/link/record.h"

#include <algorithm>

namespace brenox::link {

bool isStatusIdentifier(std::uint32_t id) {
    return (id >= kStatusConfigRequest && id <= kStatusRestartRequest) || id == kStatusGreeting;
}

std::uint8_t codeForLength(std::size_t bytes) {
    // The first code whose length is sufficient wins; a size beyond the whole table falls through
    // to 15.
    for (std::uint8_t code = 0; code < 16; ++code)
        if (kLengthCodeBytes[code] >= bytes) return code;
    return 15;
}

std::array<std::uint8_t, kRecordSize> encodeRecord(const RecordFields& f) {
    std::array<std::uint8_t, kRecordSize> r{};
    storeLe16(r.data(), kStartMark);
    storeLe32(r.data() + kOffsetId, f.identifier);
    storeLe64(r.data() + kOffsetTime, f.timestampMicros);
    // Longer data is cut here, and a derived length code then describes the cut size. Unused data
    // bytes stay zero.
    std::size_t n = std::min(f.data.size(), kDataAreaSize);
    std::copy_n(f.data.begin(), n, r.begin() + kOffsetData);
    std::uint8_t code =
        f.lengthCode >= 0 ? static_cast<std::uint8_t>(f.lengthCode & 0x0F) : codeForLength(n);
    std::uint8_t flags = code;
    if (f.channel == 1) flags |= kFlagChannel1;
    if (f.received) flags |= kFlagRx;
    r[kOffsetFlags] = flags;
    storeLe16(r.data() + kOffsetEndMark, kEndMark);
    return r;
}

void setLinValues(std::array<std::uint8_t, kRecordSize>& record,
                  const std::array<std::uint32_t, 6>& values) {
    for (int i = 0; i < 6; ++i)
        storeLe32(record.data() + kOffsetData + kLinValueOffsets[i], values[i]);
}

}  // namespace brenox::link
