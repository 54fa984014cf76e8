#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "box.h"

namespace brenox::sim {

enum class DatabaseKind { dbc, ldf };

// Cycle time of a message whose database gives none.
inline constexpr std::uint32_t kDefaultCycleMs = 100;

// The messages of a DBC or LDF file as traffic for the box: identifier, length, cycle time (the
// message's GenMsgCycleTime, or its schedule-table delay in an LDF, else kDefaultCycleMs) and the
// field layout. LIN diagnostic frames are left out. nullopt and an error text when the file
// cannot be read, does not parse or holds no message.
std::optional<std::vector<DatabaseMessage>> loadDatabaseFile(const std::filesystem::path& path,
                                                             DatabaseKind kind, std::string& error);

// What a DBC says about a signal besides its place: scaling, range, unit and value table.
struct SignalFacts {
    double factor = 1;
    double offset = 0;
    double minimum = 0;  // minimum == maximum == 0: no range given
    double maximum = 0;
    bool isSigned = false;
    std::string unit;
    std::vector<std::int64_t> values;  // raw values of the "VAL_" table, ascending
};
// By message identifier (without the extended-frame bit) and signal name.
using SignalBook = std::map<std::pair<std::uint32_t, std::string>, SignalFacts, std::less<>>;

// The "SG_" and "VAL_" lines of a DBC text. Lines it cannot read are passed over: the parse of
// the database has judged the file already.
SignalBook readSignalFacts(std::string_view dbcText);

// How a field of `width` bits moves, from its signal's name and facts (none: a field that is
// no whole signal, such as a part of a signal wider than 32 bits). Checksums (names with
// "Checksum", "CRC", a word "CS") and counters ("Counter", "Cnt", "Alive") first; then one-bit
// lights and indicators blink about once a second; value tables are stepped through; other
// one-bit flags flip every two seconds; odometers and energy totals count up; speeds and engine
// speeds ramp up and down together; temperatures drift a few degrees; the rest swings slowly
// through the middle of its range. Every value stays inside the raw range of the width and,
// when the DBC gives one, of the signal's range.
SignalMotion chooseMotion(std::string_view name, std::uint32_t width, const SignalFacts* facts);

// The traffic list from a parsed database-file object ("obj_id", "obj_dlc", "Data_Map") and
// cycle times by identifier (0 or absent: the default). With a signal book, every field that is
// not reserved moves by chooseMotion; without, as the legacy motion.
std::optional<std::vector<DatabaseMessage>> databaseMessages(
    const nlohmann::json& database, const std::map<std::uint32_t, std::int64_t>& cycles,
    std::string& error, const SignalBook* book = nullptr);

}  // namespace brenox::sim
