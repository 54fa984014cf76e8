/*
 * Creates the port for the stored connection type, the connector that works on it and, on request,
 * hubs that share it. The type is read once during construction, with 0 when unset, so a changed
 * setting needs a new object.
 */
#include "compose/live_connection.h"

#include "app_services.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "compose/live_pipeline.h"
#include "link/appl_port.h"

namespace brenox::app {

// The connector's initialiser dereferences port_, so port_ must stay declared before connector_ in
// the class. `desktop` doubles as the connector's switch-off rule for auto connect.
LiveConnection::LiveConnection(AppServices& services, BoxChooser& chooser,
                               ConnectorMessages messages, bool desktop, QObject* parent)
    : QObject(parent),
      services_(services),
      desktop_(desktop),
      port_(new ApplPort(services,
                         int(services.settings().intOr(settings::keys::kConnectionType, 0)),
                         this)),
      connector_(new BoxConnector(services, *port_, chooser, std::move(messages), desktop, this)) {
}

LiveHub* LiveConnection::makeHub(std::shared_ptr<const db::ParameterCanObj> model, bool onPort,
                                 QObject* parent, std::shared_ptr<live::TraceModel> traceModel,
                                 std::shared_ptr<viz::IconPanelState> icons,
                                 std::shared_ptr<viz::BottomBarState> bottomBar) {
    return makeLiveHub(services_, std::move(model), onPort ? port_ : nullptr, desktop_, parent,
                       std::move(traceModel), std::move(icons), std::move(bottomBar));
}

}  // namespace brenox::app
