// The preferences page, the box Wi-Fi dialog and the settings file with real widgets on the
// offscreen platform. What the box would receive is collected where the transport would take it.

#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "app_test_env.h"
#include "brenox/prefs/settings_file.h"
#include "brenox/settings/maint_keys.h"
#include "brenox/prefs/work_folder.h"
#include "maint/wifi_dialog.h"
#include "net/credential_store.h"
#include "net/mqtt_client.h"
#include "prefs/preferences_page.h"
#include "prefs/settings_transfer.h"
#include "widgets/show_toast.h"

using namespace brenox;
using namespace brenox::app;
namespace keys = brenox::settings::keys;

namespace {

// Turns the store's callback read into a plain return value by running the event loop for up to
// two seconds. A timeout and an entry that does not exist both come back as nullopt, so a
// comparison with an expected secret fails in either case.
std::optional<QString> readSecret(CredentialStore& store, const QString& name) {
    std::optional<QString> out;
    // Kept apart from the result because the callback may itself deliver nullopt; an empty result
    // alone could not tell "answered, nothing there" from "not answered yet".
    bool done = false;
    store.read(name, [&](std::optional<QString> s) {
        out = s;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 2000)) return std::nullopt;
    return out;
}

}  // namespace

// Drives the real page and dialogs by object name, as a user would, then checks three things: what
// the settings store holds, what was handed to the send callback, and which toasts were raised. Qt
// Test runs init() before and cleanup() after each test slot, so a test begins with a fresh store
// holding the defaults, an in-memory credential store and empty collectors. Widgets reach the
// stores through the shared AppServices instance, which is why both pointers are set up and
// cleared around each test.
class PreferencesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<settings::SettingsStore> store_;
    // Owned by this fixture through a raw pointer: created in init(), lent to AppServices, deleted
    // in cleanup().
    CredentialStore* secrets_ = nullptr;
    // Commands in the order the page sent them. Tests clear it just before the step they look at,
    // so an exact comparison also catches an extra or repeated command.
    std::vector<std::string> sent_;
    QStringList toasts_;

    // With transport set to false the send callback stays unset, which stands for a box that is
    // not connected. The callbacks write into this fixture's collectors.
    PreferencesPage* openPage(QWidget* under, bool transport = true) {
        PreferencesPage::Host host;
        if (transport) host.send = [this](const std::string& c) { sent_.push_back(c); };
        host.toast = [this](const QString& t, int) { toasts_ << t; };
        // The host is moved into the page, so both callbacks have to be in place before this line.
        auto* page = new PreferencesPage(AppServices::instance(), nullptr, std::move(host), under);
        page->show();
        return page;
    }
    // The small dialog a tile opened: fields typed, then its OK / save.
    void fillAndSave(PreferencesPage* page, const QString& tile, const QStringList& values) {
        // The click has to return with the dialog already open, because lastDialog() is read
        // straight after it. A dialog that blocked in its own event loop would never let the
        // fields be filled.
        page->findChild<QToolButton*>(tile)->click();
        QDialog* d = page->lastDialog();
        // A failed check returns from this helper only; the calling test carries on to its next
        // line.
        QVERIFY(d);
        // Fields are found by position: values[0] goes to "field0", values[1] to "field1". A null
        // QString leaves the field's text as the dialog set it, while an empty string such as ""
        // is not null and does clear the field.
        for (int i = 0; i < values.size(); ++i)
            if (!values[i].isNull()) d->findChild<QLineEdit*>(QString("field%1").arg(i))->setText(values[i]);
        d->findChild<QPushButton*>("dialogOk")->click();
    }

private Q_SLOTS:
    // The store comes first because the services are built on it, and the defaults are filled in
    // before a page reads them. The collectors are cleared here because one fixture object serves
    // all the tests.
    void init() {
        test::freshStore(dir_, store_);
        auto& s = test::quietServices(*store_);
        s.fillDefaults();
        secrets_ = CredentialStore::inMemory({}, nullptr);
        s.credentialStore = secrets_;
        sent_.clear();
        toasts_.clear();
    }
    void cleanup() {
        // AppServices outlives a single test, so its pointers to both stores are reset here; a
        // later user must not find the deleted credential store or the old settings. Pending
        // settings are flushed before the store is detached.
        delete secrets_;
        AppServices::instance().credentialStore = nullptr;
        store_->flush();
        AppServices::instance().store = nullptr;
    }

    // Every list control: the key it writes and the command the box gets at once.
    void choiceControlsWriteTheirKeyAndSendTheirCommand() {
        QWidget under;
        under.resize(700, 900);
        auto* page = openPage(&under);
        // The choice texts must match the list entries to the last character, including the
        // trailing blank in "50KBITS " and "Subscribe ", because findText() compares exactly by
        // default.
        struct Row {
            const char* key;
            const char* choice;
            const char* command;  // null: nothing for the box
        } rows[] = {
            {"CAN/LIN", "LIN Variant", "SET_VARIANTL"},
            {"CAN_BAUDRATE", "500KBITS", "CAN_BAUDRATE5"},
            {"CAN_BAUDRATE", "50KBITS ", "CAN_BAUDRATE1"},
            {"CAN_FD_BAUDRATE", "CAN 1000K 8M", "CAN_FD_BAUDRATE19"},
            {"CAN1_FD_payload", "CAN_PLSIZE_64", "CAN1_FD_payload7"},
            {"isoTp_payload", "CAN_PLSIZE_12", "isoTp_payload1"},
            {"LOCAL_SERVER_VARIANT", "Subscribe ", nullptr},
            {"MQTT_SERVER_VARIANT", "Subscribe ", nullptr},
        };
        for (const auto& r : rows) {
            auto* box = page->findChild<QComboBox*>(QString("pref:") + r.key);
            QVERIFY2(box, r.key);
            const int i = box->findText(r.choice);
            QVERIFY2(i >= 0, r.choice);
            // Cleared for each row, so the comparison below sees only what this one choice sent.
            sent_.clear();
            // Setting the index from code does not emit activated(); Qt keeps that signal for a
            // user's choice. The test therefore emits it by hand after the index is in place.
            box->setCurrentIndex(i);
            Q_EMIT box->activated(i);
            QCOMPARE(store_->stringOr(r.key, ""), std::string(r.choice));
            // A row with no command expects an empty list, so a server role that sent anything to
            // the box would fail here.
            QCOMPARE(sent_, r.command ? std::vector<std::string>{r.command} : std::vector<std::string>{});
        }
        // The MQTT role left the local server's alone.
        QCOMPARE(store_->stringOr(keys::kLocalServerVariant, ""), std::string("Subscribe "));
        QVERIFY(page->changed());
    }

    // Covers the controls that are not lists: check boxes first, then the small dialogs, then the
    // MQTT password, and last the flag the page reports when it closes. The steps share one page,
    // so the toasts build up and are compared as one list.
    void switchesAndDialogsWriteTheirKeysAndSendTheirCommands() {
        QWidget under;
        under.resize(700, 900);
        auto* page = openPage(&under);
        struct Row {
            const char* key;
            bool on;
            const char* command;
            bool marksChanged;
        } rows[] = {
            {"CANFD_PREF_TAG0", true, "CANFD_PREF_TAG1", true},
            {"LOCAL_SERVER_ENABLE", false, nullptr, true},
            {"MQTT_SERVER_ENABLE", true, nullptr, true},
            {"Trace on/off", true, nullptr, false},
            {"FIRMWARE_PREF_TAG", true, nullptr, false},
        };
        for (const auto& r : rows) {
            auto* check = page->findChild<QCheckBox*>(QString("pref:") + r.key);
            QVERIFY2(check, r.key);
            // The click only toggles, so the default must be the opposite of the state the row
            // expects. LOCAL_SERVER_ENABLE, for example, has to start checked to end as false.
            QCOMPARE(check->isChecked(), !r.on);
            sent_.clear();
            check->click();
            // The fallback is the state before the click, so a key that was never written fails
            // the comparison instead of passing by luck.
            QCOMPARE(store_->boolOr(r.key, !r.on), r.on);
            QCOMPARE(sent_, r.command ? std::vector<std::string>{r.command} : std::vector<std::string>{});
        }
        QCOMPARE(store_->stringOr(keys::kCanFdPrefTag, ""), std::string("1"));

        sent_.clear();
        // Each id loses its 0x and is padded to eight digits, so 0x7E0 becomes 000007E0, and the
        // four follow ISOTP_TAG without separators. The settings keep the typed form, joined by
        // slashes.
        fillAndSave(page, "prefIsoTpIds", {"0x7E0", "0x7E8", "0x7E1", "0x7E9"});
        fillAndSave(page, "prefLinBaudrate", {"9600"});
        // 30000 lies above the upper limit of 20000: it is still stored, but it raises the toast
        // and sends no command. That is why the list below holds only LIN_BAUDRATE00009600 for two
        // saves.
        fillAndSave(page, "prefLinBaudrate", {"30000"});
        fillAndSave(page, "prefResetBox", {});
        QCOMPARE(sent_, (std::vector<std::string>{"ISOTP_TAG000007E0000007E8000007E1000007E9",
                                                  "LIN_BAUDRATE00009600", "RESET_BOX_VARIANT"}));
        QCOMPARE(store_->stringOr(keys::kIsoTpTag, ""), std::string("0x7E0/0x7E8/0x7E1/0x7E9"));
        QCOMPARE(store_->stringOr(keys::kLinBaudrate, ""), std::string("30000"));
        QCOMPARE(toasts_,
                 (QStringList{"Please select baudrate between 2400 and 20000",
                              "ZurazaZur reset sent; the box restarts when this page closes"}));

        // The MQTT password goes to the credential store under the name the bridge reads, never
        // into the settings.
        fillAndSave(page, "prefMqttData", {"broker.local", "", "me", "pa/ss", "Room7"});
        // The port was left empty and is stored as 1883. The password's place between "me" and
        // "Room7" stays empty, giving two slashes in a row. The typed password contains a slash
        // itself, which shows that it reaches the credential store whole although the tag uses
        // slashes as separators.
        QCOMPARE(store_->stringOr(keys::kMqttServerTag, ""), std::string("broker.local/1883/me//Room7"));
        QCOMPARE(readSecret(*secrets_, kMqttPasswordName), std::optional<QString>("pa/ss"));

        // closedWith has to be emitted during the click on the back button, since the flag is
        // checked directly afterwards without running the event loop.
        bool closedChanged = false;
        connect(page, &PreferencesPage::closedWith, this, [&](bool c) { closedChanged = c; });
        page->findChild<QToolButton*>("prefBack")->click();
        QVERIFY(closedChanged);
    }

    // Without a box every setting still changes and the page still counts as changed.
    void withoutATransportNothingIsSent() {
        QWidget under;
        auto* page = openPage(&under, false);
        auto* box = page->findChild<QComboBox*>("pref:CAN_BAUDRATE");
        // Entry 5 of this list is 500KBITS, as the stored value below shows; it is the same number
        // that ends the command CAN_BAUDRATE5 when a box is connected.
        box->setCurrentIndex(5);
        Q_EMIT box->activated(5);
        fillAndSave(page, "prefResetBox", {});
        QVERIFY(sent_.empty());
        QCOMPARE(toasts_.back(), QString("ZurazaZur is not connected: no reset was sent"));
        QCOMPARE(store_->stringOr(keys::kCanBaudrate, ""), std::string("500KBITS"));
        QVERIFY(page->changed());
        // Only the utilities changed: closing restarts nothing.
        auto* quiet = openPage(&under, false);
        // The second page starts with its own unchanged state, even though the first one already
        // altered the same store. The trace switch writes its key but does not count as a change.
        quiet->findChild<QCheckBox*>("pref:Trace on/off")->click();
        QVERIFY(!quiet->changed());
    }

    // Four dialogs run one after another on the same stores: the first sends, the second stores a
    // pass phrase without a sender, the third is cancelled and the fourth is refused. Each depends
    // on what the earlier ones left behind.
    void wifiDialogSendsOneCommandAndKeepsThePassphraseSecret() {
        QWidget under;
        std::vector<std::string> sent;
        auto* d = new WifiConfigDialog(*store_, *secrets_,
                                       [&](const std::string& c) { sent.push_back(c); }, &under);
        d->findChild<QLineEdit*>("wifiSsid")->setText("LAB");
        d->findChild<QLineEdit*>("wifiPassword")->setText("");
        d->findChild<QComboBox*>("wifiMode")->setCurrentIndex(1);
        d->findChild<QPushButton*>("wifiOk")->click();
        // Mode, name and pass phrase travel in one command. With an empty pass phrase it ends in
        // two slashes with nothing between them.
        QCOMPARE(sent, std::vector<std::string>{"WIFI_MODE1CONFIG_STATIONLAB//"});
        QCOMPARE(store_->stringOr(keys::kWifiMode, ""), std::string("1"));
        QCOMPARE(store_->stringOr(keys::kValideIpSsidTag, ""), std::string("LAB"));
        // The settings must not gain the pass phrase key at all, not even with an empty value.
        QVERIFY(!store_->getString(keys::kValideIpPasswordTag));

        // Reopened: access point again; "default" then "cancel" changes nothing.
        auto* again = new WifiConfigDialog(*store_, *secrets_, {}, &under);
        // The mode list starts at entry 0 although the stored mode is "1", so the saved mode is
        // not what the dialog shows when opened again.
        QCOMPARE(again->findChild<QComboBox*>("wifiMode")->currentIndex(), 0);
        again->findChild<QLineEdit*>("wifiPassword")->setText("s3cret-phrase");
        again->findChild<QPushButton*>("wifiOk")->click();
        QCOMPARE(readSecret(*secrets_, WifiConfigDialog::secretName()),
                 std::optional<QString>("s3cret-phrase"));
        // These are the key names only, not their values, so the stored network name is compared
        // separately after the cancel.
        const auto before = store_->getKeys();
        auto* third = new WifiConfigDialog(*store_, *secrets_, {}, &under);
        // The pass phrase comes from the credential store through a callback and may arrive after
        // the dialog is built, so the check is repeated until the text appears or the wait runs
        // out.
        QTRY_COMPARE(third->findChild<QLineEdit*>("wifiPassword")->text(), QString("s3cret-phrase"));
        third->findChild<QPushButton*>("wifiDefault")->click();
        QCOMPARE(third->findChild<QLineEdit*>("wifiSsid")->text(), QString("ZURAZAZUR"));
        QCOMPARE(third->findChild<QLineEdit*>("wifiPassword")->text(),
                 QString::fromUtf8(settings::defaults::kBoxFactoryPassphrase.data()));
        third->findChild<QPushButton*>("wifiCancel")->click();
        QCOMPARE(store_->getKeys(), before);
        QCOMPARE(store_->stringOr(keys::kValideIpSsidTag, ""), std::string("LAB"));
        // Too long a name: the message, and nothing stored or sent.
        std::vector<std::string> none;
        auto* fourth = new WifiConfigDialog(*store_, *secrets_,
                                            [&](const std::string& c) { none.push_back(c); }, &under);
        // A Wi-Fi name may hold at most 32 bytes, so 33 letters are the shortest name that must be
        // refused.
        fourth->findChild<QLineEdit*>("wifiSsid")->setText(QString(33, 'n'));
        fourth->findChild<QPushButton*>("wifiOk")->click();
        QCOMPARE(fourth->findChild<QLabel*>("wifiError")->text(), QString("Password too ssid."));
        QVERIFY(none.empty());
    }

    // Export, then import on a fresh store: the same values, and one WRITE_ALL_PARAMETERS.
    void exportThenImportOnAFreshStore() {
        // The settings cover a string, an integer, a double, a boolean and a name with a non-ASCII
        // letter, so that the round trip tests each kind of value.
        store_->setString(keys::kApplTheme, "dark");
        store_->setInt(keys::kColorPar, 11);
        store_->setDouble(keys::kContextWidth, 1440.5);
        store_->setString(keys::kCanBaudrate, "250KBITS");
        store_->setString(keys::kCanLin, "CAN Variant");
        store_->setBool(keys::kLocalServerEnable, true);
        store_->setString(keys::kValideIpSsidTag, "Caf\xc3\xa9");
        const QString file = dir_->filePath("out/" + QString::fromStdString(prefs::defaultSettingsFileName()));
        QDir().mkpath(dir_->filePath("out"));
        // Stands in for the file dialog. It returns the path only when the expected name is
        // suggested; otherwise it returns an empty path, and the export check below would fail.
        AppServices::instance().pickSaveFile = [&](QWidget*, const QString& suggested) {
            return suggested == "preferences_v1.4.1.json" ? file : QString();
        };
        // All four secrets contain "s3cret", so one search of the exported bytes covers them,
        // including the MQTT password that sits inside the slash-separated server tag.
        store_->setString(keys::kDatabasePassword, "db-s3cret");
        store_->setString(keys::kSigningKeyPassword, "sign-s3cret");
        store_->setString(keys::kValideIpPasswordTag, "wifi-s3cret");
        store_->setString(keys::kMqttServerTag, "127.0.0.1/1883/me/mqtt-s3cret/Room0");
        // An older export at the target, readable by all: the new one is the user's alone.
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("{}");
        old.close();
        QFile::setPermissions(
            file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        QWidget screen;
        SettingsTransferHost host;
        host.screen = &screen;
        host.toast = [this](const QString& t, int) { toasts_ << t; };
        QVERIFY(exportSettingsFile(AppServices::instance(), host));
        QCOMPARE(toasts_.back(), "settings exported to " + QDir::toNativeSeparators(file));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.contains("\"Caf\xe9\""));  // ISO 8859-1 on disk
        QVERIFY2(!bytes.contains("s3cret"), bytes.constData());
        QVERIFY(
            bytes.startsWith("{\"_comment\":\"Brenox preferences. This file holds no passwords"));
        struct stat st {};
        QCOMPARE(::stat(file.toLocal8Bit().constData(), &st), 0);
        // The exact mode is compared: the file made above could be read by group and others, so
        // 0600 proves that the export narrowed the rights of a file that already existed.
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
        // The export leaves these secrets out, so they are taken from the source store too, and
        // the MQTT tag is rewritten with an empty password. The snapshot then holds only what the
        // file can restore.
        for (auto k :
             {keys::kDatabasePassword, keys::kSigningKeyPassword, keys::kValideIpPasswordTag})
            store_->remove(k);
        store_->setString(keys::kMqttServerTag, "127.0.0.1/1883/me//Room0");

        const auto exported = store_->getKeys();
        std::map<std::string, settings::Value> values;
        for (const auto& k : exported) values[k] = *store_->get(k);
        settings::SettingsStore fresh(dir_->filePath("fresh.json").toStdString());
        // fillDefaults() is not called on this store, so its key list stays empty until the import
        // is applied. The check for empty keys below relies on that.
        fresh.init();
        std::vector<std::string> sent;
        bool restarted = false;
        host.send = [&](const std::string& c) { sent.push_back(c); };
        host.restart = [&](bool) { restarted = true; };
        // True means that the confirmation was opened, not that anything was imported; the values
        // are written only after the apply button is clicked.
        QVERIFY(importSettingsFrom(fresh, file, host));
        // Nothing is stored before the user saw the changes and agreed.
        QVERIFY(fresh.getKeys().empty());
        auto* confirm = screen.findChild<QDialog*>("settingsImportDialog");
        QVERIFY(confirm);
        const QString listed =
            confirm->findChild<QPlainTextEdit*>("settingsImportChanges")->toPlainText();
        QVERIFY2(listed.contains("APPL_THEME: (not set) -> \"dark\"\n"), qPrintable(listed));
        confirm->findChild<QPushButton*>("settingsImportApply")->click();
        // The comparison is on whole setting values, so it covers each key of the source store,
        // its defaults included.
        for (const auto& [k, v] : values) QCOMPARE(fresh.get(k), std::optional<settings::Value>(v));
        QCOMPARE(sent.size(), std::size_t(1));
        // The whole configuration goes out as one command. "CAN Variant" gives the leading
        // SET_VARIANTC, and 250KBITS gives CAN_BAUDRATE4 further on.
        QVERIFY(QString::fromStdString(sent[0]).startsWith("WRITE_ALL_PARAMETERSSET_VARIANTC"));
        QVERIFY(QString::fromStdString(sent[0]).contains("CAN_BAUDRATE4"));
        QVERIFY(!restarted);
    }

    // A damaged or foreign file is refused with its reason and changes nothing.
    void damagedOrForeignFilesChangeNothing() {
        store_->setString(keys::kApplTheme, "light");
        const auto before = store_->getKeys();
        SettingsTransferHost host;
        std::vector<std::string> sent;
        bool restarted = false;
        host.toast = [this](const QString& t, int) { toasts_ << t; };
        host.send = [&](const std::string& c) { sent.push_back(c); };
        host.restart = [&](bool) { restarted = true; };
        // The third case pairs a valid theme with a colour of the wrong kind. The theme must still
        // be "light" at the end, so one bad entry refuses the whole file rather than only itself.
        struct Case {
            const char* name;
            QByteArray bytes;
            const char* says;
        } cases[] = {
            {"cut.json", "{\"APPL_THEME\":\"dark\",\"COLOR_", "not valid JSON"},
            {"package.json", "{\"name\":\"x\",\"version\":\"1.0.0\"}", "no setting of this application"},
            {"kinds.json", "{\"APPL_THEME\":\"dark\",\"COLOR_PAR\":\"blue\"}", "COLOR_PAR"},
        };
        for (const auto& c : cases) {
            const QString path = dir_->filePath(c.name);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
            f.close();
            toasts_.clear();
            QVERIFY(!importSettingsFrom(*store_, path, host));
            // Exactly one message per refused file, and it has to name both the file and the
            // reason.
            QCOMPARE(toasts_.size(), 1);
            QVERIFY2(toasts_[0].contains(c.name) && toasts_[0].contains(c.says), qPrintable(toasts_[0]));
        }
        QVERIFY(!importSettingsFrom(*store_, dir_->filePath("missing.json"), host));
        QCOMPARE(toasts_.back(), QString("no file is selected"));
        QCOMPARE(store_->getKeys(), before);
        // The key list alone would not show an overwritten value, so the theme is compared as
        // well.
        QCOMPARE(store_->stringOr(keys::kApplTheme, ""), std::string("light"));
        QVERIFY(sent.empty());
        QVERIFY(!restarted);
    }

    // Shared settings files that try to swap what updates are checked against, the secrets, the
    // local server's address or the work folder: only the user's preferences change, and only
    // after the user saw the list.
    void hostileSettingsFilesChangeOnlyPreferences() {
        const std::string key = "-----BEGIN PUBLIC KEY-----\nours\n-----END PUBLIC KEY-----\n";
        store_->setString(keys::kUpdatePublicKey, key);
        store_->setString(keys::kApplVersionUrl, "https://updates.example.com/v.json");
        store_->setString(keys::kApplTheme, "light");
        // Called on the spot to take a snapshot. Values are kept as optionals, so a key that was
        // unset before must still be unset after each import.
        const auto protectedBefore = [&] {
            std::map<std::string, std::optional<settings::Value>> out;
            for (auto k :
                 {keys::kUpdatePublicKey, keys::kApplVersionUrl, keys::kFirmwareVersionUrl,
                  keys::kLinkCipherKey, keys::kDatabasePassword, keys::kSigningKeyPassword,
                  keys::kValideIpPasswordTag, keys::kLocalServerIp, keys::kApplWorkLocalPath})
                out[std::string(k)] = store_->get(k);
            return out;
        }();
        struct Case {
            const char* name;
            QByteArray json;
            const char* listed;  // a line the confirmation shows
            bool apply;
        } cases[] = {
            {"update key",
             R"({"APPL_THEME":"dark","UPDATE_PUBLIC_KEY":"-----BEGIN PUBLIC KEY-----\nevil\n"})",
             "not taken: UPDATE_PUBLIC_KEY (what updates are checked against", true},
            {"update addresses",
             R"({"APPL_THEME":"dark","APPL_VERSION_URL":"http://evil.example/v","FIRMWARE_VERSION_URL":"http://evil.example/f"})",
             "not taken: APPL_VERSION_URL", true},
            {"secrets",
             R"({"APPL_THEME":"dark","LINK_CIPHER_KEY":"AAAAAAAAAAAAAAAA","DATABASE_PASSWORD":"x","SIGNING_KEY_PASSWORD":"x","VALIDE_IP_PASSWORD_TAG":"x"})",
             "not taken: LINK_CIPHER_KEY (a password or key", true},
            {"open server", R"({"APPL_THEME":"dark","_controllerLocalServerIp":"0.0.0.0"})",
             "not taken: _controllerLocalServerIp (only a loopback address", true},
            {"work folder", R"({"APPL_THEME":"dark","APPL_WORK_LOCAL_PATH":"../../etc"})",
             "not taken: APPL_WORK_LOCAL_PATH (not an absolute path)", true},
            {"cancelled", R"({"APPL_THEME":"dark"})", "APPL_THEME: \"light\" -> \"dark\"", false},
        };
        for (const auto& c : cases) {
            // Put back for each case because an applied import leaves "dark"; without this the
            // next file would have nothing to change and no confirmation would open.
            store_->setString(keys::kApplTheme, "light");
            const QString path = dir_->filePath(QString(c.name) + ".json");
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(c.json);
            f.close();
            QWidget screen;
            SettingsTransferHost host;
            host.screen = &screen;
            std::vector<std::string> sent;
            host.send = [&](const std::string& cmd) { sent.push_back(cmd); };
            QVERIFY2(importSettingsFrom(*store_, path, host), c.name);
            auto* d = screen.findChild<QDialog*>("settingsImportDialog");
            QVERIFY2(d, c.name);
            const QString listed =
                d->findChild<QPlainTextEdit*>("settingsImportChanges")->toPlainText();
            QVERIFY2(listed.contains(c.listed), qPrintable(listed));
            d->findChild<QPushButton*>(c.apply ? "settingsImportApply" : "settingsImportCancel")
                ->click();
            QCOMPARE(store_->stringOr(keys::kApplTheme, ""),
                     std::string(c.apply ? "dark" : "light"));
            // An applied import sends one command even when only the theme was taken; a cancelled
            // one sends none.
            QCOMPARE(sent.size(), std::size_t(c.apply ? 1 : 0));
            for (const auto& [k, v] : protectedBefore)
                QVERIFY2(store_->get(k) == v, (std::string(c.name) + ": " + k).c_str());
        }
        // A file whose every entry is refused or equal changes nothing and asks nothing.
        store_->setString(keys::kApplTheme, "dark");
        const QString same = dir_->filePath("same.json");
        QFile f(same);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"APPL_THEME":"dark","UPDATE_PUBLIC_KEY":"x"})");
        f.close();
        QWidget screen;
        SettingsTransferHost host;
        host.screen = &screen;
        host.toast = [this](const QString& t, int) { toasts_ << t; };
        QVERIFY(!importSettingsFrom(*store_, same, host));
        QVERIFY(!screen.findChild<QDialog*>("settingsImportDialog"));
        // Only the refused public key is counted. The theme equals the stored value, so it is
        // neither a change nor a refusal.
        QCOMPARE(toasts_.back(), QString("same.json: nothing to change, 1 entries not taken"));
    }

    // Before the user confirms the application reset, the dialog names each folder that goes
    // with its size.
    void resetDialogNamesWhatIsDeleted() {
        test::useWorkFolder(*store_, *dir_);
        const QString work = QString::fromStdString(store_->stringOr(keys::kApplWorkLocalPath, ""));
        prefs::prepareLocalFilesFolder(*store_);
        QFile trace(work + "/trace_1.txt");
        QVERIFY(trace.open(QIODevice::WriteOnly));
        // 3000 bytes divided by 1024 is about 2.93, which the preview shows as 2.9 KB.
        trace.write(QByteArray(3000, 'x'));
        trace.close();
        QWidget under;
        under.resize(700, 900);
        bool resetAsked = false;
        PreferencesPage::Host host;
        // The reset is only recorded here, so the test can tell opening the preview from
        // confirming it, and nothing is deleted.
        host.resetApplication = [&] { resetAsked = true; };
        auto* page = new PreferencesPage(AppServices::instance(), nullptr, std::move(host), &under);
        page->findChild<QToolButton*>("prefResetAppl")->click();
        auto* preview = page->lastDialog()->findChild<QLabel*>("resetPreview");
        QVERIFY(preview);
        const QString text = preview->text();
        QVERIFY2(text.contains(work + ": 1 file, 2.9 KB"), qPrintable(text));
        // The folder for local files lies inside the work folder. It gets its own line with a note
        // saying so, and its size is zero because the only file was written to the outer folder.
        QVERIFY2(text.contains(QString::fromStdString(store_->stringOr(keys::kApplLocalPath, "")) +
                               ": 0 files, 0 bytes (inside the folder below)"),
                 qPrintable(text));
        QVERIFY(text.contains("All settings are cleared"));
        QVERIFY(!resetAsked);
        page->lastDialog()->findChild<QPushButton*>("dialogOk")->click();
        QVERIFY(resetAsked);
    }

    // The two update addresses are set on the page, and only usable ones are kept.
    void updateAddressesAreSetAndChecked() {
        QWidget under;
        under.resize(700, 900);
        auto* page = openPage(&under);
        // The rows build on each other: the second address is refused, so its expected value is
        // the one the first row stored. The third shows that blanks are trimmed and that plain
        // http is accepted for loopback. The fourth clears the address.
        struct Case {
            const char* tile;
            std::string_view key;
            const char* typed;
            const char* stored;
        } cases[] = {
            {"prefApplUrl", keys::kApplVersionUrl, "https://updates.example.com/v.json",
             "https://updates.example.com/v.json"},
            {"prefApplUrl", keys::kApplVersionUrl, "http://updates.example.com/v.json",
             "https://updates.example.com/v.json"},
            {"prefFirmwareUrl", keys::kFirmwareVersionUrl, " http://127.0.0.1:8080/fw.json ",
             "http://127.0.0.1:8080/fw.json"},
            {"prefFirmwareUrl", keys::kFirmwareVersionUrl, "", ""},
        };
        for (const auto& c : cases) {
            toasts_.clear();
            fillAndSave(page, c.tile, {c.typed});
            // The fallback "?" separates a stored empty address from a key that is missing, which
            // matters for the last row.
            QCOMPARE(store_->stringOr(c.key, "?"), std::string(c.stored));
            if (std::string(c.typed).find("http://updates") != std::string::npos)
                QCOMPARE(toasts_, QStringList{"Application update address not saved: not https "
                                              "(http only to this computer)"});
            else
                QVERIFY(toasts_.isEmpty());
        }
        // Opened again, the dialog must show the address that was kept, not the refused one typed
        // last.
        page->findChild<QToolButton*>("prefApplUrl")->click();
        QCOMPARE(page->lastDialog()->findChild<QLineEdit*>("field0")->text(),
                 QString("https://updates.example.com/v.json"));
    }

    // Sending the box's Wi-Fi settings is confirmed on the screen below the dialog.
    void wifiSettingsAreConfirmed() {
        QWidget under;
        under.resize(600, 400);
        under.show();
        auto* d = new WifiConfigDialog(
            *store_, *secrets_, [](const std::string&) {}, &under);
        d->findChild<QLineEdit*>("wifiSsid")->setText("LAB");
        d->findChild<QPushButton*>("wifiOk")->click();
        // The expected text takes the mode's name from the dialog itself, so the dialog must still
        // exist after its OK click.
        QCOMPARE(ShowToast::current(), "Wi-Fi settings sent to ZurazaZur: " +
                                           d->findChild<QComboBox*>("wifiMode")->currentText() +
                                           ", LAB");
    }
};

QTEST_MAIN(PreferencesTest)
#include "preferences_test.moc"
