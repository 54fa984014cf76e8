// Box maintenance on the offscreen platform: the firmware flash against the simulated box (with
// and without its signature check, the key file signed by our own signing program), and the
// application update against a local HTTP server.

#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <numeric>

#include "brenox/crypto/aescrypt.h"
#include "brenox/maint/firmware_signature.h"
#include "brenox/settings/maint_keys.h"
#include "fake_box.h"
#include "live/live_view.h"
#include "local_http.h"
#include "maint/app_update.h"
#include "maint/download_dialog.h"
#include "maint/firmware_signer.h"
#include "maint/firmware_update.h"
#include "prefs/preferences_page.h"
#include "prefs/settings_transfer.h"
#include "sim_process.h"
#include "widgets/show_toast.h"

using namespace brenox;
using namespace brenox::app;
namespace keys = brenox::settings::keys;
using test::logged;
using test::Simulator;

namespace {

// Makes a deep copy, so the result may outlive the vector; several tests pass a temporary.
QByteArray bytesOf(const std::vector<std::uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

// The bytes depend on the index alone: 7, 38, 69 and so on, with index 8 giving 255 % 251 = 4. Two
// calls with the same size therefore give equal images, which lets a test sign one call's result
// and serve another's.
std::vector<std::uint8_t> image(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = std::uint8_t((i * 31 + 7) % 251);
    return v;
}

// A short write counts as a failure too. The file is closed when f goes out of scope, so the
// caller can hand the path on at once.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The dialog's "Yes", once it is open.
bool answerYes(QWidget* under) {
    QDialog* d = nullptr;
    // The lambda both searches and stores the result, so d is set once the wait succeeds. Both the
    // firmware offer and the application update use this dialog name, hence the parent to search
    // under.
    if (!QTest::qWaitFor([&] { return (d = under->findChild<QDialog*>("downloadDialog")); }, 5000))
        return false;
    d->findChild<QPushButton*>("downloadYes")->click();
    return true;
}

}  // namespace

// Qt Test runs initTestCase() once and init() and cleanup() around each test slot. The key pair is
// therefore shared by the tests, while the folder, the settings and the simulator's log start
// afresh for each one.
class MaintenanceTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir_;
    // Members are destroyed in reverse order, so the store goes before the temporary folder
    // declared above it.
    std::unique_ptr<settings::SettingsStore> store_;
    std::string privateKey_, publicKey_;
    // Used twice in init(): to seal the key files and as the stored setting. Signing works only
    // while the two agree.
    const std::string password_ = "key-file-pass";

    QString logPath() const { return dir_->filePath("sim.jsonl"); }
    QString support() const { return dir_->filePath("support"); }

    // Starts the box with its log at logPath(), which slices() and logged() read. A port of 0 is
    // taken as a failed start and gives null, so callers check the result. On success the settings
    // point to the new port, which is why tests call this before they build the home page.
    std::unique_ptr<Simulator> startSimulator(QStringList extra) {
        auto sim = std::make_unique<Simulator>(QStringList{"--log", logPath()} + extra);
        if (sim->port() == 0) return nullptr;
        test::useBoxAt(*store_, sim->port());
        return sim;
    }
    MyHomePage* liveHome(RestartableRoot& root) {
        root.resize(1000, 820);
        // A first start selects the demo database and restarts once: the page that stays
        // connected for a moment is the one to use.
        if (!test::startHome(root)) return nullptr;
        MyHomePage* settled = nullptr;
        // The result of the wait is not needed: settled stays null on a timeout, and the callers
        // check for that.
        QTest::qWaitFor(
            [&] {
                MyHomePage* home = root.mainView() ? root.mainView()->homePage() : nullptr;
                if (!home || !home->connected()) return false;
                const int builds = root.builds();
                // This inner wait runs the event loop, so a restart can happen during it. The
                // build count is compared as well as the pointer, because a new page could be
                // given the address of the old one.
                QTest::qWait(400);
                if (root.builds() != builds || root.mainView()->homePage() != home) return false;
                settled = home;
                return true;
            },
            15000);
        return settled;
    }
    // The slice lengths in log order, over the whole log: a test that flashes twice has to read
    // them in between.
    std::vector<std::size_t> slices() const {
        std::vector<std::size_t> out;
        for (const auto& e : logged(logPath(), "FIRMWARE_SLICE")) out.push_back(e["length"]);
        return out;
    }

private Q_SLOTS:
    void initTestCase() {
        // Making the pair once keeps init() short. If the check below fails, Qt Test runs none of
        // the test slots.
        privateKey_ = maint::generatePrivateKeyPem(maint::SignatureScheme::EcdsaP256);
        publicKey_ = maint::publicKeyPemOf(privateKey_);
        QVERIFY(!publicKey_.empty());
    }
    void init() {
        test::freshStore(dir_, store_);
        // The assignments after fillDefaults() have the last word, so the tests run with these
        // replacements.
        auto& s = test::quietServices(*store_);
        s.fillDefaults();
        s.signingTool = QStringLiteral(BRENOX_SIGN_TOOL);
        // Short waits end at once; the restart 5 s after a flash stays away while a test looks.
        s.wait = [](int ms, QObject* ctx, std::function<void()> then) {
            QTimer::singleShot(ms >= 5000 ? 600000 : 0, ctx, std::move(then));
        };
        s.supportFolder = support();
        test::useWorkFolder(*store_, *dir_);
        store_->setString(keys::kSigningKeyPassword, password_);
        // Both key files, as the application's assets would bring them.
        QDir().mkpath(support());
        // The private key is sealed with the same password that was just stored. Both file names
        // get the same bytes, so it makes no difference to a test which one is opened.
        auto sealed = crypto::aesCryptEncrypt(
            std::span(reinterpret_cast<const std::uint8_t*>(privateKey_.data()), privateKey_.size()),
            password_);
        QVERIFY(sealed.ok());
        for (const char* name : {"internalFile.json", "internalFile2.json"})
            QVERIFY(writeFile(QDir(support()).filePath(name), bytesOf(sealed.data)));
    }
    void cleanup() { test::releaseServices(*store_); }

    // 45000 bytes go as 20000, 20000 and 5000 on the box's requests; the box's checksum equals
    // ours, so the application confirms and says so.
    void flashGoesInChunksAndIsConfirmed() {
        auto sim = startSimulator({});
        QVERIFY(sim);
        // Declared after sim, so it is destroyed first and the application goes away while the
        // simulated box still runs.
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = liveHome(root);
        QVERIFY(home);
        const auto img = image(45000);
        // The image is set directly, with no signing step, so the slice lengths must add up to
        // exactly 45000.
        home->firmware()->setImage(bytesOf(img));
        home->firmware()->sendStartFlashProcess();
        // The confirmation ends the exchange, so once it is logged the slices and the start entry
        // can be compared without further waiting.
        QTRY_COMPARE_WITH_TIMEOUT(logged(logPath(), "FLASH_WAS_OK").size(), std::size_t(1), 8000);
        QCOMPARE(slices(), (std::vector<std::size_t>{20000, 20000, 5000}));
        QCOMPARE(logged(logPath(), "START_OTA").at(0)["image_length"], 45000);
        QTRY_COMPARE(currentNotice(), QString("ZurazaZur  has been successfully updated"));
    }

    // Signed by our program with the key from the AES Crypt key file; the box checks the
    // signature. Tampering after signing is refused by the box, and the application reports
    // the failed update without confirming it.
    void signedImageIsAcceptedAndTamperedOneRefused() {
        // The simulator gets the path of the public key on its command line, so the file has to
        // exist before it starts.
        const QString pub = dir_->filePath("pub.pem");
        QVERIFY(writeFile(pub, QByteArray::fromStdString(publicKey_)));
        auto sim = startSimulator({"--firmware-key", pub});
        QVERIFY(sim);
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = liveHome(root);
        QVERIFY(home);
        const QString fw = dir_->filePath("fw.bin");
        QVERIFY(writeFile(fw, bytesOf(image(45000))));
        // With true the file is signed first and the result, fw_signed.bin beside the input, is
        // what gets flashed. The second flash below passes false, which sends the file as it is.
        home->firmware()->flashFile(fw, true);
        QTRY_COMPARE_WITH_TIMEOUT(logged(logPath(), "FLASH_WAS_OK").size(), std::size_t(1), 10000);
        const QString signedFile = dir_->filePath("fw_signed.bin");
        QVERIFY(QFile::exists(signedFile));
        auto slicesOk = slices();
        QCOMPARE(slicesOk.size(), std::size_t(3));
        // The sum shows that the signed file went over whole. It still takes three slices because
        // 45000 bytes and the signature fit into 60000; the last slice carries more than 5000.
        QCOMPARE(std::accumulate(slicesOk.begin(), slicesOk.end(), std::size_t(0)),
                 std::size_t(QFileInfo(signedFile).size()));
        // The box's verdict on the signature is read from the entry of the last slice, when it has
        // the complete file.
        auto last = logged(logPath(), "FIRMWARE_SLICE").back();
        QCOMPARE(last["signature"], "signature valid");
        // The decrypted key lived in a folder of its own, gone once the program ended.
        const QString keyFolder = home->firmware()->signer()->lastKeyFolder();
        QVERIFY(!keyFolder.isEmpty());
        QVERIFY(!QFileInfo::exists(keyFolder));

        // One byte changed after signing.
        QFile f(signedFile);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // XOR with 1 flips the lowest bit, so the byte differs whatever its value was, and the
        // length stays the same.
        bytes[1000] = char(bytes[1000] ^ 0x01);
        // readAll() left the position at the end; without this step the changed bytes would be
        // appended to the old ones.
        f.seek(0);
        f.write(bytes);
        // Closing writes out what is still buffered, so the flash that follows reads the changed
        // file.
        f.close();
        home->firmware()->flashFile(signedFile, false);
        QTRY_COMPARE_WITH_TIMEOUT(currentNotice(), QString("ZurazaZur Update was not successfull"), 10000);
        QCOMPARE(logged(logPath(), "FIRMWARE_SLICE").back()["signature"], "signature does not match");
        // The one confirmation is that of the first flash; the refused one must not have added
        // another.
        QCOMPARE(logged(logPath(), "FLASH_WAS_OK").size(), std::size_t(1));
    }

    // With the check on, a connecting box whose version differs from the document's is offered
    // the image; "Yes" flashes it. The same version as a number ("1.50" and "01.50") is no offer.
    void firmwareOfferAfterConnecting() {
        // One server serves both passes, so its list of requests grows across them.
        test::LocalHttp http;
        const auto img = image(25000);
        http.put("/fw.bin", bytesOf(img));
        store_->setBool(keys::kFirmwarePrefTag, true);
        store_->setString(keys::kFirmwareVersionUrl, http.url("/fw.json").toStdString());
        for (const char* version : {"1.50", "1.60"}) {
            http.put("/fw.json", QByteArray("{\"Version\":\"") + version + "\",\"File\":\"" +
                                     http.url("/fw.bin").toUtf8() + "\"}");
            // The box reports 01.50 in both passes. Against 1.50 that is the same number and no
            // offer is due; against 1.60 it differs.
            auto sim = startSimulator({"--fw-version", "01.50"});
            QVERIFY(sim);
            RestartableRoot root(AppServices::instance());
            MyHomePage* home = liveHome(root);
            QVERIFY(home);
            // The image is fetched in both passes, offer or not, so its request shows that the
            // check has come this far. The count carries over, hence 1 in the first pass and 2 in
            // the second. Wrapping the text in std::string compares characters and not pointers.
            QTRY_VERIFY(http.requested().count("/fw.bin") >= (version == std::string("1.50") ? 1 : 2));
            if (version == std::string("1.50")) {
                // An absent dialog proves little at once; this gives a wrong offer time to appear.
                QTest::qWait(200);
                QVERIFY(!home->findChild<QDialog*>("downloadDialog"));
                continue;
            }
            QVERIFY(answerYes(home));
            QTRY_COMPARE_WITH_TIMEOUT(logged(logPath(), "FLASH_WAS_OK").size(), std::size_t(1), 8000);
            // 25000 bytes make 20000 and 5000. Both passes use the same log path, but the first
            // one flashes nothing, so the entries belong to this pass.
            QCOMPARE(slices(), (std::vector<std::size_t>{20000, 5000}));
        }
    }

    // A settings file dropped while no box is connected changes nothing and says why for 7 s.
    void settingsFileDroppedWithoutABox() {
        RestartableRoot root(AppServices::instance());
        QVERIFY(test::startHome(root));
        QTest::qWait(300);
        // The page is looked up after the wait, because a first start may rebuild the view and
        // replace the page.
        MyHomePage* home = root.mainView()->homePage();
        const QString file = dir_->filePath("prefs.json");
        QVERIFY(writeFile(file, "{\"APPL_THEME\":\"dark\"}"));
        const auto theme = store_->getString(keys::kApplTheme);
        home->handleDroppedFiles({file});
        // There is no wait here: the message has to be up by the time handleDroppedFiles()
        // returns.
        QCOMPARE(ShowToast::current(),
                 QString("preferences can only be loaded when the zurazaZur is connected"));
        QCOMPARE(store_->getString(keys::kApplTheme), theme);
    }

    // Signing that cannot work answers "wasNotOk" and leaves no key copy and no output.
    void signingFailuresLeaveNothingBehind() {
        const QString fw = dir_->filePath("fw.bin");
        QVERIFY(writeFile(fw, bytesOf(image(100))));
        struct Case {
            const char* name;
            std::function<void()> prepare;
        } cases[] = {
            {"wrong key file password",
             [this] { store_->setString(keys::kSigningKeyPassword, "not it"); }},
            {"no key file", [this] { QDir(support()).removeRecursively(); }},
            {"program missing", [] { AppServices::instance().signingTool = "/nonexistent/sign"; }},
        };
        for (const auto& c : cases) {
            c.prepare();
            // Built after prepare(), since the program path and the key folder are handed over in
            // the constructor.
            FirmwareSigner signer(*store_, AppServices::instance().signingTool, support());
            QString result, out;
            bool done = false;
            // The answer comes through a callback that writes to locals of this loop. The separate
            // done flag ends the wait on any answer, so a wrong result shows up in the comparison
            // and not as a timeout.
            signer.sign(fw, [&](const QString& r, const QString& p, const QString&) {
                result = r;
                out = p;
                done = true;
            });
            QTRY_VERIFY2(done, c.name);
            QCOMPARE(result, QString("wasNotOk"));
            QVERIFY2(out.isEmpty(), c.name);
            QVERIFY2(!QFile::exists(dir_->filePath("fw_signed.bin")), c.name);
            // With no folder name there is nothing to look for; where a key was unpacked, its
            // folder must be gone.
            if (!signer.lastKeyFolder().isEmpty())
                QVERIFY2(!QFileInfo::exists(signer.lastKeyFolder()), c.name);
        }
    }

    // Without update addresses nothing pretends to have looked: the user is told where to set
    // them; an address that is not https is not used.
    void missingUpdateAddressIsSaid() {
        QWidget screen;
        // The second address is refused for its scheme. The exception for this computer is what
        // lets the other tests use their server on 127.0.0.1.
        struct Case {
            const char* address;
            const char* says;
        } cases[] = {
            {"", "no update address set: enter it on the preferences page under Utilities"},
            {"http://updates.example.com/v.json",
             "application update address not used: not https (http only to this computer)"},
        };
        for (const auto& c : cases) {
            store_->setString(keys::kApplVersionUrl, c.address);
            ApplicationUpdate update(AppServices::instance(), &screen, nullptr);
            QSignalSpy banners(&update, &ApplicationUpdate::banner);
            update.run();
            QTRY_COMPARE(banners.size(), 1);
            QCOMPARE(banners[0][0].toString(), QString(c.says));
        }
        FirmwareUpdate::Host host;
        host.screen = &screen;
        FirmwareUpdate firmware(AppServices::instance(), std::move(host));
        QSignalSpy toasts(&firmware, &FirmwareUpdate::toast);
        firmware.checkAfterConnect("01.20");
        // Compared without waiting: the toast has to be emitted inside checkAfterConnect() itself.
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts[0][0].toString(),
                 QString("no update address set for the box firmware: "
                         "enter it on the preferences page under Utilities"));
    }

    // "Update ZurazaZur" without a key file says why, offers to make one, and the key it makes
    // signs (sealed with the key file password, readable by the user only).
    void missingSigningKeyIsOfferedAndMade() {
        // Takes away the key files that init() wrote, together with their folder, so making a key
        // has to work without either.
        QDir(support()).removeRecursively();
        const QString fw = dir_->filePath("fw.bin");
        QVERIFY(writeFile(fw, bytesOf(image(100))));
        QWidget screen;
        FirmwareUpdate::Host host;
        host.screen = &screen;
        // Reports that no box is attached; this test is about the key and flashes nothing.
        host.hasPort = [] { return false; };
        FirmwareUpdate firmware(AppServices::instance(), std::move(host));
        QSignalSpy banners(&firmware, &FirmwareUpdate::banner);
        firmware.flashFile(fw, true);
        QTRY_COMPARE(banners.size(), 1);
        const QString keyFile = firmware.signer()->keyFilePath();
        QCOMPARE(banners[0][0].toString(), "wasNotOk: no key file " + keyFile);
        QVERIFY(answerYes(&screen));
        QTRY_COMPARE(banners.size(), 2);
        // completeBaseName() drops just the last suffix, so a key file a.json has its public key
        // in a.pub.pem beside it.
        const QString pub =
            QFileInfo(keyFile).path() + "/" + QFileInfo(keyFile).completeBaseName() + ".pub.pem";
        QCOMPARE(banners[1][0].toString(),
                 "signing key made: " + keyFile + "; its public key for the box: " + pub);
        // The mask keeps the read bits of group and others; an empty result means neither is set,
        // whatever the owner may do.
        QCOMPARE(QFileInfo(keyFile).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFileDevice::Permissions{});
        QFile pubFile(pub);
        QVERIFY(pubFile.open(QIODevice::ReadOnly));
        const std::string publicKey = pubFile.readAll().toStdString();
        // A second signer has to find the key on disk, so the new file is tested and not something
        // the first one still holds.
        FirmwareSigner signer(*store_, AppServices::instance().signingTool, support());
        QString result, out;
        signer.sign(fw, [&](const QString& r, const QString& p, const QString&) {
            result = r;
            out = p;
        });
        QTRY_COMPARE(result, QString("wasOk"));
        QFile signedFile(out);
        QVERIFY(signedFile.open(QIODevice::ReadOnly));
        const QByteArray bytes = signedFile.readAll();
        // Checks the signed file against the public key read from its own file, which proves that
        // the two key files made above belong together.
        const auto check = maint::verifyFirmware(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                      std::size_t(bytes.size())),
            publicKey);
        QCOMPARE(int(check.status), int(maint::SignatureCheck::Valid));
        // A key file that exists is never replaced.
        QString error;
        // An empty path means that no key was made; the reason comes back through error.
        QVERIFY(firmware.signer()->makeKeyFile(&error).isEmpty());
        QVERIFY(error.contains("exists already"));
    }

    // The application update against a document and installer served on 127.0.0.1.
    void applicationUpdateChecksTheInstallerBeforeStartingIt() {
        test::LocalHttp http;
        // The constructor of the server does not report a failed listen(), so it is checked here.
        QVERIFY(http.isListening());
        store_->setString(keys::kApplVersionUrl, http.url("/version.json").toStdString());
        store_->setString(keys::kUpdatePublicKey, publicKey_);
        const QByteArray installer = bytesOf(image(300000));
        // Signs a second, equal image, so the signature fits the installer bytes served below. The
        // matching public key is in the settings, where the update looks for it.
        auto sig = maint::signDetached(image(300000), privateKey_);
        QVERIFY(sig.ok);
        QStringList started;
        // Records the path in place of launching anything, so the test can tell whether the
        // installer would have been started.
        AppServices::instance().startInstaller = [&](QWidget*, const QString& p) { started << p; };
        QWidget screen;
        const QString folder = QString::fromStdString(store_->stringOr(keys::kApplWorkLocalPath, "")) +
                               "/BrenoxVersions";
        // The version in the document becomes part of the file name: 1.5.0 turns into 1_5_0.
        const QString target = folder + "/brenox_1_5_0.deb";

        // As text, "1.10" sorts before "1.5.0" because '1' comes before '5' in the third place,
        // although 10 is more than 5. The last case has a genuine signature by the right key, but
        // over ten other bytes.
        struct Case {
            const char* name;
            const char* version;
            QByteArray signature;
            bool offered;
            bool startsInstaller;
        } cases[] = {
            {"not newer (text order)", "1.10", bytesOf(sig.bytes), false, false},
            {"newer, signed", "1.5.0", bytesOf(sig.bytes), true, true},
            {"newer, signature of other bytes", "1.5.0",
             bytesOf(maint::signDetached(image(10), privateKey_).bytes), true, false},
        };
        for (const auto& c : cases) {
            // Removes the file an earlier pass may have left, so the checks on target speak about
            // this pass alone.
            QFile::remove(target);
            started.clear();
            http.put("/version.json", QByteArray("{\"version\":\"") + c.version +
                                          "\",\"description\":[\"faster\"],\"BrenoxLinkLinux\":\"" +
                                          http.url("/brenox.deb").toUtf8() + "\"}");
            http.put("/brenox.deb", installer);
            // The signature is expected at the installer's address with .sig added.
            http.put("/brenox.deb.sig", c.signature);
            ApplicationUpdate update(AppServices::instance(), &screen, nullptr);
            QSignalSpy banners(&update, &ApplicationUpdate::banner);
            QSignalSpy failures(&update, &ApplicationUpdate::failed);
            QSignalSpy ready(&update, &ApplicationUpdate::installerReady);
            update.run();
            if (!c.offered) {
                QTRY_COMPARE(banners.size(), 1);
                QCOMPARE(banners[0][0].toString(), QString("There are currently no updates available"));
                QVERIFY(!screen.findChild<QDialog*>("downloadDialog"));
                continue;
            }
            QVERIFY2(answerYes(&screen), c.name);
            // Exactly one outcome is awaited, ready or failed. Which of the two it was follows
            // from the checks on started and target.
            QTRY_VERIFY_WITH_TIMEOUT(ready.size() + failures.size() == 1, 10000);
            if (c.startsInstaller) {
                QCOMPARE(started, QStringList{target});
                QCOMPARE(QFile(target).size(), qint64(installer.size()));
            } else {
                QVERIFY(started.isEmpty());
                QVERIFY2(!QFile::exists(target), "a file that fails its check is deleted");
                QVERIFY(failures[0][0].toString().contains(target));
            }
        }
    }

    // Pictures for docs/ (BRENOX_SCREENSHOT_DIR set by scripts/screenshots.sh): the preferences
    // page and the update offer, in both themes.
    void screenshots() {
        const QString out = qEnvironmentVariable("BRENOX_SCREENSHOT_DIR");
        if (out.isEmpty()) QSKIP("BRENOX_SCREENSHOT_DIR not set");
        for (const char* theme : {"light", "dark"}) {
            // Qt Test calls init() once for the whole slot, but each theme needs fresh settings,
            // so it is called by hand here and cleanup() at the end of the pass. Qt's own
            // cleanup() follows after the last one, so that method has to stand two calls in a
            // row.
            init();
            // Set before the home page is built, so the page starts in this theme.
            store_->setString(keys::kApplTheme, theme);
            store_->setBool(keys::kMqttServerEnable, true);
            auto sim = startSimulator({});
            QVERIFY(sim);
            RestartableRoot root(AppServices::instance());
            MyHomePage* home = liveHome(root);
            QVERIFY(home);
            root.resize(760, 1300);
            auto* page = home->openPreferences();
            QTest::qWait(300);
            QVERIFY(page->grab().save(out + "/preferences-" + theme + ".png"));
            // What the application reset deletes, named before the user confirms.
            page->findChild<QToolButton*>("prefResetAppl")->click();
            // click() returns with the dialog still open, which is why it can be sized and
            // pictured here. It is rejected afterwards, so the reset does not take place.
            QDialog* reset = page->lastDialog();
            reset->adjustSize();
            QTest::qWait(200);
            QVERIFY(reset->grab().save(out + "/reset-confirm-" + theme + ".png"));
            reset->reject();
            page->close();
            // A shared settings file: its changes listed, what it may not change left out.
            const QString shared = dir_->filePath("shared.json");
            // The adjacent literals join into one JSON object. In a raw string \n stays a
            // backslash and an n, which the JSON reader then turns into a line break.
            QVERIFY(writeFile(shared, R"({"COLOR_PAR":5,"CAN_BAUDRATE":"250KBITS",)"
                                      R"("UPDATE_PUBLIC_KEY":"-----BEGIN PUBLIC KEY-----\n",)"
                                      R"("APPL_VERSION_URL":"http://updates.example.net/v.json",)"
                                      R"("LINK_CIPHER_KEY":"0123456789abcdef",)"
                                      R"("_controllerLocalServerIp":"0.0.0.0"})"));
            SettingsTransferHost transfer;
            transfer.screen = home;
            // The dialog is looked up straight after the call, so the import must have created it
            // by the time it returns. Rejecting it later leaves the settings as they were.
            QVERIFY(importSettingsFrom(*store_, shared, transfer));
            auto* confirm = home->findChild<QDialog*>("settingsImportDialog");
            QVERIFY(confirm);
            confirm->resize(760, 330);
            QTest::qWait(200);
            QVERIFY(confirm->grab().save(out + "/settings-import-" + theme + ".png"));
            confirm->reject();
            root.resize(1000, 700);
            // Opened directly with sample texts, so the picture needs no server and no update
            // check.
            auto* d = openDialogDownload(home, "New brenox Version 1.5.0 is available !!",
                                         "do you want to update?",
                                         {"faster trace loading", "signed installers"}, {});
            d->adjustSize();
            QTest::qWait(200);
            QVERIFY(d->grab().save(out + "/update-dialog-" + theme + ".png"));
            d->close();
            cleanup();
        }
    }
};

// Supplies main() with an application object and runs the slots. The .moc include after it is
// needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(MaintenanceTest)
#include "maintenance_test.moc"
