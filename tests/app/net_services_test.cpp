// The network services on real parts over loopback: a mosquitto broker started here, the box
// simulator, a headless Brenox publishing its traffic, an independent MQTT client, and this
// process subscribing through the same services the window uses.
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <nlohmann/json.hpp>

#include "app_test_env.h"
#include "brenox/db/database_file.h"
#include "fake_box.h"
#include "shell/main_view.h"
#include "shell/root.h"
#include "brenox/live/trace_entry.h"
#include "compose/live_pipeline.h"
#include "live/live_hub.h"
#include "live/live_view.h"
#include "net/credential_store.h"
#include "net/mqtt_client.h"
#include "net/net_services.h"
#include "net/net_texts.h"
#include "net/socket_server.h"
#include "net_process.h"
#include "widgets/show_toast.h"
#include "sim_process.h"

namespace brenox::app {

namespace keys = settings::keys;
using test::Broker;
using test::Child;
using test::Simulator;

namespace {

// Drives traffic through the network services end to end and compares what arrives with what was
// sent. A publisher runs as a child process on the box simulator, with its own settings file; this
// process subscribes through NetServices into a LiveHub, or a plain socket stands in for one end.
// Mirror text and the hub's trace are both reduced to "id|time|data" keys, so two lists are equal
// when frames, bytes and order agree. Subscribers are attached before traffic starts, and a hub is
// finished before its trace is read. The process-wide AppServices is pointed at a fresh store for
// each test and cleared afterwards.
const QStringList kTrafficArgs{"--rate", "400", "--ids", "100,200,300"};

// Messages 0x100, 0x200 and 0x300, received ones.
nlohmann::json testDatabase() {
    // The lists run in parallel: index 1 of each describes 0x200, 8 bytes long, "RX B", with the
    // signal S. The window test reads card counter 0 as 0x100 and counter 1 as 0x200, so the order
    // matters. An identifier that is not listed here, such as 0x999, gives no record in the hub.
    return {
        {"obj_id", {0x100, 0x200, 0x300}},
        {"obj_dlc", {8, 8, 8}},
        {"Header_Map", {"RX A", "RX B", "RX C"}},
        {"Data_Map", {{"S : 8"}, {"S : 8"}, {"S : 8"}}},
        {"Init_Data_Map", {nlohmann::json::array(), nlohmann::json::array(), nlohmann::json::array()}},
        {"node_sender", nlohmann::json::object()}};
}

std::shared_ptr<const db::ParameterCanObj> testModel() {
    // buildParameterCanObj() answers with a text that is empty on success; any other answer turns
    // into a null model, so a half-filled one is not handed out.
    auto m = std::make_shared<db::ParameterCanObj>();
    if (!db::buildParameterCanObj(testDatabase(), false, *m).empty()) return nullptr;
    return m;
}

// A frame as identifier, time text and data bytes: what a mirror line and a trace row share.
QString frameKey(const QString& id, const QString& time, const QString& data) {
    // Trimming removes blanks around the data, so a frame without bytes ends in the bare separator
    // on both sides, as in "0x300|10:00:00.200|".
    return id + "|" + time + "|" + data.trimmed();
}

QStringList mirrorKeys(const QByteArray& text) {
    // "0x100(RX0)/10:00:00.000/01 02" splits at the slashes into three parts; the first is cut at
    // the bracket, which gives the key "0x100|10:00:00.000|01 02".
    QStringList out;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> parts = line.split('/');
        // Skips the empty piece after the last newline and a line still cut in its time, such as
        // "0x300(RX0)/10:0", which has two parts.
        if (parts.size() < 3) continue;
        const QString id = QString::fromLatin1(parts[0].left(parts[0].indexOf('(')));
        out << frameKey(id, QString::fromLatin1(parts[1]), QString::fromLatin1(parts.last()));
    }
    return out;
}

QStringList traceKeys(const live::TraceModel& model) {
    // Walks the trace memory by sequence number from 0, so the keys come out in the order the hub
    // recorded the frames, not sorted by time.
    QStringList out;
    const auto& memory = model.memory();
    for (std::uint64_t seq = 0; seq < memory.frameCount(); ++seq) {
        live::TraceEntry e;
        // A frame the memory cannot return is left out; the list gets shorter and the comparison
        // with the expected one fails.
        if (!memory.find(seq, e)) continue;
        const trace::TraceRow row = live::entryRow(e, {});
        QString id = QString::fromStdString(row[2]);
        // The trace row joins bytes with '-', the mirror line with blanks: "01-02" becomes "01 02"
        // so that both give the same key.
        QString data = QString::fromStdString(row[3]).replace('-', ' ');
        out << frameKey(id.left(id.indexOf('(')), QString::fromStdString(row[1]), data);
    }
    return out;
}

// mosquitto_sub's "QoS retain|payload" output: QoS and retain flag of every message, and the
// mirror lines.
struct SubOutput {
    // One three-character entry for each message, such as "2 0"; a message may carry several
    // mirror lines, so this list can be shorter than the lines.
    QList<QByteArray> flags;
    QByteArray lines;
};
SubOutput parseSub(const QByteArray& out) {
    SubOutput s;
    // Matches the four characters "2 0|" that the subscriber's -F format puts before a payload. A
    // payload of several lines has this head on its first line only, so the following lines are
    // taken as they are.
    static const QRegularExpression head("^[012] [01]\\|");
    for (const QByteArray& line : out.split('\n')) {
        QByteArray l = line;
        if (head.match(QString::fromLatin1(l.left(4))).hasMatch()) {
            s.flags << l.left(3);
            l = l.mid(4);
        }
        // mosquitto_sub ends each message with a newline of its own, which leaves an empty line
        // after a payload that already ends in one. The greeting is dropped because it is no
        // frame.
        if (l.isEmpty() || l == texts::kMqttGreeting.toLatin1()) continue;
        s.lines += l + '\n';
    }
    return s;
}

QString clientIdIn(const QByteArray& output) {
    // The word boundary makes the identifier exactly ten letters or digits: a longer run does not
    // match and gives an empty string, which the caller checks.
    static const QRegularExpression re(
        QRegularExpression::escape(texts::kMqttConnectedPrefix) + "([A-Za-z0-9]{10})\\b");
    auto m = re.match(QString::fromUtf8(output));
    return m.hasMatch() ? m.captured(1) : QString();
}

}  // namespace

// Fixture of the tests; Qt Test calls init() before and cleanup() after each slot. A publisher has
// to be a separate process because AppServices and MqttClientAppl are single instances, so one
// process cannot hold two independent Brenoxes.
class NetServicesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // Declared after dir_ and therefore destroyed before it, while the folder still exists.
    std::unique_ptr<settings::SettingsStore> store_;

    QString mqttTag(quint16 port) const { return QString("127.0.0.1/%1///Room0").arg(port); }

    // Settings of a headless logger on the simulator; `net` sets its services.
    QString publisherSettings(const std::function<void(settings::SettingsStore&)>& net) {
        // The child gets a file in a folder of its own, so what it stores does not mix with
        // store_, which belongs to this process.
        const QString path = dir_->filePath("pub/settings.json");
        QDir().mkpath(dir_->filePath("pub"));
        settings::SettingsStore s(path.toStdString());
        s.init();
        s.setInt(keys::kConnectionType, 1);
        s.setBool(keys::kAutoconnectBo, true);
        s.setString(keys::kValideIpPrefTag, "127.0.0.1");
        // Off unless the test asks for it, so that an MQTT publisher does not open a local port as
        // well.
        s.setBool(keys::kLocalServerEnable, false);
        // Called after the defaults above, so it can override them: the local server tests turn
        // kLocalServerEnable back on here.
        net(s);
        // The child reads the file when it starts, so the settings must be on disk before the path
        // is handed out.
        s.flush();
        return path;
    }

    // The caller owns the process. Child's destructor kills one that still runs, so a check that
    // fails half-way leaves no logger behind.
    std::unique_ptr<Child> headless(const QString& settingsPath, int simPort) {
        return std::make_unique<Child>(
            BRENOX_APP_PATH,
            QStringList{"--headless", "--settings", settingsPath, "--port", QString::number(simPort)});
    }

    // mosquitto_sub on the broker's topic at QoS 2, printing each message's QoS and retain flag.
    std::unique_ptr<Child> independentSubscriber(const Broker& broker) {
        // The child has been started, but may not have subscribed yet. Wait with subscribedCount()
        // before publishing: the messages are not retained, so the broker does not deliver earlier
        // ones to a late subscriber.
        auto sub = std::make_unique<Child>(
            "mosquitto_sub", QStringList{"-h", "127.0.0.1", "-p", QString::number(broker.port()),
                                         "-t", "Room0", "-q", "2", "-F", "%q %r|%p"});
        return sub;
    }

    static bool subscribedCount(const Broker& broker, int n) {
        // The number is a total over the broker's whole log, counting the subscription of this
        // process as well as mosquitto_sub's. A test must therefore pass the sum it expects, not
        // the count of new ones.
        return QTest::qWaitFor([&] { return broker.log().count("Sending SUBACK") >= n; }, 5000);
    }

private Q_SLOTS:
    void init() {
        test::freshStore(dir_, store_);
        auto& s = test::quietServices(*store_);
        s.credentialStore = CredentialStore::inMemory({}, this);
        s.fillDefaults();
    }
    void cleanup() {
        // AppServices outlives the test, while the next init() replaces store_. Clearing the
        // pointers keeps them from referring to objects of a finished test.
        AppServices::instance().store = nullptr;
        AppServices::instance().credentialStore = nullptr;
    }

    // headless publisher -> broker -> this process subscribing, and mosquitto_sub beside it.
    void mqttMirrorReachesSubscribersInOrder() {
        Broker broker(dir_->path(), test::freeLoopbackPort());
        QVERIFY(broker.ready());
        Simulator sim(kTrafficArgs);
        QVERIFY(sim.port());

        store_->setBool(keys::kLocalServerEnable, false);
        store_->setBool(keys::kMqttServerEnable, true);
        // The value for the subscribing role is spelled with a trailing blank in all these tests,
        // unlike "Publish"; keep it when copying.
        store_->setString(keys::kMqttServerVariant, "Subscribe ");
        store_->setString(keys::kMqttServerTag, mqttTag(broker.port()).toStdString());
        QObject owner;
        LiveHub* hub = makeLiveHub(AppServices::instance(), testModel(), nullptr, false, &owner);
        hub->startPeer();
        // Declared after owner and so destroyed before it, as a stack object with a Qt parent must
        // be: in the reverse order the parent would delete an object it did not allocate.
        NetServices net(AppServices::instance(), &owner);
        net.startSubscribing(hub);
        auto sub = independentSubscriber(broker);
        // Two acknowledgements: this process and mosquitto_sub. Both must be in before the
        // publisher starts, or the first lines would be missed and the counts below would differ.
        QVERIFY(subscribedCount(broker, 2));

        auto pub = headless(publisherSettings([&](settings::SettingsStore& s) {
                                s.setBool(keys::kMqttServerEnable, true);
                                s.setString(keys::kMqttServerVariant, "Publish");
                                s.setString(keys::kMqttServerTag, mqttTag(broker.port()).toStdString());
                            }),
                            sim.port());
        QVERIFY2(pub->waitFor(texts::kMqttConnectedPrefix, 10000), pub->output().constData());
        // Lets traffic run long enough for the more than 100 lines demanded below.
        QTest::qWait(1500);
        QCOMPARE(pub->interrupt(), 0);

        // Every line published (the greeting aside) reaches both subscribers.
        static const QRegularExpression publishedLine("MQTT: (\\d+) lines published\n");
        // The summary appears when the publisher ends, so the output is searched after
        // interrupt(), which also collects the last of it.
        const auto m = publishedLine.match(QString::fromUtf8(pub->output()));
        QVERIFY2(m.hasMatch(), pub->output().constData());
        // The publisher's count includes its greeting, which is no mirror line: "601 lines
        // published" leaves 600 to be received.
        const int published = m.captured(1).toInt() - 1;
        QVERIFY(published > 100);
        QStringList expected;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         // Parsed again at each poll because the child's output grows. The last
                         // result stays in expected and is the reference for the trace further
                         // down, so the hub is measured against an independent client.
                         expected = mirrorKeys(parseSub(sub->output()).lines);
                         return expected.size() == published &&
                                hub->records() == quint64(published);
                     },
                     5000),
                 qPrintable(QString("%1 published, %2 and %3 received")
                                .arg(published)
                                .arg(expected.size())
                                .arg(hub->records())));
        const SubOutput got = parseSub(sub->output());
        // QoS 2 (the subscriber asked for 2, so the publication's own QoS shows), no retain.
        QVERIFY(!got.flags.isEmpty());
        // Checked message by message, so a single one sent at another QoS or with the retain flag
        // fails the test.
        for (const QByteArray& f : got.flags) QCOMPARE(f, QByteArray("2 0"));
        // mosquitto_sub was subscribed before the publisher connected, so the greeting has to be
        // the very first thing it prints.
        QVERIFY(sub->output().startsWith("2 0|" + texts::kMqttGreeting.toLatin1()));
        // finish() comes before the trace is read, here and in the other tests that compare
        // traceKeys().
        hub->finish();
        QCOMPARE(traceKeys(hub->traceModel()), expected);

        // MQTT 3.1, keep-alive 120 s, clean session off, for both roles of Brenox.
        const QString log = broker.log();
        // The publisher is another process, so its identifier is read from its output; the
        // subscriber's comes from the client object in this process. The broker's log then shows
        // how each of them connected.
        const QString pubId = clientIdIn(pub->output());
        QVERIFY(!pubId.isEmpty());
        QVERIFY2(log.contains("as " + pubId + " (p1, c0, k120)"), qPrintable(log));
        const QString subId = MqttClientAppl::instance().client()->clientId();
        QVERIFY(log.contains("as " + subId + " (p1, c0, k120)"));
        // MQTT allows one connection for each client identifier: with a shared one the broker
        // would drop the first client when the second connected.
        QVERIFY(pubId != subId);
    }

    // The broker goes away under a running publisher and comes back: the publisher says so,
    // reconnects by itself and sends what it collected meanwhile, in order.
    void brokerRestartIsReportedAndCaughtUp() {
        Broker broker(dir_->path(), test::freeLoopbackPort());
        QVERIFY(broker.ready());
        Simulator sim(kTrafficArgs);
        // The role is not set here, so the test relies on publishing being the default.
        auto pub = headless(publisherSettings([&](settings::SettingsStore& s) {
                                s.setBool(keys::kMqttServerEnable, true);
                                s.setString(keys::kMqttServerTag, mqttTag(broker.port()).toStdString());
                            }),
                            sim.port());
        QVERIFY(pub->waitFor(texts::kMqttConnectedPrefix, 10000));
        QTest::qWait(500);
        // Returns once the broker process has ended or been killed, so the port is free for the
        // start() below. That start uses the same port, which keeps the publisher's tag valid.
        broker.stop();
        QVERIFY(pub->waitFor(texts::kMqttOnDisconnected, 5000));
        QVERIFY(pub->waitFor(texts::kMqttLost, 2000));
        // The outage has to last while the simulator goes on sending, or there would be nothing
        // collected and sentLate would be 0.
        QTest::qWait(1000);
        broker.start();
        // start() sets the ready state anew, so this checks the second start and not the first.
        QVERIFY(broker.ready());
        auto sub = independentSubscriber(broker);
        // One is enough: the publisher does not subscribe, so the only acknowledgement is
        // mosquitto_sub's.
        QVERIFY(subscribedCount(broker, 1));
        // waitFor() searches the output from its beginning. The text for coming back must
        // therefore differ from the one for the first connection, which is already there.
        QVERIFY2(pub->waitFor(texts::kMqttBackPrefix, 15000), pub->output().constData());
        QTest::qWait(600);
        QCOMPARE(pub->interrupt(), 0);

        static const QRegularExpression late(QRegularExpression::escape(texts::kMqttBackPrefix) +
                                             "(\\d+) lines sent late");
        const auto m = late.match(QString::fromUtf8(pub->output()));
        QVERIFY(m.hasMatch());
        const int sentLate = m.captured(1).toInt();
        QVERIFY(sentLate > 0);
        QStringList lines;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         lines = mirrorKeys(parseSub(sub->output()).lines);
                         // At least as many, not exactly: lines published live after the
                         // reconnection arrive behind the late ones.
                         return lines.size() >= sentLate;
                     },
                     5000),
                 qPrintable(QString("%1 sent late, %2 received").arg(sentLate).arg(lines.size())));
        // In the order of the box's time stamps: nothing was sent out of turn.
        QStringList times;
        // Takes the middle field of the key: "0x100|10:00:00.000|01" gives "10:00:00.000". The
        // parts have leading zeros, so sorting the texts sorts the times, and an equal list means
        // nothing overtook.
        for (const QString& k : lines) times << k.section('|', 1, 1);
        QStringList sorted = times;
        std::stable_sort(sorted.begin(), sorted.end());
        QCOMPARE(times, sorted);
    }

    // Without a broker the publisher sends nothing, raises nothing, and the user is told.
    void unreachableBrokerIsToldAndPublishesNothing() {
        // The probe that found the port is closed again on return, so nothing listens there and
        // the connection cannot succeed.
        const quint16 nobody = test::freeLoopbackPort();
        store_->setBool(keys::kLocalServerEnable, false);
        store_->setBool(keys::kMqttServerEnable, true);
        store_->setString(keys::kMqttServerTag, mqttTag(nobody).toStdString());
        NetServices net(AppServices::instance());
        // The spy is attached before the start, so a toast raised at once is caught too.
        QSignalSpy toast(&net, &NetServices::toast);
        net.startPublishing();
        QVERIFY(toast.wait(15000));
        QVERIFY(toast[0][0].toString().contains(QString("127.0.0.1:%1").arg(nobody)));
        QVERIFY(!net.publisher());
        // The call is itself the check: without a publisher it has to return without raising
        // anything.
        net.fncAddWriteToCloud("0x100(RX0)/10:00:00.000/01\n");
    }

    // A headless logger's local server: two clients get the same lines, the later one from
    // where it joined, in the mirror's line form.
    void localServerClientsGetTheSameLines() {
        Simulator sim(kTrafficArgs);
        const quint16 port = test::freeLoopbackPort();
        auto pub = headless(publisherSettings([&](settings::SettingsStore& s) {
                                s.setBool(keys::kLocalServerEnable, true);
                                s.setString(keys::kLocalServerPort, std::to_string(port));
                            }),
                            sim.port());
        // This wait connects a probe socket, so the server briefly has another client before the
        // two below.
        QVERIFY(test::waitForListener(port, 8000));
        QTcpSocket a, b;
        QByteArray gotA, gotB;
        connect(&a, &QTcpSocket::readyRead, this, [&] { gotA += a.readAll(); });
        connect(&b, &QTcpSocket::readyRead, this, [&] { gotB += b.readAll(); });
        // a connects first, so it may receive lines that b misses, but not the other way round;
        // the suffix check below rests on this.
        a.connectToHost(QHostAddress::LocalHost, port);
        b.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(a.waitForConnected(2000) && b.waitForConnected(2000));
        QTest::qWait(1500);
        QCOMPARE(pub->interrupt(), 0);
        QTest::qWait(200);
        // Takes what is still buffered after the publisher has ended, on top of what the readyRead
        // handlers collected.
        gotA += a.readAll();
        gotB += b.readAll();
        QVERIFY(gotB.size() > 1000);
        QVERIFY(gotA.endsWith(gotB));
        // The later client must start at the beginning of a line. With 5000 bytes for a and 4200
        // for b, the byte at index 799 of a has to be a newline. Equal sizes are tested first,
        // since the index would be -1.
        QVERIFY(gotA.size() == gotB.size() || gotA[gotA.size() - gotB.size() - 1] == '\n');
        // Accepts milliseconds or microseconds, and an empty data part, so
        // "0x300(RX0)/10:00:00.200/" passes.
        static const QRegularExpression form(
            "^0x[0-9A-F]{2,}\\(RX0\\)/\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(\\d{3})?/"
            "([0-9A-F]{2}( [0-9A-F]{2})*)?$");
        for (const QByteArray& line : gotB.split('\n'))
            if (!line.isEmpty()) QVERIFY2(form.match(QString::fromLatin1(line)).hasMatch(), line);
        QVERIFY(gotB.endsWith('\n'));
    }

    // A port in use leaves the server off; the logger goes on receiving from the box.
    void localServerPortInUse() {
        Simulator sim(kTrafficArgs);
        // Keeps its port bound until the test ends, so the logger's own attempt to listen there
        // must fail.
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        auto pub = headless(publisherSettings([&](settings::SettingsStore& s) {
                                s.setBool(keys::kLocalServerEnable, true);
                                s.setString(keys::kLocalServerPort, std::to_string(holder.serverPort()));
                            }),
                            sim.port());
        QVERIFY(pub->waitFor(QString("local server: 127.0.0.1:%1 not bound").arg(holder.serverPort()),
                             8000));
        // Needs a count that does not start with 0, so a status of "0 records" does not pass as
        // traffic.
        static const QRegularExpression flowing("\\| [1-9]\\d* records");
        QVERIFY(QTest::qWaitFor(
            [&] { return flowing.match(QString::fromUtf8(pub->output())).hasMatch(); }, 8000));
        QCOMPARE(pub->interrupt(), 0);
    }

    // The subscriber joins lines cut between chunks; lines that do not read are skipped.
    void localSubscriberShowsTheLinesInOrder() {
        QTcpServer peer;
        QVERIFY(peer.listen(QHostAddress::LocalHost, 0));
        store_->setString(keys::kLocalServerVariant, "Subscribe ");
        store_->setString(keys::kLocalServerPort, std::to_string(peer.serverPort()));
        QObject owner;
        LiveHub* hub = makeLiveHub(AppServices::instance(), testModel(), nullptr, false, &owner);
        hub->startPeer();
        NetServices net(AppServices::instance(), &owner);
        net.startSubscribing(hub);
        QVERIFY(peer.waitForNewConnection(5000));
        QTcpSocket* s = peer.nextPendingConnection();
        // The first chunk ends in "0x2" and the second begins with "00(RX0)", which together make
        // 0x200. The text line cannot be read and 0x999 is not in the model, so three records
        // remain of five lines.
        const QByteArray chunks[] = {
            "0x100(RX0)/10:00:00.000/01 02\n0x2",
            "00(RX0)/10:00:00.100/0A\nnot a frame\n0x999(RX0)/10:00:00.150/05\n",
            // No data: the box's "no answer", shown without bytes.
            "0x300(RX0)/10:00:00.200/\n"};
        for (const QByteArray& c : chunks) {
            s->write(c);
            s->flush();
            // The pause keeps the chunks apart; written back to back, TCP could deliver them as
            // one, and the joining would go untested.
            QTest::qWait(50);
        }
        QVERIFY(QTest::qWaitFor([&] { return hub->records() == 3; }, 3000));
        hub->finish();
        QCOMPARE(traceKeys(hub->traceModel()),
                 (QStringList{"0x100|10:00:00.000|01 02", "0x200|10:00:00.100|0A",
                              "0x300|10:00:00.200|"}));
    }

    // The window in a subscribing role: no box, the peer's lines on the cards and in the trace.
    void windowSubscriberShowsThePeersTraffic() {
        // Comes first because the path read just below is taken from the store it prepares.
        test::useWorkFolder(*store_, *dir_);
        // Where the start-up puts the work folder's database files.
        const std::filesystem::path local =
            std::filesystem::path(store_->stringOr(keys::kApplWorkLocalPath, "")) / "localFiles" /
            "Brenox_data";
        std::filesystem::create_directories(local);
        // An empty string means the file was written. Its name "net_test" has to match the two
        // settings below, by which the window finds the database.
        QCOMPARE(db::writeDatabaseFile(db::databaseFilePath(local, "net_test"), testDatabase(),
                                       db::databasePassword(*store_)),
                 std::string());
        store_->setString(keys::kApplLocalPath, local.string());
        store_->setStringList(keys::kCanDatabases, {"net_test"});
        store_->setString(keys::kCanDatabasesSelected, "net_test");
        QTcpServer peer;
        QVERIFY(peer.listen(QHostAddress::LocalHost, 0));
        store_->setString(keys::kLocalServerVariant, "Subscribe ");
        store_->setString(keys::kLocalServerPort, std::to_string(peer.serverPort()));

        // Built after the settings are complete, so the start-up already finds the subscribing
        // role, the port and the database.
        RestartableRoot root(AppServices::instance());
        root.resize(1000, 820);
        MyHomePage* home = test::startHome(root);
        QVERIFY(home);
        QVERIFY(QTest::qWaitFor([&] { return peer.hasPendingConnections(); }, 5000));
        QTcpSocket* s = peer.nextPendingConnection();
        s->write("0x100(RX0)/10:00:00.000/01\n0x200(RX0)/10:00:00.050/02\n"
                 "0x100(RX0)/10:00:00.100/03\n");
        QVERIFY(QTest::qWaitFor(
            [&] { return home->liveHub() && home->liveHub()->records() == 3; }, 5000));
        LiveHub* hub = home->liveHub();
        QVERIFY(home->cardsPage());
        // Three lines came in, two for 0x100 and one for 0x200.
        QCOMPARE(hub->cards()->counter(0), std::uint64_t(2));
        QCOMPARE(hub->cards()->counter(1), std::uint64_t(1));
        // The status counts the peer's messages as it counts the box's.
        QCOMPARE(hub->messagesSeen(), std::size_t(2));
        QVERIFY(!hub->port());

        // The server goes and comes back: the window says so, and the traffic resumes.
        const quint16 port = peer.serverPort();
        s->close();
        peer.close();
        QTRY_VERIFY_WITH_TIMEOUT(ShowToast::current().contains("closed the connection"), 5000);
        QVERIFY(peer.listen(QHostAddress::LocalHost, port));
        QVERIFY(QTest::qWaitFor([&] { return peer.hasPendingConnections(); }, 10000));
        s = peer.nextPendingConnection();
        QTRY_VERIFY_WITH_TIMEOUT(ShowToast::current().contains("connected: receiving"), 5000);
        s->write("0x200(RX0)/10:00:02.000/04\n");
        // The records go on from 3 to 4: a reconnection does not clear what was received earlier.
        QVERIFY(QTest::qWaitFor([&] { return hub->records() == 4; }, 5000));
        QCOMPARE(hub->cards()->counter(1), std::uint64_t(2));
        hub->finish();
        QCOMPARE(traceKeys(hub->traceModel()),
                 (QStringList{"0x100|10:00:00.000|01", "0x200|10:00:00.050|02",
                              "0x100|10:00:00.100|03", "0x200|10:00:02.000|04"}));
    }

    // Nobody listens on the port, so the first attempt is refused, and the first toast must carry
    // that reason. The hub is not started because no line can arrive.
    void localSubscriberWithoutServerShowsTheError() {
        store_->setString(keys::kLocalServerVariant, "Subscribe ");
        store_->setString(keys::kLocalServerPort, std::to_string(test::freeLoopbackPort()));
        QObject owner;
        LiveHub* hub = makeLiveHub(AppServices::instance(), testModel(), nullptr, false, &owner);
        NetServices net(AppServices::instance(), &owner);
        QSignalSpy toast(&net, &NetServices::toast);
        net.startSubscribing(hub);
        QVERIFY(toast.wait(9000));
        QVERIFY2(toast[0][0].toString().contains("refused", Qt::CaseInsensitive),
                 qPrintable(toast[0][0].toString()));
        QCOMPARE(toast[0][1].toInt(), 10);
    }

    // The server closes and comes back: the subscriber says so, retries with growing waits,
    // saying each attempt, and takes the traffic again; a line cut by the close is dropped.
    void localSubscriberReconnectsWhenTheServerIsBack() {
        // Chosen in advance, since the second server has to listen on the port already stored in
        // the settings.
        const quint16 port = test::freeLoopbackPort();
        auto peer = std::make_unique<QTcpServer>();
        QVERIFY(peer->listen(QHostAddress::LocalHost, port));
        store_->setString(keys::kLocalServerVariant, "Subscribe ");
        store_->setString(keys::kLocalServerPort, std::to_string(port));
        QObject owner;
        LiveHub* hub = makeLiveHub(AppServices::instance(), testModel(), nullptr, false, &owner);
        hub->startPeer();
        NetServices net(AppServices::instance(), &owner);
        QStringList toasts;
        connect(&net, &NetServices::toast, this, [&](const QString& t, int) { toasts << t; });
        net.startSubscribing(hub);
        QVERIFY(QTest::qWaitFor([&] { return peer->hasPendingConnections(); }, 5000));
        QTcpSocket* s = peer->nextPendingConnection();
        // A pending connection on the server's side does not mean that the client has handled it
        // yet, so its own state is awaited before anything is written.
        QVERIFY(QTest::qWaitFor([&] { return net.peerState() == texts::kPeerSubscribed; }, 3000));
        // Two complete lines and the start of a third, "0x300(RX0)/10:0", which the close below
        // cuts off for good.
        s->write("0x100(RX0)/10:00:00.000/01\n0x200(RX0)/10:00:00.100/0A\n0x300(RX0)/10:0");
        s->flush();
        QVERIFY(QTest::qWaitFor([&] { return hub->records() == 2; }, 3000));

        s->close();
        peer->close();
        QVERIFY(QTest::qWaitFor([&] { return net.peerState() == texts::kPeerClosed; }, 3000));
        QVERIFY2(toasts.last().contains("closed the connection"), qPrintable(toasts.join('\n')));
        // Away: refused attempts, each said, the waits growing (1 s, then 2 s).
        QVERIFY(QTest::qWaitFor([&] { return !toasts.filter("(attempt 2)").isEmpty(); }, 6000));
        QVERIFY2(toasts.filter("not reached").size() >= 1, qPrintable(toasts.join('\n')));
        QVERIFY2(toasts.filter("Next attempt in 2 s").size() == 1, qPrintable(toasts.join('\n')));
        // After a lost connection the state stays "closed" through the failed attempts; the
        // retrying state belongs to a server that has not been reached yet, as the headless test
        // shows.
        QCOMPARE(net.peerState(), texts::kPeerClosed);

        // The accepted socket is a child of the old server and is deleted with it here, so s must
        // not be used until it is taken from the new one.
        peer = std::make_unique<QTcpServer>();
        QVERIFY(peer->listen(QHostAddress::LocalHost, port));
        QVERIFY(QTest::qWaitFor([&] { return peer->hasPendingConnections(); }, 10000));
        s = peer->nextPendingConnection();
        QVERIFY(QTest::qWaitFor([&] { return net.peerState() == texts::kPeerSubscribed; }, 3000));
        QVERIFY2(toasts.last().contains("connected"), qPrintable(toasts.join('\n')));
        // The first line is a bare remainder. Had the cut "0x300(RX0)/10:0" been kept, the two
        // would be glued into one line. The second line alone gives a record, which makes 3.
        s->write("00(RX0)/10:00:01.000/02\n0x100(RX0)/10:00:01.100/03\n");
        s->flush();
        QVERIFY(QTest::qWaitFor([&] { return hub->records() == 3; }, 3000));
        hub->finish();
        QCOMPARE(traceKeys(hub->traceModel()),
                 (QStringList{"0x100|10:00:00.000|01", "0x200|10:00:00.100|0A",
                              "0x100|10:00:01.100|03"}));
    }

    // Headless: a server absent at start is waited for, and its restart is followed, each
    // state on the status line.
    void headlessSubscriberFollowsTheServer() {
        const quint16 port = test::freeLoopbackPort();
        const QString path = publisherSettings([&](settings::SettingsStore& st) {
            st.setBool(keys::kLocalServerEnable, true);
            st.setString(keys::kLocalServerVariant, "Subscribe ");
            st.setString(keys::kLocalServerPort, std::to_string(port));
        });
        // No --port is passed, because a subscriber has no box.
        Child app(BRENOX_APP_PATH, {"--headless", "--settings", path});
        QVERIFY(app.waitFor("Connection refused. Next attempt in 1 s.", 8000));
        QVERIFY(app.waitFor(texts::kPeerRetrying + " |", 4000));
        QTcpServer peer;
        QVERIFY(peer.listen(QHostAddress::LocalHost, port));
        QVERIFY(QTest::qWaitFor([&] { return peer.hasPendingConnections(); }, 10000));
        QTcpSocket* s = peer.nextPendingConnection();
        QVERIFY(app.waitFor("connected: receiving", 4000));
        QVERIFY(app.waitFor(texts::kPeerSubscribed + " |", 4000));
        s->close();
        peer.close();
        QVERIFY(app.waitFor("closed the connection", 4000));
        QVERIFY(app.waitFor(texts::kPeerClosed + " |", 4000));
        // The first retry after the close: the count of retries started over when connected.
        QVERIFY(QTest::qWaitFor([&] { return app.output().count("(attempt 1)") >= 2; }, 4000));
        QCOMPARE(app.interrupt(), 0);
    }

    // A client that stops reading is dropped once far behind; the reading one misses nothing.
    void slowLocalClientIsDropped() {
        const quint16 port = test::freeLoopbackPort();
        store_->setString(keys::kLocalServerPort, std::to_string(port));
        Server server(*store_);
        QSignalSpy started(&server, &Server::started);
        server.start();
        QVERIFY(started.wait(2000));
        QVERIFY(server.running());
        QTcpSocket fast, slow;
        qint64 fastBytes = 0;
        connect(&fast, &QTcpSocket::readyRead, this, [&] { fastBytes += fast.readAll().size(); });
        // With a buffer of one byte and nobody reading, the socket stops taking data; the system's
        // buffers fill up and the rest piles up in the server.
        slow.setReadBufferSize(1);
        fast.connectToHost(QHostAddress::LocalHost, port);
        slow.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(fast.waitForConnected(2000) && slow.waitForConnected(2000));
        // Both must be registered before the first broadcast, or the fast client's byte count
        // could not equal what was sent.
        QVERIFY(QTest::qWaitFor([&] { return server.clientCount() == 2; }, 2000));
        const QByteArray chunk(256 * 1024, 'x');
        qint64 sent = 0;
        // Stops as soon as a client is dropped. The upper limit is 400 chunks of 256 KiB, 100 MiB
        // in all; if both clients are still there by then, the check below fails.
        for (int i = 0; i < 400 && server.clientCount() == 2; ++i) {
            server.broadCast(chunk);
            sent += chunk.size();
            // Runs the event loop, without which the server could not write nor the fast client
            // read.
            QTest::qWait(2);
        }
        QCOMPARE(server.clientCount(), 1);
        // Equality covers the chunks sent around the moment of the drop: losing one client must
        // not cost the other a byte.
        QVERIFY(QTest::qWaitFor([&] { return fastBytes == sent; }, 10000));
        // A client that leaves is released, not written to for ever.
        fast.disconnectFromHost();
        QVERIFY(QTest::qWaitFor([&] { return server.clientCount() == 0; }, 3000));
    }
};

}  // namespace brenox::app

// Gives the tests a QApplication, which the window test needs. The class is declared in this
// source file, so its moc output has to be included here as well.
QTEST_MAIN(brenox::app::NetServicesTest)
#include "net_services_test.moc"
