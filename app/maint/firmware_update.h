#pragma once

// The box firmware update: the offer after connecting, "Update ZurazaZur", a dropped .bin file,
// and the flash itself driven by the box's records. Belongs to the home page; the flash state
// ends with it (a restart of the screen tree ends a running flash).

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "brenox/maint/flash_sequence.h"

class QNetworkAccessManager;
class QWidget;

namespace brenox::app {

struct AppServices;
class FirmwareSigner;

class FirmwareUpdate : public QObject {
    Q_OBJECT
public:
    struct Host {
        QWidget* screen = nullptr;
        std::function<bool()> hasPort;
        std::function<void(const QByteArray&)> send;
    };
    FirmwareUpdate(AppServices& services, Host host, QObject* parent = nullptr);
    ~FirmwareUpdate() override;

    // After the box's version record, when FIRMWARE_PREF_TAG is on.
    void checkAfterConnect(const QString& boxVersion);
    // "Update ZurazaZur": pick, sign on desktops, flash.
    void updateHardwareFirmare();
    // A file to flash (picked or dropped); signed first when `sign`.
    void flashFile(const QString& path, bool sign);
    // Starts the flash of the image in memory.
    void sendStartFlashProcess();
    void setImage(QByteArray image) { image_ = std::move(image); }
    void onFlashEvent(quint32 identifier, const QByteArray& data);

    const maint::FlashSequence& sequence() const { return sequence_; }
    FirmwareSigner* signer() const { return signer_; }

Q_SIGNALS:
    void progressChanged(double fraction, const QString& text);
    void progressHidden();
    void banner(const QString& text, bool error);
    void toast(const QString& text, int seconds);
    void restartRequested();

private:
    // Signing found no key file: offers to make one.
    void offerSigningKey();

    AppServices& services_;
    Host host_;
    QNetworkAccessManager* net_ = nullptr;
    FirmwareSigner* signer_ = nullptr;
    QByteArray image_;
    maint::FlashSequence sequence_;
};

}  // namespace brenox::app
