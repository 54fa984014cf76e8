#pragma once

// Signs a firmware file with the signing program before it is flashed (desktops). The key comes
// from the AES Crypt key file in the support folder; its decrypted copy lives in a folder of
// random names that only the user can read, and is deleted on every way out.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QProcess;
class QTemporaryDir;

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::app {

class FirmwareSigner : public QObject {
    Q_OBJECT
public:
    // result: "wasOk" or "wasNotOk"; signedPath set on "wasOk"; reason says why not (no secret).
    using Done = std::function<void(const QString& result, const QString& signedPath,
                                    const QString& reason)>;

    FirmwareSigner(settings::SettingsStore& store, QString tool, QString supportFolder,
                   QObject* parent = nullptr);
    ~FirmwareSigner() override;

    // One signing at a time; a second call while one runs answers "wasNotOk".
    void sign(const QString& input, Done done);
    // The folder that held the key while the program ran (for tests: gone after `done`).
    QString lastKeyFolder() const { return lastKeyFolder_; }
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }
    // The key file for the box's hardware version (it may not exist).
    QString keyFilePath() const;
    // Makes a new P-256 signing key, sealed with the key file password into keyFilePath() (user
    // only), and writes its public key beside it for the box. Never replaces a key file. The
    // public key's path, or an empty string with `error` set.
    QString makeKeyFile(QString* error);

private:
    void finish(bool ok, const QString& reason);

    settings::SettingsStore& store_;
    QString tool_;
    QString support_;
    QString output_;
    QString keyRoot_;  // the outermost random folder
    QString lastKeyFolder_;
    QProcess* process_ = nullptr;
    Done done_;
    int timeoutMs_ = 60000;
};

// The signing program beside the application (installed) or in the build tree's tools folder.
QString defaultSigningTool();

}  // namespace brenox::app
