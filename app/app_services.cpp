/*
 * Holds the one services object of the process and gives desktop behaviour to hooks that are still
 * empty. fillDefaults tests each hook before assigning it, so a hook installed earlier stays, and
 * a second call changes nothing. The defaults read the object when they are called, not when they
 * are installed: selectedDatabase goes through settings(), which dereferences store, so store must
 * be set before that hook runs.
 */
#include "app_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QFileDialog>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include "brenox/db/selected_database.h"
#include "brenox/util/console.h"
#include "net/credential_store.h"
#include "widgets/decor.h"
#include "widgets/file_browser.h"
#include "widgets/show_toast.h"

namespace brenox::app {

AppServices& AppServices::instance() {
    static AppServices services;
    return services;
}

CredentialStore& AppServices::credentials() {
    if (!credentialStore) {
        // The notice reaches the console in either mode. The toast needs a QApplication with an
        // active window; under a plain QCoreApplication the cast gives null and the widget call is
        // skipped.
        auto notify = [](const QString& text) {
            util::consoleLine(text.toStdString());
            if (qobject_cast<QApplication*>(QCoreApplication::instance()))
                if (QWidget* w = QApplication::activeWindow()) ShowToast::showToast(text, w, 10);
        };
        credentialStore =
            CredentialStore::make(QStringLiteral("brenox"), notify, QCoreApplication::instance());
    }
    return *credentialStore;
}

void AppServices::fillDefaults() {
    if (!pickWorkFolder)
        pickWorkFolder = [](QWidget* parent) {
            return QFileDialog::getExistingDirectory(parent, "Select Work folder");
        };
    if (!getFilePathAppl)
        getFilePathAppl = [](const QString& kind, QWidget* screen, const QString& title,
                             const QStringList& extensions) {
            if (kind != "file") return QFileDialog::getExistingDirectory(screen, title);
            QStringList patterns;
            // Extensions bring their own dot: ".dbc" and ".ldf" become "*.dbc" and "*.ldf", and
            // the dialog gets the filter "(*.dbc *.ldf)".
            for (const auto& e : extensions) patterns << "*" + e;
            return QFileDialog::getOpenFileName(screen, title, QString(),
                                                "(" + patterns.join(' ') + ")");
        };
    if (!openFolder) openFolder = [](const QString& path) { getFilePath(path); };
    if (!openUrl) openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // What these moments must keep (the plot slots) is copied into the database file by the home
    // page; a settings file is written only when the user exports one.
    if (!saveSettingsFile) saveSettingsFile = [] {};
    if (!notifySaved)
        notifySaved = [this](QWidget* screen, const QString& title, const QString& body,
                             const QString& folder, const QString&) {
            if (QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages()) {
                // One tray entry for the application; a click on the message opens the folder.
                static QPointer<QSystemTrayIcon> tray;
                // The click handler is connected once per icon, so it finds the folder through
                // this variable; a click opens the folder of the latest message.
                static QString lastFolder;
                // The QPointer turns null if the icon is destroyed, and the next message then
                // builds and connects a new one.
                if (!tray) {
                    tray = new QSystemTrayIcon(QIcon(applicationIcon(64)));
                    QObject::connect(tray, &QSystemTrayIcon::messageClicked, tray, [this] {
                        if (openFolder) openFolder(lastFolder);
                    });
                    tray->show();
                }
                // Set before the message appears, so that a quick click already finds the new
                // folder.
                lastFolder = folder;
                tray->showMessage(title, body);
                return;
            }
            // Without a usable tray the toast shows the title alone; body and folder are dropped.
            ShowToast::showToast(title, screen, 5);
        };
    if (!clearDiagnosticTables) clearDiagnosticTables = [] {};
    if (!selectedDatabase)
        selectedDatabase = [this] { return db::loadSelectedDatabaseConfig(settings()); };
    if (!wait)
        wait = [](int ms, QObject* context, std::function<void()> then) {
            QTimer::singleShot(ms, context, std::move(then));
        };
}

}  // namespace brenox::app
