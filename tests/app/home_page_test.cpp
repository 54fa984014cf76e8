// The home page frame on the offscreen platform: dialogs checked against a capturing port
// double, and the page itself with a stand-in box on a loopback socket.

#include "shell/home_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <tuple>

#include "app_services.h"
#include "brenox/db/database_file.h"
#include "brenox/link/envelope.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "fake_box.h"
#include "link/appl_port.h"
#include "link/home_dialogs.h"
#include "live/cards_page.h"
#include "live/live_view.h"
#include "shell/main_view.h"
#include "shell/root.h"
#include "viz/home_bars.h"
#include "viz/icon_panel.h"
#include "widgets/bottom_sheet.h"
#include "widgets/name_dialog.h"
#include "widgets/page_dots.h"
#include "widgets/show_toast.h"

using namespace brenox;
using namespace brenox::app;
namespace keys = brenox::settings::keys;

namespace {

// The colour of a glyph button's first fully opaque pixel.
QColor glyphColour(QToolButton* b) {
    const QImage img = b->icon().pixmap(QSize(22, 22)).toImage();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) == 255) return QColor(img.pixel(x, y)).toRgb();
    return {};
}

using test::FakeBox;
using test::startHome;

QPushButton* buttonOf(QWidget* w, const QString& text) {
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

}  // namespace

// Dialogs under test have no parent; whatever they did not delete themselves goes at scope end.
class Owned {
public:
    ~Owned() {
        for (const QPointer<QObject>& p : objects_) delete p.data();
    }
    template <typename T>
    T* operator()(T* object) {
        objects_.append(QPointer<QObject>(object));
        return object;
    }

private:
    QList<QPointer<QObject>> objects_;
};

class HomePageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<settings::SettingsStore> store_;
    QStringList sent_;
    int restarts_ = 0;

    settings::SettingsStore& store() { return *store_; }
    DialogLink capture(bool port = true) {
        DialogLink link;
        if (port) link.send = [this](const std::string& c) { sent_ << QString::fromStdString(c); };
        link.restartWithReset = [this] { ++restarts_; };
        return link;
    }

private Q_SLOTS:
    void init() {
        test::freshStore(dir_, store_);
        auto& s = test::quietServices(*store_);
        s.fillDefaults();
        test::useWorkFolder(store(), *dir_);
        sent_.clear();
        restarts_ = 0;
    }

    void cleanup() {
        store_->flush();
        AppServices::instance().store = nullptr;
    }

    void startActionDialogSendsTasksAndSelection() {
        Owned own;
        auto* d = own(new StartActionDialog(store(), capture()));
        d->combo()->setCurrentIndex(2);
        // Through the name dialog: an empty or unchanged name changes nothing.
        const std::pair<QString, const char*> answers[] = {
            {"", "actions3"}, {"  ", "actions3"}, {"actions3", "actions3"}, {"blink", "blink"}};
        for (const auto& [typed, shown] : answers) {
            d->findChild<QToolButton*>("rename")->click();
            auto* names = d->findChild<NameDialog*>();
            QVERIFY(names);
            QCOMPARE(names->edit()->text(), d->combo()->currentText());
            names->edit()->setText(typed);
            names->findChild<QPushButton*>("ok")->click();
            QTRY_VERIFY(!d->findChild<NameDialog*>());
            QCOMPARE(d->combo()->currentText(), QString(shown));
        }
        QCOMPARE(store().getStringList(keys::kStartAction).value().at(2), std::string("blink"));
        buttonOf(d, "set")->click();
        QCOMPARE(sent_.value(0), QString("ACTIONS_TASKSactions1\nactions2\nblink\nactions4\n"
                                         "actions5\nactions6\nactions7\nactions8\nactions9\n"
                                         "actions100"));
        buttonOf(d, "start")->click();
        QCOMPARE(sent_.value(1), QString("ACTIONS_SELECTED0003"));
        QCOMPARE(store().intOr(keys::kActionsSelected, -1), 2);

        // Without a port "start" still stores the choice and sends nothing.
        auto* quiet = own(new StartActionDialog(store(), capture(false)));
        QCOMPARE(quiet->combo()->currentText(), QString("blink"));
        quiet->combo()->setCurrentIndex(0);
        buttonOf(quiet, "start")->click();
        QCOMPARE(sent_.size(), 2);
        QCOMPARE(store().intOr(keys::kActionsSelected, -1), 0);
    }

    void modeDialog_data() {
        QTest::addColumn<int>("modeByte");
        QTest::addColumn<QString>("command");
        QTest::newRow("0") << 0 << "LISTEN_ONLY_BUS00";
        QTest::newRow("2") << 2 << "LISTEN_ONLY_BUS01";
        QTest::newRow("4") << 4 << "LISTEN_ONLY_BUS10";
        QTest::newRow("6") << 6 << "LISTEN_ONLY_BUS11";
    }
    void modeDialog() {
        Owned own;
        QFETCH(int, modeByte);
        QFETCH(QString, command);
        auto* d = own(new ModeDialog(store(), modeByte, capture()));
        QCOMPARE(d->combo()->itemText(0), QString("simualtion mode"));
        buttonOf(d, "send")->click();
        QCOMPARE(sent_, QStringList{command});
        QCOMPARE(restarts_, 1);
    }

    void connectionModeOkKeepsTheType() {
        Owned own;
        store().setInt(keys::kConnectionType, 1);
        auto* d = own(new ConnectionModeDialog(store(), capture()));
        QCOMPARE(d->combo()->currentText(), QString("Wifi mode"));
        buttonOf(d, "ok ")->click();
        QCOMPARE(sent_, QStringList{"CONNECTION_TYPE1"});
        QCOMPARE(store().intOr(keys::kConnectionType, -1), 1);
        QCOMPARE(restarts_, 1);
        // Without a port the choice is stored and the tree restarts all the same.
        auto* usb = own(new ConnectionModeDialog(store(), capture(false)));
        usb->combo()->setCurrentIndex(0);
        buttonOf(usb, "ok ")->click();
        QCOMPARE(sent_.size(), 1);
        QCOMPARE(store().intOr(keys::kConnectionType, -1), 0);
        QCOMPARE(restarts_, 2);
    }

    void channelDialog() {
        Owned own;
        auto* d = own(new CanChannelDialog(store(), true, capture()));
        d->combo()->setCurrentText("channel1");
        QCOMPARE(QString::fromStdString(store().stringOr(keys::kCanChannel, "")),
                 QString("channel1"));
        buttonOf(d, "set to Zurazazur")->click();
        QCOMPARE(sent_, QStringList{"SET_CHANNELchannel1"});
        auto* lin = own(new CanChannelDialog(store(), false, capture()));
        QVERIFY(!buttonOf(lin, "set to Zurazazur"));
    }

    void iconPanelPagingAndZoom() {
        settings::SettingsStore& s = store();
        viz::IconPanelState state;
        QWidget window;
        window.resize(500, 400);
        auto* panel = new IconPanel(state, s, &window);
        (new QVBoxLayout(&window))->addWidget(panel);
        window.show();
        QCOMPARE(panel->perPage(), 4);  // narrow, whatever numberOfIconBar says
        window.resize(1100, 600);
        QTRY_COMPARE(panel->perPage(), 6);
        auto* out = panel->findChild<QToolButton*>("zoomOut");
        auto* in = panel->findChild<QToolButton*>("zoomIn");
        out->click();
        out->click();
        QCOMPARE(panel->perPage(), 4);
        QCOMPARE(s.intOr(keys::kNumberOfIconBar, 0), 4);
        for (int i = 0; i < 5; ++i) in->click();
        QCOMPARE(panel->perPage(), 12);
        QCOMPARE(s.intOr(keys::kNumberOfIconBar, 0), 12);
        panel->setPage(2);
        QCOMPARE(panel->findChild<QLabel*>()->text(), QString("Signal Groups3 :"));
        // The page and the dots glide there; afterwards both rest on the page.
        QVERIFY(QTest::qWaitFor([&] { return !panel->pageMoving(); }));
        QCOMPARE(panel->page(), 2);
        QCOMPARE(panel->dots()->current(), 2);
        QCOMPARE(panel->dots()->position(), 2.0);
        QCOMPARE(panel->findChild<HoldButton*>("icon24")->parentWidget()->x(), 0);
        // A click on the first dot goes back to the first page.
        auto* dots = panel->dots();
        QTest::mouseClick(dots, Qt::LeftButton, {},
                          QPoint((dots->width() - dots->count() * 16) / 2 + 8, dots->height() / 2));
        QVERIFY(QTest::qWaitFor([&] { return !panel->pageMoving(); }));
        QCOMPARE(panel->page(), 0);
        QCOMPARE(dots->position(), 0.0);
        panel->setPage(2);
        QVERIFY(QTest::qWaitFor([&] { return !panel->pageMoving(); }));

        // Double tap on the counter row resets it; a long press without a model says so.
        state.slot(24).counter = 5;
        state.slot(24).history = {"a"};
        panel->refresh();
        auto* tile = panel->findChild<HoldButton*>("icon24");
        QVERIFY(tile);
        state.slot(24).led = 5;
        panel->refresh();
        auto* led = tile->findChild<QLabel*>("led");
        QCOMPARE(led->property("image").toString(), QString("images/led_red.png"));
        QVERIFY(!led->pixmap().isNull());
        QTest::mouseDClick(tile->findChild<HoldButton*>("counterRow"), Qt::LeftButton);
        QCOMPARE(state.slot(24).counter, 0);
        QSignalSpy msgs(panel, &IconPanel::message);
        QTest::mousePress(tile, Qt::LeftButton);
        QTRY_COMPARE(msgs.size(), 1);
        QTest::mouseRelease(tile, Qt::LeftButton);
        QCOMPARE(msgs[0][0].toString(), QString("Please first import DBC or LDF File"));
        QTest::mouseDClick(tile, Qt::LeftButton);
        QVERIFY(state.takeToggleRequest(24));
    }

    void homePageWithBox() {
        FakeBox box;
        test::useBox(store(), box);
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = startHome(root);
        QVERIFY(home);
        QVERIFY(QTest::qWaitFor([&] { return home->port()->hasTransport(); }));
        QTRY_VERIFY(!home->findChild<QWidget*>("welcomeLogo")->isVisibleTo(home));
        root.resize(1200, 800);
        QTRY_COMPARE(home->findChild<QLabel*>("appTitle")->text(), QString("BRENOX"));

        // The split view: moving the divider stores the weight and the window size.
        auto* split = home->splitter();
        QCOMPARE(split->orientation(), Qt::Horizontal);
        int total = split->sizes()[0] + split->sizes()[1];
        split->setSizes({total * 3 / 4, total - total * 3 / 4});
        Q_EMIT split->splitterMoved(total * 3 / 4, 1);
        QVERIFY(std::abs(store().doubleOr(keys::kOnWeightChanged, 0) - 0.75) < 0.02);
        QCOMPARE(home->columnsMode(), 6);
        QCOMPARE(store().doubleOr(keys::kContextWidth, 0), double(root.width()));
        QCOMPARE(home->iconPanel()->perPage(), 12);
        // Narrow: the same bottom bar moves to a sheet over the left column, 12 % of the body
        // at first and at least; dragging its handle changes its height.
        auto* bar = home->bottomBar();
        root.resize(900, 800);
        auto* sheet = home->bottomSheet();
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(bar, home->bottomBar());
        QVERIFY(sheet->isAncestorOf(bar));
        auto* body = sheet->parentWidget();
        QTRY_COMPARE(sheet->height(), qRound(body->height() * 0.12));
        QCOMPARE(sheet->geometry().bottom(), body->rect().bottom());
        auto drag = [&](int dy) {
            auto* handle = sheet->handle();
            QPoint at = handle->rect().center();
            QTest::mousePress(handle, Qt::LeftButton, {}, at);
            QTest::mouseMove(handle, at + QPoint(0, dy));
            QTest::mouseRelease(handle, Qt::LeftButton, {}, at + QPoint(0, dy));
        };
        const int smallest = sheet->height();
        drag(-150);
        QCOMPARE(sheet->height(), smallest + 150);
        drag(400);
        QCOMPARE(sheet->height(), smallest);
        drag(-5000);
        QCOMPARE(sheet->height(), body->height());
        drag(5000);
        QCOMPARE(sheet->height(), smallest);
        // This box sends nothing: two seconds after the start the link is idle, which NM Sleep
        // shows. Its taps come after that, so the idle cannot flip the entry under them.
        QTRY_COMPARE_WITH_TIMEOUT(bar->entryText(0), QString("○ NM Sleep"), 5000);
        // "NM Sleep" tapped on the sheet goes to the box.
        bar->setContext(true, true, "CAN Variant", "channel0");
        QTest::mouseClick(bar->entry(0), Qt::LeftButton);
        QTRY_VERIFY(box.commands.contains("SLEEP_MESSAGE0"));
        // Back to wide: the bar returns to the split view with its state.
        root.resize(1200, 800);
        QTRY_VERIFY(!sheet->isVisible());
        QVERIFY(split->isAncestorOf(bar));
        QCOMPARE(home->bottomBar()->entryText(0), QString("● NM Sleep"));
        root.resize(900, 800);
        QTRY_VERIFY(sheet->isVisible());

        home->setSidePanelOpen(true);
        QCOMPARE(home->sidePanel()->width(), 860);
        QCOMPARE(home->sidePanel()->findChild<QLabel*>("sidePanelVersion")->text(),
                 QString("V1.4.1"));
        QVERIFY(home->findChild<QToolButton*>("connectAction")->isVisibleTo(home));
        // Glyphs follow the theme: the switch recolours them.
        auto* start = home->findChild<QToolButton*>("startAction");
        const QColor before = glyphColour(start);
        QVERIFY(before.isValid());
        home->findChild<QCheckBox*>()->toggle();
        QTRY_VERIFY(glyphColour(start) != before);
        QCOMPARE(glyphColour(home->findChild<QToolButton*>("menuAction")), glyphColour(start));
        home->findChild<QCheckBox*>()->toggle();
        QTRY_COMPARE(glyphColour(start), before);

        // Flash progress shows at the top of the left column until hidden.
        auto* progressText = home->findChild<QLabel*>("progressText");
        QVERIFY(!progressText->isVisibleTo(home));
        home->setProgress(1.5, "flashing");
        QVERIFY(progressText->isVisibleTo(home));
        QCOMPARE(progressText->text(), QString("flashing"));
        QCOMPARE(home->progress().fraction, 1.0);
        home->hideProgress();
        QVERIFY(!progressText->isVisibleTo(home) && !home->progress().visible);

        home->buildSnack("hello");
        QCOMPARE(currentSnack(), QString("hello"));

        // Connected-only entries are disabled while no greeting came.
        QStringList disabled;
        for (auto* a : home->menu()->actions())
            if (!a->isEnabled()) disabled << a->text();
        QVERIFY(disabled.contains("Update ZurazaZur"));
        QVERIFY(!disabled.contains("Connection mode"));
        // Entries without their screen yet keep their texts and say why they are off.
        const QStringList builtEntries = {
            "Select DataBase",       "Connection mode", "ZURAZAZUR mode", "CAN/LIN Simulation",
            "Import dbc/arxml File", "Import LDF File", "load trace file",
            "Check for new version", "Export Settings", "Preferences",          "Help"};
        // Built, but waiting for the box's greeting.
        const QStringList boxEntries = {"Update ZurazaZur", "Wifi configuration", "Import Settings"};
        QStringList texts;
        for (auto* a : home->menu()->actions()) {
            if (a->isSeparator()) continue;
            texts << a->text();
            bool built = builtEntries.contains(a->text()) || boxEntries.contains(a->text());
            QCOMPARE(a->isEnabled(), built && !boxEntries.contains(a->text()));
            QCOMPARE(a->toolTip() == "not available in this version", !built);
            QCOMPARE(a->statusTip() == "not available in this version", !built);
        }
        QCOMPARE(texts, (QStringList{"Select DataBase", "Connection mode", "ZURAZAZUR mode",
                                     "CAN/LIN Simulation", "Import dbc/arxml File",
                                     "Import LDF File", "Update ZurazaZur", "Check for new version",
                                     "Wifi configuration", "Export Settings", "Import Settings",
                                     "Preferences", "Help", "load trace file"}));

        // "NM Sleep" flips back.
        QTest::mouseClick(home->bottomBar()->entry(0), Qt::LeftButton);
        QTRY_VERIFY(box.commands.contains("SLEEP_MESSAGE1"));
        QCOMPARE(home->bottomBar()->entryText(0), QString("○ NM Sleep"));

        // The second entry assigned and the first not: frames move the second's mark.
        home->bottomState().assign({std::nullopt, std::pair{0, 0}, std::nullopt, std::nullopt},
                                   home->model().get());
        home->bottomBar()->refresh();
        QVERIFY(home->bottomBar()->entryText(2).startsWith("○ "));
        std::vector<std::uint8_t> frame(64, 0xFF);
        QVERIFY(home->bottomState().updateBottomNav(*home->model(), 0, frame));
        home->bottomBar()->refresh();
        QVERIFY(home->bottomBar()->entryText(2).startsWith("● "));

        // Dropped files: an unknown extension, then a trace for the trace sheet (a missing one:
        // it cannot be read) and a DBC that the page imports itself (a missing one: it says so
        // and keeps no path), which ends the handling.
        QSignalSpy drops(home, &MyHomePage::droppedFile);
        home->handleDroppedFiles({"/tmp/notes.txt"});
        QCOMPARE(ShowToast::current(),
                 QString("only (.dbc,.ldf,.esf and .csv) files are supported "));
        home->handleDroppedFiles({"/tmp/a.csv", "/tmp/b.dbc", "/tmp/c.ldf"});
        QCOMPARE(drops.size(), 0);
        QVERIFY(store().getString(keys::kDbcFilePath) != "/tmp/b.dbc");
        QCOMPARE(currentNotice(), QString("Database not imported: cannot read /tmp/b.dbc"));
        QTRY_COMPARE(currentNotice(), QString("file is corrupted"));
        QVERIFY(!store().getString(keys::kLdfFilePath));

        // Start action through the page reaches the box.
        auto* d = home->openStartActionDialog();
        buttonOf(d, "start")->click();
        QTRY_VERIFY(box.commands.contains("ACTIONS_SELECTED0001"));
    }

    // Frames from the box go through the frame dispatcher to the bars: the second bottom-bar
    // entry assigned and the first not, and an icon on the same signal.
    void framesFromTheBoxReachTheBars() {
        FakeBox box;
        test::useBox(store(), box);
        // Whichever channel the demo database settles on.
        for (const char* channel : {"channel0", "channel1"}) {
            store().setString(settings::slotKey("CAN Variant", channel, keys::kSlotBottomBar, 2),
                              "0/0");
            store().setString(settings::slotKey("CAN Variant", channel, keys::kSlotIcon, 0), "0/0");
        }
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = startHome(root);
        QVERIFY(home);
        QVERIFY(QTest::qWaitFor(
            [&] { return home->liveView() && box.count("BRENOXHELLOBOXZ") == root.builds(); }));
        auto* bar = home->bottomBar();
        QCOMPARE(bar->entryText(1), QString("○ not assigned"));
        QVERIFY(bar->entryText(2).startsWith("○ "));
        QVERIFY(!bar->entryText(2).contains("not assigned"));
        QCOMPARE(home->iconState().slot(0).text, std::string("waiting for signal"));

        // Each frame is followed by one of another message: the stream scans a chunk once the
        // next one came.
        const auto first = std::uint32_t(home->model()->ids[0]);
        const auto other = std::uint32_t(home->model()->ids[1]);
        const std::vector<std::uint8_t> ones(8, 0xFF), zeros(8, 0);
        box.send(test::boxRecord(first, ones, 1));
        box.send(test::boxRecord(other, ones, 2));
        QTRY_VERIFY(bar->entryText(2).startsWith("● "));
        QCOMPARE(bar->entryText(1), QString("○ not assigned"));
        QTRY_VERIFY(home->iconState().slot(0).text != "waiting for signal");
        QVERIFY(!home->iconState().slot(0).value.empty());

        // Zeros clear the mark again and count as the icon's first change.
        box.send(test::boxRecord(first, zeros, 3));
        box.send(test::boxRecord(other, ones, 4));
        QTRY_VERIFY(bar->entryText(2).startsWith("○ "));
        QTRY_COMPARE(home->iconState().slot(0).counter, 1);
    }

    // Whatever the window and the split weight, the left column fits its pane: no part of it is
    // cut off behind a horizontal scrollbar.
    void wideColumnFitsItsPane() {
        FakeBox box;
        test::useBox(store(), box);
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = startHome(root);
        QVERIFY(home);
        // The cards page shares the column too.
        QVERIFY(QTest::qWaitFor([&] { return home->cardsPage() != nullptr; }));
        auto* scroll = home->findChild<QScrollArea*>("homeLeftScroll");
        auto* pane = home->findChild<QWidget*>("homeLeft");
        QVERIFY(scroll && pane);
        const QSize sizes[] = {{1200, 800}, {1920, 1080}};
        for (QSize size : sizes) {
            root.resize(size);
            for (double weight : {0.3, 0.5, 0.7}) {
                auto* split = home->splitter();
                QTRY_COMPARE(split->orientation(), Qt::Horizontal);
                int total = split->sizes()[0] + split->sizes()[1];
                split->setSizes({int(total * weight), total - int(total * weight)});
                Q_EMIT split->splitterMoved(int(total * weight), 1);
                const QString at =
                    QString("%1x%2 at %3").arg(size.width()).arg(size.height()).arg(weight);
                QTRY_VERIFY2(pane->minimumSizeHint().width() <= scroll->viewport()->width(),
                             qPrintable(at));
                QTRY_VERIFY2(!scroll->horizontalScrollBar()->isVisible(), qPrintable(at));
                QVERIFY2(pane->width() <= scroll->viewport()->width(), qPrintable(at));
            }
        }
    }

    // The LIN variant's NAD and scheduler entries open their dialogs.
    void linEntriesOpenTheirDialogs() {
        store().setString(keys::kCanLin, "LIN Variant");
        store().setBool(keys::kMqttServerEnable, true);
        store().setString(keys::kMqttServerVariant, "Subscribe");
        RestartableRoot root(AppServices::instance());
        root.show();
        QVERIFY(QTest::qWaitFor([&] { return root.mainView() && root.mainView()->homePage(); }));
        MyHomePage* home = root.mainView()->homePage();
        const std::tuple<const char*, const char*, const char*> entries[] = {
            {"nadAction", "select NAD", "linNadDialog"},
            {"channelAction", "start lin scheduler", "linSchedulerDialog"}};
        for (const auto& [name, tip, dialog] : entries) {
            auto* b = home->findChild<QToolButton*>(name);
            QVERIFY2(b, name);
            QVERIFY(b->isEnabled());
            QCOMPARE(b->toolTip(), QString(tip));
            QVERIFY(!b->property("unavailable").toBool());
            b->click();
            QWidget* d = home->findChild<QWidget*>(dialog);
            QVERIFY2(d && d->isVisible(), dialog);
            d->close();
        }
    }

    // Slot assignments kept in the selected database file come back when the page starts.
    void displaySlotsComeBackFromTheSelectedDatabase() {
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = startHome(root);
        QVERIFY(home);
        const std::string selected = store().stringOr("CAN_DATABASES_SELECTED ", "");
        QVERIFY(!selected.empty());
        const auto file =
            db::databaseFilePath(store().stringOr(keys::kApplLocalPath, ""), selected);
        const std::string password = db::databasePassword(store());
        QCOMPARE(QString::fromStdString(
                     db::updateDatabaseFile(file, password,
                                            [](auto& j) {
                                                j["SET_ICON_ELEMENTSList"] = {"3/1", "4/2"};
                                                j["BottomNavigationBarPARList"] = {"5/0"};
                                            })),
                 QString());
        const int builds = root.builds();
        root.restart();
        QVERIFY(QTest::qWaitFor([&] {
            auto* v = root.mainView();
            return root.builds() > builds && v && v->homePage() && v->homePage()->model();
        }));
        auto slot = [&](std::string_view family, int i) {
            return QString::fromStdString(
                store().stringOr(settings::slotKey(store(), family, i), ""));
        };
        QCOMPARE(slot(keys::kSlotIcon, 0), QString("3/1"));
        QCOMPARE(slot(keys::kSlotIcon, 1), QString("4/2"));
        QCOMPARE(slot(keys::kSlotBottomBar, 1), QString("5/0"));
    }

    // The slot copies go only into the database the page shows, never into one selected since.
    void slotCopiesGoToTheShownDatabaseOnly() {
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = startHome(root);
        QVERIFY(home);
        const std::string folder = store().stringOr(keys::kApplLocalPath, "");
        const std::string shown = store().stringOr("CAN_DATABASES_SELECTED ", "");
        const auto shownFile = db::databaseFilePath(folder, shown);
        const auto otherFile = db::databaseFilePath(folder, "other");
        std::filesystem::copy_file(shownFile, otherFile);
        const std::string password = db::databasePassword(store());
        auto iconsIn = [&](const std::filesystem::path& f) {
            nlohmann::json j;
            if (!db::readDatabaseFile(f, password, j).empty()) return std::string("unreadable");
            auto it = j.find("SET_ICON_ELEMENTSList");
            return it == j.end() ? std::string() : it->at(0).get<std::string>();
        };
        store().setString(settings::slotKey(store(), keys::kSlotIcon, 0), "1/0");
        store().setBool(keys::kConfigChanger, true);
        store().setString("CAN_DATABASES_SELECTED ", "other");
        home->savePendingSettings();
        QCOMPARE(iconsIn(otherFile), std::string());
        store().setString("CAN_DATABASES_SELECTED ", shown);
        store().setBool(keys::kConfigChanger, true);
        home->savePendingSettings();
        QCOMPARE(iconsIn(shownFile), std::string("1/0"));
    }

    void subscribingServerWithoutDatabaseHasNoConnectIcon() {
        store().setBool(keys::kMqttServerEnable, true);
        store().setString(keys::kMqttServerVariant, "Subscribe");
        store().setBool(keys::kLocalServerEnable, false);
        RestartableRoot root(AppServices::instance());
        root.show();
        QVERIFY(QTest::qWaitFor([&] { return root.mainView() && root.mainView()->homePage(); }));
        MyHomePage* home = root.mainView()->homePage();
        QVERIFY(home->serverSubscribes());
        QTest::qWait(50);
        QVERIFY(!home->port()->hasTransport());
        QVERIFY(!home->findChild<QToolButton*>("connectAction")->isVisibleTo(home));
        QVERIFY(!home->findChild<QWidget*>("welcomeLogo")->isVisibleTo(home));
    }
};

QTEST_MAIN(HomePageTest)
#include "home_page_test.moc"
