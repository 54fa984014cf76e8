#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

#include "app_services.h"
#include "brenox/settings/settings_store.h"
#include "brenox/shell/app_options.h"
#include "brenox/live/headless_status.h"
#include "brenox/util/console.h"
#include "headless/headless_runner.h"
#include "live/live_hub.h"
#include "live/live_view.h"
#include "net/secret_migration.h"
#include "shell/home_page.h"
#include "probes/latency_probe.h"
#include "probes/chart_probe.h"
#include "shell/main_view.h"
#include "shell/root.h"

namespace {

using brenox::app::AppServices;

std::string defaultSettingsPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(dir);
    return (dir + "/settings.json").toStdString();
}

bool haveDisplay() {
#if defined(Q_OS_LINUX)
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

std::atomic<int> gWindowSignal{0};
void onWindowSignal(int sig) { gWindowSignal = sig; }

// Bench support, off unless BRENOX_FINAL_STATUS=1: SIGINT and SIGTERM end the window without the
// close question, and the headless mode's "final: ..." line reports the live connection at exit,
// so a script can compare the records counted with what the box sent.
bool finalStatusWanted() { return qEnvironmentVariableIntValue("BRENOX_FINAL_STATUS") != 0; }

void quitOnSignals(QObject* owner) {
    std::signal(SIGINT, onWindowSignal);
    std::signal(SIGTERM, onWindowSignal);
    auto* poll = new QTimer(owner);
    QObject::connect(poll, &QTimer::timeout, owner, [] {
        if (gWindowSignal.exchange(0)) QApplication::exit(0);
    });
    poll->start(100);
}

void printFinalStatus(const brenox::app::RestartableRoot& root) {
    brenox::live::StatusLine s;
    auto* view = root.mainView();
    auto* home = view ? view->homePage() : nullptr;
    if (auto* hub = home ? home->liveHub() : nullptr) {
        s = brenox::app::statusLineOf(*hub);
        // Anything still unread counts here, not only a backlog past the headless threshold.
        s.behindBytes = hub->port() ? std::uint64_t(hub->port()->pendingInputBytes()) : 0;
    }
    s.final = true;
    std::printf("%s\n", brenox::live::formatStatusLine(s).c_str());
    std::fflush(stdout);
}

int runHeadless(int argc, char** argv, AppServices& services) {
    QCoreApplication app(argc, argv);
    brenox::app::HeadlessRunner runner(services);
    int code = 0;
    QObject::connect(&runner, &brenox::app::HeadlessRunner::finished, &app, [&](int c) {
        code = c;
        app.quit();
    });
    QTimer::singleShot(0, &runner, &brenox::app::HeadlessRunner::start);
    app.exec();
    return code;
}

int runWindow(int argc, char** argv, const brenox::shell::AppOptions& options,
              AppServices& services) {
    QApplication app(argc, argv);
    app.setStyle("Fusion");
    brenox::app::moveLegacySecrets(
        services.settings(), services.credentials(),
        [](const QString& line) { brenox::util::consoleLine(line.toStdString()); });
    brenox::app::RestartableRoot root(services);
    root.show();
    brenox::app::installMenuLatencyProbe(root);
    brenox::app::installChartProbe(root);
    bool finalStatus = finalStatusWanted();
    if (finalStatus) quitOnSignals(&root);
    if (!options.screenshotPath.empty()) {
        // Taken 3.5 s after the last home page appeared (a first start restarts once with the
        // demo database), so the box had time to greet and traffic to flow.
        QString path = QString::fromStdString(options.screenshotPath);
        auto* timer = new QTimer(&root);
        timer->setSingleShot(true);
        timer->setInterval(3500);
        QObject::connect(timer, &QTimer::timeout, &root, [&root, path] {
            root.grab().save(path);
            std::printf("screenshot %s\n", path.toLocal8Bit().constData());
            std::fflush(stdout);
            QApplication::exit(0);
        });
        auto hook = [&root, timer] {
            if (auto* view = root.mainView())
                QObject::connect(view, &brenox::app::MainView::homePageShown, timer,
                                 qOverload<>(&QTimer::start));
        };
        hook();
        QObject::connect(&root, &brenox::app::RestartableRoot::rebuilt, &root, hook);
    }
    int code = app.exec();
    if (finalStatus) printFinalStatus(root);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    brenox::shell::AppOptions options;
    std::string error = brenox::shell::parseAppOptions({argv + 1, argv + argc}, options);
    if (!error.empty()) {
        std::fprintf(stderr, "brenox: %s\n%s", error.c_str(), brenox::shell::usageText().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(brenox::shell::usageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("brenox %s\n", std::string(brenox::shell::kApplicationVersion).c_str());
        return 0;
    }
    QCoreApplication::setApplicationName("brenox");
    QCoreApplication::setOrganizationName("brenox");

    std::string settingsPath = options.settingsPath;
    if (settingsPath.empty()) {
        // The config location needs the application's name, which needs no application object.
        settingsPath = defaultSettingsPath();
    }
    auto store = std::make_unique<brenox::settings::SettingsStore>(settingsPath);
    try {
        store->init();
    } catch (const brenox::settings::SettingsFileError& e) {
        std::fprintf(stderr, "brenox: %s\n", e.what());
        return 2;
    }
    // The one application context, handed down by reference from here.
    auto& services = AppServices::instance();
    services.store = store.get();
    services.boxPort = options.boxPort;
    services.fillDefaults();

    bool headless = options.headless;
    if (!headless && !haveDisplay()) {
        std::fprintf(stderr, "brenox: no display found, running headless\n");
        headless = true;
    }
    int code = 0;
    if (headless) {
        // Before anything can raise a signal: an early SIGTERM must still save the settings.
        brenox::app::HeadlessRunner::installSignalHandlers();
        if (options.seconds) {
            // Bounded runs (CI, loggers): stop as if interrupted.
            std::thread([s = *options.seconds] {
                std::this_thread::sleep_for(std::chrono::duration<double>(s));
                std::raise(SIGTERM);
            }).detach();
        }
        code = runHeadless(argc, argv, services);
    } else {
        code = runWindow(argc, argv, options, services);
    }
    if (!store->flush()) {
        // Exit 0 would tell a script (or a logger's supervisor) that all was kept.
        std::fprintf(stderr, "brenox: settings not saved: %s\n", store->saveError().c_str());
        if (code == 0) code = 3;
    }
    services.store = nullptr;
    return code;
}
