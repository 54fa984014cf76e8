#pragma once

// What outlives every restart of the screen tree: the settings store, the command-line choices,
// and the few hooks through which the screens reach the desktop (pickers, file browser) or parts
// that later pieces of the application provide. Tests replace the hooks.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "brenox/link/config_request.h"
#include "brenox/tx/transmit_slot.h"

class QObject;
class QUrl;
class QWidget;

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::app {

class CredentialStore;

struct AppServices {
    settings::SettingsStore* store = nullptr;
    std::optional<int> boxPort;  // overrides the box's TCP port (simulators)

    // The folder picker "Select Work folder"; a null string when cancelled.
    std::function<QString(QWidget* parent)> pickWorkFolder;
    // The file picker: kind "file" picks a file limited to `extensions` (".dbc" ...), any other
    // kind a folder. The chosen path, or "" when cancelled.
    std::function<QString(const QString& kind, QWidget* screen, const QString& title,
                          const QStringList& extensions)>
        getFilePathAppl;
    // Opens a folder in the system's file browser.
    std::function<void(const QString& path)> openFolder;
    // Opens an address (a web page, or a local file with its default program).
    std::function<void(const QUrl& url)> openUrl;
    // Writes the settings file (export of the settings store).
    std::function<void()> saveSettingsFile;
    // Drops the diagnostic parameter tables held in memory.
    std::function<void()> clearDiagnosticTables;
    // The selected database of the current variant, for the box's configuration request.
    std::function<std::optional<link::DatabaseConfig>()> selectedDatabase;
    // A written trace file: title, body and the two actions "open dir" and "open File". The
    // desktop's notification where one runs, else a message on `screen`.
    std::function<void(QWidget* screen, const QString& title, const QString& body,
                       const QString& folder, const QString& file)>
        notifySaved;
    // Runs `then` after `ms` milliseconds unless `context` is gone first.
    std::function<void(int ms, QObject* context, std::function<void()> then)> wait;

    // Maintenance: the firmware signing program and the folder of its key files (empty: beside
    // the application, and the application's data folder); where an exported settings file goes
    // (a null string when cancelled); and how a verified installer is started.
    QString signingTool;
    QString supportFolder;
    std::function<QString(QWidget* parent, const QString& suggestedName)> pickSaveFile;
    std::function<void(QWidget* screen, const QString& installer)> startInstaller;

    // The quick transmit card's texts, kept across rebuilds of the screen tree.
    tx::TransmitSlot transmitSlot;

    // Splash to home page hand-over.
    int handOverMs = 3000;

    // The named secrets (MQTT password, box pass phrase); made at the first use, once the
    // application object exists, and owned by it. Tests may put their own here.
    CredentialStore* credentialStore = nullptr;
    CredentialStore& credentials();

    static AppServices& instance();
    settings::SettingsStore& settings() const { return *store; }
    // Installs the desktop behaviour of every hook that is not set.
    void fillDefaults();
};

}  // namespace brenox::app
