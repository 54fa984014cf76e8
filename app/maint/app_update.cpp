/*
 * Looks for a newer application version, offers it, downloads its installer and starts it once its
 * detached signature verifies. Control runs from run through checkUpdate and the dialog to
 * downloadNewVersion, then verifyAndStart, and ends in the start hook or the platform default. The
 * steps continue in network, timer or dialog callbacks, so a call returns long before its work is
 * done and the outcome arrives by signal. From the download on, errors go through fail, which also
 * removes the installer when given its path.
 */
#include "maint/app_update.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSaveFile>

#include "app_services.h"
#include "brenox/maint/firmware_signature.h"
#include "brenox/maint/flash_sequence.h"
#include "brenox/maint/maint_texts.h"
#include "brenox/prefs/preferences.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/maint_keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/shell/app_options.h"
#include "brenox/util/console.h"
#include "maint/download_dialog.h"
#include "widgets/show_toast.h"

namespace brenox::app {

namespace keys = settings::keys;
namespace mt = maint::texts;

namespace {
// The length is passed because a string_view need not end in a zero byte.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), int(s.size())); }

// Gives 0 when no HTTP response arrived, since the attribute is then invalid, so a comparison with
// 200 fails as it should.
int status(QNetworkReply* r) {
    return r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}
}  // namespace

void HttpVersionDocumentStore::readVersion(QObject* context,
                                           std::function<void(std::optional<QByteArray>)> done) {
    const QString url = QString::fromStdString(
        store_.stringOr(keys::kApplVersionUrl, settings::defaults::kApplVersionUrl));
    // Answered through the event loop, so that done does not run inside this call, just as with a
    // real reply.
    if (url.isEmpty()) {
        QMetaObject::invokeMethod(context, [done] { done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    auto* reply = net_->get(QNetworkRequest(QUrl(url)));
    // With context as the receiver, the callback is dropped if that object is destroyed before the
    // reply arrives.
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, done] {
        reply->deleteLater();
        // Both tests are needed: a 204, for example, is no network error yet carries no document.
        if (reply->error() != QNetworkReply::NoError || status(reply) != 200)
            done(std::nullopt);
        else
            done(reply->readAll());
    });
}

// Members are initialised in the order of their declaration, and two of them depend on it:
// readsOverHttp_ must look at the parameter before store_ moves it away, and net_ must exist
// before it is handed to the HTTP store.
ApplicationUpdate::ApplicationUpdate(AppServices& services, QWidget* screen,
                                     std::unique_ptr<VersionDocumentStore> store, QObject* parent)
    : QObject(parent),
      services_(services),
      screen_(screen),
      net_(new QNetworkAccessManager(this)),
      readsOverHttp_(!store),
      store_(store ? std::move(store)
                   : std::make_unique<HttpVersionDocumentStore>(services.settings(), net_)) {}

ApplicationUpdate::~ApplicationUpdate() = default;

// A missing document and one that cannot be parsed both leave the updater in its default state.
// The callback is still called, and it cannot tell the two apart.
void ApplicationUpdate::checkUpdate(std::function<void(const maint::brenoxUpdater&)> done) {
    store_->readVersion(this, [this, done](std::optional<QByteArray> doc) {
        maint::brenoxUpdater u;
        if (doc)
            if (auto parsed = maint::parseVersionDocument(doc->toStdString())) u = *parsed;
        // The pause after reading the document, before the answer is shown.
        services_.wait(2000, this, [done, u] { done(u); });
    });
}

// The address is checked only when the built-in HTTP store is used, since a store passed in has
// its own source. Problems found here show a banner but do not emit failed.
void ApplicationUpdate::run() {
    if (readsOverHttp_) {
        const std::string url = services_.settings().stringOr(
            keys::kApplVersionUrl, settings::defaults::kApplVersionUrl);
        if (url.empty()) {
            Q_EMIT banner(q(mt::kNoUpdateAddress) + q(mt::kWhereToSetAddress), true);
            return;
        }
        if (const auto error = prefs::updateAddressError(url); !error.empty()) {
            Q_EMIT banner("application update address not used: " + QString::fromStdString(error),
                          true);
            return;
        }
    }
    checkUpdate([this](const maint::brenoxUpdater& u) {
        if (!maint::isNewerVersion(shell::kApplicationVersion, u.version)) {
            Q_EMIT banner(q(mt::kNoUpdates), false);
            return;
        }
        QStringList lines;
        for (const auto& l : u.description) lines << QString::fromStdString(l);
        // The dialog may outlive this object, hence the guarded pointer in its callback. An answer
        // other than OK ends the update there.
        openDialogDownload(screen_, q(mt::kNewApplTitle) + QString::fromStdString(u.version) +
                                        q(mt::kIsAvailable),
                           q(mt::kUpdateQuestion), lines,
                           [self = QPointer<ApplicationUpdate>(this), u](const QString& result) {
                               if (self && result == q(mt::kDialogOk)) self->downloadNewVersion(u);
                           });
    });
}

// Streams the installer into a QSaveFile, which writes to a temporary file and puts it under its
// real name only on commit. A broken download therefore does not appear as an installer.
void ApplicationUpdate::downloadNewVersion(const maint::brenoxUpdater& u) {
    auto& store = services_.settings();
    const QString work = QString::fromStdString(store.stringOr(keys::kApplWorkLocalPath, ""));
    if (work.isEmpty()) return;
    QDir folder(QDir(work).filePath(q(mt::kVersionsFolder)));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        // No path is given because this attempt has not yet produced a file to delete.
        fail({}, "cannot create " + folder.path());
        return;
    }
    const auto platform = util::currentHostPlatform();
    const QString path = folder.filePath(QString::fromStdString(maint::installerFileName(u.version, platform)));
    const QString link = QString::fromStdString(maint::installerLink(u, platform));
    if (link.isEmpty()) {
        fail({}, "the version document names no installer for this system");
        return;
    }
    auto* file = new QSaveFile(path, this);
    if (!file->open(QIODevice::WriteOnly)) {
        fail({}, "cannot write " + path + ": " + file->errorString());
        delete file;
        return;
    }
    auto* reply = net_->get(QNetworkRequest(QUrl(link)));
    Q_EMIT progressChanged(0, QString::fromStdString(maint::percentText(0)));
    // Written as it arrives, so the whole installer is not held in memory.
    connect(reply, &QNetworkReply::readyRead, this, [reply, file] { file->write(reply->readAll()); });
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 got, qint64 total) {
        // The total is -1 when the server names no size, and the fraction then stays 0. Otherwise
        // 3 MB of 12 MB gives 0.25.
        const double fraction = total > 0 ? double(got) / double(total) : 0;
        Q_EMIT progressChanged(fraction, QString::fromStdString(maint::percentText(fraction)));
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, file, path, link] {
        reply->deleteLater();
        // Takes what came in after the last readyRead; it has to be written before the commit.
        file->write(reply->readAll());
        const bool ok = reply->error() == QNetworkReply::NoError && status(reply) == 200;
        if (!ok) {
            file->cancelWriting();
            file->deleteLater();
            Q_EMIT progressHidden();
            fail({}, "download of " + QFileInfo(path).fileName() + " failed: " + reply->errorString());
            return;
        }
        // Also returns false if an earlier write failed, which is why the writes above need no
        // check of their own.
        const bool committed = file->commit();
        file->deleteLater();
        if (!committed) {
            Q_EMIT progressHidden();
            fail(path, "cannot write " + path);
            return;
        }
        // The progress display stays up here and is hidden when the signature reply arrives.
        verifyAndStart(path, link);
    });
}

// Fetches the signature from the installer's link with ".sig" added, so a.deb is paired with
// a.deb.sig. Failing to get it, to read the file or to match the two removes the installer and
// starts nothing.
void ApplicationUpdate::verifyAndStart(const QString& path, const QString& link) {
    auto* reply = net_->get(QNetworkRequest(QUrl(link + ".sig")));
    connect(reply, &QNetworkReply::finished, this, [this, reply, path] {
        reply->deleteLater();
        Q_EMIT progressHidden();
        const QByteArray signature = reply->readAll();
        if (reply->error() != QNetworkReply::NoError || status(reply) != 200 || signature.isEmpty()) {
            fail(path, "no signature for " + path);
            return;
        }
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            fail(path, "cannot read " + path);
            return;
        }
        // Read back from disk, so the check covers the bytes as saved.
        const QByteArray data = f.readAll();
        // Closed before the result is acted on: fail may have to remove this file, and on Windows
        // an open handle can prevent that.
        f.close();
        // A key in the settings takes precedence over the built-in default.
        const std::string key = services_.settings().stringOr(
            keys::kUpdatePublicKey, settings::defaults::kUpdatePublicKey);
        const bool valid = maint::verifyDetached(
            std::span(reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size())),
            std::span(reinterpret_cast<const std::uint8_t*>(signature.constData()),
                      std::size_t(signature.size())),
            key);
        if (!valid) {
            fail(path, "the signature of " + path + " does not match; the file was deleted");
            return;
        }
        if (services_.startInstaller)
            services_.startInstaller(screen_, path);
        else
            startInstallerDefault(services_, screen_, path);
        // Says that the installer was handed on, not that it has finished. It still goes out where
        // the default start has called quit, which only asks the event loop to end.
        Q_EMIT installerReady(path);
    });
}

// The common end for errors: console line, banner and the failed signal. An empty path means there
// is nothing to remove.
void ApplicationUpdate::fail(const QString& path, const QString& reason) {
    if (!path.isEmpty()) QFile::remove(path);
    util::consoleLine("application update: " + reason.toStdString());
    Q_EMIT banner(reason, true);
    Q_EMIT failed(reason);
}

// The installer runs detached, so it outlives the application. On Windows the application stays
// open and shows a notice if its screen still exists; the other branches quit.
void startInstallerDefault(AppServices& services, QWidget* screen, const QString& installer) {
    const QString folder = QFileInfo(installer).path();
    if (services.openFolder) services.openFolder(folder);
    switch (util::currentHostPlatform()) {
        case util::HostPlatform::Windows:
            QProcess::startDetached(installer, {"-t", "-l", "1000"});
            if (screen) showNotice(screen, q(mt::kInstalling) + installer, 5);
            break;
        case util::HostPlatform::Linux:
            // The arguments go as a list, without a shell, so a path with spaces needs no quoting.
            // pkexec asks for the administrator rights that apt-get needs.
            QProcess::startDetached("x-terminal-emulator",
                                    {"-e", "pkexec", "apt-get", "install", "-y", installer});
            QApplication::quit();
            break;
        default:
            QProcess::startDetached("open", {installer});
            QApplication::quit();
            break;
    }
}

}  // namespace brenox::app
