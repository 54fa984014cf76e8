/*
 * Turns raw CAN and LIN signal bits into physical values and texts, and back again. finish()
 * derives each signal's byte span and shift once the messages are filled; find() and rawBits()
 * depend on it, so it has to run before them and again after a change. Reading goes from rawBits()
 * through rawNumber() to physicalFromBits(), and the text functions build on these. Writing goes
 * from encodeText() to encodePhysical() to bits, which writeRawBits() then puts into a payload.
 * isPresent() decides from the payload whether a multiplexed signal is carried at all. The last
 * functions keep a copy of the database source beside the database file and read it back.
 */
#include "brenox/db/physical_values.h"

#include "large_buffer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "brenox/util/atomic_file.h"

namespace brenox::db {
namespace {

// A shift by 64 would be undefined, so full width is a case of its own. A length of 12 gives
// 0xFFF, a length of 0 gives 0.
std::uint64_t maskOf(std::uint32_t length) {
    return length >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << length) - 1;
}

// Motorola bits counted from the first byte's most significant bit on.
std::uint32_t motorolaLinear(std::uint32_t dbcBit) { return (dbcBit / 8) * 8 + 7 - dbcBit % 8; }

// Returns a view into the caller's text, so that text must outlive the result. A carriage return
// is dropped at the end only.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Bounds are inclusive and the first matching range wins where ranges overlap. The pointer leads
// into s.ranges; null means that no range covers the raw value.
const PhysicalRange* rangeOfRaw(const PhysicalSignal& s, std::uint64_t raw) {
    for (const PhysicalRange& r : s.ranges)
        if (raw >= r.rawMin && raw <= r.rawMax) return &r;
    return nullptr;
}

// Integer raw value (as a double, rounded) to two's complement bits of the signal's length;
// doesNotFit when it lies outside what the bits hold.
EncodeResult integerBits(const PhysicalSignal& s, double raw) {
    // Halfway cases follow the current rounding mode, by default to the even neighbour: 2.5
    // becomes 2.
    const double r = std::nearbyint(raw);
    // NaN would pass the comparisons below, as each of them is false for it, and reach a cast that
    // is undefined for it.
    if (!std::isfinite(r)) return {EncodeStatus::doesNotFit, 0};
    const std::uint32_t n = std::min<std::uint32_t>(s.length, 64);
    // A field without bits can carry nothing but 0.
    if (n == 0) return {r == 0 ? EncodeStatus::ok : EncodeStatus::doesNotFit, 0};
    if (s.kind == ValueKind::signedInteger) {
        // Eight bits give -128 up to but not including 128. The upper bound is exclusive because
        // for 64 bits the largest value, 2^63 - 1, has no exact double, while 2^63 has.
        const double lo = -std::ldexp(1.0, static_cast<int>(n) - 1);
        const double hi = std::ldexp(1.0, static_cast<int>(n) - 1);  // exclusive
        if (r < lo || r >= hi) return {EncodeStatus::doesNotFit, 0};
        const auto v = static_cast<std::int64_t>(r);
        // The mask cuts the sign extension off: -1 in 8 bits becomes 0xFF.
        return {EncodeStatus::ok, static_cast<std::uint64_t>(v) & maskOf(n)};
    }
    if (r < 0 || r >= std::ldexp(1.0, static_cast<int>(n))) return {EncodeStatus::doesNotFit, 0};
    return {EncodeStatus::ok, static_cast<std::uint64_t>(r)};
}

// The bounds may come in either order, since a negative factor turns them round. The slack absorbs
// rounding errors of the scaling and grows with the bounds: for 0 to 250 it is 2.5e-7. NaN does
// not count as outside.
bool outside(double v, double lo, double hi) {
    if (lo > hi) std::swap(lo, hi);
    const double slack = 1e-9 * std::max({1.0, std::fabs(lo), std::fabs(hi)});
    return v < lo - slack || v > hi + slack;
}

}  // namespace

// Of signals with the same name the first is found; -1 means none.
int PhysicalMessage::signalIndex(std::string_view signalName) const {
    for (std::size_t i = 0; i < signals.size(); ++i)
        if (signals[i].name == signalName) return static_cast<int>(i);
    return -1;
}

// The pointer leads into messages and becomes invalid when that vector reallocates. Messages added
// after the last finish() are not found.
const PhysicalMessage* PhysicalDatabase::find(std::uint32_t id) const {
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : &messages[it->second];
}

void PhysicalDatabase::finish() {
    byId.clear();
    for (std::size_t i = 0; i < messages.size(); ++i) {
        byId.emplace(messages[i].id, i);  // of a repeated identifier the first counts
        for (PhysicalSignal& s : messages[i].signals) {
            // A length of 0 is treated as 1, or the last bit would come to lie before the first.
            const std::uint32_t n = std::max<std::uint32_t>(s.length, 1);
            // Start bit 12 with length 8 covers bits 12 to 19, hence bytes 1 to 2 and a shift of
            // 4.
            if (s.order == ByteOrder::intel) {
                s.firstByte = static_cast<std::uint16_t>(s.startBit / 8);
                s.lastByte = static_cast<std::uint16_t>((s.startBit + n - 1) / 8);
                s.shift = static_cast<std::uint8_t>(s.startBit % 8);
            } else {
                // The start bit names the most significant bit here. Start bit 7 with length 12
                // runs from linear bit 0 to 11, hence bytes 0 to 1, and the shift of 4 drops the
                // unused low half of byte 1.
                const std::uint32_t msb = motorolaLinear(s.startBit);
                const std::uint32_t lsb = msb + n - 1;
                s.firstByte = static_cast<std::uint16_t>(msb / 8);
                s.lastByte = static_cast<std::uint16_t>(lsb / 8);
                s.shift = static_cast<std::uint8_t>(7 - lsb % 8);
            }
        }
    }
}

// Uses the byte span and shift from finish(). Bytes beyond a short payload read as 0, so the
// result is defined for any payload size.
std::uint64_t rawBits(const PhysicalSignal& s, std::span<const std::uint8_t> payload) {
    if (s.length == 0) return 0;
    // At most nine bytes hold a 64-bit field at any bit offset.
    unsigned __int128 acc = 0;
    const std::size_t size = payload.size();
    if (s.order == ByteOrder::intel) {
        // Goes from the last byte down so that the first byte ends up lowest. The decrement inside
        // the condition lets the loop end at byte 0 without the unsigned index wrapping.
        for (std::size_t b = s.lastByte + std::size_t{1}; b-- > s.firstByte;)
            acc = (acc << 8) | (b < size ? payload[b] : 0u);
    } else {
        // The first byte is the most significant one in this order, so the bytes are taken as they
        // come.
        for (std::size_t b = s.firstByte; b <= s.lastByte; ++b)
            acc = (acc << 8) | (b < size ? payload[b] : 0u);
    }
    // For an Intel signal with start bit 12 and length 8, the payload 00 A0 0B collects to 0x0BA0,
    // and the shift by 4 leaves 0xBA.
    return static_cast<std::uint64_t>(acc >> s.shift) & maskOf(s.length);
}

// Changes only the signal's own bits, so several signals can be written into one payload in turn.
// It works from the start bit itself and does not need finish().
void writeRawBits(const PhysicalSignal& s, std::uint64_t bits, std::span<std::uint8_t> payload) {
    const std::uint32_t n = std::min<std::uint32_t>(s.length, 64);
    // Position of the least significant bit. For Motorola it is counted from the payload's first
    // bit on, so it lies length - 1 places after the start bit.
    const std::uint32_t lsbLinear = s.order == ByteOrder::intel
                                        ? s.startBit
                                        : motorolaLinear(s.startBit) + std::max(n, 1u) - 1;
    for (std::uint32_t k = 0; k < n; ++k) {
        std::size_t byte;
        unsigned bit;
        if (s.order == ByteOrder::intel) {
            byte = (lsbLinear + k) / 8;
            bit = (lsbLinear + k) % 8;
        } else {
            if (k > lsbLinear) return;  // before the payload's first bit
            // Motorola bits gain weight towards the start of the payload, so k is subtracted.
            // Linear bit 11 becomes byte 1, bit 4, which agrees with the shift in finish().
            byte = (lsbLinear - k) / 8;
            bit = 7 - (lsbLinear - k) % 8;
        }
        // Skips the bit rather than ending the loop: the higher Motorola bits lie in earlier
        // bytes, which may still be inside the payload.
        if (byte >= payload.size()) continue;
        const auto mask = static_cast<std::uint8_t>(1u << bit);
        if ((bits >> k) & 1u)
            payload[byte] |= mask;
        else
            payload[byte] &= static_cast<std::uint8_t>(~mask);
    }
}

// Gives the number before factor and offset. The bits above the signal's length must be 0, as
// rawBits() leaves them.
double rawNumber(const PhysicalSignal& s, std::uint64_t bits) {
    switch (s.kind) {
        case ValueKind::float32:
            return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
        case ValueKind::float64:
            return std::bit_cast<double>(bits);
        case ValueKind::signedInteger:
            // Fills the bits above a set sign bit with ones: 0xFE in 8 bits becomes -2. A 64-bit
            // field needs no filling, and a shift by length - 1 would make no sense for length 0.
            if (s.length > 0 && s.length < 64 && (bits >> (s.length - 1)) & 1u)
                return static_cast<double>(static_cast<std::int64_t>(bits | ~maskOf(s.length)));
            return static_cast<double>(static_cast<std::int64_t>(bits));
        case ValueKind::unsignedInteger:
            break;
    }
    // A double holds integers exactly up to 2^53 and rounds beyond; appendPhysicalText() therefore
    // prints unscaled integers straight from the bits.
    return static_cast<double>(bits);
}

// Ranges, where present, replace the signal's own factor and offset and take the raw value as
// unsigned. A raw value outside them gives NaN, which appendPhysicalText() uses as its sign to
// show the raw value.
double physicalFromBits(const PhysicalSignal& s, std::uint64_t bits) {
    if (!s.ranges.empty()) {
        const PhysicalRange* r = rangeOfRaw(s, bits);
        if (r == nullptr) return std::numeric_limits<double>::quiet_NaN();
        return static_cast<double>(bits) * r->factor + r->offset;
    }
    return rawNumber(s, bits) * s.factor + s.offset;
}

// Does not ask whether the signal is carried; for a multiplexed signal isPresent() has to be
// checked first.
double physicalValue(const PhysicalSignal& s, std::span<const std::uint8_t> payload) {
    return physicalFromBits(s, rawBits(s, payload));
}

bool isPresent(const PhysicalMessage& m, const PhysicalSignal& s,
               std::span<const std::uint8_t> payload) {
    const PhysicalSignal* sig = &s;
    // A chain of selectors, each present only when its own selector allows; a loop in a broken
    // database ends after as many steps as there are signals.
    for (std::size_t steps = 0; sig->selector >= 0 && steps <= m.signals.size(); ++steps) {
        const auto at = static_cast<std::size_t>(sig->selector);
        // A selector index beyond the signal list makes the signal absent instead of reading past
        // the end.
        if (at >= m.signals.size()) return false;
        const PhysicalSignal& sel = m.signals[at];
        // Selector values are compared with the raw number, without the selector's factor and
        // offset.
        const double v = rawNumber(sel, rawBits(sel, payload));
        bool in = false;
        // The pairs are inclusive at both ends. An empty list matches nothing, so a signal with a
        // selector but no values counts as absent.
        for (const auto& [lo, hi] : sig->selectorValues)
            in = in || (v >= static_cast<double>(lo) && v <= static_cast<double>(hi));
        if (!in) return false;
        sig = &sel;
    }
    return true;
}

// The table must be sorted by raw value, ascending, for the binary search to find its entries. The
// returned pointer leads into the signal.
const std::string* valueTableText(const PhysicalSignal& s, std::uint64_t bits) {
    if (s.valueTable.empty()) return nullptr;
    const double n = rawNumber(s, bits);
    // Keeps the cast defined: fractions and NaN fail the first test, infinities and numbers near
    // the end of the 64-bit range the second.
    if (n != std::floor(n) || std::fabs(n) > 9.2e18) return nullptr;
    const auto key = static_cast<std::int64_t>(n);
    auto it = std::lower_bound(s.valueTable.begin(), s.valueTable.end(), key,
                               [](const auto& e, std::int64_t k) { return e.first < k; });
    return it != s.valueTable.end() && it->first == key ? &it->second : nullptr;
}

// The reverse of physicalFromBits(). With ranges the first one that can represent the value
// decides, and checkRange plays no part; without them the signal's minimum and maximum are tested
// only on request.
EncodeResult encodePhysical(const PhysicalSignal& s, double value, bool checkRange) {
    // Only the floating-point kinds have bit patterns for NaN and infinity.
    if (!std::isfinite(value) && s.kind != ValueKind::float32 && s.kind != ValueKind::float64)
        return {EncodeStatus::doesNotFit, 0};
    if (!s.ranges.empty()) {
        for (const PhysicalRange& r : s.ranges) {
            const double lo = static_cast<double>(r.rawMin) * r.factor + r.offset;
            const double hi = static_cast<double>(r.rawMax) * r.factor + r.offset;
            if (outside(value, lo, hi)) continue;
            // With a factor of 0 each raw value of the range means the same physical value, so the
            // lowest stands for them and the division by 0 is avoided.
            const double raw = r.factor == 0 ? static_cast<double>(r.rawMin)
                                             : std::nearbyint((value - r.offset) / r.factor);
            // The slack in outside() is measured in physical units. With a very small factor it
            // can span whole raw steps, so the rounded raw value is tested again.
            if (raw < static_cast<double>(r.rawMin) || raw > static_cast<double>(r.rawMax))
                continue;
            EncodeResult e = integerBits(s, raw);
            if (e.status == EncodeStatus::ok) return e;
        }
        return {EncodeStatus::noEncoding, 0};
    }
    // Equal minimum and maximum, commonly 0 and 0, mean that no limits are given.
    if (checkRange && s.minimum != s.maximum && outside(value, s.minimum, s.maximum))
        return {EncodeStatus::outOfRange, 0};
    if (s.factor == 0)
        return value == s.offset ? EncodeResult{} : EncodeResult{EncodeStatus::doesNotFit, 0};
    // The value 25 with offset -40 and factor 0.5 gives raw 130.
    const double raw = s.factor == 1 && s.offset == 0 ? value : (value - s.offset) / s.factor;
    if (s.kind == ValueKind::float32) {
        // A finite number too large for a float is refused, while infinity and NaN go through as
        // such.
        if (std::isfinite(raw) && std::fabs(raw) > std::numeric_limits<float>::max())
            return {EncodeStatus::doesNotFit, 0};
        return {EncodeStatus::ok, std::bit_cast<std::uint32_t>(static_cast<float>(raw))};
    }
    if (s.kind == ValueKind::float64) return {EncodeStatus::ok, std::bit_cast<std::uint64_t>(raw)};
    return integerBits(s, raw);
}

// Labels of the value table come before numbers, so a label that looks like a number is taken as a
// label.
EncodeResult encodeText(const PhysicalSignal& s, std::string_view text, bool checkRange) {
    text = trimmed(text);
    for (const auto& [raw, label] : s.valueTable)
        if (!label.empty() && label == text) {
            // The label already names a raw value, so factor, offset and limits are not applied.
            EncodeResult e = integerBits(s, static_cast<double>(raw));
            return e;
        }
    // A unit typed after the number is accepted.
    if (!s.unit.empty() && text.size() > s.unit.size() &&
        text.substr(text.size() - s.unit.size()) == s.unit)
        text = trimmed(text.substr(0, text.size() - s.unit.size()));
    if (text.empty()) return {EncodeStatus::doesNotFit, 0};
    std::string_view number = text;
    // std::from_chars takes a minus sign but no plus sign.
    if (number.front() == '+') number.remove_prefix(1);
    double v = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    // The number must use up the whole text: "12x" is refused rather than read as 12.
    if (ec != std::errc() || end != number.data() + number.size())
        return {EncodeStatus::doesNotFit, 0};
    return encodePhysical(s, v, checkRange);
}

std::string formatNumber(double value) {
    if (value == 0) return "0";  // no "-0"
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.10g", value);
    return buf;
}

std::string physicalText(const PhysicalSignal& s, std::uint64_t bits) {
    std::string text;
    appendPhysicalText(text, s, bits);
    return text;
}

// Appends to out without clearing it. A label from the value table stands alone, without a unit;
// otherwise the number is followed by its unit.
void appendPhysicalText(std::string& out, const PhysicalSignal& s, std::uint64_t bits) {
    if (const std::string* label = valueTableText(s, bits)) {
        out += *label;
        return;
    }
    char buf[40];
    const bool plainInteger = s.ranges.empty() && s.factor == 1 && s.offset == 0 &&
                              (s.kind == ValueKind::unsignedInteger ||
                               s.kind == ValueKind::signedInteger);
    const double v = plainInteger ? 0 : physicalFromBits(s, bits);
    // NaN without ranges comes from a floating-point payload and is printed as a number further
    // down.
    if (plainInteger || (std::isnan(v) && !s.ranges.empty())) {
        // Exact even where a double would round (wide counters); a raw that no LIN range
        // covers is shown as it is.
        char* end = nullptr;
        const bool negative = s.kind == ValueKind::signedInteger && s.length > 0 &&
                              s.length < 64 && (bits >> (s.length - 1)) & 1u;
        // With ranges the raw value is printed unsigned, matching the way rangeOfRaw() compares
        // it.
        if (s.kind == ValueKind::signedInteger && s.ranges.empty())
            end = std::to_chars(buf, buf + sizeof buf,
                                static_cast<std::int64_t>(negative ? bits | ~maskOf(s.length)
                                                                   : bits))
                      .ptr;
        else
            end = std::to_chars(buf, buf + sizeof buf, bits).ptr;
        out.append(buf, end);
    } else if (v == 0) {
        out += '0';  // no "-0"
    } else {
        const int n = std::snprintf(buf, sizeof buf, "%.10g", v);
        // snprintf reports a failure as a negative count, which then appends nothing.
        out.append(buf, static_cast<std::size_t>(std::max(n, 0)));
    }
    const std::string* unit = &s.unit;
    if (!s.ranges.empty()) {
        const PhysicalRange* r = rangeOfRaw(s, bits);
        if (r == nullptr) return;  // a raw value has no unit
        unit = &r->unit;
    }
    if (!unit->empty()) out.append(" ").append(*unit);
}

// Finds the signals that share one place in the message, such as multiplexed alternatives: same
// start bit and byte order, whatever their length. The named signal comes first, the others follow
// in message order, so carriedSignal() tries the named one before them.
std::vector<int> fieldSignals(const PhysicalMessage& m, std::string_view fieldName) {
    std::vector<int> list;
    const int named = m.signalIndex(fieldName);
    if (named < 0) return list;
    list.push_back(named);
    const PhysicalSignal& first = m.signals[static_cast<std::size_t>(named)];
    for (std::size_t i = 0; i < m.signals.size(); ++i)
        if (static_cast<int>(i) != named && m.signals[i].startBit == first.startBit &&
            m.signals[i].order == first.order)
            list.push_back(static_cast<int>(i));
    return list;
}

// The first candidate that the payload carries wins, so the order of the list is a priority.
// Indices outside the message are skipped, and null means that none is carried.
const PhysicalSignal* carriedSignal(const PhysicalMessage& m, std::span<const int> candidates,
                                    std::span<const std::uint8_t> payload) {
    for (int i : candidates) {
        if (i < 0 || static_cast<std::size_t>(i) >= m.signals.size()) continue;
        const PhysicalSignal& s = m.signals[static_cast<std::size_t>(i)];
        if (isPresent(m, s, payload)) return &s;
    }
    return nullptr;
}

// Falls back to the first unit found among the ranges. The reference leads into the signal, which
// must outlive it.
const std::string& plotUnit(const PhysicalSignal& s) {
    if (s.unit.empty())
        for (const PhysicalRange& r : s.ranges)
            if (!r.unit.empty()) return r.unit;
    return s.unit;
}

double physicalMaximum(const PhysicalSignal& s) {
    if (!s.ranges.empty()) {
        double top = -std::numeric_limits<double>::infinity();
        // Both ends count, since a negative factor puts the largest value at rawMin.
        for (const PhysicalRange& r : s.ranges)
            top = std::max({top, static_cast<double>(r.rawMin) * r.factor + r.offset,
                            static_cast<double>(r.rawMax) * r.factor + r.offset});
        return top;
    }
    if (s.minimum != s.maximum) return s.maximum;
    double lo = 0, hi = 0;
    switch (s.kind) {
        case ValueKind::float32:
            hi = std::numeric_limits<float>::max();
            lo = -hi;
            break;
        case ValueKind::float64:
            hi = std::numeric_limits<double>::max();
            lo = -hi;
            break;
        case ValueKind::signedInteger:
            // Eight bits give -128 to 127; a length of 0 leaves both bounds at 0.
            if (s.length > 0) {
                hi = std::ldexp(1.0, static_cast<int>(std::min(s.length, 64u)) - 1) - 1;
                lo = -hi - 1;
            }
            break;
        case ValueKind::unsignedInteger:
            hi = std::ldexp(1.0, static_cast<int>(std::min(s.length, 64u))) - 1;
            break;
    }
    // A negative factor makes the low raw end the maximum: unsigned 8 bits with factor -0.5 and
    // offset 100 give 100, not -27.5.
    return std::max(lo * s.factor + s.offset, hi * s.factor + s.offset);
}

// No value means an unknown message, an unknown signal or one that this payload does not carry. A
// raw value outside the signal's ranges still returns a value, namely NaN.
std::optional<double> physicalSignalValue(const PhysicalDatabase& db, std::uint32_t id,
                                          std::string_view signalName,
                                          std::span<const std::uint8_t> payload) {
    const PhysicalMessage* m = db.find(id);
    if (m == nullptr) return std::nullopt;
    const int i = m->signalIndex(signalName);
    if (i < 0) return std::nullopt;
    const PhysicalSignal& s = m->signals[static_cast<std::size_t>(i)];
    if (!isPresent(*m, s, payload)) return std::nullopt;
    return physicalValue(s, payload);
}

std::optional<PhysicalDatabase> readPhysicalFile(const std::string& path) {
    LargeText text;
    if (!text.readFile(std::filesystem::path(path))) return std::nullopt;
    // The ending alone chooses the reader, in these two spellings; any other path is read as DBC.
    const bool ldf = path.size() >= 4 && (path.ends_with(".ldf") || path.ends_with(".LDF"));
    return ldf ? readLdfPhysical(text.view()) : readDbcPhysical(text.view());
}

// Replaces the last extension: "car.json" leads to "car.source.dbc". The final .ldf or .dbc is
// what readPhysicalFile() later goes by.
std::filesystem::path physicalSourcePath(const std::filesystem::path& databaseFile, bool lin) {
    std::filesystem::path p = databaseFile;
    return p.replace_extension(lin ? ".source.ldf" : ".source.dbc");
}

// The source is a path when isFile is set and the content itself otherwise. An empty result of the
// copy means success, any other is the message for the user.
std::string keepPhysicalSource(const std::filesystem::path& databaseFile, std::string_view source,
                               bool isFile, bool lin) {
    const std::filesystem::path target = physicalSourcePath(databaseFile, lin);
    if (!isFile) return util::writeFileAtomically(target, source);
    // Copied by the system, not through memory: a large source must not raise the import's
    // peak. Replaced by a rename, so a failed copy keeps the old one.
    std::filesystem::path temporary = target;
    // The temporary file lies in the target's directory, so the rename stays within one file
    // system.
    temporary += ".part";
    std::error_code ec;
    std::filesystem::copy_file(std::string(source), temporary,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec) std::filesystem::rename(temporary, target, ec);
    if (ec) {
        // Taken before the removal, which overwrites ec.
        const std::string why = ec.message();
        std::filesystem::remove(temporary, ec);
        return "cannot keep " + std::string(source) + " beside the database: " + why;
    }
    return {};
}

// The DBC copy is looked for first. Once a copy exists its result is final: if it cannot be read,
// the other kind is not tried.
std::optional<PhysicalDatabase> readPhysicalOf(const std::filesystem::path& databaseFile) {
    for (bool lin : {false, true}) {
        const std::filesystem::path p = physicalSourcePath(databaseFile, lin);
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return readPhysicalFile(p.string());
    }
    return std::nullopt;
}

}  // namespace brenox::db
