#pragma once

// Physical values of a bus database: what an engineer reads (a temperature in °C, a signed
// torque) beside the raw fields of the layout. The raw layout ignores byte order, sign, factor
// and offset because the box's configuration wants it so; this layer honours all of them.
//
// A database is read once into a decode plan per message; decoding and encoding a frame then
// touch only the payload and the plan (no allocation).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brenox::db {

enum class ByteOrder : std::uint8_t { intel, motorola };
enum class ValueKind : std::uint8_t { unsignedInteger, signedInteger, float32, float64 };

// One LIN physical encoding range: raw min..max maps to raw * factor + offset.
struct PhysicalRange {
    std::uint64_t rawMin = 0;
    std::uint64_t rawMax = 0;
    double factor = 1;
    double offset = 0;
    std::string unit;
};

struct PhysicalSignal {
    std::string name;
    std::uint32_t startBit = 0;  // DBC numbering: Motorola names the most significant bit
    std::uint32_t length = 0;
    ByteOrder order = ByteOrder::intel;
    ValueKind kind = ValueKind::unsignedInteger;
    double factor = 1;
    double offset = 0;
    double minimum = 0;
    double maximum = 0;  // minimum == maximum: no range given
    std::string unit;
    // Raw value -> text, sorted by raw value.
    std::vector<std::pair<std::int64_t, std::string>> valueTable;
    // LIN physical encodings; when present they replace factor and offset.
    std::vector<PhysicalRange> ranges;

    bool isMultiplexer = false;
    // Index (in the message's signal list) of the signal that selects this one; -1: always
    // present.
    int selector = -1;
    // Selector values for which the signal is present (inclusive ranges).
    std::vector<std::pair<std::int64_t, std::int64_t>> selectorValues;

    // Decode plan: payload bytes first..last, the bits shifted down and masked.
    std::uint16_t firstByte = 0;
    std::uint16_t lastByte = 0;
    std::uint8_t shift = 0;
};

struct PhysicalMessage {
    std::uint32_t id = 0;  // without the extended flag
    bool extended = false;
    std::string name;
    std::uint32_t length = 0;  // bytes
    std::vector<PhysicalSignal> signals;

    int signalIndex(std::string_view signalName) const;
};

struct PhysicalDatabase {
    std::vector<PhysicalMessage> messages;
    std::unordered_map<std::uint32_t, std::size_t> byId;

    const PhysicalMessage* find(std::uint32_t id) const;
    // Fills byId and every signal's decode plan; the readers call it.
    void finish();
};

// Reads the signals of a DBC text (one byte per character). Lines it does not understand are
// skipped; a signal line whose numbers do not parse is skipped too. `error` (when given) names
// the first skipped signal line.
PhysicalDatabase readDbcPhysical(std::string_view text, std::string* error = nullptr);
// Reads the frames, signals and encodings of an LDF text: each frame is a message (its
// identifier the frame identifier), each signal a little-endian field at its frame offset.
PhysicalDatabase readLdfPhysical(std::string_view text, std::string* error = nullptr);
// By extension (".ldf" or else DBC) from a file; nullopt when it cannot be read.
std::optional<PhysicalDatabase> readPhysicalFile(const std::string& path);

// The signal's raw bits (zero-extended); bits past the payload read as 0.
std::uint64_t rawBits(const PhysicalSignal& s, std::span<const std::uint8_t> payload);
// Raw bits as a number: sign-extended for signed signals, the IEEE value for float signals.
double rawNumber(const PhysicalSignal& s, std::uint64_t bits);
// raw * factor + offset (or the LIN encoding's range); NaN when no LIN range covers the raw.
double physicalFromBits(const PhysicalSignal& s, std::uint64_t bits);
double physicalValue(const PhysicalSignal& s, std::span<const std::uint8_t> payload);
// Present in this frame: not multiplexed, or its selector holds one of its values (and the
// selector is itself present).
bool isPresent(const PhysicalMessage& m, const PhysicalSignal& s,
               std::span<const std::uint8_t> payload);
// The value-table text of the raw bits, or null.
const std::string* valueTableText(const PhysicalSignal& s, std::uint64_t bits);

// Writes the raw bits into the payload; bits past the payload are dropped.
void writeRawBits(const PhysicalSignal& s, std::uint64_t bits, std::span<std::uint8_t> payload);

enum class EncodeStatus : std::uint8_t { ok, outOfRange, doesNotFit, noEncoding };
struct EncodeResult {
    EncodeStatus status = EncodeStatus::ok;
    std::uint64_t bits = 0;
};
// The raw bits of a physical value: (value - offset) / factor rounded to the nearest integer
// (floats stored as they are). Refused when the value lies outside the database's minimum and
// maximum (checkRange) or the raw does not fit the signal's bits.
EncodeResult encodePhysical(const PhysicalSignal& s, double value, bool checkRange = true);
// A value-table text or a number (with or without the unit) to raw bits.
EncodeResult encodeText(const PhysicalSignal& s, std::string_view text, bool checkRange = true);

// Display text: the value-table text when there is one, else the number (shortest form that
// reads back the same, at most 10 significant digits) and the unit after a blank.
std::string physicalText(const PhysicalSignal& s, std::uint64_t bits);
// The same appended to `out` (no allocation once `out` has room).
void appendPhysicalText(std::string& out, const PhysicalSignal& s, std::uint64_t bits);
std::string formatNumber(double value);

// The signals that may fill the raw field named `fieldName`: the named one first, then the
// signals multiplexed onto the same bits (they share one raw field). Empty when the message has
// no signal of that name.
std::vector<int> fieldSignals(const PhysicalMessage& m, std::string_view fieldName);
// The first of `candidates` (indices into m.signals) that the frame carries; null when none.
const PhysicalSignal* carriedSignal(const PhysicalMessage& m, std::span<const int> candidates,
                                    std::span<const std::uint8_t> payload);

// The unit a plot of the signal is labelled with: its own, else (LIN) the first encoding's
// that names one; "" without.
const std::string& plotUnit(const PhysicalSignal& s);
// The largest physical value the signal can take: the database's maximum where it gives a
// range, else the larger end of what the raw bits can hold.
double physicalMaximum(const PhysicalSignal& s);

// For views that plot: the physical value of a named signal of message `id` in the payload;
// nullopt when the database lacks it or the frame does not carry it (multiplexing).
std::optional<double> physicalSignalValue(const PhysicalDatabase& db, std::uint32_t id,
                                          std::string_view signalName,
                                          std::span<const std::uint8_t> payload);

// The database file holds only the raw layout the box needs; the physical values come from a
// copy of the source kept beside it: <folder>/<name>.source.dbc (or .source.ldf).
std::filesystem::path physicalSourcePath(const std::filesystem::path& databaseFile, bool lin);
// Keeps the source (a path when isFile, else the text itself) beside the database file,
// replacing an older copy atomically. "" or the error.
std::string keepPhysicalSource(const std::filesystem::path& databaseFile, std::string_view source,
                               bool isFile, bool lin);
// The physical database of a database file from its kept source; nullopt without one.
std::optional<PhysicalDatabase> readPhysicalOf(const std::filesystem::path& databaseFile);

}  // namespace brenox::db
