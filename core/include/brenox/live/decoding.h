#pragma once

// Signal decoding of the live views: decoding buffer, field extraction over the model's decode
// plan, composite chart values, display texts, and the reverse direction (frames built from
// edited or toggled fields). Raw values only: no scaling, sign or unit anywhere.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "brenox/db/view_model.h"

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::live {

inline constexpr std::size_t kMaxFrameBytes = 64;

// The frame's data at the start of a zero-filled buffer of B bytes, B = max(model length,
// received length) rounded up to a multiple of 4 (at most 64). A frame that starts with
// "NOANSWER" gets 8 bytes and is decoded by no view.
struct DecodingBuffer {
    std::array<std::uint8_t, kMaxFrameBytes> bytes{};
    std::uint8_t size = 0;
    bool noAnswer = false;

    std::span<const std::uint8_t> span() const { return {bytes.data(), size}; }
    std::span<std::uint8_t> span() { return {bytes.data(), size}; }
};

bool startsWithNoAnswer(std::span<const std::uint8_t> data);
DecodingBuffer makeDecodingBuffer(std::span<const std::uint8_t> data, std::int64_t modelLength);

// 2^w - 1 for w in 0..63, the largest signed 64-bit value for 64 and more (negative w: 0).
std::uint64_t buildmask(int w);

// Raw unsigned value of the field: bit k = frame bit startBit + k; bits past the buffer read 0.
// Widths above 64 keep their low 64 bits.
inline std::uint64_t extractField(std::span<const std::uint8_t> buffer, db::FieldSpan f) {
    if (f.width == 0) return 0;
    const std::size_t byte = f.startBit >> 3;
    const std::size_t size = buffer.size();
    if (byte >= size) return 0;
    const unsigned shift = f.startBit & 7u;
    const std::size_t avail = size - byte;
    std::uint64_t word = 0;
    if (size >= 8) {
        // Eight bytes from the field's byte, or the buffer's last eight shifted down so the
        // field's byte comes first (the bits shifted in read 0, as bits past the buffer do).
        const std::size_t at = avail >= 8 ? byte : size - 8;
        std::memcpy(&word, buffer.data() + at, 8);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        word >>= 8 * (byte - at);
    } else {
        // A byte loop: a variable-length memcpy would be a library call on the hot path.
        for (std::size_t i = 0; i < avail; ++i) word |= std::uint64_t{buffer[byte + i]} << (8 * i);
    }
    std::uint64_t value = word >> shift;
    const unsigned width = f.width < 64 ? f.width : 64;
    if (shift + width > 64 && avail > 8) value |= std::uint64_t{buffer[byte + 8]} << (64 - shift);
    return value & (~std::uint64_t{0} >> (64 - width));
}

// Field j of message m; 0 when either index is outside the model.
std::uint64_t fieldValue(const db::ParameterCanObj& model, std::size_t m, std::size_t j,
                         std::span<const std::uint8_t> buffer);

// Chart value: the chosen fields (ascending indices) packed from the lowest bit up, each masked
// to its width. Bits beyond 64 are lost.
std::uint64_t compositeValue(std::span<const db::FieldSpan> plan, std::span<const int> fields,
                             std::span<const std::uint8_t> buffer);

// Display forms: upper-case hexadecimal padded to width/4 digits, or decimal.
std::string displayValue(std::uint64_t value, std::uint32_t width, bool hexDisplay);

// Value tables by field name: decimal raw value text -> text.
using ValueTable = std::map<std::string, std::string>;
using ValueTables = std::unordered_map<std::string, ValueTable>;
// From "Signals_Values_Map": CAN entries are the tables; LIN entries hold theirs under
// "logical_value". Entries of another shape are skipped.
ValueTables valueTablesFromJson(const nlohmann::json& signalsValuesMap, bool linVariant);

// The table's text for the value, else the value in the display form.
std::string valueText(const ValueTables& tables, const std::string& fieldName, std::uint64_t value,
                      std::uint32_t width, bool hexDisplay);
// The table's text, else `fallback` ("digit", "signal value").
std::string valueTableText(const ValueTables& tables, const std::string& fieldName,
                           std::uint64_t value, std::string_view fallback);

// Field names of message m (layout line text before ":", trimmed).
std::vector<std::string> fieldNames(const db::ParameterCanObj& model, std::size_t m);
// name + ":    " + displayed value.
std::string cardLine(std::string_view name, std::string_view displayed);

// The identifier text of a header ("... 0x1A3" -> "1A3"): after the last "0x", trimmed.
std::string headerIdentifier(std::string_view header);

struct SendTarget {
    bool linVariant = false;
    std::string canChannel = "channel0";  // "CAN_CHANNEL"
};
// The variant and channel of the settings ("channel0" in the LIN variant).
SendTarget sendTargetOf(const settings::SettingsStore& store);

// The frame built from edited field texts (hexadecimal when hexDisplay, else decimal; a text
// that does not parse counts as 0). Without command: the data text of the first T bytes,
// T = sum of widths / 8. With command: the send command for the message's header identifier.
std::string buildBisValueToString(const db::ParameterCanObj& model, std::size_t m,
                                  std::span<const std::string> editedTexts, bool hexDisplay,
                                  bool withCommand, const SendTarget& target);

// Sets every bit of the field when lastValue is 0, clears them otherwise.
void toggleField(std::span<std::uint8_t> buffer, db::FieldSpan f, std::int64_t lastValue);
// Inverts every bit of the field.
void invertField(std::span<std::uint8_t> buffer, db::FieldSpan f);
// Re-send of a modified decoding buffer: byte count = the model's length, all buffer bytes as
// data, identifier from the header.
std::string resendCommand(const db::ParameterCanObj& model, std::size_t m,
                          std::span<const std::uint8_t> buffer, const SendTarget& target);

// Length-prefixed data [n, bytes...] as "0A-FF-3C" / characters joined by "-" (the character
// form of "NOANSWER" is ""). A prefix larger than the bytes present is cut to them.
std::string buildMessageDataString(std::span<const std::uint8_t> lengthPrefixed);
std::string buildMessageAsciiDataString(std::span<const std::uint8_t> lengthPrefixed);

}  // namespace brenox::live
