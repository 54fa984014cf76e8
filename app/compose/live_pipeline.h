#pragma once

// Builds the live pipeline the same way for the window and the headless mode: the settings
// store, the selected database's model and value tables, the port, and the services' hooks.

#include <memory>

#include "brenox/db/view_model.h"
#include "live/live_hub.h"

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::app {

class ApplPort;
struct AppServices;

// The model of the selected database (null when there is none or it cannot be read).
std::shared_ptr<const db::ParameterCanObj> selectedModel(settings::SettingsStore& store);

// `traceModel`: the trace sheet's, so its memory outlives the connection (null: the hub's own).
// `icons`, `bottomBar`: the home page's indicator states (null: the session's own).
LiveHub* makeLiveHub(AppServices& services, std::shared_ptr<const db::ParameterCanObj> model,
                     ApplPort* port, bool desktop, QObject* parent,
                     std::shared_ptr<live::TraceModel> traceModel = nullptr,
                     std::shared_ptr<viz::IconPanelState> icons = nullptr,
                     std::shared_ptr<viz::BottomBarState> bottomBar = nullptr);

}  // namespace brenox::app
