// Secrets on real parts: a mosquitto broker on loopback that wants a user name and password, the
// preferences page typing the password and the bridge handing it over, a headless logger given
// its password by a file or the environment, and old pass phrases leaving the settings file.

#include <sys/stat.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include "app_test_env.h"
#include "net/credential_store.h"
#include "net/mqtt_client.h"
#include "net/net_services.h"
#include "net/net_texts.h"
#include "net/secret_migration.h"
#include "net_process.h"
#include "prefs/preferences_page.h"
#include "sim_process.h"

namespace brenox::app {

namespace keys = settings::keys;
using test::Broker;
using test::Child;
using test::Simulator;

namespace {

const QString kUser = QStringLiteral("logger");
const QString kPassword = QStringLiteral("br0ker pa/ss");

// An environment variable set for the children this test starts, cleared again after.
struct EnvGuard {
    QByteArray name;
    EnvGuard(const char* n, const QByteArray& value) : name(n) { qputenv(n, value); }
    ~EnvGuard() { qunsetenv(name.constData()); }
};

}  // namespace

class SecretsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<settings::SettingsStore> store_;
    CredentialStore* secrets_ = nullptr;

    // A broker that admits only kUser with kPassword.
    std::unique_ptr<Broker> passwordBroker() {
        const QString file = dir_->filePath("passwd");
        QProcess p;
        p.start("mosquitto_passwd", {"-c", "-b", file, kUser, kPassword});
        if (!p.waitForFinished(5000) || p.exitCode() != 0) return nullptr;
        ::chmod(file.toLocal8Bit().constData(), 0600);
        auto broker = std::make_unique<Broker>(dir_->path(), test::freeLoopbackPort(), file);
        return broker->ready() ? std::move(broker) : nullptr;
    }
    QString tag(const Broker& b) const {
        return QString("127.0.0.1/%1/%2//Room0").arg(b.port()).arg(kUser);
    }
    QString headlessSettings(const QString& name,
                             const std::function<void(settings::SettingsStore&)>& more) {
        QDir().mkpath(dir_->filePath(name));
        const QString path = dir_->filePath(name + "/settings.json");
        settings::SettingsStore s(path.toStdString());
        s.init();
        s.setInt(keys::kConnectionType, 1);
        s.setString(keys::kValideIpPrefTag, "127.0.0.1");
        s.setBool(keys::kLocalServerEnable, false);
        more(s);
        s.flush();
        return path;
    }
    std::unique_ptr<Child> headless(const QString& settingsPath, int simPort) {
        return std::make_unique<Child>(
            BRENOX_APP_PATH, QStringList{"--headless", "--settings", settingsPath, "--port",
                                         QString::number(simPort)});
    }
    // The bridge as the home page starts it; true when the broker let it in.
    bool bridgeConnects() {
        bool connected = false, done = false;
        QObject ctx;
        mqttMainTask(AppServices::instance(), "Publish", &ctx, [&](MqttClientAppl& holder) {
            connected = holder.client() && holder.client()->isConnected();
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 15000)) return false;
        return connected;
    }

private Q_SLOTS:
    void init() {
        test::freshStore(dir_, store_);
        auto& s = test::quietServices(*store_);
        s.fillDefaults();
        secrets_ = CredentialStore::inMemory({}, nullptr);
        s.credentialStore = secrets_;
    }
    void cleanup() {
        MqttClientAppl::instance().replace(nullptr, {});
        delete secrets_;
        AppServices::instance().credentialStore = nullptr;
        store_->flush();
        AppServices::instance().store = nullptr;
    }

    // What the user types on the preferences page is what the bridge gives the broker.
    void passwordTypedOnThePageReachesTheBroker() {
        auto broker = passwordBroker();
        QVERIFY(broker);
        QWidget under;
        under.resize(700, 900);
        PreferencesPage::Host host;
        auto* page = new PreferencesPage(AppServices::instance(), nullptr, std::move(host), &under);
        page->show();
        auto type = [&](const QString& password) {
            page->findChild<QToolButton*>("prefMqttData")->click();
            QDialog* d = page->lastDialog();
            QVERIFY(d);
            const QStringList values = {"127.0.0.1", QString::number(broker->port()), kUser,
                                        password, "Room0"};
            for (int i = 0; i < values.size(); ++i)
                d->findChild<QLineEdit*>(QString("field%1").arg(i))->setText(values[i]);
            d->findChild<QPushButton*>("dialogOk")->click();
        };
        type("wrong");
        QVERIFY(!bridgeConnects());
        QVERIFY(broker->log().contains("not authorised"));
        type(kPassword);
        QVERIFY(bridgeConnects());
        // The settings never held it.
        QCOMPARE(store_->stringOr(keys::kMqttServerTag, ""), tag(*broker).toStdString());
    }

    // A headless logger with no keychain: a password file only its owner can read, or the
    // environment; a file others can read is refused and said so.
    void headlessTakesThePasswordFromAFileOrTheEnvironment() {
        auto broker = passwordBroker();
        QVERIFY(broker);
        Simulator sim({"--rate", "100", "--ids", "100"});
        QVERIFY(sim.port());
        const QString settingsPath = headlessSettings("pub", [&](settings::SettingsStore& s) {
            s.setBool(keys::kMqttServerEnable, true);
            s.setString(keys::kMqttServerTag, tag(*broker).toStdString());
        });
        const QString file = dir_->filePath("mqtt.pw");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(kPassword.toUtf8() + "\n");
        }
        struct Case {
            const char* name;
            const char* variable;
            QByteArray value;
            mode_t mode;
            bool connects;
            const char* says;
        } cases[] = {
            {"file 0600", kMqttPasswordFileVariable, file.toLocal8Bit(), 0600, true,
             "MQTT password taken from"},
            {"file 0644", kMqttPasswordFileVariable, file.toLocal8Bit(), 0644, false,
             "readable by others"},
            {"environment", kMqttPasswordVariable, kPassword.toUtf8(), 0600, true,
             "MQTT password taken from the environment"},
            {"nothing given", "BRENOX_UNUSED", "", 0600, false, "not reached"},
        };
        for (const auto& c : cases) {
            ::chmod(file.toLocal8Bit().constData(), c.mode);
            EnvGuard env(c.variable, c.value);
            auto pub = headless(settingsPath, sim.port());
            QVERIFY2(pub->waitFor(c.says, 15000), c.name);
            if (c.connects) QVERIFY2(pub->waitFor(texts::kMqttConnectedPrefix, 10000), c.name);
            QCOMPARE(pub->interrupt(), 0);
            QVERIFY2(pub->output().contains(texts::kMqttConnectedPrefix.toUtf8()) == c.connects,
                     c.name);
            QVERIFY2(!pub->output().contains(kPassword.toUtf8()), "the password reached the log");
        }
    }

    // Old pass phrases leave the settings file in a headless run as they do in the window.
    void headlessMovesOldSecretsOutOfTheSettings() {
        const QString settingsPath = headlessSettings("old", [](settings::SettingsStore& s) {
            s.setString(keys::kValideIpPasswordTag, "wifi-s3cret");
            s.setString(keys::kMqttServerTag, "127.0.0.1/1/me/mqtt-s3cret/Room0");
            s.setString(keys::kValideIpPrefTag, "not-an-address");  // ends the run at once
        });
        Child run(BRENOX_APP_PATH, {"--headless", "--settings", settingsPath});
        QCOMPARE(run.finish(15000), 2);
        QVERIFY(run.output().contains("not a valid box address"));
        QFile f(settingsPath);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY2(!text.contains("s3cret"), text.constData());
        QVERIFY(text.contains("127.0.0.1/1/me//Room0"));
        QVERIFY(run.output().contains("Wi-Fi pass phrase moved"));
        QVERIFY(run.output().contains("MQTT password moved"));
    }

    // The window's start does the same, and a password an earlier page kept under the old name
    // moves to the name the bridge reads.
    void oldSecretsMoveInProcess() {
        store_->setString(keys::kValideIpPasswordTag, "wifi-s3cret");
        store_->setString(keys::kMqttServerTag, "h/1883/me/tag-s3cret/Room0");
        bool written = false;
        secrets_->write(kMqttPasswordOldName, "typed-on-old-page", [&](bool) { written = true; });
        QTRY_VERIFY(written);
        QStringList said;
        bool done = false;
        moveLegacySecrets(
            *store_, *secrets_, [&](const QString& l) { said << l; }, [&] { done = true; });
        QTRY_VERIFY(done);
        QVERIFY(!store_->getString(keys::kValideIpPasswordTag));
        QCOMPARE(store_->stringOr(keys::kMqttServerTag, ""), std::string("h/1883/me//Room0"));
        auto read = [&](const QString& name) {
            std::optional<QString> out;
            bool got = false;
            secrets_->read(name, [&](std::optional<QString> s) {
                out = s;
                got = true;
            });
            if (!QTest::qWaitFor([&] { return got; }, 2000)) return std::optional<QString>();
            return out;
        };
        QCOMPARE(read("VALIDE_IP_PASSWORD_TAG"), std::optional<QString>("wifi-s3cret"));
        // What the user typed last wins over what the settings file kept.
        QCOMPARE(read(kMqttPasswordName), std::optional<QString>("typed-on-old-page"));
        QCOMPARE(read(kMqttPasswordOldName), std::nullopt);
        QCOMPARE(said.size(), 3);
    }
};

}  // namespace brenox::app

QTEST_MAIN(brenox::app::SecretsTest)
#include "secrets_test.moc"
