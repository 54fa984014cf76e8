// The link to the box as a real box behaves, through the window on the offscreen platform
// against the simulator: a bus that falls quiet, a box that restarts on its own, a link that
// drops and comes back.

#include <QLabel>
#include <QToolButton>
#include <QtTest>
#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>

#include "brenox/live/trace_model.h"
#include "fake_box.h"
#include "live/live_hub.h"
#include "live/live_view.h"
#include "sim_process.h"
#include "viz/home_bars.h"
#include "widgets/show_toast.h"

using namespace brenox;
using namespace brenox::app;
namespace keys = brenox::settings::keys;
using test::logged;
using test::Simulator;

namespace {

// The newest time stamp in the trace memory, or 0 when it is empty.
std::uint64_t newestTime(const live::TraceModel& trace) {
    std::uint64_t newest = 0;
    live::TraceEntry e;
    for (std::uint64_t seq = 0; seq < trace.memory().frameCount(); ++seq)
        if (trace.memory().find(seq, e)) newest = std::max(newest, e.frame.timestampMicros);
    return newest;
}

}  // namespace

class BoxLinkTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<settings::SettingsStore> store_;

    QString logPath(const char* name = "sim.jsonl") const { return dir_->filePath(name); }

    std::unique_ptr<Simulator> startSimulator(QStringList extra = {}, int port = 0) {
        QStringList args{"--dbc", BRENOX_DEMO_DBC, "--log",
                         logPath(port ? "again.jsonl" : "sim.jsonl")};
        if (port) args = QStringList{"--port", QString::number(port)} + args;
        auto sim = std::make_unique<Simulator>(args + extra);
        if (sim->port() == 0) return nullptr;
        test::useBoxAt(*store_, sim->port());
        return sim;
    }

    static std::size_t count(const QString& log, const char* cmd) {
        return logged(log, cmd).size();
    }

private Q_SLOTS:
    void init() { test::freshHomeServices(dir_, store_); }

    void cleanup() { test::releaseServices(*store_); }

    // A quiet bus is normal: the page says so, and neither the page nor the box starts over, for
    // as long as it lasts, an hour here (before, the idle link restarted the window every ~5 s
    // while the configuration flag was set). Traffic that comes back clears the words.
    void quietBusIsSaidAndRestartsNothing() {
        auto sim = startSimulator();
        QVERIFY(sim);
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = test::greetedHome(root, QSize(1000, 820));
        QVERIFY(home);
        QTRY_COMPARE_WITH_TIMEOUT(count(logPath(), "CONFIG_CAN_ID"), 1u, 5000);
        QTRY_VERIFY(home->liveHub()->records() > 20);
        QVERIFY(store_->boolOr(keys::kConfigChanger, false));
        const int builds = root.builds();
        LiveHub* hub = home->liveHub();
        // A first start greets twice: the demo database comes with one restart.
        const auto greetings = count(logPath(), "GREETING");

        sim->signal(SIGUSR1);
        QTRY_COMPARE_WITH_TIMEOUT(home->linkStatus(), QString("no traffic on the bus"), 5000);
        QVERIFY(home->boxCardText().isEmpty() || !home->boxCardText().contains("lost"));
        QTRY_COMPARE(home->bottomBar()->entryText(0), QString("○ NM Sleep"));
        // A real pause past the old restart period, then an hour of quiet stepped second by
        // second, the page's events handled between the steps as its timer would have them.
        QTest::qWait(3000);
        for (int second = 0; second < 3600; ++second) {
            hub->everySecond();
            if (second % 60 == 0) QCoreApplication::processEvents();
        }
        QTest::qWait(200);
        QCOMPARE(root.builds(), builds);
        QCOMPARE(home->liveHub(), hub);
        QCOMPARE(count(logPath(), "GREETING"), greetings);
        QCOMPARE(count(logPath(), "CONFIG_CAN_ID"), 1u);
        QCOMPARE(count(logPath(), "RESET_COMMAND"), 0u);
        QCOMPARE(home->linkStatus(), QString("no traffic on the bus"));

        const auto before = hub->records();
        sim->signal(SIGUSR2);
        QTRY_VERIFY_WITH_TIMEOUT(hub->records() > before, 5000);
        QTRY_COMPARE(home->linkStatus(), QString());
    }

    // A box that restarts on its own loses its configuration and says so by its records: a
    // greeting record, then a configuration request. It gets the configuration again, without
    // the window starting over, and its traffic comes back.
    void restartedBoxGetsItsConfigurationAgain() {
        auto sim = startSimulator({"--reboot-after", "1500", "--rate", "300", "--ids", "240"});
        QVERIFY(sim);
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = test::greetedHome(root, QSize(1000, 820));
        QVERIFY(home);
        const int builds = root.builds();
        LiveHub* hub = home->liveHub();
        // What the application sent after the box's restart, in the order the box read it.
        std::vector<std::string> afterReboot;
        auto readAfterReboot = [&] {
            afterReboot.clear();
            bool rebooted = false;
            std::ifstream in(logPath().toStdString());
            for (std::string line; std::getline(in, line);) {
                auto e = nlohmann::json::parse(line, nullptr, false);
                if (!e.is_object()) continue;
                if (e.value("event", "") == "REBOOT")
                    rebooted = true;
                else if (rebooted)
                    afterReboot.push_back(e.value("cmd", ""));
            }
            return rebooted;
        };
        QTRY_VERIFY_WITH_TIMEOUT(readAfterReboot() && afterReboot.size() >= 2, 15000);
        // The greeting record is answered with START_SENDING, the request that follows with
        // the configuration; nothing greets or resets the box.
        QTest::qWait(500);
        readAfterReboot();
        QCOMPARE(afterReboot, (std::vector<std::string>{"START_SENDING", "CONFIG_CAN_ID"}));
        const auto after = hub->records();
        QTRY_VERIFY_WITH_TIMEOUT(hub->records() > after + 50, 5000);
        QCOMPARE(root.builds(), builds);
        QCOMPARE(home->liveHub(), hub);
        QVERIFY(home->connected());
    }

    // The box goes away and comes back: the loss is said at once (status, box card, a toast);
    // with auto connect on the page tries again after growing pauses, saying each attempt, and
    // greets the box anew once it is back, without starting over. The new link's rows come
    // after the old ones in the trace, although the new box's clock starts again from zero.
    void lostLinkIsSaidAndReconnectedWithBackOff() {
        auto sim = startSimulator();
        QVERIFY(sim);
        const int port = sim->port();
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = test::greetedHome(root, QSize(1000, 820));
        QVERIFY(home);
        QTRY_VERIFY_WITH_TIMEOUT(home->liveHub()->records() > 200, 5000);
        const int builds = root.builds();
        const auto trace = home->liveHub()->sharedTraceModel();

        sim.reset();
        QTRY_VERIFY(!home->liveHub());
        QVERIFY(!home->connected());
        QCOMPARE(ShowToast::current(), QString("connection to ZurazaZur lost"));
        QCOMPARE(home->linkStatus(), QString("connection to ZurazaZur lost: attempt 1 in 1 s"));
        QVERIFY(home->boxCardText().contains("connection to ZurazaZur lost"));
        QVERIFY(store_->boolOr(keys::kAutoconnectBo, false));
        const std::uint64_t oldNewest = newestTime(*trace);
        QVERIFY(oldNewest > 0);

        // Nothing listens: attempt 1 fails, and attempt 2 waits twice as long.
        QTRY_COMPARE_WITH_TIMEOUT(ShowToast::current(),
                                  QString("reconnecting to ZurazaZur 127.0.0.1 (attempt 1)"), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(home->linkStatus(),
                                  QString("connection to ZurazaZur lost: attempt 2 in 2 s"), 3000);
        QVERIFY(store_->boolOr(keys::kAutoconnectBo, false));

        auto again = startSimulator({}, port);
        QVERIFY(again);
        QCOMPARE(again->port(), port);
        QTRY_VERIFY_WITH_TIMEOUT(home->liveHub() && home->liveHub()->boxGreeted(), 8000);
        QCOMPARE(home->reconnectAttempt(), 0);
        QCOMPARE(home->linkStatus(), QString());
        QVERIFY(!home->boxCardText().contains("lost"));
        QVERIFY(home->connected());
        QVERIFY(home->cardsPage());
        QCOMPARE(root.builds(), builds);
        QCOMPARE(count(logPath("again.jsonl"), "GREETING"), 1u);
        QTRY_COMPARE(count(logPath("again.jsonl"), "CONFIG_CAN_ID"), 1u);

        // The new rows: after the old ones in time, and on top of the grid within a refresh.
        QTRY_VERIFY(home->liveHub()->records() > 50);
        live::TraceEntry e;
        const auto& memory = trace->memory();
        std::uint64_t firstNew = 0;
        for (std::uint64_t seq = 0; seq < memory.frameCount() && !firstNew; ++seq)
            if (memory.find(seq, e) && e.frame.timestampMicros > oldNewest)
                firstNew = e.frame.timestampMicros;
        QVERIFY(firstNew > oldNewest);
        for (std::uint64_t seq = memory.frameCount() - 50; seq < memory.frameCount(); ++seq) {
            QVERIFY(memory.find(seq, e));
            QVERIFY2(e.frame.timestampMicros > oldNewest, "a new row sorted under the old ones");
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            !trace->grid().empty() && trace->grid().front().frame.timestampMicros > oldNewest,
            2000);
    }

    // Auto connect off: the loss is said, with how to connect again, and nothing is tried.
    void lostLinkWithoutAutoConnectOnlySaysSo() {
        test::FakeBox box;
        test::useBox(*store_, box);
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = test::startHome(root);
        QVERIFY(home);
        QTRY_VERIFY(home->liveHub());
        store_->setBool(keys::kAutoconnectBo, false);
        box.close();
        QTRY_VERIFY(!home->liveHub());
        QCOMPARE(home->linkStatus(),
                 QString("connection to ZurazaZur lost: auto connect is off: press the connect "
                         "icon to connect again"));
        QTest::qWait(1500);
        QCOMPARE(home->reconnectAttempt(), 0);
        QVERIFY(!home->port()->hasTransport());
    }

    // Pictures for docs/ (BRENOX_SCREENSHOT_DIR set by scripts/screenshots.sh): the home page
    // right after the box dropped the link, reconnection under way, in both themes.
    void screenshots() {
        const QString out = qEnvironmentVariable("BRENOX_SCREENSHOT_DIR");
        if (out.isEmpty()) QSKIP("BRENOX_SCREENSHOT_DIR not set");
        for (const char* theme : {"light", "dark"}) {
            init();
            store_->setString(keys::kApplTheme, theme);
            auto sim = startSimulator();
            QVERIFY(sim);
            RestartableRoot root(AppServices::instance());
            MyHomePage* home = test::greetedHome(root, QSize(1200, 720));
            QVERIFY(home);
            sim.reset();
            QTRY_VERIFY(!home->liveHub());
            QTest::qWait(300);
            QVERIFY(root.grab().save(out + "/link-lost-" + theme + ".png"));
            cleanup();
        }
    }
};

QTEST_MAIN(BoxLinkTest)
#include "box_link_test.moc"
