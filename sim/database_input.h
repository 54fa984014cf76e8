#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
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

// The traffic list from a parsed database-file object ("obj_id", "obj_dlc", "Data_Map") and
// cycle times by identifier (0 or absent: the default).
std::optional<std::vector<DatabaseMessage>> databaseMessages(
    const nlohmann::json& database, const std::map<std::uint32_t, std::int64_t>& cycles,
    std::string& error);

}  // namespace brenox::sim
