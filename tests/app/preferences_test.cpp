// The preferences page, the box Wi-Fi dialog and the settings file with real widgets on the
// offscreen platform. What the box would receive is collected where the transport would take it.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "app_test_env.h"
#include "brenox/prefs/settings_file.h"
#include "brenox/settings/maint_keys.h"
#include "maint/wifi_dialog.h"
#include "net/credential_store.h"
#include "prefs/preferences_page.h"
#include "prefs/settings_transfer.h"

using namespace brenox;
using namespace brenox::app;
namespace keys = brenox::settings::keys;

namespace {

std::optional<QString> readSecret(CredentialStore& store, const QString& name) {
    std::optional<QString> out;
    bool done = false;
    store.read(name, [&](std::optional<QString> s) {
        out = s;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 2000)) return std::nullopt;
    return out;
}

}  // namespace

class PreferencesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<settings::SettingsStore> store_;
    CredentialStore* secrets_ = nullptr;
    std::vector<std::string> sent_;
    QStringList toasts_;

    PreferencesPage* openPage(QWidget* under, bool transport = true) {
        PreferencesPage::Host host;
        if (transport) host.send = [this](const std::string& c) { sent_.push_back(c); };
        host.toast = [this](const QString& t, int) { toasts_ << t; };
        auto* page = new PreferencesPage(*store_, *secrets_, std::move(host), under);
        page->show();
        return page;
    }
    // The small dialog a tile opened: fields typed, then its OK / save.
    void fillAndSave(PreferencesPage* page, const QString& tile, const QStringList& values) {
        page->findChild<QToolButton*>(tile)->click();
        QDialog* d = page->lastDialog();
        QVERIFY(d);
        for (int i = 0; i < values.size(); ++i)
            if (!values[i].isNull()) d->findChild<QLineEdit*>(QString("field%1").arg(i))->setText(values[i]);
        d->findChild<QPushButton*>("dialogOk")->click();
    }

private Q_SLOTS:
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
            sent_.clear();
            box->setCurrentIndex(i);
            Q_EMIT box->activated(i);
            QCOMPARE(store_->stringOr(r.key, ""), std::string(r.choice));
            QCOMPARE(sent_, r.command ? std::vector<std::string>{r.command} : std::vector<std::string>{});
        }
        // The MQTT role left the local server's alone.
        QCOMPARE(store_->stringOr(keys::kLocalServerVariant, ""), std::string("Subscribe "));
        QVERIFY(page->changed());
    }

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
            QCOMPARE(check->isChecked(), !r.on);
            sent_.clear();
            check->click();
            QCOMPARE(store_->boolOr(r.key, !r.on), r.on);
            QCOMPARE(sent_, r.command ? std::vector<std::string>{r.command} : std::vector<std::string>{});
        }
        QCOMPARE(store_->stringOr(keys::kCanFdPrefTag, ""), std::string("1"));

        sent_.clear();
        fillAndSave(page, "prefIsoTpIds", {"0x7E0", "0x7E8", "0x7E1", "0x7E9"});
        fillAndSave(page, "prefLinBaudrate", {"9600"});
        fillAndSave(page, "prefLinBaudrate", {"30000"});
        fillAndSave(page, "prefResetBox", {});
        QCOMPARE(sent_, (std::vector<std::string>{"ISOTP_TAG000007E0000007E8000007E1000007E9",
                                                  "LIN_BAUDRATE00009600", "RESET_BOX_VARIANT"}));
        QCOMPARE(store_->stringOr(keys::kIsoTpTag, ""), std::string("0x7E0/0x7E8/0x7E1/0x7E9"));
        QCOMPARE(store_->stringOr(keys::kLinBaudrate, ""), std::string("30000"));
        QCOMPARE(toasts_, QStringList{"Please select baudrate between 2400 and 20000"});

        // The MQTT password goes to the credential store, never into the settings.
        fillAndSave(page, "prefMqttData", {"broker.local", "", "me", "pa/ss", "Room7"});
        QCOMPARE(store_->stringOr(keys::kMqttServerTag, ""), std::string("broker.local/1883/me//Room7"));
        QCOMPARE(readSecret(*secrets_, "mqtt"), std::optional<QString>("pa/ss"));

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
        box->setCurrentIndex(5);
        Q_EMIT box->activated(5);
        fillAndSave(page, "prefResetBox", {});
        QVERIFY(sent_.empty());
        QCOMPARE(store_->stringOr(keys::kCanBaudrate, ""), std::string("500KBITS"));
        QVERIFY(page->changed());
        // Only the utilities changed: closing restarts nothing.
        auto* quiet = openPage(&under, false);
        quiet->findChild<QCheckBox*>("pref:Trace on/off")->click();
        QVERIFY(!quiet->changed());
    }

    void wifiDialogSendsOneCommandAndKeepsThePassphraseSecret() {
        QWidget under;
        std::vector<std::string> sent;
        auto* d = new WifiConfigDialog(*store_, *secrets_,
                                       [&](const std::string& c) { sent.push_back(c); }, &under);
        d->findChild<QLineEdit*>("wifiSsid")->setText("LAB");
        d->findChild<QLineEdit*>("wifiPassword")->setText("");
        d->findChild<QComboBox*>("wifiMode")->setCurrentIndex(1);
        d->findChild<QPushButton*>("wifiOk")->click();
        QCOMPARE(sent, std::vector<std::string>{"WIFI_MODE1CONFIG_STATIONLAB//"});
        QCOMPARE(store_->stringOr(keys::kWifiMode, ""), std::string("1"));
        QCOMPARE(store_->stringOr(keys::kValideIpSsidTag, ""), std::string("LAB"));
        QVERIFY(!store_->getString(keys::kValideIpPasswordTag));

        // Reopened: access point again; "default" then "cancel" changes nothing.
        auto* again = new WifiConfigDialog(*store_, *secrets_, {}, &under);
        QCOMPARE(again->findChild<QComboBox*>("wifiMode")->currentIndex(), 0);
        again->findChild<QLineEdit*>("wifiPassword")->setText("s3cret-phrase");
        again->findChild<QPushButton*>("wifiOk")->click();
        QCOMPARE(readSecret(*secrets_, WifiConfigDialog::secretName()),
                 std::optional<QString>("s3cret-phrase"));
        const auto before = store_->getKeys();
        auto* third = new WifiConfigDialog(*store_, *secrets_, {}, &under);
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
        fourth->findChild<QLineEdit*>("wifiSsid")->setText(QString(33, 'n'));
        fourth->findChild<QPushButton*>("wifiOk")->click();
        QCOMPARE(fourth->findChild<QLabel*>("wifiError")->text(), QString("Password too ssid."));
        QVERIFY(none.empty());
    }

    // Export, then import on a fresh store: the same values, and one WRITE_ALL_PARAMETERS.
    void exportThenImportOnAFreshStore() {
        store_->setString(keys::kApplTheme, "dark");
        store_->setInt(keys::kColorPar, 11);
        store_->setDouble(keys::kContextWidth, 1440.5);
        store_->setString(keys::kCanBaudrate, "250KBITS");
        store_->setString(keys::kCanLin, "CAN Variant");
        store_->setBool(keys::kLocalServerEnable, true);
        store_->setString(keys::kValideIpSsidTag, "Caf\xc3\xa9");
        const QString file = dir_->filePath("out/" + QString::fromStdString(prefs::defaultSettingsFileName()));
        QDir().mkpath(dir_->filePath("out"));
        AppServices::instance().pickSaveFile = [&](QWidget*, const QString& suggested) {
            return suggested == "preferences_v1.4.1.json" ? file : QString();
        };
        SettingsTransferHost host;
        host.toast = [this](const QString& t, int) { toasts_ << t; };
        QVERIFY(exportSettingsFile(host));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("\"Caf\xe9\""));  // ISO 8859-1 on disk

        const auto exported = store_->getKeys();
        std::map<std::string, settings::Value> values;
        for (const auto& k : exported) values[k] = *store_->get(k);
        settings::SettingsStore fresh(dir_->filePath("fresh.json").toStdString());
        fresh.init();
        AppServices::instance().store = &fresh;
        std::vector<std::string> sent;
        bool restarted = false;
        host.send = [&](const std::string& c) { sent.push_back(c); };
        host.restart = [&](bool) { restarted = true; };
        QVERIFY(importSettingsFrom(file, host));
        for (const auto& [k, v] : values) QCOMPARE(fresh.get(k), std::optional<settings::Value>(v));
        QCOMPARE(sent.size(), std::size_t(1));
        QVERIFY(QString::fromStdString(sent[0]).startsWith("WRITE_ALL_PARAMETERSSET_VARIANTC"));
        QVERIFY(QString::fromStdString(sent[0]).contains("CAN_BAUDRATE4"));
        QVERIFY(!restarted);
        AppServices::instance().store = store_.get();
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
            QVERIFY(!importSettingsFrom(path, host));
            QCOMPARE(toasts_.size(), 1);
            QVERIFY2(toasts_[0].contains(c.name) && toasts_[0].contains(c.says), qPrintable(toasts_[0]));
        }
        QVERIFY(!importSettingsFrom(dir_->filePath("missing.json"), host));
        QCOMPARE(toasts_.back(), QString("no file is selected"));
        QCOMPARE(store_->getKeys(), before);
        QCOMPARE(store_->stringOr(keys::kApplTheme, ""), std::string("light"));
        QVERIFY(sent.empty());
        QVERIFY(!restarted);
    }
};

QTEST_MAIN(PreferencesTest)
#include "preferences_test.moc"
