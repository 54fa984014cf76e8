/*
 * Converts between frame bytes, field values and the texts shown or edited for them. In the
 * receiving direction a frame is padded into a decoding buffer, fields are extracted by their bit
 * spans, and values become table texts or numbers. In the sending direction edited texts are
 * parsed, packed into bits and written as hexadecimal data, on request inside a CAN or LIN send
 * command. The functions keep no state between calls; the model, value tables and send target are
 * passed in.
 */
#include "brenox/live/decoding.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

#include "brenox/link/commands.h"
#include "brenox/link/record.h"
#include "brenox/trace/trace_row.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"

namespace brenox::live {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// A carriage return is removed at the end only, where a line read with CRLF endings leaves it.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The whole text must be a number, otherwise the result is 0. That covers empty text, "12x",
// values over 64 bits, and "0x1F", since from_chars accepts no prefix.
std::uint64_t parseEdited(std::string_view text, bool hex) {
    text = trim(text);
    std::uint64_t v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v, hex ? 16 : 10);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return 0;
    return v;
}

// Writes the value with its lowest bit first, where bit n of the buffer is bit n % 8 of byte n /
// 8. Writing 0xAB with width 8 at bit 4 of a zeroed buffer gives the bytes B0 0A. Bits outside the
// field keep their value.
void writeBits(std::span<std::uint8_t> buffer, std::size_t start, std::uint32_t width,
               std::uint64_t value) {
    // The limit of 64 keeps the shift of value defined for wider fields.
    for (std::uint32_t k = 0; k < width && k < 64; ++k) {
        const std::size_t bit = start + k;
        // A field that runs past the buffer is cut there. The bits already written stay.
        if (bit / 8 >= buffer.size()) return;
        const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
        if ((value >> k) & 1u) {
            buffer[bit / 8] |= mask;
        } else {
            buffer[bit / 8] &= static_cast<std::uint8_t>(~mask);
        }
    }
}

std::string hexBytes(std::span<const std::uint8_t> bytes) {
    std::string s;
    s.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        s.push_back(kHexDigits[b >> 4]);
        s.push_back(kHexDigits[b & 0x0F]);
    }
    return s;
}

// Takes the identifier from the header text rather than from hexIds. m must be a valid index into
// headers. The LIN command carries no channel.
std::string frameCommand(const db::ParameterCanObj& model, std::size_t m, std::size_t byteCount,
                         std::string_view dataHex, const SendTarget& target) {
    const std::string id = headerIdentifier(model.headers[m]);
    if (target.linVariant) return link::cmd::sendLinMessageText(byteCount, id, dataHex);
    return link::cmd::sendMessageText(target.canChannel, byteCount, id, dataHex);
}

}  // namespace

// The size is tested first because memcmp reads the full marker length. Longer data that begins
// with the marker also counts.
bool startsWithNoAnswer(std::span<const std::uint8_t> data) {
    return data.size() >= link::kNoAnswer.size() &&
           std::memcmp(data.data(), link::kNoAnswer.data(), link::kNoAnswer.size()) == 0;
}

// Sizes the buffer by the longer of the model length and the received data, rounded up to a
// multiple of four and capped at kMaxFrameBytes. A no-answer reply is handled first, since it is
// text and the model length does not apply to it.
DecodingBuffer makeDecodingBuffer(std::span<const std::uint8_t> data, std::int64_t modelLength) {
    DecodingBuffer b;
    const std::size_t len = std::min(data.size(), kMaxFrameBytes);
    if (startsWithNoAnswer(data)) {
        b.noAnswer = true;
        b.size = 8;
        std::memcpy(b.bytes.data(), data.data(), 8);
        return b;
    }
    // A zero or negative length counts as unknown. The cap is applied before the cast, while the
    // value is still signed.
    const std::size_t model =
        modelLength > 0 ? static_cast<std::size_t>(std::min<std::int64_t>(modelLength, 64)) : 0;
    // Adding 3 and clearing the two lowest bits rounds up: 6 received bytes with a model length of
    // 5 give (6 + 3) & ~3 = 8.
    const std::size_t size = (std::max(model, len) + 3) & ~std::size_t{3};
    b.size = static_cast<std::uint8_t>(std::min(size, kMaxFrameBytes));
    // An empty span may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (len) std::memcpy(b.bytes.data(), data.data(), len);
    return b;
}

// Sets the lowest w bits, so 12 gives 0xFFF. The early returns keep the shift count between 1 and
// 63, as shifting by 64 is undefined.
std::uint64_t buildmask(int w) {
    if (w <= 0) return 0;
    if (w >= 64) return static_cast<std::uint64_t>(INT64_MAX);
    return (std::uint64_t{1} << w) - 1;
}

// An index out of range gives 0, which the caller cannot tell from a field whose value is 0.
std::uint64_t fieldValue(const db::ParameterCanObj& model, std::size_t m, std::size_t j,
                         std::span<const std::uint8_t> buffer) {
    if (m >= model.fieldPlans.size() || j >= model.fieldPlans[m].size()) return 0;
    return extractField(buffer, model.fieldPlans[m][j]);
}

// Joins several fields into one number, with the first listed field in the lowest bits. A 4-bit
// 0x3 followed by an 8-bit 0xA5 gives 0xA53. Invalid indexes are skipped and take up no bits.
std::uint64_t compositeValue(std::span<const db::FieldSpan> plan, std::span<const int> fields,
                             std::span<const std::uint8_t> buffer) {
    std::uint64_t value = 0;
    unsigned shift = 0;
    for (int j : fields) {
        if (j < 0 || static_cast<std::size_t>(j) >= plan.size()) continue;
        const db::FieldSpan f = plan[static_cast<std::size_t>(j)];
        // Fields that would start at bit 64 or later are left out, since such a shift is
        // undefined.
        if (shift < 64)
            value |= (extractField(buffer, f) & buildmask(static_cast<int>(f.width))) << shift;
        shift += f.width;
    }
    return value;
}

// Decimal is written without padding. Hexadecimal is padded to width / 4 digits: 0x1F in 12 bits
// becomes "01F". A value needing more digits than that is still written in full.
std::string displayValue(std::uint64_t value, std::uint32_t width, bool hexDisplay) {
    if (!hexDisplay) return std::to_string(value);
    char buf[17];
    int n = 0;
    // Digits are collected from the lowest up and reversed below. The do loop makes sure that 0
    // still yields one digit.
    do {
        buf[n++] = kHexDigits[value & 0x0F];
        value >>= 4;
    } while (value != 0);
    std::string s;
    const std::size_t pad = width / 4;
    if (pad > static_cast<std::size_t>(n)) s.assign(pad - static_cast<std::size_t>(n), '0');
    while (n > 0) s.push_back(buf[--n]);
    return s;
}

// Builds one table per field name. For LIN the table lies one level deeper, under "logical_value".
// Values that are not strings are ignored, and input that is not an object gives an empty result.
ValueTables valueTablesFromJson(const nlohmann::json& map, bool linVariant) {
    ValueTables out;
    if (!map.is_object()) return out;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const nlohmann::json* table = &it.value();
        if (linVariant) {
            // The contains check must come first, because operator[] on a const json object
            // requires the key to exist.
            if (!table->is_object() || !table->contains("logical_value")) continue;
            table = &(*table)["logical_value"];
        }
        if (!table->is_object()) continue;
        ValueTable t;
        for (auto e = table->begin(); e != table->end(); ++e)
            if (e.value().is_string()) t[e.key()] = e.value().get<std::string>();
        out[it.key()] = std::move(t);
    }
    return out;
}

// Returns the fallback if either the field or the value has no entry. Keys are decimal, as in the
// JSON tables.
std::string valueTableText(const ValueTables& tables, const std::string& fieldName,
                           std::uint64_t value, std::string_view fallback) {
    auto t = tables.find(fieldName);
    if (t != tables.end()) {
        auto e = t->second.find(std::to_string(value));
        if (e != t->second.end()) return e->second;
    }
    return std::string(fallback);
}

std::string valueText(const ValueTables& tables, const std::string& fieldName, std::uint64_t value,
                      std::uint32_t width, bool hexDisplay) {
    auto t = tables.find(fieldName);
    if (t != tables.end()) {
        auto e = t->second.find(std::to_string(value));
        if (e != t->second.end()) return e->second;
    }
    return displayValue(value, width, hexDisplay);
}

// Takes the text before the first colon of each layout line, or the whole line if there is none.
// The count follows the layout, so a caller working by field plan has to adjust it, as CardsState
// does.
std::vector<std::string> fieldNames(const db::ParameterCanObj& model, std::size_t m) {
    std::vector<std::string> names;
    if (m >= model.headers.size()) return names;
    auto it = model.layoutByHeader.find(model.headers[m]);
    if (it == model.layoutByHeader.end()) return names;
    names.reserve(it->second.size());
    for (const std::string& line : it->second) {
        std::string_view l = line;
        names.emplace_back(trim(l.substr(0, l.find(':'))));
    }
    return names;
}

// "Speed" with "12" gives "Speed:    12". CardsState finds the value again by its offset, so the
// separator cannot change here alone.
std::string cardLine(std::string_view name, std::string_view displayed) {
    std::string s(name);
    s += ":    ";
    s += displayed;
    return s;
}

// Searches from the end, so an earlier "0x" in the message name is not taken for the identifier.
// The result has no prefix, and is empty if the header has none.
std::string headerIdentifier(std::string_view header) {
    const std::size_t at = header.rfind("0x");
    if (at == std::string_view::npos) return {};
    return std::string(trim(header.substr(at + 2)));
}

// Packs the edited values back to back in plan order, without using startBit. A 4-bit 1 followed
// by a 12-bit 0x234 gives the bytes 41 23 and the text "4123". Fields without an edited text are
// written as 0.
std::string buildBisValueToString(const db::ParameterCanObj& model, std::size_t m,
                                  std::span<const std::string> editedTexts, bool hexDisplay,
                                  bool withCommand, const SendTarget& target) {
    if (m >= model.fieldPlans.size()) return {};
    const auto& plan = model.fieldPlans[m];
    std::uint64_t totalBits = 0;
    for (const db::FieldSpan& f : plan) totalBits += f.width;
    const std::size_t total = static_cast<std::size_t>(totalBits / 8);
    // The working buffer is rounded up to a multiple of four, but just the first total bytes go
    // into the text.
    std::vector<std::uint8_t> buffer((total + 3) & ~std::size_t{3}, 0);
    std::size_t bit = 0;
    for (std::size_t j = 0; j < plan.size(); ++j) {
        const std::uint32_t w = plan[j].width;
        const std::uint64_t v =
            j < editedTexts.size() ? parseEdited(editedTexts[j], hexDisplay) : 0;
        writeBits(buffer, bit, w, v & buildmask(static_cast<int>(w)));
        bit += w;
    }
    const std::string data = hexBytes({buffer.data(), total});
    if (!withCommand) return data;
    return frameCommand(model, m, total, data, target);
}

// Sets all bits of the field if lastValue is 0 and clears them otherwise, so a 3-bit field
// switches between 7 and 0. The decision rests on the caller's lastValue, not on the buffer.
void toggleField(std::span<std::uint8_t> buffer, db::FieldSpan f, std::int64_t lastValue) {
    writeBits(buffer, f.startBit, f.width, lastValue == 0 ? ~std::uint64_t{0} : 0);
}

// The inversion also flips bits above the field, but writeBits takes no more than width bits: 0101
// becomes 1010.
void invertField(std::span<std::uint8_t> buffer, db::FieldSpan f) {
    writeBits(buffer, f.startBit, f.width, ~extractField(buffer, f));
}

std::string resendCommand(const db::ParameterCanObj& model, std::size_t m,
                          std::span<const std::uint8_t> buffer, const SendTarget& target) {
    if (m >= model.headers.size()) return {};
    // The byte count comes from the model. A missing or negative dlc is sent as 0.
    const std::int64_t dlc = m < model.dlcs.size() ? model.dlcs[m] : 0;
    return frameCommand(model, m, static_cast<std::size_t>(std::max<std::int64_t>(dlc, 0)),
                        hexBytes(buffer), target);
}

// The first byte of lp is the data length. It is limited to the bytes that follow, so a length of
// 3 with two bytes present uses two. The empty check has to come first, or size() - 1 would wrap
// around.
std::string buildMessageDataString(std::span<const std::uint8_t> lp) {
    std::string s;
    if (lp.empty()) return s;
    const std::size_t n = std::min<std::size_t>(lp[0], lp.size() - 1);
    trace::appendHexData(s, lp.subspan(1, n));
    return s;
}

std::string buildMessageAsciiDataString(std::span<const std::uint8_t> lp) {
    std::string s;
    if (lp.empty()) return s;
    const std::size_t n = std::min<std::size_t>(lp[0], lp.size() - 1);
    trace::appendCharData(s, lp.subspan(1, n));
    // A no-answer reply spelled out as characters is shown as empty text instead of data.
    if (s == "N-O-A-N-S-W-E-R") s.clear();
    return s;
}

// An unset variant falls back to CAN. For LIN the channel is a fixed placeholder that frameCommand
// does not read.
SendTarget sendTargetOf(const settings::SettingsStore& store) {
    namespace keys = settings::keys;
    SendTarget t;
    t.linVariant = store.stringOr(keys::kCanLin, settings::defaults::kVariantCan) ==
                   settings::defaults::kVariantLin;
    t.canChannel = t.linVariant ? std::string(settings::defaults::kChannel0)
                                : store.stringOr(keys::kCanChannel, settings::defaults::kChannel0);
    return t;
}

}  // namespace brenox::live
