#pragma once

// The live connection, put together the same way for the window and the headless mode: the
// port of the settings' connection type, the connector that finds the box for it, and the hubs
// built on that port. A restart, in either mode, discards it and builds a new one.

#include <QObject>
#include <memory>

#include "brenox/db/view_model.h"
#include "compose/box_connector.h"

namespace brenox::live {
class TraceModel;
}
namespace brenox::viz {
class IconPanelState;
class BottomBarState;
}

namespace brenox::app {

class ApplPort;
class LiveHub;

class LiveConnection : public QObject {
    Q_OBJECT
public:
    // `desktop`: the window's rules (a failed attempt switches auto connect off; the hub's
    // desktop parts).
    LiveConnection(AppServices& services, BoxChooser& chooser, ConnectorMessages messages,
                   bool desktop, QObject* parent = nullptr);

    ApplPort& port() const { return *port_; }
    BoxConnector& connector() const { return *connector_; }
    // A hub on this link, or on none when the traffic comes from the network peer.
    // `traceModel`: the trace sheet's, so its memory outlives the connection; `icons`,
    // `bottomBar`: the home page's indicator states (null: the hub's own).
    LiveHub* makeHub(std::shared_ptr<const db::ParameterCanObj> model, bool onPort,
                     QObject* parent, std::shared_ptr<live::TraceModel> traceModel = nullptr,
                     std::shared_ptr<viz::IconPanelState> icons = nullptr,
                     std::shared_ptr<viz::BottomBarState> bottomBar = nullptr);

private:
    AppServices& services_;
    bool desktop_;
    ApplPort* port_;
    BoxConnector* connector_;
};

}  // namespace brenox::app
