// The chart page, the dashboard and the value chart of the cards page on the offscreen platform,
// against the simulated box over loopback TCP with the demo database. Synthetic frames of
// WiperControl (0x240) bring values that change; EngineData (0xC9) repeats its start values.

#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <algorithm>
#include <set>

#include "brenox/live/cards_state.h"
#include "brenox/live/frame_dispatcher.h"
#include "brenox/viz/viz_texts.h"
#include "fake_box.h"
#include "live/cards_page.h"
#include "live/live_hub.h"
#include "live/live_view.h"
#include "sim_process.h"
#include "viz/chart_page.h"
#include "viz/dashboard.h"
#include "viz/donut_chart.h"
#include "viz/gauges.h"
#include "viz/home_bars.h"
#include "viz/line_chart_view.h"
#include "viz/plot_elements_widget.h"

using namespace brenox;
using namespace brenox::app;
namespace keys = brenox::settings::keys;

namespace {

constexpr std::uint32_t kEngineData = 0xC9;
constexpr std::uint32_t kWiperControl = 0x240;

int messageIndex(const db::ParameterCanObj& model, std::uint32_t id) {
    auto it = std::find(model.messageIds.begin(), model.messageIds.end(), id);
    return it == model.messageIds.end() ? -1 : int(it - model.messageIds.begin());
}

int fieldIndex(const db::ParameterCanObj& model, int m, const std::string& name) {
    const auto names = live::fieldNames(model, std::size_t(m));
    auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : int(it - names.begin());
}

// Field f of message m as the card shows its current number.
std::uint64_t cardValue(live::CardsState& cards, int m, int f) {
    return std::stoull(cards.fieldValues(m)[std::size_t(f)], nullptr, cards.hexDisplay() ? 16 : 10);
}

// Taps the lines on the assignment page that the view opened, then closes it.
bool assignThroughPage(QWidget* root, const std::vector<std::pair<int, int>>& lines) {
    PlotElementsWidget* page = nullptr;
    // The page of an earlier assignment may still wait for its deletion: take the open one.
    auto open = [&] {
        for (auto* p : root->findChildren<PlotElementsWidget*>())
            if (p->isVisible()) page = p;
        return page != nullptr;
    };
    if (!QTest::qWaitFor(open, 2000)) return false;
    for (auto [m, s] : lines) page->tapSignal(m, s);
    QTest::mouseClick(page->undoButton(), Qt::LeftButton);
    return true;
}

}  // namespace

class ChartsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<settings::SettingsStore> store_;

    std::unique_ptr<test::Simulator> startSimulator() {
        auto sim = std::make_unique<test::Simulator>(
            QStringList{"--dbc", BRENOX_DEMO_DBC, "--rate", "100", "--ids", "240"});
        if (sim->port() == 0) return nullptr;
        test::useBoxAt(*store_, sim->port());
        return sim;
    }

    MyHomePage* liveHome(RestartableRoot& root) {
        return test::greetedHome(root, QSize(1100, 1000));
    }

private Q_SLOTS:
    void init() { test::freshHomeServices(dir_, store_); }

    void cleanup() { test::releaseServices(*store_); }

    void chartSlotFromTheAssignmentPagePlotsCompositeValues() {
        auto sim = startSimulator();
        QVERIFY(sim);
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = liveHome(root);
        QVERIFY(home);
        const auto& model = *home->liveHub()->model();
        const int wiper = messageIndex(model, kWiperControl);
        const int mode = fieldIndex(model, wiper, "WiperMode");
        const int washer = fieldIndex(model, wiper, "WasherOn");
        QVERIFY(wiper >= 0 && mode >= 0 && washer > mode);

        ChartPage* page = home->cardsPage()->chartPage();
        QVERIFY(page->state().plots().empty());
        QVERIFY(page->addButton()->isVisible());
        QVERIFY(!page->removeButton()->isVisible());
        QCOMPARE(page->addButton()->toolTip(), QString("add signal to the plotter"));
        QPointer<QObject> pageBefore = page;  // deleted when the views are built again
        QTest::mouseClick(page->addButton(), Qt::LeftButton);
        QVERIFY(assignThroughPage(&root, {{wiper, washer}, {wiper, mode}}));
        QCOMPARE(store_->getString(settings::slotKey(*store_, keys::kSlotPlot, 0)),
                 std::to_string(wiper) + "/" + std::to_string(mode) + ";" + std::to_string(washer));

        // The page was built again with the new plot.
        QTRY_VERIFY(!pageBefore);
        page = home->cardsPage()->chartPage();
        QCOMPARE(page->state().plots().size(), std::size_t(1));
        const viz::ChartPlot& plot = page->state().plots()[0];
        QVERIFY(page->removeButton()->isVisible());
        QVERIFY(!page->previousButton()->isVisible());
        QVERIFY(!page->nextButton()->isVisible());
        // WiperMode's table is the last one: its "0" joins the title.
        QCOMPARE(page->chart(0)->title(), QString("WiperMode\nWasherOn\n: Off"));

        // Every point is the mode with the washer bit above its three bits, as the card shows
        // the frame's fields at that moment.
        live::CardsState& cards = *home->liveHub()->cards();
        std::set<std::uint64_t> seen;
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (plot.series.empty()) return false;
                const std::uint64_t expect =
                    cardValue(cards, wiper, mode) | cardValue(cards, wiper, washer) << 3;
                if (plot.series.back().value != double(expect))
                    return true;  // ends the wait, fails below
                seen.insert(expect);
                return seen.size() >= 3;
            },
            8000));
        QCOMPARE(plot.series.back().value,
                 double(cardValue(cards, wiper, mode) | cardValue(cards, wiper, washer) << 3));
        QCOMPARE(plot.counter, std::int64_t(plot.series.back().sample));
        // The chart draws them on its tick.
        QTRY_VERIFY(page->chart(0)->series()->count() > 0);

        // Pause drops the points; run takes them again.
        QTest::mouseClick(page->runButton(), Qt::LeftButton);
        QVERIFY(page->state().paused());
        const auto counter = plot.counter;
        QTest::qWait(300);
        QCOMPARE(plot.counter, counter);
        QTest::mouseClick(page->runButton(), Qt::LeftButton);
        QTRY_VERIFY(plot.counter > counter);

        // Full screen takes the points while the page waits, and hands the counter back.
        HeroLinearChartWidget* hero = page->openFullScreen();
        QVERIFY(hero && page->state().paused());
        QTRY_VERIFY(hero->state().counter() > plot.counter + 3);
        QTRY_VERIFY(hero->chart()->series()->count() > 0);
        const auto heroCounter = hero->state().counter();
        QTest::mouseClick(hero->closeButton(), Qt::LeftButton);  // the view deletes itself
        QVERIFY(!page->state().paused());
        QVERIFY(plot.counter >= heroCounter);
        QTRY_VERIFY(!page->hero());

        // The slider's position sets the point limit; at 0 the chart stays empty.
        page->slider()->setValue(0);
        QCOMPARE(plot.pointLimit, 0);
        QTest::qWait(200);
        QVERIFY(plot.series.empty());
        page->slider()->setValue(40);
        QCOMPARE(plot.pointLimit, 200);
        QTRY_VERIFY(!plot.series.empty());

        // A second plot brings paging; remove takes it away again.
        pageBefore = page;
        QTest::mouseClick(page->addButton(), Qt::LeftButton);
        const int engine = messageIndex(model, kEngineData);
        QVERIFY(assignThroughPage(&root, {{engine, fieldIndex(model, engine, "EngineState")}}));
        QTRY_VERIFY(!pageBefore);
        page = home->cardsPage()->chartPage();
        QCOMPARE(page->state().plots().size(), std::size_t(2));
        QVERIFY(page->previousButton()->isVisible() && page->nextButton()->isVisible());
        // EngineState's table names the value: the title follows it.
        QTRY_COMPARE(page->state().plots()[1].label, std::string("EngineState\n: Idle"));
        QTest::mouseClick(page->nextButton(), Qt::LeftButton);
        QCOMPARE(page->current(), 1);
        QTRY_COMPARE(page->chart(1)->title(), QString("EngineState\n: Idle"));
        pageBefore = page;
        QTest::mouseClick(page->removeButton(), Qt::LeftButton);
        QCOMPARE(store_->getString(settings::slotKey(*store_, keys::kSlotPlot, 1)),
                 std::to_string(engine) + "/");
        QTRY_VERIFY(!pageBefore);
        QCOMPARE(home->cardsPage()->chartPage()->state().plots().size(), std::size_t(1));
    }

    void gaugeShowsNewValuesAndSkipsUnchangedOnes() {
        auto sim = startSimulator();
        QVERIFY(sim);
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = liveHome(root);
        QVERIFY(home);
        const auto& model = *home->liveHub()->model();
        const int wiper = messageIndex(model, kWiperControl);
        const int engine = messageIndex(model, kEngineData);
        const int mode = fieldIndex(model, wiper, "WiperMode");
        const int state = fieldIndex(model, engine, "EngineState");

        // Slot 1 stays empty: tile 2 shows slot 2 all the same.
        DashBoard* dash = home->cardsPage()->dashboard();
        QCOMPARE(dash->tileHeader(2)->text(), QString("Please assign signal:"));
        QPointer<QObject> dashBefore = dash;  // deleted when the views are built again
        Q_EMIT dash->tile(2)->held();
        QVERIFY(assignThroughPage(&root, {{wiper, mode}}));
        QTRY_VERIFY(!dashBefore);
        dash = home->cardsPage()->dashboard();
        dashBefore = dash;
        Q_EMIT dash->tile(0)->held();
        QVERIFY(assignThroughPage(&root, {{engine, state}}));
        QTRY_VERIFY(!dashBefore);
        dash = home->cardsPage()->dashboard();
        QCOMPARE(dash->tileHeader(0)->text(), QString("EngineState:"));
        QCOMPARE(dash->tileHeader(1)->text(), QString("Please assign signal:"));
        QCOMPARE(dash->tileHeader(2)->text(), QString("WiperMode:"));
        QCOMPARE(dash->state().tile(2).maximum, 7.0);
        QCOMPARE(dash->shownTiles(), 6);
        QVERIFY(dash->speedometer(2)->isVisible());
        QVERIFY(dash->ringGauge(3)->isVisible());

        // In view, so that the gauges paint.
        for (QWidget* w = dash->parentWidget(); w; w = w->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
                scroll->ensureWidgetVisible(dash->tile(0), 0, 0);
                break;
            }
        QTRY_VERIFY(dash->speedometer(0)->paints() > 0);

        // The speedometer of tile 2 follows the mode as the card shows it, foot text included.
        live::CardsState& cards = *home->liveHub()->cards();
        std::set<double> shown;
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (dash->speedometer(2)->value() == double(cardValue(cards, wiper, mode)))
                    shown.insert(dash->speedometer(2)->value());
                return shown.size() >= 3;
            },
            8000));
        QTRY_VERIFY(dash->tileFoot(2)->text() ==
                    QString::fromStdString(dash->state().description(2)));

        // EngineState repeats "Idle" (1): one value, then nothing to draw.
        QTRY_COMPARE(dash->speedometer(0)->value(), 1.0);
        QCOMPARE(dash->tileFoot(0)->text(), QString("Idle"));
        QTest::qWait(100);
        const auto paints = dash->speedometer(0)->paints();
        const auto frames = cards.counter(engine);
        QTRY_VERIFY(cards.counter(engine) > frames + 5);
        QCOMPARE(dash->speedometer(0)->paints(), paints);
        QVERIFY(dash->speedometer(2)->paints() > 3);
        QCOMPARE(dash->speedometer(1)->value(), 0.0);
    }

    // The physical values switch of the cards page: a plot or gauge of one signal shows its
    // physical value with the unit in its title; a plot of several fields keeps the raw
    // composite; switched off again, the raw values come back.
    void physicalValuesOnChartsAndGauges() {
        auto sim = startSimulator();
        QVERIFY(sim);
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = liveHome(root);
        QVERIFY(home);
        const auto& model = *home->liveHub()->model();
        const int engine = messageIndex(model, kEngineData);
        const int wiper = messageIndex(model, kWiperControl);
        const int temp = fieldIndex(model, engine, "EngineTemp");
        const int mode = fieldIndex(model, wiper, "WiperMode");
        const int washer = fieldIndex(model, wiper, "WasherOn");
        const std::string tempSlot = std::to_string(engine) + "/" + std::to_string(temp);
        store_->setString(settings::slotKey(*store_, keys::kSlotPlot, 0), tempSlot);
        store_->setString(
            settings::slotKey(*store_, keys::kSlotPlot, 1),
            std::to_string(wiper) + "/" + std::to_string(mode) + ";" + std::to_string(washer));
        store_->setString(settings::slotKey(*store_, keys::kSlotGauge, 0), tempSlot);
        home->reloadAssignments();
        CardsPage* cardsPage = home->cardsPage();
        live::CardsState& cards = *home->liveHub()->cards();
        QCOMPARE(cardsPage->chartPage()->chart(0)->title(), QString("EngineTemp\n"));
        QCOMPARE(cardsPage->dashboard()->tileHeader(0)->text(), QString("EngineTemp:"));

        // EngineTemp is raw - 40 degC; the card shows the raw field the frame brought.
        auto plotted = [&](double shift) {
            ChartPage* page = cardsPage->chartPage();
            return QTest::qWaitFor(
                [&] {
                    const auto& plots = page->state().plots();
                    return !plots[0].series.empty() && !plots[1].series.empty() &&
                           plots[0].series.back().value ==
                               double(cardValue(cards, engine, temp)) + shift &&
                           plots[1].series.back().value ==
                               double(cardValue(cards, wiper, mode) |
                                      cardValue(cards, wiper, washer) << 3);
                },
                8000);
        };
        QVERIFY(plotted(0));

        QPointer<ChartPage> before = cardsPage->chartPage();
        cardsPage->physicalSwitch()->click();
        QVERIFY(!before);  // built again for the other kind of value
        ChartPage* page = cardsPage->chartPage();
        DashBoard* dash = cardsPage->dashboard();
        QCOMPARE(page->chart(0)->title(), QString("EngineTemp [degC]\n"));
        QCOMPARE(page->chart(1)->title(), QString("WiperMode\nWasherOn\n: Off"));
        QCOMPARE(dash->tileHeader(0)->text(), QString("EngineTemp [degC]:"));
        QCOMPARE(dash->state().tile(0).maximum, 215.0);
        QVERIFY(plotted(-40));
        QTRY_COMPARE(dash->state().tile(0).value, double(cardValue(cards, engine, temp)) - 40);
        QTRY_COMPARE(dash->tileFoot(0)->text(),
                     QString::number(dash->state().tile(0).value) + " degC");

        cardsPage->physicalSwitch()->click();
        QCOMPARE(store_->boolOr(live::kPhysicalValuesKey, true), false);
        QCOMPARE(cardsPage->chartPage()->chart(0)->title(), QString("EngineTemp\n"));
        QCOMPARE(cardsPage->dashboard()->tileHeader(0)->text(), QString("EngineTemp:"));
        QVERIFY(plotted(0));
    }

    void valueChartShowsTheCountsOfACell() {
        // Cell 0 counts WiperMode; the other cells take the demo's tables on their own.
        RestartableRoot root(AppServices::instance());
        auto sim = startSimulator();
        QVERIFY(sim);
        MyHomePage* home = liveHome(root);
        QVERIFY(home);
        const auto& model = *home->liveHub()->model();
        const int wiper = messageIndex(model, kWiperControl);
        Q_EMIT home->cardsPage()->cell(0)->held();
        auto* page = root.findChild<PlotElementsWidget*>();
        QVERIFY(page);
        // An automatically assigned cell is cleared by a tap on its signal first.
        for (int m = 0; m < int(model.headers.size()); ++m)
            for (int s = 0; s < int(live::fieldNames(model, std::size_t(m)).size()); ++s)
                if (page->lineSelected(m, s)) page->tapSignal(m, s);
        page->tapSignal(wiper, fieldIndex(model, wiper, "WiperMode"));
        QTest::mouseClick(page->undoButton(), Qt::LeftButton);

        auto* dispatcher = home->liveHub()->dispatcher();
        const auto& cell = dispatcher->statistics().cells()[0];
        QTRY_COMPARE(cell.label, std::string("WiperMode"));
        QTRY_VERIFY(cell.counts.size() >= 3);
        // The first values counted need not include 2: wait for it.
        QTRY_VERIFY(std::any_of(cell.counts.begin(), cell.counts.end(),
                                [](const auto& c) { return c.first == "2 Slow"; }));
        QTest::mouseClick(home->cardsPage()->cell(0), Qt::LeftButton);
        HeroChartWidget* chart = home->cardsPage()->valueChart();
        QVERIFY(chart);
        const auto counts = chart->chart()->slices();
        QVERIFY(counts.size() >= 3);
        // What the cell had counted when the chart opened: never more than it has now.
        for (const auto& [key, n] : counts) {
            auto it = std::find_if(cell.counts.begin(), cell.counts.end(),
                                   [&](const auto& c) { return c.first == key; });
            QVERIFY2(it != cell.counts.end(), key.c_str());
            QVERIFY(n >= 1 && n <= it->second);
        }
        QVERIFY(std::any_of(counts.begin(), counts.end(),
                            [](const auto& c) { return c.first == "2 Slow"; }));
        QCOMPARE(chart->chart()->series()->count(), int(counts.size()));
        chart->close();

        QTRY_VERIFY(!home->cardsPage()->valueChart());

        // No counts: a toast instead of a chart.
        home->cardsPage()->clearCell(0);
        home->cardsPage()->cellTapped(0);
        QVERIFY(!home->cardsPage()->valueChart());
    }

    void drawnElementRules() {
        // Seven-segment digits, ring gauge colours and the empty donut, as drawn widgets.
        DigitalNumber seven(7, 20, Qt::red);
        QCOMPARE(seven.digits(), QString("07"));
        DigitalNumber big(123, 20, Qt::red);
        QCOMPARE(big.digits(), QString("123"));
        QVERIFY(big.sizeHint().width() > seven.sizeHint().width());
        QCOMPARE(seven.sizeHint(), QSize(22, 20));  // 2 x 10 wide, one gap of 2

        KdgaugeviewAppl ring(255);
        const std::pair<double, QRgb> colours[] = {{40, 0xFF4CAF50},
                                                   {80, 0xFFFF9800},
                                                   {90, 0xFF3F51B5},
                                                   {100, 0xFF3F51B5},
                                                   {101, 0xFFF44336}};
        for (auto [v, rgb] : colours) {
            ring.setValue(v);
            QCOMPARE(ring.valueColour().rgba(), rgb);
        }
        QVERIFY(!ring.setValue(101));  // unchanged: nothing to repaint

        DonutPieChart2 empty({}, Qt::cyan);
        QCOMPARE(empty.slices().size(), std::size_t(4));
        DonutPieChart2 one({{"1 ON", 2}}, QColor(0xFF00BCD4));
        QCOMPARE(one.series()->slices().front()->color(), QColor(0xFF00BCD4));
        // Both at 1x and 2x without blanks.
        for (qreal ratio : {1.0, 2.0}) {
            SpeedometerAppl speed(QColor(0xFF52C8FF), 255);
            speed.resize(200, 200);
            speed.setValue(120);
            QImage img(QSize(200, 200) * ratio, QImage::Format_ARGB32);
            img.setDevicePixelRatio(ratio);
            img.fill(Qt::transparent);
            speed.render(&img);
            QVERIFY(img.pixelColor(int(100 * ratio), int(100 * ratio)).alpha() > 0);
        }
    }

    // Pictures for docs/ (BRENOX_SCREENSHOT_DIR set by scripts/screenshots.sh): the chart page,
    // its full-screen view and the dashboard, in both themes.
    void screenshots() {
        const QString out = qEnvironmentVariable("BRENOX_SCREENSHOT_DIR");
        if (out.isEmpty()) QSKIP("BRENOX_SCREENSHOT_DIR not set");
        for (const char* theme : {"light", "dark"}) {
            init();
            store_->setString(keys::kApplTheme, theme);
            auto sim = startSimulator();
            QVERIFY(sim);
            RestartableRoot root(AppServices::instance());
            MyHomePage* home = liveHome(root);
            QVERIFY(home);
            const auto& model = *home->liveHub()->model();
            const int wiper = messageIndex(model, kWiperControl);
            const int engine = messageIndex(model, kEngineData);
            auto slot = [&](std::string_view family, int n, const std::string& value) {
                store_->setString(settings::slotKey(*store_, family, n), value);
            };
            auto field = [&](int m, const char* name) {
                return std::to_string(m) + "/" + std::to_string(fieldIndex(model, m, name));
            };
            slot(keys::kSlotPlot, 0, field(wiper, "WiperMode"));
            slot(keys::kSlotPlot, 1, field(engine, "EngineState"));
            slot(keys::kSlotGauge, 0, field(engine, "EngineState"));
            slot(keys::kSlotGauge, 1, field(engine, "ThrottlePos"));
            slot(keys::kSlotGauge, 2, field(wiper, "WiperMode"));
            slot(keys::kSlotGauge, 3, field(engine, "EngineTemp"));
            slot(keys::kSlotGauge, 4, field(wiper, "WasherOn"));
            home->reloadAssignments();
            ChartPage* page = home->cardsPage()->chartPage();
            page->resize(1000, page->sizeHint().height());
            QTest::qWait(3000);
            QVERIFY(page->grab().save(out + "/charts-" + theme + ".png"));
            DashBoard* dash = home->cardsPage()->dashboard();
            QVERIFY(dash->grab().save(out + "/dashboard-" + theme + ".png"));
            HeroLinearChartWidget* hero = page->openFullScreen();
            QTest::qWait(1500);
            QVERIFY(hero->window()->grab().save(out + "/chart-full-" + theme + ".png"));
            hero->close();
            // With physical values on: EngineTemp in degC on a chart and a gauge.
            slot(keys::kSlotPlot, 0, field(engine, "EngineTemp"));
            home->reloadAssignments();
            home->cardsPage()->physicalSwitch()->click();
            page = home->cardsPage()->chartPage();
            page->resize(1000, page->sizeHint().height());
            QTest::qWait(3000);
            QVERIFY(page->grab().save(out + "/charts-physical-" + theme + ".png"));
            QVERIFY(home->cardsPage()->dashboard()->grab().save(out + "/dashboard-physical-" +
                                                                 theme + ".png"));
            cleanup();
        }
    }
};

QTEST_MAIN(ChartsTest)
#include "charts_test.moc"
