/*
 * Produces a signed copy of a firmware image by running an external program with a short-lived
 * plain copy of the signing key. sign() unseals the key file that fits the hardware version,
 * writes the copy into fresh random folders, starts the program and returns. Failures on the way,
 * the program's exit, a failed start and the timeout all lead to finish(), which stops the
 * program, removes the key folders and then calls the stored callback. process_ and done_ together
 * mark a signing as running. makeKeyFile() stands apart and creates the sealed key that sign()
 * later reads.
 */
#include "maint/firmware_signer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include "brenox/crypto/aescrypt.h"
#include "brenox/maint/firmware_signature.h"
#include "brenox/maint/flash_sequence.h"
#include "brenox/maint/maint_texts.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/maint_keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/console.h"

namespace brenox::app {

namespace keys = settings::keys;
namespace mt = maint::texts;

namespace {

// sizeof counts the closing zero of the literal, so 63 - 1 = 62 letters and digits remain and
// bounded(62) picks an index from 0 to 61. The numbers come from the system's generator, not a
// seeded one.
QString randomName(int length) {
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString out;
    for (int i = 0; i < length; ++i)
        out += QChar(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    return out;
}

// A folder needs the execute right to be entered; a key file does not.
constexpr auto kUserOnlyDir = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr auto kUserOnlyFile = QFile::ReadOwner | QFile::WriteOwner;

}  // namespace

// Takes the first candidate that is executable, with links and ".." resolved.
QString defaultSigningTool() {
    const QDir dir(QCoreApplication::applicationDirPath());
    for (const QString& candidate : {dir.filePath("brenox-sign"), dir.filePath("../tools/brenox-sign")})
        if (QFileInfo(candidate).isExecutable()) return QFileInfo(candidate).canonicalFilePath();
    // Nothing executable was found: the path is still returned, so a later start fails with a
    // message that names it.
    return dir.filePath("brenox-sign");
}

FirmwareSigner::FirmwareSigner(settings::SettingsStore& store, QString tool, QString supportFolder,
                               QObject* parent)
    : QObject(parent), store_(store), tool_(std::move(tool)), support_(std::move(supportFolder)) {}

FirmwareSigner::~FirmwareSigner() {
    // Disconnected before the kill, so the dying process cannot call finish() on an object being
    // destroyed. The pending `done` is not called on this way out.
    if (process_) {
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished(1000);
    }
    // The key never outlives the signer, whatever happened.
    if (!keyRoot_.isEmpty()) QDir(keyRoot_).removeRecursively();
}

// Without a stored hardware version the choice is made as for "01.15". sign() works out the same
// path, so a key made here is the one it opens.
QString FirmwareSigner::keyFilePath() const {
    const auto choice = maint::signingChoiceFor(store_.stringOr(keys::kHwVersion, "01.15"));
    return QDir(support_).filePath(QString::fromStdString(choice.keyFile));
}

QString FirmwareSigner::makeKeyFile(QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return QString();
    };
    const QString path = keyFilePath();
    // This gives a clear message in the usual case; NewOnly below also refuses a file that appears
    // in between.
    if (QFileInfo::exists(path)) return fail(path + " exists already");
    if (!QDir().mkpath(support_)) return fail("cannot create " + support_);
    std::string pem = maint::generatePrivateKeyPem(maint::SignatureScheme::EcdsaP256);
    const std::string pub = maint::publicKeyPemOf(pem);
    // An empty string from either call counts as failure, and nothing has been written to disk
    // yet.
    if (pem.empty() || pub.empty()) return fail("cannot make a key");
    const std::string password =
        store_.stringOr(keys::kSigningKeyPassword, settings::defaults::kSigningKeyPassword);
    auto sealed = crypto::aesCryptEncrypt(
        std::span(reinterpret_cast<const std::uint8_t*>(pem.data()), pem.size()), password);
    // Runs before the status check, so the plain text is overwritten whether or not sealing
    // worked.
    std::fill(pem.begin(), pem.end(), '\0');
    if (!sealed.ok()) return fail("cannot seal the key");
    QFile out(path);
    // The || chain fixes the order: create the file, narrow its rights, then write. A short write
    // counts as failure too.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        !out.setPermissions(kUserOnlyFile) ||
        out.write(reinterpret_cast<const char*>(sealed.data.data()), qint64(sealed.data.size())) !=
            qint64(sealed.data.size()))
        return fail("cannot write " + path + ": " + out.errorString());
    out.close();
    // completeBaseName() drops only the last suffix: "box.key.aes" would give "box.key.pub.pem" in
    // the same folder.
    const QString pubPath =
        QFileInfo(path).path() + "/" + QFileInfo(path).completeBaseName() + ".pub.pem";
    QFile pubOut(pubPath);
    // Opened without NewOnly, so an older public key of that name is replaced, unlike the sealed
    // key.
    if (!pubOut.open(QIODevice::WriteOnly) ||
        pubOut.write(pub.data(), qint64(pub.size())) != qint64(pub.size()))
        return fail("cannot write " + pubPath);
    return pubPath;
}

void FirmwareSigner::sign(const QString& input, Done done) {
    // The refused caller is answered through its own `done`; the running signing and its callback
    // stay untouched. process_ covers a signing that was started with an empty callback.
    if (process_ || done_) {
        if (done) done(QString::fromUtf8(mt::kWasNotOk.data()), {}, "a signing is running");
        return;
    }
    // Stored before the first possible finish(), which reports through done_. Early failures
    // therefore call back before sign() returns.
    done_ = std::move(done);
    const auto choice = maint::signingChoiceFor(store_.stringOr(keys::kHwVersion, "01.15"));
    QFile keyFile(QDir(support_).filePath(QString::fromStdString(choice.keyFile)));
    if (!keyFile.open(QIODevice::ReadOnly)) {
        finish(false, "no key file " + keyFile.fileName());
        return;
    }
    const QByteArray sealed = keyFile.readAll();
    const std::string password = store_.stringOr(
        keys::kSigningKeyPassword, settings::defaults::kSigningKeyPassword);
    auto opened = crypto::aesCryptDecrypt(
        std::span(reinterpret_cast<const std::uint8_t*>(sealed.constData()), std::size_t(sealed.size())),
        password);
    if (!opened.ok()) {
        finish(false, "key file " + keyFile.fileName() + ": " +
                          QString::fromUtf8(crypto::aesCryptStatusText(opened.status).data()));
        return;
    }
    // Four nested folders of random names, each readable by the user only.
    keyRoot_ = QDir(QDir::tempPath()).filePath(randomName(15));
    QString folder = keyRoot_;
    for (int length : {20, 10, 7}) folder = QDir(folder).filePath(randomName(length));
    if (!QDir().mkpath(folder)) {
        std::fill(opened.data.begin(), opened.data.end(), 0);
        finish(false, "cannot create the key folder");
        return;
    }
    // Climbs from the innermost folder to keyRoot_. The parent of keyRoot_ is the temp folder,
    // which no longer starts with keyRoot_, so the loop ends there and leaves the shared folder's
    // rights alone.
    for (QString f = folder; f.startsWith(keyRoot_); f = QFileInfo(f).path())
        QFile::setPermissions(f, kUserOnlyDir);
    lastKeyFolder_ = folder;
    const QString pem = QDir(folder).filePath(QString::fromUtf8(mt::kTempKeyName.data()));
    QFile out(pem);
    // Created empty with user-only rights before a byte of the key is written.
    bool written = out.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
                   out.setPermissions(kUserOnlyFile) &&
                   out.write(reinterpret_cast<const char*>(opened.data.data()),
                             qint64(opened.data.size())) == qint64(opened.data.size());
    out.close();
    std::fill(opened.data.begin(), opened.data.end(), 0);
    if (!written) {
        finish(false, "cannot write the key copy");
        return;
    }
    output_ = QString::fromStdString(maint::signedFirmwarePath(input.toStdString()));
    // An old output must go first: otherwise the size test after the run could take it for the new
    // result.
    if (QFile::exists(output_) && !QFile::remove(output_)) {
        finish(false, "cannot replace " + output_);
        return;
    }
    const QString version = QString::number(choice.version);
    process_ = new QProcess(this);
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Success needs a normal exit, code 0 and a non-empty output file. Exit code 0 with an empty
    // file still ends as "produced no file".
    connect(process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        const bool produced = QFileInfo(output_).isFile() && QFileInfo(output_).size() > 0;
        if (status == QProcess::NormalExit && code == 0 && produced)
            finish(true, {});
        else
            finish(false, produced ? "the signing program failed"
                                   : "the signing program produced no file");
    });
    // A program that never started sends no finished signal, so that case is ended here. A crash
    // sends both signals and is left to the handler above.
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) finish(false, "cannot start " + tool_);
    });
    // Tied to the process object: once that is deleted the timer does nothing, so it cannot cut
    // short a later signing. The default limit is 60000 ms, one minute.
    QTimer::singleShot(timeoutMs_, process_, [this] {
        if (process_) finish(false, "the signing program did not finish in time");
    });
    // The arguments go as a list without a shell, so paths with spaces need no quoting. The
    // program gets the path of the key copy, not the key itself.
    process_->start(tool_, {"sign_data", "--version", version, "--keyfile", pem, "--output",
                            output_, input});
}

void FirmwareSigner::finish(bool ok, const QString& reason) {
    // Disconnecting first keeps kill() from re-entering finish() through the finished signal.
    // deleteLater() is needed because this often runs inside one of the process's own signals. The
    // wait can block the caller for up to a second.
    if (process_) {
        process_->disconnect(this);
        if (process_->state() != QProcess::NotRunning) {
            process_->kill();
            process_->waitForFinished(1000);
        }
        process_->deleteLater();
        process_ = nullptr;
    }
    // Done after the program has been stopped and before the callback, so the folder is already
    // dealt with when `done` runs.
    if (!keyRoot_.isEmpty()) {
        QDir(keyRoot_).removeRecursively();
        keyRoot_.clear();
    }
    if (!ok && !output_.isEmpty()) QFile::remove(output_);
    if (!ok) util::consoleLine("firmware signing: " + reason.toStdString());
    // All state is cleared before the call, so `done` may start the next signing at once. The
    // explicit nullptr matters because a moved-from std::function is not guaranteed to be empty,
    // and sign() tests done_.
    auto done = std::move(done_);
    done_ = nullptr;
    const QString signedPath = ok ? output_ : QString();
    output_.clear();
    if (done)
        done(QString::fromUtf8(ok ? mt::kWasOk.data() : mt::kWasNotOk.data()), signedPath, reason);
}

}  // namespace brenox::app
