#pragma once

#include <optional>

#include "brenox/link/config_request.h"

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::db {

// What the box's configuration request needs of the selected database of the current variant:
// its stored configuration block and the lists behind the per-database settings. Nothing when
// no database is selected or its file is missing or unreadable (a damaged file is named on the
// console).
std::optional<link::DatabaseConfig> loadSelectedDatabaseConfig(
    const settings::SettingsStore& store);

}  // namespace brenox::db
