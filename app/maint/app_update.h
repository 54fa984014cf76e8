#pragma once

// "Check for new version": the version document from the document store, the offer, the
// download into "BrenoxVersions" and the installer's signature check before anything starts.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "brenox/maint/app_update.h"

class QNetworkAccessManager;

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::app {

struct AppServices;

// Where the version document lives. Answers later on the UI thread: the document's JSON text,
// or nullopt when there is none.
class VersionDocumentStore {
public:
    virtual ~VersionDocumentStore() = default;
    virtual void readVersion(QObject* context, std::function<void(std::optional<QByteArray>)> done) = 0;
};

// The document read by a GET of the address in APPL_VERSION_URL.
class HttpVersionDocumentStore : public VersionDocumentStore {
public:
    HttpVersionDocumentStore(settings::SettingsStore& store, QNetworkAccessManager* net)
        : store_(store), net_(net) {}
    void readVersion(QObject* context, std::function<void(std::optional<QByteArray>)> done) override;

private:
    settings::SettingsStore& store_;
    QNetworkAccessManager* net_;
};

class ApplicationUpdate : public QObject {
    Q_OBJECT
public:
    // A null store reads over HTTP.
    ApplicationUpdate(AppServices& services, QWidget* screen,
                      std::unique_ptr<VersionDocumentStore> store, QObject* parent = nullptr);
    ~ApplicationUpdate() override;

    // The whole entry: read, compare, offer, download.
    void run();
    void checkUpdate(std::function<void(const maint::brenoxUpdater&)> done);
    void downloadNewVersion(const maint::brenoxUpdater& u);

Q_SIGNALS:
    void progressChanged(double fraction, const QString& text);
    void progressHidden();
    void banner(const QString& text, bool error);
    // The installer passed its check and was handed on; or the reason nothing was started.
    void installerReady(const QString& path);
    void failed(const QString& reason);

private:
    void verifyAndStart(const QString& path, const QString& link);
    void fail(const QString& path, const QString& reason);

    AppServices& services_;
    QPointer<QWidget> screen_;
    QNetworkAccessManager* net_ = nullptr;
    bool readsOverHttp_ = false;  // the address comes from the settings and is checked first
    std::unique_ptr<VersionDocumentStore> store_;
};

// The installer started the platform's way (desktops): Windows runs it, Linux opens a
// terminal that installs the package, macOS opens it. Only called after the signature check.
void startInstallerDefault(AppServices& services, QWidget* screen, const QString& installer);

}  // namespace brenox::app
