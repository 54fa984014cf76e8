// The import screens on the offscreen platform, driven through the home page with a stand-in
// box on a loopback socket and the real DBC and LDF files of the data folder.

#include "db/database_import.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <nlohmann/json.hpp>

#include "app_services.h"
#include "brenox/db/database_file.h"
#include "brenox/db/dbc_parser.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "db/database_dialogs.h"
#include "db/node_list_dialog.h"
#include "db/wait_dialog.h"
#include "fake_box.h"
#include "link/appl_port.h"
#include "live/live_view.h"
#include "widgets/show_toast.h"

using namespace brenox;
using namespace brenox::app;
namespace keys = brenox::settings::keys;

namespace {

// Folder of the real DBC and LDF files, fixed at build time. The tests only read from it; a file
// that must be changed is copied to a temporary folder first.
const QString kData = QStringLiteral(BRENOX_DATA_DIR);

// Compares the whole label, case included, so "OK" and "cancel" must be written as the dialog
// shows them. Null when no button matches.
QPushButton* buttonOf(QWidget* w, const QString& text) {
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// The visibility check matters: a closed dialog can stay a child of the page until its deletion,
// and must not count as open. The object name tells apart dialogs that are all plain QDialog. Null
// means no such dialog is open, which several tests assert.
template <typename T>
T* shown(QWidget* home, const char* name = nullptr) {
    for (auto* d : home->findChildren<T*>())
        if (d->isVisible() && (!name || d->objectName() == name)) return d;
    return nullptr;
}

// Must return void, because QVERIFY2 and QFAIL leave by a plain return. A failure here is recorded
// for the running test but ends only this helper, not its caller.
void trigger(MyHomePage* home, const QString& text) {
    for (auto* a : home->menu()->actions())
        if (a->text() == text) {
            // Triggering a disabled action does nothing, so without this check the test would fail
            // later, at a dialog that never came.
            QVERIFY2(a->isEnabled(), qPrintable(text));
            a->trigger();
            return;
        }
    QFAIL(qPrintable("no menu entry " + text));
}

}  // namespace

// Each import test runs in the same order: connectedHome(), open the node dialog, mark(), click
// "OK", nextHome(). A finished import rebuilds the page, so page and dialog pointers from before
// the restart must not be used after it; that is why the tests assign `home` again.
class DatabaseImportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // AppServices refers to this store, so cleanup() detaches it there before the next init()
    // replaces it.
    std::unique_ptr<settings::SettingsStore> store_;
    // Null once withoutBoxTheParseStillSelects() has reset it. connectedHome() and mark() use it
    // unchecked, so they need a live box.
    std::unique_ptr<test::FakeBox> box_;
    // What the replaced file picker answers; the empty string plays a picker closed without a
    // choice. It is read at the moment of the call, so a test can change it between two menu
    // entries.
    QString picked_;
    // One "kind|title|extensions" entry per opened picker. An empty list proves that no picker was
    // opened.
    QStringList pickerCalls_;

    settings::SettingsStore& store() { return *store_; }

    // The page connected to the box, its greeting arrived (nothing else is on its way), or null.
    MyHomePage* connectedHome(RestartableRoot& root, int greetingsBefore = -1) {
        MyHomePage* home = test::startHome(root);
        auto greeted = [&] {
            int n = box_->count("BRENOXHELLOBOXZ");
            // Without a mark, the first page is ready when there are as many greetings as builds.
            // After a restart only a new greeting counts: with 1 greeting at the mark, the wait
            // ends at the second.
            return greetingsBefore < 0 ? n == root.builds() : n > greetingsBefore;
        };
        // A null page is ruled out before the wait, whose condition calls into it.
        if (!home || !QTest::qWaitFor([&] { return home->liveView() && greeted(); }, 5000))
            return nullptr;
        // Set on every page handed out, since a restart brings a new page and the importer is
        // reached through it.
        home->databaseImport()->ldfDelayMs = 10;
        return home;
    }
    // What identifies the page shown now; taken before the step that restarts.
    std::pair<int, int> mark(RestartableRoot& root) {
        // First the builds, then the greetings. Taken after the click that restarts, the numbers
        // could already include the new page, and nextHome() would wait in vain.
        return {root.builds(), box_->count("BRENOXHELLOBOXZ")};
    }
    // The page that replaced the one of `before` after a restart.
    MyHomePage* nextHome(RestartableRoot& root, std::pair<int, int> before) {
        // The long limit covers the parse that comes before the restart. The greeting of the new
        // page is waited for separately, with the shorter limit of connectedHome().
        if (!QTest::qWaitFor([&] { return root.builds() > before.first; }, 20000)) return nullptr;
        return connectedHome(root, before.second);
    }
    // The bytes meant for the box, taken from the database file as the import wrote it. Empty when
    // the file cannot be read or has no such entry, so the tests check for emptiness before they
    // look for the block among the box's commands; an empty expectation would prove nothing.
    QByteArray databaseBlock(const QString& name) {
        nlohmann::json content;
        auto err = db::readDatabaseFile(
            db::databaseFilePath(store().stringOr(keys::kApplLocalPath, ""), name.toStdString()),
            db::databasePassword(store()), content);
        if (!err.empty()) return {};
        QByteArray out;
        // The JSON holds the block as an array of numbers, one per byte: 200 becomes the byte
        // 0xC8.
        for (const auto& b : content["ZurazaZurData"]) out.append(char(b.get<int>()));
        return out;
    }
    // The file's bytes as they lie on disk, not decoded, to tell a rewritten file from an
    // untouched one. Empty when it cannot be opened.
    QByteArray databaseFile(const QString& name) {
        QFile f(QString::fromStdString(
            db::databaseFilePath(store().stringOr(keys::kApplLocalPath, ""), name.toStdString())
                .string()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A missing key reads as an empty list. The order is kept, and the tests compare it too.
    settings::StringList canDatabases() {
        return store().getStringList(keys::kCanDatabases).value_or(settings::StringList{});
    }

private Q_SLOTS:
    void init() {
        test::freshStore(dir_, store_);
        // The box must exist before its port is handed to the services below.
        box_ = std::make_unique<test::FakeBox>();
        auto& s = test::quietServices(*store_);
        s.getFilePathAppl = [this](const QString& kind, QWidget*, const QString& title,
                                   const QStringList& exts) {
            // Recorded before the answer is given, so a picker closed without a choice is logged
            // as well.
            pickerCalls_ << kind + "|" + title + "|" + exts.join(",");
            return picked_;
        };
        s.boxPort = box_->port();
        s.fillDefaults();
        test::useWorkFolder(store(), *dir_);
        // Written after fillDefaults(), so these values stand whatever the defaults are. With
        // autoconnect on and the loopback address stored, the page connects to the box without a
        // click.
        store().setInt(keys::kConnectionType, 1);
        store().setBool(keys::kAutoconnectBo, true);
        store().setString(keys::kValideIpPrefTag, "127.0.0.1");
        picked_.clear();
        pickerCalls_.clear();
    }

    void cleanup() {
        // Flushed while the store is still attached and its temporary folder still exists; init()
        // replaces both.
        store_->flush();
        AppServices::instance().store = nullptr;
        box_.reset();
    }

    // Menu import with a picked DBC, then the same DBC dropped again: one list entry, its file
    // replaced, the slots of the replaced model reset, the block at the box each time.
    void sameDbcTwiceKeepsOneEntry() {
        // A local of the test, so its pages are gone before cleanup() detaches the store and
        // deletes the box.
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = connectedHome(root);
        QVERIFY(home);
        picked_ = kData + "/dbc/gbk.dbc";
        trigger(home, "Import dbc/arxml File");
        auto* ask = shown<QDialog>(home, "useLastFileDialog");
        QVERIFY(ask);  // the demo left its asset as the last file
        buttonOf(ask, "NO")->click();
        QCOMPARE(pickerCalls_, QStringList{"file|select a dbc File|.dbc,.arxml"});
        auto* nodes = shown<NodeListDialog>(home);
        QVERIFY(nodes);
        QVERIFY(nodes->nodeBoxes().size() >= 8);
        // Forgets the greeting and earlier traffic, so what is found below was sent by this
        // import.
        box_->commands.clear();
        auto before = mark(root);
        buttonOf(nodes, "OK")->click();
        // Already stored at this point, without waiting for the parse or the restart.
        QCOMPARE(store().getString(keys::kDbcFilePath), picked_.toStdString());
        auto* wait = shown<WaitDialog>(home);
        QVERIFY(wait);
        QCOMPARE(wait->text(), QString("please wait...\nit may take minutes..."));
        QTRY_VERIFY(box_->received("STOP_ALL_TASKS"));
        home = nextHome(root, before);
        QVERIFY(home);
        QCOMPARE(canDatabases(), (settings::StringList{"demo_can", "gbk"}));
        QCOMPARE(store().getString(keys::kCanDatabasesSelected), "gbk");
        const QByteArray block = databaseBlock("gbk");
        QVERIFY(!block.isEmpty());
        QVERIFY(box_->commands.contains(block));

        // Kept to show below that the second import wrote the file anew, although the DBC is the
        // same.
        const QByteArray first = databaseFile("gbk");
        const std::string slot = settings::slotKey(store(), keys::kSlotIcon, 3);
        // Message 1, field 1: an assignment that the second import has to undo. Afterwards the
        // slot reads "3/", with no field behind the slash.
        store().setString(slot, "1/1");
        before = mark(root);
        home->handleDroppedFiles({kData + "/dbc/gbk.dbc"});
        nodes = shown<NodeListDialog>(home);
        QVERIFY(nodes);
        buttonOf(nodes, "OK")->click();
        home = nextHome(root, before);
        QVERIFY(home);
        QCOMPARE(canDatabases(), (settings::StringList{"demo_can", "gbk"}));
        QVERIFY(databaseFile("gbk") != first);
        QCOMPARE(store().getString(slot), "3/");
        // The commands were last cleared before the first "OK", so 2 means one block per import,
        // with the same bytes both times.
        QCOMPARE(box_->count(block), 2);
    }

    // "YES" takes the last file; a CAN FD database moves the channel to channel1.
    void canFdDatabaseSwitchesToChannel1() {
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = connectedHome(root);
        QVERIFY(home);
        store().setString(keys::kCanChannel, "channel0");
        // Stands in for an earlier import, so that "YES" has a file to take and no picker opens.
        store().setString(keys::kDbcFilePath,
                          (kData + "/dbc/ford_lincoln_base_pt.dbc").toStdString());
        trigger(home, "Import dbc/arxml File");
        buttonOf(shown<QDialog>(home, "useLastFileDialog"), "YES")->click();
        QVERIFY(pickerCalls_.isEmpty());
        auto* nodes = shown<NodeListDialog>(home);
        QVERIFY(nodes);
        // The dialog still offers the stored channel; the change to channel1 comes only after
        // "OK".
        QCOMPARE(nodes->channelCombo()->currentText(), QString("channel0"));
        const auto before = mark(root);
        buttonOf(nodes, "OK")->click();
        QVERIFY(nextHome(root, before));
        QCOMPARE(store().getString(keys::kCanChannel), "channel1");
        QCOMPARE(store().getString(keys::kCanDatabasesSelected), "ford_lincoln_base_pt");
    }

    // Cancelling the node dialog sends nothing and parses nothing; pickings that end early say
    // why.
    void cancelledOrRefusedImportsSendNothing() {
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = connectedHome(root);
        QVERIFY(home);
        const int builds = root.builds();
        // Compared again after the cancel and after the refused files; the greeting has arrived by
        // now, so the number should stand still.
        const auto sent = box_->commands.size();
        home->handleDroppedFiles({kData + "/dbc/gbk.dbc"});
        auto* nodes = shown<NodeListDialog>(home);
        QVERIFY(nodes);
        buttonOf(nodes, "cancel")->click();
        // Runs the event loop for a while. Compared at once, the checks below would pass even if
        // something were still queued.
        QTest::qWait(200);
        QCOMPARE(box_->commands.size(), sent);
        QVERIFY(!shown<WaitDialog>(home));
        QCOMPARE(root.builds(), builds);
        QVERIFY(!QFileInfo::exists(QString::fromStdString(
            db::databaseFilePath(store().stringOr(keys::kApplLocalPath, ""), "gbk").string())));

        // Without a last file the menu entry goes straight to the picker instead of asking "YES"
        // or "NO" first.
        store().remove(keys::kDbcFilePath);
        // Nothing picked, an existing file of the wrong type, and a folder.
        const std::pair<QString, QString> picks[] = {
            {"", "file not selected"},
            {kData + "/ldf/lin22.ldf", "Please select DBC or arxml file"},
            {kData + "/dbc", "Please select DBC or arxml file"},
        };
        for (const auto& [path, message] : picks) {
            picked_ = path;
            trigger(home, "Import dbc/arxml File");
            QCOMPARE(ShowToast::current(), message);
            QVERIFY(!shown<NodeListDialog>(home));
        }
        QCOMPARE(box_->commands.size(), sent);
    }

    // A re-import that fails to parse keeps the database it was meant to replace, and the
    // slots of the model still shown.
    void failedReimportKeepsTheDatabase() {
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = connectedHome(root);
        QVERIFY(home);
        QTemporaryDir work;
        const QString dbc = work.filePath("car.dbc");
        QVERIFY(QFile::copy(kData + "/dbc/gbk.dbc", dbc));
        // QFile::copy takes over the permissions of its source. From a read-only data folder the
        // copy could not be truncated below.
        QFile::setPermissions(dbc, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        auto before = mark(root);
        home->handleDroppedFiles({dbc});
        buttonOf(shown<NodeListDialog>(home), "OK")->click();
        home = nextHome(root, before);
        QVERIFY(home);
        const QByteArray file = databaseFile("car");
        QVERIFY(!file.isEmpty());
        const std::string slot = settings::slotKey(store(), keys::kSlotIcon, 3);
        store().setString(slot, "1/1");

        // The same path gives the same database name, "car", so this import aims at the database
        // that already exists.
        QFile broken(dbc);
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The node line is valid, so the node dialog still opens and can be confirmed. The message
        // line has "xyz" where its numeric id belongs, so the failure comes in the parse after
        // "OK".
        broken.write("BU_: ECU1 ECU2\nBO_ xyz Msg: 8 ECU1\n");
        broken.close();
        before = mark(root);
        home->handleDroppedFiles({dbc});
        buttonOf(shown<NodeListDialog>(home), "OK")->click();
        QTRY_COMPARE(ShowToast::current(), QString("can't parse dbc file "));
        QTRY_VERIFY(!shown<WaitDialog>(home));
        // Leaves time for a restart that should not come; the unchanged build count then means
        // something.
        QTest::qWait(100);
        QCOMPARE(root.builds(), before.first);
        QCOMPARE(databaseFile("car"), file);
        QCOMPARE(store().getString(slot), "1/1");
        QCOMPARE(store().getString(keys::kCanDatabasesSelected), "car");
    }

    // Without a box the database is still imported and selected; the user is told.
    void withoutBoxTheParseStillSelects() {
        box_.reset();  // nothing listens on its port any more
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = test::startHome(root);
        QVERIFY(home);
        QTRY_VERIFY(!home->port()->hasTransport());
        // Counted by hand, because mark() and nextHome() need the box.
        const int builds = root.builds();
        home->handleDroppedFiles({kData + "/dbc/gbk.dbc"});
        buttonOf(shown<NodeListDialog>(home), "OK")->click();
        QTRY_COMPARE(ShowToast::current(), QString("ZurazaZur is not connected"));
        QTRY_VERIFY(root.builds() > builds);
        QCOMPARE(store().getString(keys::kCanDatabasesSelected), "gbk");
    }

    // An ARXML converted into three DBCs offers all three; the converter is copied once,
    // made executable and run with "-s", the ARXML and the target.
    void arxmlOffersEveryConvertedDbc() {
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = connectedHome(root);
        QVERIFY(home);
        QTemporaryDir work;
        const QString script = work.filePath("convert_linux");
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QString("#!/bin/sh\necho \"$@\" > '%1'\nfor n in \"\" _Body _Chassis; do\n"
                        "  cp '%2' \"${3%.dbc}$n.dbc\"\ndone\n")
                    .arg(work.filePath("args.txt"), kData + "/dbc/gbk.dbc")
                    .toUtf8());
        f.close();
        // Deliberately not executable: the importer has to set that on its own copy, as checked
        // below.
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QString arxml = work.filePath("car.arxml");
        QFile a(arxml);
        QVERIFY(a.open(QIODevice::WriteOnly));
        a.close();
        auto* import = home->databaseImport();
        import->converter = {script, work.filePath("support")};
        home->handleDroppedFiles({arxml});
        ChoiceDialog* multiple = nullptr;
        // The macro repeats the whole expression, so the pointer is looked up again until the
        // dialog is there. The inner parentheses mark the assignment as intended.
        QTRY_VERIFY((multiple = shown<ChoiceDialog>(home, "multipleDbcDialog")));
        QStringList items;
        for (int i = 0; i < multiple->combo()->count(); ++i)
            items << multiple->combo()->itemText(i);
        QCOMPARE(items, (QStringList{work.filePath("car.dbc"), work.filePath("car_Body.dbc"),
                                     work.filePath("car_Chassis.dbc")}));
        QCOMPARE(multiple->combo()->currentIndex(), 0);
        QVERIFY(QFileInfo(work.filePath("support/convert_linux")).isExecutable());
        QFile args(work.filePath("args.txt"));
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(args.readAll().trimmed(),
                 QString("-s %1 %2").arg(arxml, work.filePath("car.dbc")).toUtf8());
        // Not the preselected entry, so the stored path below proves that the choice is used.
        multiple->combo()->setCurrentIndex(1);
        buttonOf(multiple, "select")->click();
        auto* nodes = shown<NodeListDialog>(home);
        QVERIFY(nodes);
        buttonOf(nodes, "cancel")->click();
        // The chosen DBC is remembered as the last file although the node dialog was cancelled.
        QCOMPARE(store().getString(keys::kDbcFilePath),
                 work.filePath("car_Body.dbc").toStdString());

        // Without a bundled converter the import ends and says so.
        import->converter = {work.filePath("none"), work.filePath("support2")};
        // The support folder is a new one too, so the converter copied above cannot step in.
        home->handleDroppedFiles({arxml});
        QTRY_VERIFY(!shown<WaitDialog>(home));
        QVERIFY(!shown<ChoiceDialog>(home));
        QVERIFY(!shown<NodeListDialog>(home));
        QTRY_VERIFY(currentNotice().startsWith("ARXML not converted: no ARXML converter"));
    }

    // The bundled converter on ARXML exported from the demo database and a diagnostic bus:
    // the bus chosen imports with the source's messages and fields; a damaged file shows the
    // converter's own message.
    void arxmlThroughTheBundledConverter() {
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = connectedHome(root);
        QVERIFY(home);
        QTemporaryDir work;
        const QString fixtures = QStringLiteral(BRENOX_SOURCE_DIR "/tests/fixtures/arxml/");
        for (const char* f : {"twobus.arxml", "damaged.arxml"})
            QVERIFY(QFile::copy(fixtures + f, work.filePath(f)));
        // Keeps the bundled converter and redirects only the support folder, so the copy lands in
        // the temporary folder.
        ConverterSetup setup = defaultConverterSetup();
        setup.supportFolder = work.filePath("support");
        home->databaseImport()->converter = setup;

        home->handleDroppedFiles({work.filePath("damaged.arxml")});
        // A real converter process runs here, hence a longer limit than the default of
        // QTRY_VERIFY.
        QTRY_VERIFY_WITH_TIMEOUT(!currentNotice().isEmpty(), 20000);
        QVERIFY2(currentNotice().startsWith("ARXML not converted: convert: cannot read " +
                                            work.filePath("damaged.arxml") +
                                            ": Premature end of data"),
                 qPrintable(currentNotice()));
        QVERIFY(!shown<NodeListDialog>(home));

        home->handleDroppedFiles({work.filePath("twobus.arxml")});
        ChoiceDialog* multiple = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((multiple = shown<ChoiceDialog>(home, "multipleDbcDialog")),
                                 20000);
        // One DBC per bus of the ARXML; the first, already preselected, is the one imported.
        QCOMPARE(multiple->combo()->count(), 2);
        QCOMPARE(multiple->combo()->itemText(0), work.filePath("twobus_Body.dbc"));
        QCOMPARE(multiple->combo()->itemText(1), work.filePath("twobus_Diag.dbc"));
        const auto before = mark(root);
        buttonOf(multiple, "select")->click();
        auto* nodes = shown<NodeListDialog>(home);
        QVERIFY(nodes);
        buttonOf(nodes, "OK")->click();
        QVERIFY(nextHome(root, before));
        QCOMPARE(store().getString(keys::kCanDatabasesSelected), "twobus_Body");

        nlohmann::json imported;
        QVERIFY(db::readDatabaseFile(
                    db::databaseFilePath(store().stringOr(keys::kApplLocalPath, ""), "twobus_Body"),
                    db::databasePassword(store()), imported)
                    .empty());
        // The reference is the demo DBC parsed directly. If ids, lengths, data and signal values
        // agree, the way through ARXML and back lost none of them.
        db::DbcFileParser parser;
        const auto source = parser.parseFile(work.filePath("src.json").toStdString(),
                                             BRENOX_SOURCE_DIR "/sim/assets/demo_can.dbc", true,
                                             "channel0", {}, "");
        for (const char* key : {"obj_id", "obj_dlc", "Data_Map", "Signals_Values_Map"})
            QVERIFY2(imported[key] == source[key], key);
        // Names as the ARXML has them: its exporter prefixes frames with "FRAME_".
        QCOMPARE(imported["Header_Map"][0].get<std::string>(),
                 "TX CAN Message  FRAME_EngineData:  0xC9");
    }

    // LDF import: picker, node dialog in LIN form, wait dialog, block, LIN variant.
    void ldfImportConfiguresTheBox() {
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = connectedHome(root);
        QVERIFY(home);
        // Nothing picked, a path that does not exist, and an existing file of the wrong type, each
        // with its own message.
        const std::pair<QString, QString> refused[] = {
            {"", "no file is selected"},
            {kData + "/ldf/missing.ldf", "file not exist"},
            {kData + "/dbc/gbk.dbc", "Please select LDf file"},
        };
        for (const auto& [path, message] : refused) {
            picked_ = path;
            trigger(home, "Import LDF File");
            QCOMPARE(ShowToast::current(), message);
            QVERIFY(!shown<NodeListDialog>(home));
        }
        QCOMPARE(pickerCalls_.last(), QString("file|select a ldf File|.ldf"));
        // None of the refused picks was remembered as the last LDF file.
        QVERIFY(!store().getString(keys::kLdfFilePath));

        picked_ = kData + "/ldf/lin22.ldf";
        trigger(home, "Import LDF File");
        auto* nodes = shown<NodeListDialog>(home);
        QVERIFY(nodes);
        QStringList names;
        for (auto* b : nodes->nodeBoxes()) names << b->text();
        // The names and their order come from the LDF file; a change to lin22.ldf has to be
        // followed here.
        QCOMPARE(names, (QStringList{"CEM", "LSM", "RSM"}));
        box_->commands.clear();
        const auto before = mark(root);
        buttonOf(nodes, "OK")->click();
        auto* wait = shown<WaitDialog>(home);
        QVERIFY(wait);
        QCOMPARE(wait->text(), QString("configures nodes\nit may take minutes..."));
        QTRY_VERIFY(box_->received("STOP_ALL_TASKS"));
        home = nextHome(root, before);
        QVERIFY(home);
        QCOMPARE(store().getString(keys::kCanLin), "LIN Variant");
        QCOMPARE(store().getString(keys::kLinDatabasesSelected), "lin22");
        QCOMPARE(store().getString(keys::kLdfFilePath), picked_.toStdString());
        // Read back from the stored database, so the box must have received exactly what was
        // saved.
        const QByteArray block = databaseBlock("lin22");
        QVERIFY(!block.isEmpty());
        QVERIFY(box_->commands.contains(block));
        QVERIFY(home->model());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(DatabaseImportTest)
#include "database_import_test.moc"
