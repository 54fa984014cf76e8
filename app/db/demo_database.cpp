/*
 * Loads a demo database from the application's Qt resources, CAN or LIN according to the stored
 * variant, and passes its block to the box if one is connected. The LIN text is parsed within the
 * call, while the CAN text goes to a background worker whose reply finishes the job. `done` may
 * therefore run before loadDemoDatabase returns, as it does for LIN and for early CAN failures, or
 * later, when the worker replies.
 */
#include "db/demo_database.h"

#include <QFile>
#include <QPointer>
#include <filesystem>

#include "app_services.h"
#include "brenox/db/database_file.h"
#include "brenox/db/database_selection.h"
#include "brenox/db/ldf_parser.h"
#include "brenox/db/parse_worker.h"
#include "brenox/db/physical_values.h"
#include "brenox/link/commands.h"
#include "brenox/link/protocol_texts.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/console.h"
#include "db/countdown_timer.h"
#include "db/demo_dbc_worker.h"
#include "link/appl_port.h"

namespace brenox::app {

namespace keys = settings::keys;

namespace {

// The ":/" prefix selects Qt's resource system. A missing resource gives an empty array, which
// both loaders treat as a failure.
QByteArray asset(std::string_view name) {
    QFile f(":/" + QString::fromUtf8(name.data(), int(name.size())));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool loadDemoLin(settings::SettingsStore& store, ApplPort* port,
                 const std::function<void(const QString&)>& toast) {
    QByteArray text = asset(db::kDemoLinAsset);
    if (text.isEmpty()) return false;
    store.setString(keys::kLdfFilePath, std::string(db::kDemoLinAsset));
    db::LdfParseResult result =
        db::parseLdfText(std::string_view(text.constData(), std::size_t(text.size())), store);
    // Printed before the result is checked, so the diagnostics also appear when the parse fails.
    for (const auto& line : result.diagnostics) util::consoleLine(line);
    if (!result.ok || !result.databasePath) {
        if (!result.error.empty()) util::consoleLine("demo LIN database: " + result.error);
        return false;
    }
    // The file is written before the database is added and selected, so a failed write returns
    // without selecting a database that has no file.
    std::string err =
        db::writeDatabaseFile(*result.databasePath, result.database, db::databasePassword(store));
    if (!err.empty()) {
        util::consoleLine(err);
        return false;
    }
    err = db::keepPhysicalSource(*result.databasePath,
                                 std::string_view(text.constData(), std::size_t(text.size())),
                                 false, true);
    // Not a reason to stop: the database file exists, and only the physical values are missing.
    if (!err.empty()) util::consoleLine("physical values unavailable: " + err);
    db::addAndSelectDatabase(store, true, db::databaseName(db::kDemoLinAsset));
    // A missing box changes only the message. The database is already selected at this point, so
    // the function still returns true.
    if (port && port->hasTransport())
        port->write(QByteArray(reinterpret_cast<const char*>(result.block.data()),
                               int(result.block.size())));
    else
        toast(QString::fromUtf8(link::texts::kToastNotConnected.data()));
    return true;
}

void loadDemoCan(AppServices& services, ApplPort* port, QObject* context,
                 std::function<void(const QString&)> toast, std::function<void(bool)> done) {
    auto& store = services.settings();
    QByteArray bytes = asset(db::kDemoCanAsset);
    std::string text(bytes.constData(), std::size_t(bytes.size()));
    auto names = demoDbcNodes(text);
    if (text.empty() || names.empty()) return done(false);
    const bool boxConnected = port && port->hasTransport();
    if (boxConnected) port->write(link::cmd::stopAllTasks());
    // Changed settings are saved before the worker's arguments are built and the demo takes over.
    if (store.boolOr(keys::kConfigChanger, false)) {
        services.saveSettingsFile();
        store.setBool(keys::kConfigChanger, false);
    }
    auto args = db::makeParseWorkerArgs(store, text, false, db::selectAllNodes(names));
    if (!args) {
        util::consoleLine("demo CAN database: no local files folder");
        return done(false);
    }
    // Removes a file left at the target path before the worker writes there. The error_code
    // overload does not throw, and a file that does not exist is no error.
    std::error_code ec;
    std::filesystem::remove(args->fileSave, ec);
    QPointer<ApplPort> guardPort(port);
    // Each run gets its own worker, owned by `context`. The callback holds `store` by reference,
    // so the services must outlive the run.
    auto* worker = new CountdownTimer(context);
    worker->start(
        *args, db::databasePassword(store),
        [&store, worker, guardPort, toast, done, boxConnected](const nlohmann::json& reply) {
            // The worker is still running this callback, so it is released through the event loop,
            // not deleted on the spot.
            worker->deleteLater();
            db::ParseOutcome outcome = db::finishDbcParse(store, reply, boxConnected);
            // `boxConnected` dates from before the parse. The port may have been destroyed or lost
            // its transport since, so both are tested again before writing.
            if (outcome.parsed && guardPort && guardPort->hasTransport())
                guardPort->write(QByteArray(reinterpret_cast<const char*>(outcome.block.data()),
                                            int(outcome.block.size())));
            if (!outcome.message.empty()) toast(QString::fromStdString(outcome.message));
            done(outcome.parsed);
        });
}

}  // namespace

void loadDemoDatabase(AppServices& services, ApplPort* port, QObject* context,
                      std::function<void(const QString&)> toast, std::function<void(bool)> done) {
    auto& store = services.settings();
    if (db::isLinVariant(store)) return done(loadDemoLin(store, port, toast));
    loadDemoCan(services, port, context, std::move(toast), std::move(done));
}

}  // namespace brenox::app
