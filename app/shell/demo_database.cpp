/*
 * Turns a database bundled as a Qt resource into the selected one. For LIN the text is parsed,
 * written out as a database file and then selected; a failure on the way returns false before
 * addAndSelectDatabase is reached. The parsed block goes out through the port last. For CAN it
 * only logs a line and returns false.
 */
#include "shell/demo_database.h"

#include <QFile>

#include "brenox/db/database_file.h"
#include "brenox/db/database_selection.h"
#include "brenox/db/ldf_parser.h"
#include "brenox/link/protocol_texts.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/console.h"
#include "link/appl_port.h"

namespace brenox::app {

namespace keys = settings::keys;

namespace {

// A resource that can't be opened gives an empty array, so the caller treats missing and empty
// alike.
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
    for (const auto& line : result.diagnostics) util::consoleLine(line);
    if (!result.ok || !result.databasePath) {
        if (!result.error.empty()) util::consoleLine("demo LIN database: " + result.error);
        return false;
    }
    // An empty string from writeDatabaseFile means success.
    std::string err =
        db::writeDatabaseFile(*result.databasePath, result.database, db::databasePassword(store));
    if (!err.empty()) {
        util::consoleLine(err);
        return false;
    }
    db::addAndSelectDatabase(store, true, db::databaseName(db::kDemoLinAsset));
    // Sending is optional: without a transport the user gets a toast, and the result is still true
    // because the database is already selected.
    if (port && port->hasTransport())
        port->write(QByteArray(reinterpret_cast<const char*>(result.block.data()),
                               int(result.block.size())));
    else
        toast(QString::fromUtf8(link::texts::kToastNotConnected.data()));
    return true;
}

}  // namespace

bool loadDemoDatabase(settings::SettingsStore& store, ApplPort* port,
                      const std::function<void(const QString&)>& toast) {
    if (db::isLinVariant(store)) return loadDemoLin(store, port, toast);
    // The CAN demo goes through the DBC parser, which this build does not have yet.
    util::consoleLine("demo CAN database: no DBC parser in this build");
    return false;
}

}  // namespace brenox::app
