// The live pipeline on a real loopback connection: what the box sends reaches the counters and
// the notices at once, however it is cut, and silence is reported.
#include "live/live_hub.h"

#include <QSignalSpy>
#include <QtTest>

#include "app_test_env.h"
#include "brenox/link/record.h"
#include "fake_box.h"
#include "link/appl_port.h"
#include "live/live_view.h"

namespace brenox::app {

using test::FakeBox;

namespace {

const std::uint8_t kMac[6] = {0x24, 0x0A, 0xC4, 0x01, 0x02, 0xFF};

// The box information block: firmware "01.50", mode 0, the MAC, hardware "03.10".
QByteArray infoBlock(int size) {
    QByteArray b(size, '\0');
    b.replace(2, 5, "01.50");
    for (int i = 0; i < 6; ++i) b[9 + i] = char(kMac[i]);
    b.replace(15, 5, "03.10");
    b[20] = char(77);
    return b;
}

QByteArray greeting() {
    return QByteArray(settings::defaults::kBoxGreeting.data(),
                      qsizetype(settings::defaults::kBoxGreeting.size())) +
           infoBlock(64);
}

QByteArray frame(std::uint32_t id, std::uint64_t t) {
    const std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    return test::boxRecord(id, data, t);
}

}  // namespace

class LiveHubTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<settings::SettingsStore> store_;
    std::unique_ptr<FakeBox> box_;
    ApplPort* port_ = nullptr;
    LiveHub* hub_ = nullptr;

    // A hub without a database on a port connected to the stand-in box.
    bool connectHub() {
        box_ = std::make_unique<FakeBox>();
        test::useBox(*store_, *box_);
        port_ = new ApplPort(AppServices::instance(), 1, nullptr);
        bool done = false;
        connect(port_, &ApplPort::connectFinished, port_, [&](bool ok) { done = ok; });
        port_->connectToAddress("127.0.0.1");
        if (!QTest::qWaitFor([&] { return done && box_->connected(); }, 5000)) return false;
        LiveHubDeps deps;
        deps.store = store_.get();
        deps.port = port_;
        hub_ = new LiveHub(std::move(deps), port_);
        hub_->start();
        return QTest::qWaitFor([&] { return box_->received("BRENOXHELLOBOXZ"); }, 5000);
    }

    // The box reads what the hub wrote some event-loop turns later; once a mark written after
    // it has arrived, everything before it has too, so counts of commands are final.
    bool boxReadAllWritten() {
        static int marks = 0;
        const QByteArray mark = "TEST_MARK" + QByteArray::number(++marks);
        return hub_->send(mark) && QTest::qWaitFor([&] { return box_->received(mark); }, 5000);
    }

private Q_SLOTS:
    void init() {
        test::freshStore(dir_, store_);
        test::quietServices(*store_);
    }
    void cleanup() {
        delete port_;
        port_ = nullptr;
        hub_ = nullptr;
        box_.reset();
        AppServices::instance() = AppServices{};
        store_.reset();
    }

    // The box's opening is 82 bytes and it waits for our answer; records that then come one
    // at a time are counted as each arrives, not when the next one pushes it through.
    void recordsOneAtATimeAreCountedAtOnce() {
        QVERIFY(connectHub());
        QSignalSpy info(hub_, &LiveHub::boxInfoReceived);
        box_->send(greeting());
        QTRY_VERIFY(box_->received("START_SENDINGchannel0"));
        QCOMPARE(info.count(), 1);
        for (int n = 1; n <= 3; ++n) {
            box_->send(frame(0x100 + n, std::uint64_t(n) * 1000));
            QTRY_COMPARE_WITH_TIMEOUT(hub_->records(), std::uint64_t(n), 1000);
        }
        // Half a record waits for its other half; then it counts too.
        QByteArray last = frame(0x7FF, 9000);
        box_->send(last.left(30));
        QTest::qWait(200);
        QCOMPARE(hub_->records(), 3u);
        box_->send(last.mid(30));
        QTRY_COMPARE(hub_->records(), 4u);
        QCOMPARE(hub_->skippedBytes(), 0u);
        QCOMPARE(hub_->messagesSeen(), 4u);
    }

    // Only a greeting record: its information ends at the record's end mark, and the records
    // behind it are records.
    void greetingRecordAtTheStart() {
        QVERIFY(connectHub());
        QSignalSpy info(hub_, &LiveHub::boxInfoReceived);
        QByteArray data = QByteArray(settings::defaults::kBoxGreeting.data(), 18) + infoBlock(46);
        auto greet = link::encodeRecord(
            {link::kStatusGreeting, 5,
             std::span(reinterpret_cast<const std::uint8_t*>(data.constData()), 64), 0, true, 15});
        box_->send(QByteArray(reinterpret_cast<const char*>(greet.data()), int(greet.size())) +
                   frame(0x200, 10) + frame(0x201, 11));
        QTRY_COMPARE(info.count(), 1);
        const auto boxInfo = info.at(0).at(0).value<link::BoxInfo>();
        QCOMPARE(QString::fromStdString(boxInfo.macText()), QString("24:0A:C4:01:02:FF"));
        QTRY_COMPARE(hub_->records(), 2u);
        QCOMPARE(hub_->skippedBytes(), 0u);
        QVERIFY(boxReadAllWritten());
        QCOMPARE(box_->count("START_SENDING"), 1);
        QVERIFY(!box_->received("SEND_BRENOX_CONFIG"));
    }

    // A bus state report becomes its notice; the status line keeps the last one.
    void busStateReportBecomesANotice() {
        QVERIFY(connectHub());
        QSignalSpy notices(hub_, &LiveHub::busStateNotice);
        box_->send(greeting());
        const std::uint8_t fifoFull[4] = {1, 0, 171, 4};
        box_->send(test::boxRecord(link::kStatusBusState, fifoFull));
        QTRY_COMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), QString("Receive channel 1 FIFO 2  is full"));
        QCOMPARE(hub_->records(), 0u);  // a status record is no bus frame
        QCOMPARE(QString::fromStdString(statusLineOf(*hub_).notice),
                 notices.at(0).at(0).toString());
    }

    // The box closes the link: the hub finishes and ticks no more, since the screens that
    // showed it let go of it at once.
    void finishedHubStopsTicking() {
        QVERIFY(connectHub());
        QSignalSpy finished(hub_, &LiveHub::finished);
        QSignalSpy ticks(hub_, &LiveHub::repaintTick);
        box_->send(greeting());
        box_->send(frame(0x100, 1));
        QTRY_COMPARE(hub_->records(), 1u);
        QVERIFY(ticks.count() > 0 || ticks.wait(5000));
        box_->close();
        QVERIFY(finished.wait(5000));
        ticks.clear();
        QTest::qWait(LiveHub::kRepaintMs * 3);
        QCOMPARE(ticks.count(), 0);
    }

    // A box that never answers (or speaks with another link key) is named as such.
    void silentBoxIsReported() {
        QVERIFY(connectHub());
        QSignalSpy silent(hub_, &LiveHub::noAnswerFromBox);
        QVERIFY(silent.wait(LiveHub::kGreetingTimeoutMs + 2000));
        QCOMPARE(silent.at(0).at(0).toString(),
                 QString("no answer from the box: check the address, the port and the link key"));
        QVERIFY(hub_->noAnswer());
        QCOMPARE(QString::fromStdString(live::formatStatusLine(statusLineOf(*hub_))).left(10),
                 QString("no answer "));
    }
};

}  // namespace brenox::app

QTEST_MAIN(brenox::app::LiveHubTest)
#include "live_hub_test.moc"
