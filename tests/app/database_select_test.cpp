// The database selection and the bus-variant dialogs on the offscreen platform, with a host
// that records what would reach the box and the restarts asked for.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <nlohmann/json.hpp>

#include "app_services.h"
#include "app_test_env.h"
#include "brenox/db/can_config.h"
#include "brenox/db/database_file.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "db/database_dialogs.h"
#include "db/database_import.h"
#include "widgets/show_toast.h"

using namespace brenox;
using namespace brenox::app;
namespace keys = brenox::settings::keys;

namespace {

// Searches the whole widget tree below w, since findChildren recurses by default, and compares the
// label exactly. Null means that no button carries that text.
QPushButton* buttonOf(QWidget* w, const QString& text) {
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// Gives the entries in display order, so a comparison with a QStringList checks order as well as
// content.
QStringList itemsOf(QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
}

}  // namespace

// Each test stores settings, writes database files, opens a dialog through import_ and clicks its
// buttons. The effects are then read back from the store and from sent_ and restarts_, which the
// host's lambdas fill.
class DatabaseSelectTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<settings::SettingsStore> store_;
    std::unique_ptr<QWidget> screen_;
    // Declared after the store and the screen, so it is destroyed before them; cleanup() keeps the
    // same order.
    std::unique_ptr<DatabaseImport> import_;
    QList<QByteArray> sent_;
    // One entry per restart request, holding the flag passed: false after a database was chosen,
    // true after a variant switch.
    QList<bool> restarts_;
    bool connected_ = true;
    // The same path is stored under kApplLocalPath, so the files written here lie in the folder
    // the settings name.
    std::string folder_;

    settings::SettingsStore& store() { return *store_; }
    std::filesystem::path fileOf(const std::string& name) {
        return db::databaseFilePath(folder_, name);
    }
    // Returns the block exactly as stored, before any channel byte is patched in. Byte i is i * 7
    // plus the length of the name, modulo 256: "beta" starts 4, 11, 18 and its last byte is 277 -
    // 256 = 21. Names of equal length get equal blocks.
    std::vector<std::uint8_t> writeDatabase(const std::string& name, nlohmann::json content) {
        std::vector<std::uint8_t> block(40);
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = std::uint8_t(i * 7 + name.size());
        content["ZurazaZurData"] = block;
        const std::string err =
            db::writeDatabaseFile(fileOf(name), content, db::databasePassword(store()));
        // QVERIFY returns without a value and so can't be used in a function that returns one;
        // qFatal ends the run instead.
        if (!err.empty()) qFatal("%s", err.c_str());
        return block;
    }
    QByteArray bytes(const std::vector<std::uint8_t>& b) {
        return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size()));
    }

private Q_SLOTS:
    // Qt Test runs this before each test function. One test object serves them all, so the
    // recorders and connected_ have to be reset by hand.
    void init() {
        test::freshStore(dir_, store_);
        auto& s = AppServices::instance();
        // The services are a singleton; assigning a fresh object drops what the previous test set
        // there.
        s = AppServices{};
        s.store = store_.get();
        s.saveSettingsFile = [] {};
        s.fillDefaults();
        folder_ = dir_->filePath("local").toStdString();
        std::filesystem::create_directories(folder_);
        store().setString(keys::kApplLocalPath, folder_);
        screen_ = std::make_unique<QWidget>();
        screen_->resize(800, 600);
        screen_->show();
        sent_.clear();
        restarts_.clear();
        connected_ = true;
        DatabaseHost host;
        host.screen = screen_.get();
        // Reads connected_ at the time of the call, so a test can drop the connection after
        // import_ has been built.
        host.boxConnected = [this] { return connected_; };
        host.send = [this](const QByteArray& b) { sent_ << b; };
        host.modelMessages = [] { return 5; };
        host.restart = [this](bool reset) { restarts_ << reset; };
        import_ = std::make_unique<DatabaseImport>(AppServices::instance(), std::move(host));
    }

    // Runs after each test function, failed ones included. The singleton's raw pointer is cleared
    // because the next init() replaces the store.
    void cleanup() {
        import_.reset();
        screen_.reset();
        AppServices::instance().store = nullptr;
    }

    void emptyListOpensNoDialog() {
        for (const char* variant : {"CAN Variant", "LIN Variant"}) {
            store().setString(keys::kCanLin, variant);
            // The marker shows that the callback really ran, with an empty name, before
            // selectDataBase returned; a callback that was skipped would leave "unset".
            QString answer = "unset";
            QVERIFY(!import_->selectDataBase([&](const QString& n) { answer = n; }));
            QCOMPARE(answer, QString());
            QVERIFY(!screen_->findChild<ChoiceDialog*>());
        }
    }

    // A file deleted before the dialog is not offered; one deleted while it is open gives
    // "file not found" and leaves the list; the chosen one is configured and sent.
    void canSelectionDropsMissingFilesAndConfiguresTheBox() {
        store().setString(keys::kCanChannel, "channel1");
        writeDatabase("alpha", {{"obj_dlc", {8, 8}}});
        auto beta = writeDatabase(
            "beta", {{"obj_dlc", {8, 8, 4}}, {"SET_ICON_ELEMENTSList", {"2/1", "0/0"}}});
        writeDatabase("gamma", {{"obj_dlc", {1}}});
        // Two kinds of missing file: "gone" was never written, "gamma" is written and then
        // removed.
        store().setStringList(keys::kCanDatabases, {"alpha", "gone", "beta", "gamma"});
        store().setString(keys::kCanDatabasesSelected, "beta");
        std::filesystem::remove(fileOf("gamma"));

        auto* d = qobject_cast<ChoiceDialog*>(import_->selectDatabaseAction());
        QVERIFY(d);
        QCOMPARE(d->findChild<QLabel*>("dialogTitle")->text(), QString("Select Database:"));
        QCOMPARE(itemsOf(d->combo()), (QStringList{"alpha", "beta"}));
        QCOMPARE(d->combo()->currentText(), QString("beta"));
        // Opening the dialog already rewrites the stored list, before any button is clicked.
        QCOMPARE(store().getStringList(keys::kCanDatabases),
                 (settings::StringList{"alpha", "beta"}));

        std::filesystem::remove(fileOf("alpha"));
        d->combo()->setCurrentText("alpha");
        buttonOf(d, "select")->click();
        QCOMPARE(ShowToast::current(), QString("file not found"));
        QCOMPARE(store().getStringList(keys::kCanDatabases), (settings::StringList{"beta"}));
        QVERIFY(sent_.isEmpty());
        QVERIFY(restarts_.isEmpty());

        d = qobject_cast<ChoiceDialog*>(import_->selectDatabaseAction());
        QVERIFY(d);
        // "beta" is the only entry left, so it is current without being picked.
        buttonOf(d, "select")->click();
        // The file holds the unpatched block, so the expected bytes need the byte for channel1 set
        // here first.
        db::patchChannelByte(beta, "channel1");
        QCOMPARE(sent_, QList<QByteArray>{bytes(beta)});
        // "beta" has three obj_dlc entries, 8, 8 and 4, which gives the number 3 and three "1"
        // filters.
        QCOMPARE(store().getString(keys::kPrefCanNumber), "3");
        QCOMPARE(store().getStringList(keys::kFilterPref), (settings::StringList{"1", "1", "1"}));
        QCOMPARE(store().getBool(keys::kConfigChanger), true);
        // The key joins variant, channel, "ICON_ELEMENTS" and the index, here 0 for the first list
        // entry.
        QCOMPARE(store().getString("CAN Variantchannel1ICON_ELEMENTS0"), "2/1");
        QCOMPARE(restarts_, QList<bool>{false});

        // "cancel" chooses nothing.
        d = qobject_cast<ChoiceDialog*>(import_->selectDatabaseAction());
        buttonOf(d, "cancel")->click();
        // Still the one block and one restart from the selection of "beta", as the recorders
        // aren't cleared in between.
        QCOMPARE(sent_.size(), 1);
        QCOMPARE(restarts_.size(), 1);
    }

    void linSelectionRestoresNodeAddresses() {
        store().setString(keys::kCanLin, "LIN Variant");
        auto block = writeDatabase("door", {{"nadList", {"0x2A", "0x10", "0x11"}},
                                            {"nadDataPos", 2},
                                            {"SCHEDULER_LIST", {"Normal", "Diag"}}});
        store().setStringList(keys::kLinDatabases, {"door"});
        auto* d = qobject_cast<ChoiceDialog*>(import_->selectDatabaseAction());
        QVERIFY(d);
        buttonOf(d, "select")->click();
        // This test sets no channel, and the block is expected to go out patched for channel0.
        db::patchChannelByte(block, "channel0");
        QCOMPARE(sent_, QList<QByteArray>{bytes(block)});
        QCOMPARE(store().getStringList(keys::kNadList),
                 (settings::StringList{"0x2A", "0x10", "0x11"}));
        QCOMPARE(store().getInt(keys::kNadSelected), 2);
        QCOMPARE(store().getStringList(keys::kSchedulerList),
                 (settings::StringList{"Normal", "Diag"}));
        QCOMPARE(store().getStringList(keys::kFilterPref), (settings::StringList{"1", "1", "1"}));
        QCOMPARE(store().getString(keys::kLinDatabasesSelected), "door");

        // Without a box the choice is stored and shown, nothing is sent.
        connected_ = false;
        d = qobject_cast<ChoiceDialog*>(import_->selectDatabaseAction());
        buttonOf(d, "select")->click();
        QCOMPARE(sent_.size(), 1);
        // The second false comes from the selection without a box: the restart is still asked for
        // although no block was sent.
        QCOMPARE(restarts_, (QList<bool>{false, false}));
    }

    void variantSwitchNeedsTheBox() {
        struct Case {
            bool connected;
            const char* button;
            QList<QByteArray> sent;
            QList<bool> restarts;
            // Null means that the row doesn't check the toast.
            const char* toast;
        } cases[] = {
            {false, "select", {}, {}, "ZurazaZur is not connected"},
            {true, "cancel", {}, {}, nullptr},
            {true, "select", {"SET_VARIANTL"}, {true}, nullptr},
        };
        for (const auto& c : cases) {
            // The rows share one init(), and the previous row left "LIN Variant" stored, so the
            // start state is restored for each.
            store().setString(keys::kCanLin, "CAN Variant");
            sent_.clear();
            restarts_.clear();
            connected_ = c.connected;
            auto* d = qobject_cast<ChoiceDialog*>(import_->variantAction());
            QVERIFY(d);
            QCOMPARE(d->findChild<QLabel*>("dialogTitle")->text(),
                     QString("select CAN or LIN Simulation"));
            QCOMPARE(itemsOf(d->combo()), (QStringList{"CAN Variant", "LIN Variant"}));
            QCOMPARE(d->combo()->currentText(), QString("CAN Variant"));
            d->combo()->setCurrentText("LIN Variant");
            // Choosing writes the variant at once, whatever follows.
            QCOMPARE(store().getString(keys::kCanLin), "LIN Variant");
            buttonOf(d, c.button)->click();
            QCOMPARE(sent_, c.sent);
            QCOMPARE(restarts_, c.restarts);
            if (c.toast) QCOMPARE(ShowToast::current(), QString(c.toast));
        }
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after it.
QTEST_MAIN(DatabaseSelectTest)
#include "database_select_test.moc"
