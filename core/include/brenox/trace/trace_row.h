#pragma once

// The trace row and the compact frame it is made from.
//
// Trace memory keeps every frame as a `TraceFrame` (fixed size, no heap) and makes the text fields
// of a `TraceRow` only when a row is shown, saved or filtered. Texts are byte strings in
// ISO 8859-1: the character form of the data holds one byte per character.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brenox::trace {

// One received or loaded frame as an ordered list of text fields. Frame rows have 14 fields
// (indices below); the trace list appends field 14 (change marks). Other rows on the same channel
// (device information, the one-field "stop" row of a failed load) have their own field counts.
using TraceRow = std::vector<std::string>;

namespace field {
inline constexpr std::size_t kTag = 0;         // "TRACEDATA" / "TRACEDATALOCAL"
inline constexpr std::size_t kTime = 1;        // time of day, see formatTimeOfDay
inline constexpr std::size_t kIdentifier = 2;  // "0x1A3(RX0)"; loaded rows "0x" + file text only
inline constexpr std::size_t kDataHex = 3;     // "11-22-33", "" for the no-answer marker
inline constexpr std::size_t kMessageIndex = 4;
inline constexpr std::size_t kDataChars = 5;  // bytes as characters joined by "-"
inline constexpr std::size_t kLength = 6;
inline constexpr std::size_t kDelta = 7;      // time since the identifier's previous frame
inline constexpr std::size_t kTimestamp = 8;  // raw microseconds, decimal
inline constexpr std::size_t kLinBreak = 9;   // LIN only, fields 9..13; "" for CAN
inline constexpr std::size_t kLinBaud = 10;
inline constexpr std::size_t kLinHeader = 11;
inline constexpr std::size_t kLinResponse = 12;
inline constexpr std::size_t kLinChecksum = 13;
inline constexpr std::size_t kChangeMarks = 14;  // appended by the trace list
}  // namespace field

inline constexpr std::size_t kFrameRowFields = 14;

inline constexpr std::string_view kTagLive = "TRACEDATA";
inline constexpr std::string_view kTagLoaded = "TRACEDATALOCAL";

// Bits of TraceFrame::flags. Channel and direction sit where the box record has them; the low
// bits (the record's length code) are free here because the length is kept apart.
inline constexpr std::uint8_t kFrameFd = 0x01;
inline constexpr std::uint8_t kFrameBrs = 0x02;
inline constexpr std::uint8_t kFrameExtended = 0x04;  // 29-bit identifier even when <= 0x7FF
inline constexpr std::uint8_t kFrameFromFile = 0x08;  // loaded row: no direction/channel known
inline constexpr std::uint8_t kFrameChannel1 = 0x10;
inline constexpr std::uint8_t kFrameEsi = 0x20;
inline constexpr std::uint8_t kFrameRx = 0x80;

inline constexpr std::uint32_t kLinNoChecksum = 65535;
inline constexpr int kDefaultLinBaud = 19200;

// One frame as trace memory keeps it (120 bytes). `deltaMicros` is worked out when the frame
// enters the memory (time since the previous frame of the same identifier, or the time stamp
// itself for the first one) because it depends on the frames before it.
struct TraceFrame {
    std::uint64_t timestampMicros = 0;
    std::int64_t deltaMicros = 0;
    std::uint32_t identifier = 0;
    std::int32_t messageIndex = -1;      // position in the database model, -1 unknown
    std::array<std::uint32_t, 6> lin{};  // L1..L6 of the LIN variant, else zeros
    std::uint8_t flags = 0;
    std::uint8_t length = 0;  // number of valid bytes in data (0..64)
    std::array<std::uint8_t, 64> data{};

    int channel() const { return (flags & kFrameChannel1) ? 1 : 0; }
    bool received() const { return (flags & kFrameRx) != 0; }
    bool extended() const { return (flags & kFrameExtended) != 0 || identifier > 0x7FF; }
    std::span<const std::uint8_t> bytes() const { return {data.data(), length}; }
    // The box's "NOANSWER" marker in place of data.
    bool isNoAnswer() const;
};
static_assert(sizeof(TraceFrame) <= 120, "trace memory budget per frame");

// Texts of the LIN fields 9..13 in field order (break, baud, header, response, checksum).
using LinTexts = std::array<std::string, 5>;

struct RowOptions {
    bool lin = false;               // LIN variant: fields 9..13 from the frame's LIN values
    int linBaud = kDefaultLinBaud;  // "LIN_BAUDRATE"
};

// Appends the time of day that `micros` counted from midnight gives: HH:MM:SS.mmm, plus three
// more digits when the sub-millisecond part is not zero. Values wrap at 24 hours; negative values
// count back from midnight (as the time of day of a date before it would).
void appendTimeOfDay(std::string& out, std::int64_t micros);
std::string formatTimeOfDay(std::int64_t micros);
// A time of day typed by a user, "HH:MM", "HH:MM:SS" or "HH:MM:SS.f" with up to six fraction
// digits, as microseconds from midnight; nothing when it is not such a time.
std::optional<std::int64_t> parseTimeOfDay(std::string_view text);

// "11-22-33" (upper case) and the character form "a-b-c".
void appendHexData(std::string& out, std::span<const std::uint8_t> bytes);
void appendCharData(std::string& out, std::span<const std::uint8_t> bytes);

// Upper-case hexadecimal with at least two digits, no prefix ("1A3", "05").
void appendIdentifierHex(std::string& out, std::uint32_t id);

// Fields 9..13 of a live LIN row from L1..L6 and the configured LIN bit rate (<= 0: 19200).
LinTexts linFieldTexts(const std::array<std::uint32_t, 6>& lin, int linBaud);

// Fields 0..13 of the frame's row. Live frames carry the direction/channel suffix and keep the
// character form of a no-answer frame; loaded frames (kFrameFromFile) blank both data forms.
// A caller that knows the identifier text as written in a file passes it in `identifierText`;
// `linTexts` replaces the computed LIN fields (rows loaded from a LIN file).
TraceRow makeTraceRow(const TraceFrame& frame, const RowOptions& options,
                      std::string_view identifierText = {}, const LinTexts* linTexts = nullptr);

}  // namespace brenox::trace
