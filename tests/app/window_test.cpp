// What a user sees of the window, on the offscreen platform: the texts where a screen has
// nothing to show yet, the theme in every part, the menu's place, the dialogs' keys, the chart's
// wheel, the cards strip and the coding screen's read, against a stand-in box or the simulator.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpServer>
#include <QToolButton>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QtTest>
#include <qtestspontaneevent.h>
#include <algorithm>

#include "brenox/diag/coding_params.h"
#include "brenox/live/cards_state.h"
#include "brenox/shell/home_texts.h"
#include "brenox/viz/chart_series.h"
#include "db/node_list_dialog.h"
#include "diag/diag_texts.h"
#include "diag/diagnose_drawer.h"
#include "diag/standart_diagnose_screen.h"
#include "fake_box.h"
#include "link/home_dialogs.h"
#include "live/card_editor.h"
#include "live/card_strip.h"
#include "live/cards_page.h"
#include "live/live_hub.h"
#include "live/live_view.h"
#include "prefs/preferences_page.h"
#include "shell/theme_switcher.h"
#include "sim_process.h"
#include "viz/gauges.h"
#include "viz/icon_panel.h"
#include "viz/line_chart_view.h"
#include "widgets/show_toast.h"

using namespace brenox;
using namespace brenox::app;
namespace keys = brenox::settings::keys;

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), int(s.size())); }

// Every text a user can read on the visible labels below `w`.
QStringList visibleTexts(QWidget* w) {
    QStringList out;
    for (auto* l : w->findChildren<QLabel*>())
        if (l->isVisibleTo(w->window())) out << l->text();
    return out;
}

int messageIndex(const db::ParameterCanObj& model, std::uint32_t id) {
    auto it = std::find(model.messageIds.begin(), model.messageIds.end(), id);
    return it == model.messageIds.end() ? -1 : int(it - model.messageIds.begin());
}

double contrast(const QColor& a, const QColor& b) {
    auto lum = [](const QColor& c) {
        auto lin = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double x = lum(a), y = lum(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

void writeFile(const QString& path, const std::string& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.data(), qint64(text.size()));
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<settings::SettingsStore> store_;

    QString work() const {
        return QString::fromStdString(store_->stringOr(keys::kApplWorkLocalPath, ""));
    }

    // No box: the connection is refused on loopback.
    void noBox() {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        test::useBoxAt(*store_, closed.serverPort());
        closed.close();
    }

    std::unique_ptr<test::Simulator> startSimulator(const QStringList& extra = {}) {
        auto sim = std::make_unique<test::Simulator>(
            QStringList{"--dbc", BRENOX_DEMO_DBC, "--rate", "40", "--ids", "240"} + extra);
        if (sim->port() == 0) return nullptr;
        test::useBoxAt(*store_, sim->port());
        return sim;
    }

private Q_SLOTS:
    void init() { test::freshHomeServices(dir_, store_); }

    void cleanup() { test::releaseServices(*store_); }

    // Where the cards and the trace will be, the page says what the user needs to do, never
    // that a part of the program is missing.
    void pagesWithoutTrafficSayWhatToDo_data() {
        QTest::addColumn<int>("linkType");
        QTest::addColumn<QString>("hint");
        QTest::newRow("Wi-Fi") << 1 << q(shell::texts::kNoBoxWifi);
        QTest::newRow("USB") << 0 << q(shell::texts::kNoBoxUsb);
    }

    void pagesWithoutTrafficSayWhatToDo() {
        QFETCH(int, linkType);
        QFETCH(QString, hint);
        noBox();
        store_->setInt(keys::kConnectionType, linkType);
        RestartableRoot root(AppServices::instance());
        root.resize(1200, 800);
        MyHomePage* home = test::startHome(root);
        QVERIFY(home);
        QTRY_VERIFY(!home->port()->hasTransport());
        QTest::qWait(100);
        auto* card = home->findChild<QFrame*>("noBoxCard");
        QVERIFY(card && card->isVisibleTo(home));
        QCOMPARE(card->findChild<QLabel*>("infoTitle")->text(), q(shell::texts::kNoBoxTitle));
        QCOMPARE(card->findChild<QLabel*>("infoText")->text(), hint);
        for (const QString& text : visibleTexts(home))
            QVERIFY2(!text.contains("placeholder") && !text.contains("once the"), qPrintable(text));
    }

    // Subscribing without a database: no box to connect, and the live view and the trace's
    // place both say that a database is needed and how to get one.
    void subscribingWithoutDatabaseAsksForOne() {
        store_->setBool(keys::kMqttServerEnable, true);
        store_->setString(keys::kMqttServerVariant, "Subscribe");
        store_->setBool(keys::kLocalServerEnable, false);
        RestartableRoot root(AppServices::instance());
        root.resize(1200, 800);
        root.show();
        QVERIFY(QTest::qWaitFor([&] { return root.mainView() && root.mainView()->homePage(); }));
        MyHomePage* home = root.mainView()->homePage();
        QVERIFY(home->serverSubscribes() && !home->model());
        QTest::qWait(50);
        auto* card = home->findChild<QFrame*>("noBoxCard");
        QVERIFY(card->isVisibleTo(home));
        QCOMPARE(card->findChild<QLabel*>("infoTitle")->text(), q(shell::texts::kNoDatabaseTitle));
        QVERIFY(card->findChild<QLabel*>("infoText")->text().contains("Import dbc/arxml File"));
        auto* trace = home->findChild<QFrame*>("traceWaits");
        QVERIFY(trace->isVisibleTo(home));
        QVERIFY(trace->findChild<QLabel*>("infoText")->text().contains("Select DataBase"));
        for (const QString& text : visibleTexts(home))
            QVERIFY2(!text.contains("placeholder"), qPrintable(text));
    }

    // The preferences page covers the app bar it opens over, and its theme choice reaches the
    // app bar's toggle and the digits of the icon panel.
    void preferencesThemeReachesEveryPart() {
        noBox();
        RestartableRoot root(AppServices::instance());
        root.resize(1200, 800);
        MyHomePage* home = test::startHome(root);
        QVERIFY(home);
        auto* toggle = home->findChild<QCheckBox*>();
        QVERIFY(toggle && toggle->toolTip() == "Light/Black Theme");
        QVERIFY(!toggle->isChecked());
        auto* title = home->findChild<QLabel*>("appTitle");
        auto* menuButton = home->findChild<QToolButton*>("menuAction");

        PreferencesPage* page = home->openPreferences();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QCOMPARE(page->geometry(), home->rect());
        // Drawn over the app bar: where the title and the menu button are, only the page shows.
        const QImage shot = root.grab().toImage();
        const QColor background = page->palette().color(QPalette::Window);
        for (QWidget* under : std::initializer_list<QWidget*>{title, menuButton}) {
            const QRect r(under->mapTo(&root, QPoint(0, 0)), under->size());
            int foreign = 0;
            for (int y = r.top(); y <= r.bottom(); y += 2)
                for (int x = r.left(); x <= r.right(); x += 2) {
                    // The page's own header (back arrow, "Setting") may lie there too.
                    const QColor c = shot.pixelColor(x, y);
                    if (c != background && !page->childAt(page->mapFrom(&root, QPoint(x, y))))
                        ++foreign;
                }
            QCOMPARE(foreign, 0);
        }

        QTest::mouseClick(page->findChild<QRadioButton*>("prefDarkTheme"), Qt::LeftButton);
        QCOMPARE(store_->stringOr(keys::kApplTheme, ""), std::string("dark"));
        QVERIFY(toggle->isChecked());
        page->close();

        // Digits built in the light theme follow the switch to the dark one.
        auto* digits = home->iconPanel()->findChild<DigitalNumber*>("iconValue");
        QVERIFY(digits);
        const QColor page_ = root.startUp()->themeSwitcher()->palette().color(QPalette::Window);
        QVERIFY2(contrast(digits->colour(), page_) > 7,
                 qPrintable(digits->colour().name() + " on " + page_.name()));

        // And back with the app bar's toggle: the digits turn dark again.
        toggle->click();
        QCOMPARE(store_->stringOr(keys::kApplTheme, ""), std::string("light"));
        const QColor light = root.startUp()->themeSwitcher()->palette().color(QPalette::Window);
        QVERIFY(contrast(digits->colour(), light) > 7);
    }

    // A ticked box shows a tick on its accent, in both themes: the node list draws both.
    void checkedNodesShowATick() {
        for (auto type : {shell::ThemeType::FlockGreen, shell::ThemeType::FlockGreen_Dark}) {
            ThemeSwitcher theme(shell::AppTheme::fromType(type));
            NodeListDialog* d =
                buildNodeListDialog({"Engine", "Body"}, true, *store_, &theme, [](bool) {});
            d->nodeBoxes()[0]->setChecked(true);
            d->nodeBoxes()[1]->setChecked(false);
            QVERIFY(QTest::qWaitForWindowExposed(d));
            auto colours = [](QCheckBox* box) {
                QStyleOptionButton opt;
                opt.initFrom(box);
                const QRect r = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box);
                const QImage img = box->grab(r).toImage();
                QSet<QRgb> seen;
                for (int y = 0; y < img.height(); ++y)
                    for (int x = 0; x < img.width(); ++x) seen.insert(img.pixel(x, y));
                return seen;
            };
            // The unticked box is a frame and a fill; the ticked one has the tick's ink besides.
            const auto on = colours(d->nodeBoxes()[0]);
            const auto off = colours(d->nodeBoxes()[1]);
            const QColor accent = QColor::fromRgba(shell::colorScheme(theme.theme()).primary);
            int ink = 0;
            for (QRgb c : on)
                if (contrast(QColor::fromRgba(c), accent) > 3) ++ink;
            QVERIFY2(ink > 0, type == shell::ThemeType::FlockGreen ? "light" : "dark");
            QVERIFY(on != off);
            d->close();
        }
    }

    // The plain wheel over a chart scrolls the page it lies on; Ctrl and the wheel zoom it.
    void wheelOverAChartScrollsThePage() {
        QScrollArea area;
        area.resize(500, 400);
        auto* body = new QWidget;
        auto* v = new QVBoxLayout(body);
        auto* chart = new LineChartView(body);
        chart->setMinimumHeight(300);
        v->addWidget(chart);
        v->addSpacing(1500);
        area.setWidget(body);
        area.setWidgetResizable(true);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        viz::PointRing ring(100);
        for (int i = 1; i <= 100; ++i) ring.push({i, double(i % 7), i * 0.05});
        chart->showSeries(ring);
        const double xMin = chart->axisX()->min(), xMax = chart->axisX()->max();
        // Time in seconds along x: 0 ... 4.95.
        QCOMPARE(xMin, 0.05);
        QCOMPARE(xMax, 5.0);
        QCOMPARE(chart->axisX()->titleText(), QString("time (s)"));

        auto wheel = [&](Qt::KeyboardModifiers mods) {
            const QPoint at = chart->viewport()->rect().center();
            QWheelEvent e(at, chart->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                          Qt::NoButton, mods, Qt::NoScrollPhase, false);
            // As the mouse sends it: only such wheel events go on to the parents.
            QSpontaneKeyEvent::setSpontaneous(&e);
            qApp->notify(chart->viewport(), &e);
        };
        QScrollBar* bar = area.verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        wheel(Qt::NoModifier);
        QVERIFY(bar->value() > 0);
        QCOMPARE(chart->axisX()->min(), xMin);
        QCOMPARE(chart->axisX()->max(), xMax);
        QVERIFY(chart->following());

        const int scrolled = bar->value();
        wheel(Qt::ControlModifier);
        QCOMPARE(bar->value(), scrolled);
        QVERIFY(chart->axisX()->max() - chart->axisX()->min() != xMax - xMin);
        QVERIFY(!chart->following());
    }

    // The menu opens below its button and inside the window, however narrow the window.
    void menuOpensInsideTheWindow_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1200, 800);
        QTest::newRow("narrow") << QSize(820, 800);
    }

    void menuOpensInsideTheWindow() {
        QFETCH(QSize, size);
        noBox();
        RestartableRoot root(AppServices::instance());
        root.resize(size);
        MyHomePage* home = test::startHome(root);
        QVERIFY(home);
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        auto* button = home->findChild<QToolButton*>("menuAction");
        QTest::mouseClick(button, Qt::LeftButton);
        QMenu* menu = home->menu();
        QTRY_VERIFY(menu->isVisible());
        const QRect window(root.mapToGlobal(QPoint(0, 0)), root.size());
        QVERIFY2(window.contains(menu->geometry()),
                 qPrintable(QString("menu %1,%2 %3x%4 in window %5,%6 %7x%8")
                                .arg(menu->x()).arg(menu->y()).arg(menu->width())
                                .arg(menu->height()).arg(window.x()).arg(window.y())
                                .arg(window.width()).arg(window.height())));
        QVERIFY(menu->geometry().top() >= button->mapToGlobal(QPoint(0, button->height())).y() - 1);
        menu->close();
    }

    void escapeClosesTheStartActionDialog() {
        noBox();
        RestartableRoot root(AppServices::instance());
        root.resize(1200, 800);
        MyHomePage* home = test::startHome(root);
        QVERIFY(home);
        QTest::mouseClick(home->findChild<QToolButton*>("startAction"), Qt::LeftButton);
        QPointer<StartActionDialog> d = home->findChild<StartActionDialog*>();
        QVERIFY(d);
        QVERIFY(QTest::qWaitForWindowActive(d));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d.data(),
                        Qt::Key_Escape);
        QTRY_VERIFY(!d || !d->isVisible());
        QCOMPARE(store_->intOr(keys::kActionsSelected, 0), std::int64_t(0));
    }

    // "Help" opens the address set for it, else the guide shipped beside the program.
    void helpOpensTheGuideOrTheAddress() {
        QList<QUrl> opened;
        AppServices::instance().openUrl = [&](const QUrl& url) { opened << url; };
        noBox();
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = test::startHome(root);
        QVERIFY(home);
        QAction* help = nullptr;
        for (auto* a : home->menu()->actions())
            if (a->text() == "Help") help = a;
        QVERIFY(help && help->isEnabled());
        help->trigger();
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened[0].isLocalFile());
        QCOMPARE(QFileInfo(opened[0].toLocalFile()).fileName(), QString("user-guide.md"));
        QFile guide(opened[0].toLocalFile());
        QVERIFY(guide.open(QIODevice::ReadOnly));
        QVERIFY(guide.readAll().startsWith("# Brenox user guide"));

        store_->setString(keys::kDocumentationUrl, "https://docs.example.invalid/brenox");
        help->trigger();
        QCOMPARE(opened.last(), QUrl("https://docs.example.invalid/brenox"));
        // Only a web address is opened from the setting; anything else falls back to the guide.
        for (const char* odd : {"file:///etc/passwd", "javascript:alert(1)", "not an address"}) {
            store_->setString(keys::kDocumentationUrl, odd);
            help->trigger();
            QVERIFY2(opened.last().isLocalFile() &&
                         opened.last().toLocalFile().endsWith("user-guide.md"),
                     odd);
        }
    }

    // The go-to dialog moves the strip to the chosen card whatever the window's size, and a
    // swipe ends on a whole card.
    void goToCardAndSwipeLandOnWholeCards_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1200, 800);
        QTest::newRow("narrow") << QSize(900, 720);
    }

    void goToCardAndSwipeLandOnWholeCards() {
        QFETCH(QSize, size);
        auto sim = startSimulator();
        QVERIFY(sim);
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = test::greetedHome(root, size);
        QVERIFY(home);
        CardsPage* page = home->cardsPage();
        CardStrip* strip = page->strip();
        const int target = messageIndex(*home->liveHub()->model(), 0x300);
        QVERIFY(target > 0);

        page->findChild<QToolButton*>("goToCard")->click();
        GoToCardDialog* dialog = page->goToDialog();
        QVERIFY(dialog);
        dialog->filterField()->clear();
        QTest::keyClicks(dialog->filterField(), "3");
        QListWidget* list = dialog->list();
        QCOMPARE(list->item(0)->text(), QString("0x300"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(0)).center());
        QTRY_VERIFY(!page->goToDialog());
        QTRY_COMPARE_WITH_TIMEOUT(strip->cardRect(target).left(), 0, 4000);
        QTest::qWait(100);
        QCOMPARE(strip->cardRect(target).left(), 0);
        QCOMPARE(strip->currentCard(), target);
        QVERIFY(page->header()->text().contains("0x300"));

        // Dragged by a third of a card and let go: the strip settles on a card's edge.
        QWidget* vp = strip->viewport();
        const QPoint from(vp->width() / 2, vp->height() / 2);
        QTest::mousePress(vp, Qt::LeftButton, {}, from);
        for (int dx = 10; dx <= strip->cardWidth() / 3; dx += 10) {
            QMouseEvent move(QEvent::MouseMove, QPointF(from - QPoint(dx, 0)),
                             vp->mapToGlobal(QPointF(from - QPoint(dx, 0))), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(vp, &move);
        }
        QTest::mouseRelease(vp, Qt::LeftButton, {}, from - QPoint(strip->cardWidth() / 3, 0));
        QTRY_COMPARE_WITH_TIMEOUT(strip->cardRect(strip->currentCard()).left(), 0, 2000);
        QCOMPARE(strip->currentCard(), target);
    }

    // "read All" that the device refuses, or that no answer follows, leaves the grid as it was
    // and says so; a restart of the screen tree closes the screen that lost its link.
    void readAllWithoutAnAnswerKeepsTheGrid() {
        test::FakeBox box;  // takes the commands and answers none
        test::useBox(*store_, box);
        RestartableRoot root(AppServices::instance());
        root.resize(1200, 800);
        MyHomePage* home = test::startHome(root);
        QVERIFY(home);
        QTRY_VERIFY(home->port()->hasTransport());
        QDir().mkpath(work() + "/Diagnose_Files");
        diag::CodingFile file;
        file.readService = "220100";
        file.writeService = "2E0100";
        file.lengthInBytes = "4";
        file.data = {{"Mode_sig8:", 5}, {"Level_sig8:", 6}};
        writeFile(work() + "/Diagnose_Files/ecu.json", diag::codingFileText(file));
        QPointer<StandartDiagnoseScreen> screen =
            home->diagnoseDrawer()->buildCodingParameter("ecu");
        QVERIFY(screen);
        QCOMPARE(screen->tileCount(), 2);

        const auto sentBefore = box.commands.size();
        QTest::mouseClick(screen->readAllButton(), Qt::LeftButton);
        QTRY_VERIFY(box.commands.size() > sentBefore);
        // While the answer is awaited, the values stay.
        QCOMPARE(screen->tileCount(), 2);
        QCOMPARE(screen->valueField(1)->text(), QString("6"));
        QTRY_COMPARE_WITH_TIMEOUT(ShowToast::current(),
                                  diagtexts::kReadAllNoAnswer,
                                  StandartDiagnoseScreen::kReadAllTimeoutMs + 3000);
        QCOMPARE(screen->tileCount(), 2);
        QCOMPARE(screen->valueField(0)->text(), QString("5"));
        QCOMPARE(screen->state().params().size(), std::size_t(2));

        // Read again, and the screen tree restarts before an answer: the screen goes with the
        // page whose link it used, instead of waiting for ever.
        QTest::mouseClick(screen->readAllButton(), Qt::LeftButton);
        home->restartAppl(false);
        QTRY_VERIFY(!screen);
    }

    void readAllRefusedKeepsTheGrid() {
        auto sim = startSimulator({"--uds-refuse", "22"});
        QVERIFY(sim);
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = test::greetedHome(root, QSize(1200, 800));
        QVERIFY(home);
        QDir().mkpath(work() + "/Diagnose_Files");
        diag::CodingFile file;
        file.readService = "220100";
        file.writeService = "2E0100";
        file.lengthInBytes = "2";
        file.data = {{"Mode_sig8:", 5}, {"Level_sig8:", 6}};
        writeFile(work() + "/Diagnose_Files/ecu.json", diag::codingFileText(file));
        StandartDiagnoseScreen* screen = home->diagnoseDrawer()->buildCodingParameter("ecu");
        QVERIFY(screen);
        QTest::mouseClick(screen->readAllButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(ShowToast::current().startsWith(diagtexts::kReadAllRefused), 4000);
        QCOMPARE(screen->tileCount(), 2);
        QCOMPARE(screen->valueField(1)->text(), QString("6"));
        screen->close();
    }

    // Pictures of the changed screens (BRENOX_SCREENSHOT_DIR set): the page without a box, the
    // preferences page over it, the open menu and the node list, in both themes.
    void screenshots() {
        const QString out = qEnvironmentVariable("BRENOX_SCREENSHOT_DIR");
        if (out.isEmpty()) QSKIP("BRENOX_SCREENSHOT_DIR not set");
        for (const char* theme : {"light", "dark"}) {
            init();
            store_->setString(keys::kApplTheme, theme);
            noBox();
            RestartableRoot root(AppServices::instance());
            root.resize(1200, 760);
            MyHomePage* home = test::startHome(root);
            QVERIFY(home);
            QTRY_VERIFY(!home->port()->hasTransport());
            QTest::qWait(300);
            const QString t = QString::fromLatin1(theme);
            QVERIFY(root.grab().save(out + "/nobox-" + t + ".png"));
            QTest::mouseClick(home->findChild<QToolButton*>("menuAction"), Qt::LeftButton);
            QTRY_VERIFY(home->menu()->isVisible());
            QImage shot = root.grab().toImage();
            {
                QPainter p(&shot);
                p.drawPixmap(root.mapFromGlobal(home->menu()->pos()), home->menu()->grab());
            }
            QVERIFY(shot.save(out + "/menu-" + t + ".png"));
            home->menu()->close();
            PreferencesPage* page = home->openPreferences();
            QTest::qWait(200);
            QVERIFY(root.grab().save(out + "/preferences-top-" + t + ".png"));
            page->close();
            NodeListDialog* d =
                buildNodeListDialog({"Engine", "Body", "Gateway"}, true, *store_, &root, [](bool) {});
            d->nodeBoxes()[1]->setChecked(false);
            QVERIFY(QTest::qWaitForWindowExposed(d));
            QVERIFY(d->grab().save(out + "/nodes-" + t + ".png"));
            d->close();
            cleanup();
        }
    }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
