// The diagnose screens on the offscreen platform against the simulated box over loopback TCP:
// the UDS catalogue of the cards page, and the coding screen opened from the home page's side
// panel. The simulator's ECU answers what they send.

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <fstream>
#include <nlohmann/json.hpp>

#include "sim_process.h"
#include "brenox/diag/coding_params.h"
#include "brenox/diag/uds_catalogue.h"
#include "diag/diagnose_drawer.h"
#include "diag/diagnose_service_widget.h"
#include "diag/parameter_diagnose.h"
#include "diag/standart_diagnose_screen.h"
#include "fake_box.h"
#include "link/appl_port.h"
#include "live/cards_page.h"
#include "live/live_hub.h"
#include "live/live_view.h"
#include "viz/home_bars.h"
#include "widgets/show_toast.h"

using namespace brenox;
using namespace brenox::app;
namespace keys = brenox::settings::keys;

namespace {

using test::Simulator;

// The data of the diagnostic requests the box decoded, in order.
std::vector<std::string> requestsSent(const QString& path) {
    std::vector<std::string> out;
    std::ifstream in(path.toStdString());
    for (std::string line; std::getline(in, line);) {
        auto e = nlohmann::json::parse(line, nullptr, false);
        if (e.is_object() && e.value("diagnostic", false)) out.push_back(e.value("data", ""));
    }
    return out;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const std::string& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.data(), qsizetype(text.size()));
}

void retype(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

}  // namespace

class DiagnosticsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<settings::SettingsStore> store_;

    QString logPath() const { return dir_->filePath("sim.jsonl"); }
    QString work() const {
        return QString::fromStdString(store_->stringOr(keys::kApplWorkLocalPath, ""));
    }

    std::unique_ptr<Simulator> startSimulator(QStringList args) {
        // The demo database's network management frames use 500 and 501; the box reports its
        // identifiers in its settings block, which the application takes over.
        auto sim = std::make_unique<Simulator>(args << "--log" << logPath() << "--isotp-ids"
                                                    << "7E0,7E8,7E0,7E8");
        if (sim->port() == 0) return nullptr;
        store_->setString(keys::kIsoTpTag, "0x7E0/0x7E8/0x7E0/0x7E8");
        test::useBoxAt(*store_, sim->port());
        return sim;
    }

    // The home page with a greeted box.
    MyHomePage* liveHome(RestartableRoot& root) {
        return test::greetedHome(root, QSize(1000, 820));
    }

private Q_SLOTS:
    void init() { test::freshHomeServices(dir_, store_); }

    void cleanup() { test::releaseServices(*store_); }

    // Walk mode over "DiagnosticSessionControl" with an ECU that refuses session changes: one
    // request per negative answer, each answer recorded under its request, newest first; the
    // catalogue file keeps them and reads back into the same tree.
    void walkModeRecordsNegativeAnswersAndTheFileKeepsThem() {
        auto sim = startSimulator({"--uds-refuse", "10"});
        QVERIFY(sim);
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = liveHome(root);
        QVERIFY(home);
        DiagnoseServiceWidget* panel = home->cardsPage()->diagnostics();
        QVERIFY(panel);
        // A first start writes the default catalogue at once.
        QVERIFY(QFile::exists(panel->filePath()));

        QTest::mouseClick(panel->walkButton(), Qt::LeftButton);
        QVERIFY(panel->state().walkMode);
        panel->callStream({0, 0, std::nullopt});
        const auto& group = panel->state().groups[0];
        QTRY_VERIFY_WITH_TIMEOUT(group.children[3].children.size() == 1, 5000);
        for (const auto& request : group.children) {
            QCOMPARE(request.children.size(), std::size_t(1));
            QVERIFY(QString::fromStdString(request.children[0].text).endsWith("   :  \n10 22"));
        }
        QCOMPARE(requestsSent(logPath()),
                 (std::vector<std::string>{"1001", "1002", "1003", "1040"}));
        QCOMPARE(ShowToast::current(), QStringLiteral("negativ response 10 22"));

        // The walk ended at the last request: tapping its answer sends it once more.
        const std::string older = group.children[3].children[0].text;
        panel->callStream({0, 3, 0});
        QTRY_VERIFY_WITH_TIMEOUT(group.children[3].children.size() == 2, 5000);
        QCOMPARE(group.children[3].children[1].text, older);
        QCOMPARE(requestsSent(logPath()).size(), std::size_t(5));

        // The switch request sends its state at once.
        auto* sw = panel->tree()->findChild<QCheckBox*>("diagSwitch0");
        QVERIFY(sw);
        sw->setChecked(true);
        QTRY_COMPARE_WITH_TIMEOUT(requestsSent(logPath()).back(), std::string("2EFFF001"), 5000);

        // Saved, read back: the same tree.
        QTest::mouseClick(panel->saveButton(), Qt::LeftButton);
        QCOMPARE(ShowToast::current(), panel->filePath() + " is saved");
        QByteArray saved = readFile(panel->filePath());
        QVERIFY(saved.startsWith("{\n  \"DiagnosticSessionControl\": {\n    \"- UDS Service"));
        std::string error;
        auto back =
            diag::parseCatalogueFile(std::string_view(saved.constData(), saved.size()), error);
        QVERIFY(back);
        QCOMPARE(back->groups[0].children[3].children.size(), std::size_t(2));
        panel->longPress({0, 3, 1});  // removes the request's answers
        QVERIFY(panel->state().groups[0].children[3].children.empty());
        QTest::mouseClick(panel->loadButton(), Qt::LeftButton);
        QCOMPARE(panel->state().groups[0].children[3].children.size(), std::size_t(2));
        QCOMPARE(diag::catalogueFileText(panel->state()),
                 std::string(saved.constData(), std::size_t(saved.size())));

        // A request edited to nothing after the colon sends nothing; the lists are stored.
        panel->longPress({1, 1, std::nullopt});
        QVERIFY(panel->editDialog());
        auto* edit = panel->editDialog()->findChild<QLineEdit*>("editService");
        QCOMPARE(edit->text(), QStringLiteral("- UDS Service DID : 22 FF F1 "));
        retype(edit, "- UDS Service DID :");
        QTest::mouseClick(panel->editDialog()->findChild<QPushButton*>("editOk"), Qt::LeftButton);
        QCOMPARE(store_->getStringList("DIAG_LIST1").value_or(settings::StringList{}),
                 (settings::StringList{"- UDS Service DID : 22 FF F0 ", "- UDS Service DID :"}));
        const std::size_t sentBefore = requestsSent(logPath()).size();
        panel->callStream({1, 1, std::nullopt});
        QCOMPARE(ShowToast::current(), QStringLiteral("add service after - UDS Service DID :"));
        QTest::qWait(300);
        QCOMPARE(requestsSent(logPath()).size(), sentBefore);
    }

    // A read of a 300-byte memory shown as fields, one edited and written back in packages,
    // then read again with the new value.
    void codingMemoryReadEditWriteRead() {
        auto sim = startSimulator({"--coding-size", "300"});
        QVERIFY(sim);
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = liveHome(root);
        QVERIFY(home);
        QDir().mkpath(work() + "/Diagnose_Files");
        diag::CodingFile file;
        file.readService = "220100";
        file.writeService = "2E0100";
        file.lengthInBytes = "300";
        file.packageLengthInBytes = "128";
        file.data = {{"Mode_sig4:", 0}, {"Level_sig4:", 0}, {"Speed_sig16:", 0}};
        writeFile(work() + "/Diagnose_Files/ecu.json", diag::codingFileText(file));

        DiagnoseDrawer* drawer = home->diagnoseDrawer();
        QTest::mouseClick(home->findChild<QToolButton*>("drawerButton"), Qt::LeftButton);
        QVERIFY(home->sidePanel()->isVisible());
        QTest::mouseClick(drawer->importButton(), Qt::LeftButton);
        QCOMPARE(drawer->names(), QStringList{"ecu"});
        auto* item = drawer->list()->item(0);
        QTest::mouseClick(drawer->list()->viewport(), Qt::LeftButton, {},
                          drawer->list()->visualItemRect(item).center());
        QVERIFY(!home->sidePanel()->isVisible());
        StandartDiagnoseScreen* screen = drawer->screen();
        QVERIFY(screen);
        QCOMPARE(screen->tileCount(), 3);

        QTest::mouseClick(screen->readAllButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(screen->state().received().size(), std::size_t(300), 5000);
        // The ECU's memory starts 01 08 0F 16: fields, then the bytes beyond them as bytes.
        QCOMPARE(screen->tileCount(), 3 + 297);
        QCOMPARE(screen->valueField(0)->text(), QStringLiteral("1"));
        QCOMPARE(screen->valueField(1)->text(), QStringLiteral("0"));
        QCOMPARE(screen->valueField(2)->text(), QStringLiteral("F08"));
        QCOMPARE(screen->state().params()[3].titelParameterDiagnose, std::string("Byte03_sig8:"));
        QVERIFY(currentSnack().startsWith("HEX : 01-08-0F-16-"));
        // The finished read is saved.
        QVERIFY(readFile(screen->path()).contains("\"Byte03_sig8:\": \"16\""));

        retype(screen->valueField(2), "1234");
        QVERIFY(screen->tile(2)->property("changed").toBool());
        retype(screen->valueField(1), "1F");  // a 4-bit field: at most F
        QCOMPARE(screen->valueField(1)->text(), QStringLiteral("F"));
        const std::size_t before = requestsSent(logPath()).size();
        QTest::mouseClick(screen->writeAllButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(ShowToast::current(), QStringLiteral("parameters written"), 5000);
        auto sent = requestsSent(logPath());
        QCOMPARE(sent.size(), before + 3);  // 128 + 128 + 44 bytes, one package per answer
        QCOMPARE(sent[before].substr(0, 14), std::string("2E0100F1341216"));
        QCOMPARE(sent[before + 2].size(), std::size_t(2 * (3 + 44)));
        QVERIFY(!screen->tile(2)->property("changed").toBool());

        QTest::mouseClick(screen->readAllButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(screen->state().received().size(), std::size_t(300), 5000);
        QCOMPARE(screen->valueField(2)->text(), QStringLiteral("1234"));
        QCOMPARE(screen->valueField(1)->text(), QStringLiteral("F"));
        QCOMPARE(screen->valueField(299)->text(), QStringLiteral("2E"));  // (299 * 7 + 1) & 0xFF

        // Closed with an edit not written: the side panel's entry sends it.
        retype(screen->valueField(0), "3");
        const std::size_t beforeClose = requestsSent(logPath()).size();
        screen->close();
        QTRY_COMPARE_WITH_TIMEOUT(requestsSent(logPath()).size(), beforeClose + 3, 5000);
        QCOMPARE(requestsSent(logPath())[beforeClose].substr(0, 8), std::string("2E0100F3"));
    }

    // The file changed by another program while the screen is open: the screen shows it, and
    // warns when the fields no longer fit "LengthInBytes". Its own saves are not a change.
    void codingFileChangedOnDisk() {
        // No box: the connection is refused on loopback.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        AppServices::instance().boxPort = closed.serverPort();
        closed.close();
        store_->setInt(keys::kConnectionType, 1);
        store_->setString(keys::kValideIpPrefTag, "127.0.0.1");
        RestartableRoot root(AppServices::instance());
        root.resize(1000, 820);
        MyHomePage* home = test::startHome(root);
        QVERIFY(home);
        DiagnoseDrawer* drawer = home->diagnoseDrawer();
        drawer->addName("door");
        QCOMPARE(store_->getStringList(keys::kDrawerName).value_or(settings::StringList{}),
                 settings::StringList{"door"});
        StandartDiagnoseScreen* screen = drawer->buildCodingParameter("door");
        QVERIFY(screen);
        // A new file: 50 bytes of 255, decimal as the setting says.
        QCOMPARE(screen->tileCount(), 50);
        QCOMPARE(screen->valueField(10)->text(), QStringLiteral("255"));
        QCOMPARE(screen->state().params()[10].titelParameterDiagnose, std::string("Byte10_sig8:"));

        std::string error;
        QByteArray bytes = readFile(screen->path());
        auto file = diag::parseCodingFile(std::string_view(bytes.constData(), bytes.size()), error);
        QVERIFY(file);
        file->data[0].valueParameterDiagnose = 7;
        writeFile(screen->path(), diag::codingFileText(*file));
        QTRY_COMPARE_WITH_TIMEOUT(screen->valueField(0)->text(), QStringLiteral("7"), 5000);

        // Replaced the way editors save (a new file renamed over the old one).
        file->data.push_back({"Extra_sig16:", 1});
        writeFile(screen->path() + ".tmp", diag::codingFileText(*file));
        QFile::remove(screen->path());
        QVERIFY(QFile::rename(screen->path() + ".tmp", screen->path()));
        QTRY_COMPARE_WITH_TIMEOUT(screen->tileCount(), 51, 5000);
        QCOMPARE(ShowToast::current(),
                 QStringLiteral("number of data exceed the LengthInBytes json attribute"));

        // Our own save changes nothing on screen.
        retype(screen->valueField(1), "9");
        QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
        QTest::qWait(300);
        QVERIFY(screen->tile(1)->property("changed").toBool());

        // Hexadecimal display: the file is rewritten in that form and the choice stored.
        screen->formatSwitch()->setChecked(true);
        QVERIFY(store_->boolOr(keys::kHexInteger, false));
        QCOMPARE(screen->valueField(0)->text(), QStringLiteral("7"));
        QCOMPARE(screen->valueField(2)->text(), QStringLiteral("FF"));
        QVERIFY(readFile(screen->path()).contains("\"data_hex_format\": true"));

        // Closing without a box says so; a corrupted file does not open.
        screen->close();
        QCOMPARE(ShowToast::current(), QStringLiteral("ZurazaZur is not connected"));
        writeFile(StandartDiagnoseScreen::pathOf(*store_, "broken"), "{\"data\": ");
        QVERIFY(!drawer->buildCodingParameter("broken"));
        QCOMPARE(ShowToast::current(),
                 "file  " + StandartDiagnoseScreen::pathOf(*store_, "broken") + "   is corrupted");

        // Renaming moves the file; delete mode removes the entry and keeps the file.
        drawer->renameEntry(0, "door2");
        QVERIFY(QFile::exists(StandartDiagnoseScreen::pathOf(*store_, "door2")));
        QVERIFY(!QFile::exists(StandartDiagnoseScreen::pathOf(*store_, "door")));
        drawer->setDeleteMode(true);
        drawer->entryButton(0);
        QVERIFY(drawer->names().isEmpty());
        QVERIFY(QFile::exists(StandartDiagnoseScreen::pathOf(*store_, "door2")));
    }

    // Pictures for docs/ (BRENOX_SCREENSHOT_DIR set by scripts/screenshots.sh): the catalogue
    // after a walk, and the coding screen after a read, in both themes.
    void screenshots() {
        const QString out = qEnvironmentVariable("BRENOX_SCREENSHOT_DIR");
        if (out.isEmpty()) QSKIP("BRENOX_SCREENSHOT_DIR not set");
        for (const char* theme : {"light", "dark"}) {
            init();
            store_->setString(keys::kApplTheme, theme);
            auto sim = startSimulator({"--uds-refuse", "10", "--coding-size", "96"});
            QVERIFY(sim);
            RestartableRoot root(AppServices::instance());
            MyHomePage* home = liveHome(root);
            QVERIFY(home);
            root.resize(1100, 900);
            DiagnoseServiceWidget* panel = home->cardsPage()->diagnostics();
            panel->setWalkMode(true);
            panel->callStream({0, 0, std::nullopt});
            QTRY_VERIFY_WITH_TIMEOUT(panel->state().groups[0].children[3].children.size() == 1,
                                     5000);
            panel->callStream({1, 0, std::nullopt});
            QTest::qWait(300);
            QTRY_VERIFY(panel->window()->isVisible());
            panel->tree()->expandAll();
            QVERIFY(panel->grab().save(out + "/diag-services-" + theme + ".png"));

            QDir().mkpath(work() + "/Diagnose_Files");
            diag::CodingFile file;
            file.readService = "220100";
            file.writeService = "2E0100";
            file.lengthInBytes = "96";
            file.data = {{"Mode_sig4:", 0},   {"Level_sig4:", 0},  {"Speed_sig16:", 0},
                         {"Lights_sig1:", 0}, {"Wipers_sig3:", 0}, {"Spare_sig4:", 0}};
            writeFile(work() + "/Diagnose_Files/body_ecu.json", diag::codingFileText(file));
            home->diagnoseDrawer()->importFromFolder();
            home->diagnoseDrawer()->addName("door_module");
            StandartDiagnoseScreen* screen =
                home->diagnoseDrawer()->buildCodingParameter("body_ecu");
            QVERIFY(screen);
            screen->resize(1100, 640);
            QTest::mouseClick(screen->readAllButton(), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(screen->state().received().size(), std::size_t(96), 5000);
            retype(screen->valueField(2), "1234");
            QTest::qWait(200);
            QVERIFY(screen->grab().save(out + "/diag-coding-" + theme + ".png"));
            screen->close();
            home->setSidePanelOpen(true);
            QTest::qWait(100);
            QVERIFY(home->grab().save(out + "/diag-drawer-" + theme + ".png"));
            cleanup();
        }
    }
};

QTEST_MAIN(DiagnosticsTest)
#include "diagnostics_test.moc"
