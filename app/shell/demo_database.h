#pragma once

#include <QString>
#include <functional>

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::app {

class ApplPort;

// First start without a database: parses the demo database of the current variant from the
// application's assets, writes its database file and selects it. The block goes to the box
// when one is connected. Returns true when a database is now selected (the caller restarts the
// screen tree so that it becomes the model).
bool loadDemoDatabase(settings::SettingsStore& store, ApplPort* port,
                      const std::function<void(const QString&)>& toast);

}  // namespace brenox::app
