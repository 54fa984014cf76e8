#pragma once

// The application without windows: the same settings and start-up exchange, one status line a
// second on standard output, a clean stop on SIGINT/SIGTERM.

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <string>

#include "brenox/link/reconnect.h"
#include "compose/box_connector.h"

namespace brenox::app {

class ApplPort;
class LiveConnection;
struct AppServices;
class LiveHub;
class NetServices;

class HeadlessRunner : public QObject {
    Q_OBJECT
public:
    explicit HeadlessRunner(AppServices& services, QObject* parent = nullptr);
    // Starts connecting; the exit code reaches `finished`.
    void start();
    // Installs the SIGINT/SIGTERM handlers that stop the runner.
    static void installSignalHandlers();

Q_SIGNALS:
    void finished(int exitCode);

private:
    // After the settings are rid of old secrets: the network services, then the box or peer.
    void startServices();
    void openPort();
    // Subscribe mode: no box; the network peer's lines are the traffic.
    void startSubscriber();
    // On the live connection's port, or on none (the network peer's traffic).
    LiveHub* makeHub(bool onPort);
    void onConnected();
    // The link went down: exit 1, or with auto connect on try again after growing pauses.
    void onLinkLost();
    void scheduleReconnect();
    void printStatus(bool final = false);
    void stop(int exitCode);

    AppServices& services_;
    SettingsBoxChooser chooser_{services_};
    QPointer<LiveConnection> connection_;
    QPointer<ApplPort> port_;
    QPointer<BoxConnector> connector_;
    bool firstAttempt_ = true;
    QPointer<LiveHub> hub_;
    NetServices* net_ = nullptr;
    // Totals of the hubs of earlier connections (a box restart opens a new one).
    std::uint64_t earlierRecords_ = 0;
    bool stopping_ = false;
    link::ReconnectPlan reconnect_;
    std::string linkText_;  // for the status line while the link is down
};

}  // namespace brenox::app
