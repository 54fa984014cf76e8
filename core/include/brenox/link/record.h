#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace brenox::link {

// One 84-byte record of the box's stream, little-endian throughout.
inline constexpr std::size_t kRecordSize = 84;
inline constexpr std::uint16_t kStartMark = 0x090A;
inline constexpr std::uint16_t kEndMark = 0x090D;
inline constexpr std::size_t kOffsetId = 2;
inline constexpr std::size_t kOffsetTime = 6;
inline constexpr std::size_t kOffsetData = 14;
inline constexpr std::size_t kDataAreaSize = 64;
inline constexpr std::size_t kOffsetFlags = 81;
inline constexpr std::size_t kOffsetEndMark = 82;

inline constexpr std::uint8_t kFlagLengthMask = 0x0F;
inline constexpr std::uint8_t kFlagChannel1 = 0x10;
inline constexpr std::uint8_t kFlagRx = 0x80;

// LIN variant: six LE32 timing values at these data-area offsets.
inline constexpr std::array<std::size_t, 6> kLinValueOffsets = {8, 12, 16, 20, 24, 28};
inline constexpr std::uint32_t kLinNoChecksum = 65535;

inline constexpr std::string_view kNoAnswer = "NOANSWER";

// Status record identifiers.
inline constexpr std::uint32_t kStatusConfigRequest = 0xF5F55FA9;
inline constexpr std::uint32_t kStatusQevDeviceInfo = 0xF5F55FAA;
inline constexpr std::uint32_t kStatusBusState = 0xF5F55FAB;
inline constexpr std::uint32_t kStatusBoxSettings = 0xF5F55FAC;
inline constexpr std::uint32_t kStatusIgnored = 0xF5F55FAD;
inline constexpr std::uint32_t kStatusFlashProgress = 0xF5F55FAE;
inline constexpr std::uint32_t kStatusFlashNextBlock = 0xF5F55FAF;
inline constexpr std::uint32_t kStatusFlashChecksum = 0xF5F55FB0;
inline constexpr std::uint32_t kStatusRestartRequest = 0xF5F55FB1;
inline constexpr std::uint32_t kStatusGreeting = 0x0F5F55B3;  // not 0xF5F55FB3

bool isStatusIdentifier(std::uint32_t id);

// Number of data bytes for a length code 0..15 (CAN FD table).
inline constexpr std::array<std::uint8_t, 16> kLengthCodeBytes = {0,  1,  2,  3,  4,  5,  6,  7,
                                                                  8, 12, 16, 20, 24, 32, 48, 64};
constexpr std::size_t lengthFromCode(std::uint8_t code) { return kLengthCodeBytes[code & 0x0F]; }
// The smallest length code whose byte count is at least `bytes` (bytes above 64 give 15).
std::uint8_t codeForLength(std::size_t bytes);

inline std::uint16_t loadLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t loadLe32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}
inline std::uint64_t loadLe64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}
inline void storeLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void storeLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void storeLe64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Read access to one whole record inside a buffer (no copy).
class RecordView {
public:
    explicit RecordView(std::span<const std::uint8_t, kRecordSize> bytes) : p_(bytes.data()) {}
    explicit RecordView(const std::uint8_t* recordStart) : p_(recordStart) {}

    bool marksValid() const {
        return loadLe16(p_) == kStartMark && loadLe16(p_ + kOffsetEndMark) == kEndMark;
    }
    std::uint32_t identifier() const { return loadLe32(p_ + kOffsetId); }
    std::uint64_t timestampMicros() const { return loadLe64(p_ + kOffsetTime); }
    std::uint8_t flags() const { return p_[kOffsetFlags]; }
    std::uint8_t lengthCode() const { return flags() & kFlagLengthMask; }
    std::size_t dataLength() const { return lengthFromCode(lengthCode()); }
    int channel() const { return (flags() & kFlagChannel1) ? 1 : 0; }
    bool received() const { return (flags() & kFlagRx) != 0; }
    std::span<const std::uint8_t, kDataAreaSize> dataArea() const {
        return std::span<const std::uint8_t, kDataAreaSize>(p_ + kOffsetData, kDataAreaSize);
    }
    std::span<const std::uint8_t> data() const { return {p_ + kOffsetData, dataLength()}; }
    std::uint32_t linValue(int i) const { return loadLe32(p_ + kOffsetData + kLinValueOffsets[i]); }
    bool isNoAnswer() const {
        return std::memcmp(p_ + kOffsetData, kNoAnswer.data(), kNoAnswer.size()) == 0;
    }
    const std::uint8_t* bytes() const { return p_; }

private:
    const std::uint8_t* p_;
};

// Fields of a record to be written (box side, simulator, tests).
struct RecordFields {
    std::uint32_t identifier = 0;
    std::uint64_t timestampMicros = 0;
    std::span<const std::uint8_t> data;  // up to 64 bytes; the length code is derived from it
    int channel = 0;
    bool received = true;
    // Explicit length code; -1 derives it from data.size().
    int lengthCode = -1;
};

std::array<std::uint8_t, kRecordSize> encodeRecord(const RecordFields& fields);
// Writes the six LIN timing values into an encoded record's data area.
void setLinValues(std::array<std::uint8_t, kRecordSize>& record,
                  const std::array<std::uint32_t, 6>& values);

}  // namespace brenox::link
