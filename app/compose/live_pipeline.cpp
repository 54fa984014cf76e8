/*
 * Gathers what a live hub needs from the settings store and the services, then creates it under
 * the given parent. Hooks are passed as small wrappers that look up the service at each call, so a
 * hook replaced later takes effect, and the services must outlive the hub.
 */
#include "compose/live_pipeline.h"

#include <nlohmann/json.hpp>

#include "app_services.h"
#include "brenox/db/database_selection.h"
#include "brenox/live/decoding.h"
#include "brenox/settings/settings_store.h"

namespace brenox::app {

std::shared_ptr<const db::ParameterCanObj> selectedModel(settings::SettingsStore& store) {
    db::ClassIdsObj holder;
    return holder.getParameter(store);
}

LiveHub* makeLiveHub(AppServices& services, std::shared_ptr<const db::ParameterCanObj> model,
                     ApplPort* port, bool desktop, QObject* parent,
                     std::shared_ptr<live::TraceModel> traceModel,
                     std::shared_ptr<viz::IconPanelState> icons,
                     std::shared_ptr<viz::BottomBarState> bottomBar) {
    LiveHubDeps deps;
    deps.store = &services.settings();
    deps.port = port;
    deps.desktop = desktop;
    // Must run before the model is moved away below. Without a model the value tables and physical
    // data keep their defaults; unreadable comments leave out the value tables alone.
    if (model) {
        nlohmann::json comments;
        if (db::loadSignalComments(*deps.store, comments))
            deps.valueTables = live::valueTablesFromJson(comments, db::isLinVariant(*deps.store));
        deps.physical = db::loadSelectedPhysical(*deps.store);
    }
    deps.model = std::move(model);
    deps.traceModel = std::move(traceModel);
    deps.icons = std::move(icons);
    deps.bottomBar = std::move(bottomBar);
    // Calls the hook unchecked, so it must be set by then, whereas saveSettingsFile may stay
    // empty.
    deps.selectedDatabase = [&services] { return services.selectedDatabase(); };
    deps.saveSettingsFile = [&services] {
        if (services.saveSettingsFile) services.saveSettingsFile();
    };
    return new LiveHub(std::move(deps), parent);
}

}  // namespace brenox::app
