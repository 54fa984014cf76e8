#pragma once

#include <QString>
#include <functional>

class QObject;

namespace brenox::app {

struct AppServices;
class ApplPort;

// First start without a database: parses the demo database of the current variant from the
// application's assets (the DBC in a background worker), writes its database file and selects
// it. The block goes to the box when one is connected. `done` runs on the UI thread, unless
// `context` is gone: true when a database is now selected (the caller restarts the screen tree
// so that it becomes the model).
void loadDemoDatabase(AppServices& services, ApplPort* port, QObject* context,
                      std::function<void(const QString&)> toast, std::function<void(bool)> done);

}  // namespace brenox::app
