#include "prefs/settings_transfer.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>

#include "app_services.h"
#include "brenox/link/commands.h"
#include "brenox/prefs/settings_file.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/console.h"

namespace brenox::app {

namespace {
const QString kNoFile = QStringLiteral("no file is selected");

void say(const SettingsTransferHost& host, const QString& text, int seconds = 3) {
    if (host.toast) host.toast(text, seconds);
}
}  // namespace

bool exportSettingsFile(const SettingsTransferHost& host) {
    auto& services = AppServices::instance();
    const QString suggested = QString::fromStdString(prefs::defaultSettingsFileName());
    const QString target = services.pickSaveFile
                               ? services.pickSaveFile(host.screen, suggested)
                               : QFileDialog::getSaveFileName(host.screen, "Export Settings",
                                                              suggested, "json (*.json)");
    if (target.isEmpty()) {
        say(host, kNoFile);
        return false;
    }
    auto result = prefs::exportSettings(services.settings());
    if (!result.ok) {
        say(host, "settings not exported: " + QString::fromStdString(result.error), 5);
        return false;
    }
    // Written whole or not at all: an old file at the target stays as it was on failure.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(result.bytes.data(), qint64(result.bytes.size())) != qint64(result.bytes.size()) ||
        !out.commit()) {
        say(host, "settings not exported: " + target + ": " + out.errorString(), 5);
        return false;
    }
    return true;
}

bool importSettingsFile(const SettingsTransferHost& host) {
    const QString path = AppServices::instance().getFilePathAppl(
        QStringLiteral("file"), host.screen, QStringLiteral("select a preference json File"),
        {QStringLiteral(".json")});
    if (path.isEmpty()) {
        say(host, kNoFile);
        return false;
    }
    return importSettingsFrom(path, host);
}

bool importSettingsFrom(const QString& path, const SettingsTransferHost& host) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        say(host, kNoFile);
        return false;
    }
    const QByteArray bytes = in.readAll();
    auto parsed = prefs::parseSettingsFile(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!parsed.ok) {
        const QString reason = QFileInfo(path).fileName() + " was not loaded: " +
                               QString::fromStdString(parsed.error);
        util::consoleLine("settings import: " + reason.toStdString());
        say(host, reason, 5);
        return false;
    }
    auto& store = AppServices::instance().settings();
    store.setDefaultValues(parsed.values);
    if (host.send)
        host.send(link::cmd::writeAllParameters(store));
    else if (host.restart)
        host.restart(false);
    return true;
}

}  // namespace brenox::app
