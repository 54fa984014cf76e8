// The named secrets' store: what is written can be read back and removed; without a secret
// service the keychain store keeps the secret in memory and tells the user once.
#include "net/credential_store.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>
#include <optional>

namespace brenox::app {

namespace {

// Runs the event loop until the callback filled `slot`.
template <typename T>
T waitFor(std::optional<T>& slot) {
    if (!QTest::qWaitFor([&] { return slot.has_value(); }, 10000)) qFatal("the store never answered");
    return *slot;
}

std::optional<QString> readBack(CredentialStore& store, const QString& name) {
    std::optional<std::optional<QString>> got;
    store.read(name, [&](std::optional<QString> s) { got = s; });
    return waitFor(got);
}

bool await(CredentialStore& store, bool write, const QString& name, const QString& secret = {}) {
    std::optional<bool> ok;
    if (write)
        store.write(name, secret, [&](bool r) { ok = r; });
    else
        store.remove(name, [&](bool r) { ok = r; });
    return waitFor(ok);
}

}  // namespace

class CredentialStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripAndSingleNotice_data() {
        QTest::addColumn<bool>("keychain");
        QTest::newRow("memory") << false;
        // A session bus of our own on which no keychain service runs: secrets must stay in
        // memory (the keychain library would only fail each call).
        QTest::newRow("session bus without a keychain") << true;
    }
    void roundTripAndSingleNotice() {
        QFETCH(bool, keychain);
        QProcess bus;
        if (keychain) {
            bus.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
            if (!bus.waitForReadyRead(5000)) QSKIP("no dbus-daemon here");
            qputenv("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());
        }
        QStringList notices;
        auto notify = [&](const QString& t) { notices << t; };
        QObject owner;
        CredentialStore* store = keychain ? CredentialStore::make("brenox-test", notify, &owner)
                                          : CredentialStore::inMemory(notify, &owner);

        // A callback never runs inside the call (callers may still be setting up).
        bool early = false;
        store->read("mqtt", [&](std::optional<QString>) { early = true; });
        QVERIFY(!early);

        QCOMPARE(readBack(*store, "mqtt"), std::optional<QString>());
        QVERIFY(await(*store, true, "mqtt", " s3cr\u00e9t "));
        QVERIFY(await(*store, true, "wifi", "phrase"));
        QCOMPARE(readBack(*store, "mqtt"), std::optional<QString>(" s3cr\u00e9t "));
        QCOMPARE(readBack(*store, "wifi"), std::optional<QString>("phrase"));
        QVERIFY(!store->isProtected());
        QCOMPARE(notices.size(), 1);
        QVERIFY(!notices[0].contains("s3cr"));

        QVERIFY(await(*store, false, "mqtt"));
        QCOMPARE(readBack(*store, "mqtt"), std::optional<QString>());
        QCOMPARE(readBack(*store, "wifi"), std::optional<QString>("phrase"));
        // Removing what is not there is no failure.
        QVERIFY(await(*store, false, "mqtt"));
        QCOMPARE(notices.size(), 1);
        bus.kill();
        bus.waitForFinished(2000);
    }

    void noCallbackAfterTheStoreIsGone() {
        bool called = false;
        {
            QObject owner;
            auto* store = CredentialStore::inMemory({}, &owner);
            store->write("x", "y", [&](bool) { called = true; });
        }
        QTest::qWait(50);
        QVERIFY(!called);
    }
};

}  // namespace brenox::app

QTEST_GUILESS_MAIN(brenox::app::CredentialStoreTest)
#include "credential_store_test.moc"
