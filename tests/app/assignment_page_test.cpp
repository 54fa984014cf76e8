// The assignment page opened by the home page's long presses: what it shows, what a tap stores,
// and that the bars and the database file take the new assignment.

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <nlohmann/json.hpp>

#include "app_services.h"
#include "brenox/db/database_file.h"
#include "brenox/db/database_selection.h"
#include "brenox/live/decoding.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "fake_box.h"
#include "live/live_view.h"
#include "viz/home_bars.h"
#include "viz/icon_panel.h"
#include "viz/plot_elements_widget.h"

using namespace brenox;
using namespace brenox::app;
namespace keys = brenox::settings::keys;

namespace {

void longPress(QWidget* w) {
    QTest::mousePress(w, Qt::LeftButton);
    QTest::qWait(650);
    QTest::mouseRelease(w, Qt::LeftButton);
}

// Index of the layout line of message m whose name is `name`, or -1.
int signalIndex(const db::ParameterCanObj& model, int m, const std::string& name) {
    const auto names = live::fieldNames(model, std::size_t(m));
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return int(i);
    return -1;
}

nlohmann::json databaseFile(settings::SettingsStore& store) {
    const auto name = store.stringOr(keys::kCanDatabasesSelected, "");
    nlohmann::json out;
    const auto err =
        db::readDatabaseFile(db::databaseFilePath(store.stringOr(keys::kApplLocalPath, ""), name),
                             db::databasePassword(store), out);
    if (!err.empty()) qWarning() << err.c_str();
    return out;
}

}  // namespace

class AssignmentPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<settings::SettingsStore> store_;
    settings::SettingsStore& store() { return *store_; }

    PlotElementsWidget* openedPage(MyHomePage* home) {
        PlotElementsWidget* page = nullptr;
        if (!QTest::qWaitFor(
                [&] { return (page = home->findChild<PlotElementsWidget*>()) != nullptr; }, 3000))
            return nullptr;
        return page;
    }

private Q_SLOTS:
    void init() {
        test::freshStore(dir_, store_);
        auto& s = test::quietServices(*store_);
        s.fillDefaults();
        test::useWorkFolder(store(), *dir_);
    }

    void cleanup() {
        store_->flush();
        AppServices::instance().store = nullptr;
    }

    // A long press on an icon opens the page on that icon's slot; a tap stores the signal and
    // closing shows it on the icon at once, and frames of that signal reach the icon.
    void iconLongPressAssignsASignal() {
        test::FakeBox box;
        test::useBox(store(), box);
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = test::startHome(root);
        QVERIFY(home);
        QVERIFY(QTest::qWaitFor([&] { return home->liveView() != nullptr; }));
        const auto& model = *home->model();
        const int gear = signalIndex(model, 2, "GearPos");  // Transmission, with a value table
        QVERIFY(gear >= 0);
        const std::string key = settings::slotKey(store(), keys::kSlotIcon, 3);
        QVERIFY(key.ends_with("ICON_ELEMENTS3"));
        QVERIFY(key.starts_with("CAN Variant" + store().stringOr(keys::kCanChannel, "channel0")));
        store().setBool(keys::kConfigChanger, false);

        auto* tile = home->iconPanel()->findChild<HoldButton*>("icon3");
        QVERIFY(tile);
        longPress(tile);
        PlotElementsWidget* page = openedPage(home);
        QVERIFY(page);
        QCOMPARE(page->windowTitle(), QString("Select Icons Element :"));
        QCOMPARE(page->slotKey(), QString::fromStdString(key));
        QCOMPARE(page->listName(), QString("SET_ICON_ELEMENTS_NAME"));
        QVERIFY(page->findChild<QLabel*>("messageListHeader"));
        QCOMPARE(page->findChild<QLabel*>("messageListHeader")->text(), QString("Message list"));
        QCOMPARE(page->filter()->placeholderText(), QString("filter by id"));
        QCOMPARE(page->list()->topLevelItemCount(), int(model.headers.size()));
        QCOMPARE(page->messageTile(2)->childCount(),
                 int(model.layoutByHeader.at(model.headers[2]).size()));
        QCOMPARE(page->signalLine(2, gear)->text(0),
                 QString::fromStdString(model.layoutByHeader.at(model.headers[2])[gear]));
        QVERIFY(!page->tileHighlighted(2));

        // A real click on the line.
        page->messageTile(2)->setExpanded(true);
        auto* tree = page->list();
        const QRect r = tree->visualItemRect(page->signalLine(2, gear));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(store().getString(key), "2/" + std::to_string(gear));
        QVERIFY(page->lineSelected(2, gear));
        QVERIFY(page->tileHighlighted(2));
        QVERIFY(!page->tileHighlighted(0));
        QCOMPARE(page->signalLine(2, gear)->background(0).color(), QColor(0xC8, 0xE6, 0xC9));
        QCOMPARE(store().getBool(keys::kConfigChanger), true);
        // One signal per icon: another tap changes nothing.
        page->tapSignal(0, 0);
        QCOMPARE(store().getString(key), "2/" + std::to_string(gear));
        QVERIFY(!page->lineSelected(0, 0));

        QSignalSpy closed(page, &PlotElementsWidget::closedWith);
        page->undoButton()->click();
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed[0][0].toBool(), true);
        const auto& icon = home->iconState().slot(3);
        QCOMPARE(icon.name, std::string("GearPos"));
        QCOMPARE(icon.text, std::string("P"));  // the table's first text
        QCOMPARE(icon.valueTable.at("3"), std::string("D"));
        QTRY_COMPARE(tile->findChild<QLabel*>("iconText")->text(), QString("P"));

        // Frames of the new signal reach the icon, named from the table.
        const auto transmission = std::uint32_t(model.ids[2]);
        const auto other = std::uint32_t(model.ids[0]);
        std::vector<std::uint8_t> data(8, 0);
        const auto& span = model.fieldPlans[2][std::size_t(gear)];
        for (std::uint32_t b = 0; b < span.width; ++b) {
            const std::uint32_t bit = span.startBit + b;
            if ((3u >> b) & 1u) data[bit / 8] |= std::uint8_t(1u << (bit % 8));
        }
        box.send(test::boxRecord(transmission, data, 1));
        box.send(test::boxRecord(other, data, 2));
        QTRY_COMPARE(home->iconState().slot(3).value, std::string("3"));
        QCOMPARE(home->iconState().slot(3).text, std::string("D"));
    }

    // The bottom bar's entries take their signal the same way; the filter narrows the tiles to
    // an identifier and is kept for the next opening.
    void bottomBarLongPressAndFilter() {
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = test::startHome(root);
        QVERIFY(home);
        const auto& model = *home->model();
        auto* bar = home->bottomBar();
        QCOMPARE(bar->entryText(2), QString("○ not assigned"));
        longPress(bar->entry(2));
        PlotElementsWidget* page = openedPage(home);
        QVERIFY(page);
        QCOMPARE(page->windowTitle(), QString("Select Bottom BAR Element :"));
        QCOMPARE(page->listName(), QString("SET_BottomNavigationBar"));

        // Message 1's identifier in lower case, without "0x".
        const QString id = QString::fromStdString(model.hexIds[1]).toLower().remove("0x");
        page->filter()->setText(id);
        int shown = 0;
        for (int m = 0; m < page->list()->topLevelItemCount(); ++m)
            if (!page->messageTile(m)->isHidden()) ++shown;
        QVERIFY(!page->messageTile(1)->isHidden());
        QVERIFY(shown < page->list()->topLevelItemCount());
        page->filter()->setText("zzzz");  // no match: every tile
        QVERIFY(!page->messageTile(0)->isHidden());
        page->filter()->setText(id);

        page->tapSignal(1, 0);
        const std::string key = settings::slotKey(store(), keys::kSlotBottomBar, 2);
        QCOMPARE(store().getString(key), std::string("1/0"));
        page->close();
        const std::string name = live::fieldNames(model, 1)[0];
        QTRY_COMPARE(bar->entryText(2), "○ " + QString::fromStdString(name));
        QCOMPARE(bar->entryText(1), QString("○ not assigned"));

        // Reopened: the filter is still there, the stored signal is selected; untapping it
        // clears the slot.
        longPress(bar->entry(2));
        page = openedPage(home);
        QVERIFY(page);
        QCOMPARE(page->filter()->text(), id);
        QVERIFY(page->lineSelected(1, 0));
        page->tapSignal(1, 0);
        QCOMPARE(store().getString(key), std::string("1/"));
        page->close();
        QTRY_COMPARE(bar->entryText(2), QString("○ not assigned"));
        page = nullptr;
        longPress(bar->entry(2));
        page = openedPage(home);
        QVERIFY(page);
        page->filter()->clear();
        page->close();
    }

    // A changed assignment goes into the database file before the screen tree restarts, so the
    // new page (which restores the slots from that file) keeps it.
    void assignmentSurvivesARestart() {
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = test::startHome(root);
        QVERIFY(home);
        const int builds = root.builds();
        QVERIFY(home->openAssignmentPage(
            "Select Icons Element :",
            QString::fromStdString(settings::slotKey(store(), keys::kSlotIcon, 5)),
            "SET_ICON_ELEMENTS_NAME"));
        auto* page = home->findChild<PlotElementsWidget*>();
        page->tapSignal(3, 0);
        page->close();
        QCOMPARE(store().getBool(keys::kConfigChanger), true);
        home->restartAppl(false);
        QVERIFY(QTest::qWaitFor([&] { return root.builds() > builds; }));
        home = test::startHome(root);
        QVERIFY(home);
        QCOMPARE(home->iconState().slot(5).name, live::fieldNames(*home->model(), 3)[0]);

        nlohmann::json file = databaseFile(store());
        QVERIFY(file.contains("SET_ICON_ELEMENTSList"));
        QCOMPARE(file["SET_ICON_ELEMENTSList"].size(), std::size_t(30));
        QCOMPARE(file["SET_ICON_ELEMENTSList"][5].get<std::string>(), std::string("3/0"));
        QCOMPARE(file["SET_PLOT_ELEMENTSList"].size(), home->model()->headers.size());
        QCOMPARE(file["BottomNavigationBarPARList"].size(), std::size_t(4));

        // On window close as well.
        store().setString(settings::slotKey(store(), keys::kSlotGauge, 1), "4/2");
        store().setBool(keys::kConfigChanger, true);
        root.mainView()->prepareClose();
        QCOMPARE(store().getBool(keys::kConfigChanger), false);
        QCOMPARE(databaseFile(store())["SET_GAUGE_ELEMENTSList"][1].get<std::string>(),
                 std::string("4/2"));
    }
};

QTEST_MAIN(AssignmentPageTest)
#include "assignment_page_test.moc"
