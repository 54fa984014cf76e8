/*
 * Brings a firmware image into memory and feeds it to the box at the pace the box asks for. An
 * image comes from the update address, from a picked or dropped file, or through setImage(), and
 * waits in image_. sendStartFlashProcess() then hands a copy to sequence_ and sends the start
 * command. From there onFlashEvent() is driven by the box's records: it sends the next chunk,
 * judges the checksum or updates the progress. Sending goes through host_, while everything for
 * the user leaves as signals or dialogs.
 */
#include "maint/firmware_update.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>

#include "app_services.h"
#include "brenox/maint/maint_texts.h"
#include "brenox/prefs/preferences.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/maint_keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/shell/home_app_bar.h"
#include "brenox/util/console.h"
#include "brenox/link/record.h"
#include "maint/download_dialog.h"
#include "maint/firmware_signer.h"

namespace brenox::app {

namespace keys = settings::keys;
namespace mt = maint::texts;

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), int(s.size())); }

// Milliseconds since the first call, which itself returns about 0, so only differences between two
// values mean anything. Changes to the wall clock do not matter to it.
std::int64_t monotonicMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

}  // namespace

FirmwareUpdate::FirmwareUpdate(AppServices& services, Host host, QObject* parent)
    : QObject(parent),
      services_(services),
      host_(std::move(host)),
      net_(new QNetworkAccessManager(this)) {
    // Empty service fields fall back to the default tool and the application data folder. The
    // signer is a child of this object and is deleted with it.
    signer_ = new FirmwareSigner(services.settings(),
                                 services.signingTool.isEmpty() ? defaultSigningTool()
                                                                : services.signingTool,
                                 services.supportFolder.isEmpty()
                                     ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                     : services.supportFolder,
                                 this);
}

FirmwareUpdate::~FirmwareUpdate() = default;

// Runs in two steps, the version document first and then the image it names. An unusable address
// is reported by a toast; a failed download or an unreadable document ends the check silently.
void FirmwareUpdate::checkAfterConnect(const QString& boxVersion) {
    const QString url = QString::fromStdString(services_.settings().stringOr(
        keys::kFirmwareVersionUrl, settings::defaults::kFirmwareVersionUrl));
    if (url.isEmpty()) {
        Q_EMIT toast(q(mt::kNoUpdateAddress) + " for the box firmware" + q(mt::kWhereToSetAddress),
                     5);
        return;
    }
    // A non-empty text means the address is refused, and no request is sent.
    if (const auto error = prefs::updateAddressError(url.toStdString()); !error.empty()) {
        Q_EMIT toast("box firmware update address not used: " + QString::fromStdString(error), 5);
        return;
    }
    auto* reply = net_->get(QNetworkRequest(QUrl(url)));
    // With `this` as context the handler is dropped if the object is gone before the answer
    // arrives.
    connect(reply, &QNetworkReply::finished, this, [this, reply, boxVersion] {
        reply->deleteLater();
        // A request that never got an HTTP answer has no status attribute; toInt() then gives 0,
        // so network errors leave here too.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) return;
        auto doc = maint::parseFirmwareDocument(reply->readAll().toStdString());
        if (!doc) return;
        // The image is fetched before the user is asked, so "Yes" can start the flash directly
        // from image_.
        auto* image = net_->get(QNetworkRequest(QUrl(QString::fromStdString(doc->file))));
        connect(image, &QNetworkReply::finished, this, [this, image, doc, boxVersion] {
            image->deleteLater();
            if (image->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) return;
            image_ = image->readAll();
            // Only the first five characters of the box's version count: "01.15-b2" is compared as
            // "01.15".
            if (!maint::firmwareVersionDiffers(doc->version, boxVersion.left(5).toStdString()))
                return;
            const QString version = QString::fromStdString(doc->version);
            // The dialog belongs to the screen and can outlive this object, hence the QPointer in
            // place of a plain `this`.
            openDialogDownload(host_.screen, q(mt::kNewFirmwareTitle) + version + q(mt::kIsAvailable),
                               q(mt::kFlashQuestion), {q(mt::kAddMoreFeatures)},
                               [self = QPointer<FirmwareUpdate>(this)](const QString& result) {
                                   if (self && result == q(mt::kDialogOk))
                                       self->sendStartFlashProcess();
                               });
        });
    });
}

// Desktops pick an unsigned image and have it signed here; other platforms must pick one that is
// signed already.
void FirmwareUpdate::updateHardwareFirmare() {
    const bool desktop = util::isDesktop(util::currentHostPlatform());
    const QString path = services_.getFilePathAppl(
        QStringLiteral("file"), host_.screen, q(desktop ? mt::kPickUnsigned : mt::kPickSigned),
        {QStringLiteral(".bin")});
    // An empty path means nothing was picked. The suffix test is case-sensitive, so "image.BIN" is
    // turned down like no file at all.
    if (path.isEmpty() || !path.endsWith(QLatin1String(".bin"))) {
        Q_EMIT toast(q(mt::kFileNotSelected), 3);
        return;
    }
    flashFile(path, desktop);
}

void FirmwareUpdate::flashFile(const QString& path, bool sign) {
    // Shared by both ways below. The port is tested here rather than at the start because signing
    // takes time and the box may have gone meanwhile; without a port the flash is dropped without
    // a message.
    auto load = [this](const QString& file) {
        if (!host_.hasPort || !host_.hasPort()) return;
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            Q_EMIT banner(QFileInfo(file).fileName() + ": " + f.errorString(), true);
            return;
        }
        image_ = f.readAll();
        sendStartFlashProcess();
    };
    if (!sign) {
        load(path);
        return;
    }
    // The plain `this` is fine here: the signer is a child of this object, and its destructor does
    // not call back. The callback can also run before sign() returns, when signing fails early.
    signer_->sign(path, [this, load](const QString& result, const QString& signedPath,
                                     const QString& reason) {
        if (result != q(mt::kWasOk)) {
            Q_EMIT banner(reason.isEmpty() ? result : result + ": " + reason, true);
            // A new key is offered only when the file is missing. Other failures, such as a key
            // file that does not open with the password, show just the banner.
            if (!QFileInfo::exists(signer_->keyFilePath())) offerSigningKey();
            return;
        }
        load(signedPath);
    });
}

void FirmwareUpdate::offerSigningKey() {
    const QString keyFile = signer_->keyFilePath();
    const QStringList lines = {
        "There is no signing key file " + keyFile + ".",
        "Brenox can make a new key now and seal it there with the key file password.",
        "Its public key is written beside it: the box accepts images signed with the new key "
        "only once its firmware holds that public key.",
        "A key kept elsewhere: brenox-sign genkey --output key.pem makes one by hand; see "
        "docs/maintenance.md, \"Signing key files\"."};
    // "Yes" only makes the key. The failed signing is not repeated, so the user has to start the
    // update again. If a key file has appeared meanwhile, makeKeyFile() refuses and its reason is
    // shown.
    openDialogDownload(host_.screen, "No signing key", "make a new signing key now?", lines,
                       [self = QPointer<FirmwareUpdate>(this)](const QString& result) {
                           if (!self || result != q(mt::kDialogOk)) return;
                           QString error;
                           const QString pub = self->signer_->makeKeyFile(&error);
                           if (pub.isEmpty())
                               Q_EMIT self->banner("no signing key made: " + error, true);
                           else
                               Q_EMIT self->banner(
                                   "signing key made: " + self->signer_->keyFilePath() +
                                       "; its public key for the box: " + pub,
                                   false);
                       });
}

void FirmwareUpdate::sendStartFlashProcess() {
    // A copy goes to the sequence, so image_ stays available for another attempt.
    std::vector<std::uint8_t> image(image_.begin(), image_.end());
    const auto command = sequence_.start(std::move(image));
    if (host_.send)
        host_.send(QByteArray(reinterpret_cast<const char*>(command.data()), qsizetype(command.size())));
    // Puts the display back to zero, which also clears the text of an earlier flash.
    Q_EMIT progressChanged(0, QString());
}

// Handles three kinds of record and ignores other identifiers. The box sets the pace: no chunk is
// sent without a request for it.
void FirmwareUpdate::onFlashEvent(quint32 identifier, const QByteArray& data) {
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(data.constData()),
                          std::size_t(data.size()));
    if (identifier == link::kStatusFlashNextBlock) {
        auto chunk = sequence_.nextChunk();
        // An empty chunk means there is nothing to send for this request; the progress may still
        // need an update.
        if (!chunk.bytes.empty() && host_.send)
            host_.send(QByteArray(reinterpret_cast<const char*>(chunk.bytes.data()),
                                  qsizetype(chunk.bytes.size())));
        if (chunk.progressChanged)
            Q_EMIT progressChanged(sequence_.progress().fraction,
                                   QString::fromStdString(sequence_.progress().text));
    } else if (identifier == link::kStatusFlashChecksum) {
        switch (sequence_.onChecksum(bytes)) {
            case maint::FlashSequence::Verdict::Ok:
                // The box gets its confirmation first. The restart request follows 5 seconds
                // later, which leaves the success banner readable.
                if (host_.send) host_.send(QByteArray("FLASH_WAS_OK"));
                Q_EMIT banner(q(mt::kFlashSuccess), false);
                services_.wait(5000, this, [this] { Q_EMIT restartRequested(); });
                break;
            // Only reported: the box gets no answer, and no restart is requested.
            case maint::FlashSequence::Verdict::Mismatch:
                Q_EMIT banner(q(mt::kFlashFailed), true);
                break;
            case maint::FlashSequence::Verdict::Ignored:
                break;
        }
    } else if (identifier == link::kStatusFlashProgress) {
        // The time is passed in, so the sequence needs no clock of its own.
        switch (sequence_.onProgressRecord(bytes, monotonicMs())) {
            case maint::FlashSequence::ProgressAction::Update:
                Q_EMIT progressChanged(sequence_.progress().fraction,
                                       QString::fromStdString(sequence_.progress().text));
                break;
            case maint::FlashSequence::ProgressAction::FinishLater:
                // The last progress stays visible for 2 seconds. Then the value is reset before
                // the display is hidden, so the next flash does not begin with the old one.
                services_.wait(2000, this, [this] {
                    Q_EMIT progressChanged(0, q(mt::kWaitForFlash));
                    Q_EMIT progressHidden();
                });
                break;
            case maint::FlashSequence::ProgressAction::None:
                break;
        }
    }
}

}  // namespace brenox::app
