// The application shell on the offscreen platform: real widgets, a real settings store in a
// temporary folder, and a stand-in box on a loopback TCP socket that decrypts what it gets.

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include "app_services.h"
#include "brenox/link/envelope.h"
#include "brenox/link/record.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "fake_box.h"
#include "compose/box_connector.h"
#include "link/appl_port.h"
#include "link/socket_connection.h"
#include "live/live_view.h"
#include "serial/serial_port.h"
#include "shell/home_page.h"
#include "shell/main_view.h"
#include "shell/root.h"
#include "shell/theme_switcher.h"
#include "widgets/show_toast.h"

using namespace brenox;
using namespace brenox::app;
namespace keys = brenox::settings::keys;

namespace {

using test::FakeBox;
using test::startHome;

// Returns the bytes of one record, ready to be joined with others into a stream. QByteArray copies
// them, so the result does not depend on the local `r`.
QByteArray record(std::uint32_t id, std::uint64_t t = 1, std::vector<std::uint8_t> data = {}) {
    auto r = link::encodeRecord({id, t, data, 0, true, data.empty() ? 8 : -1});
    return QByteArray(reinterpret_cast<const char*>(r.data()), int(r.size()));
}

}  // namespace

// Each test drives the application through the AppServices singleton, whose hooks init() replaces:
// folder pickers, opened folders, saved settings files and waits end up in the members below
// instead of reaching the desktop. Slots ending in _data supply the rows for the slot of the same
// name.
class AppShellTest : public QObject {
    Q_OBJECT

private:
    // The folder is declared before the store, so at destruction the store goes first, while its
    // folder still exists.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<settings::SettingsStore> store_;
    QStringList opened_;
    int settingsFileWrites_ = 0;
    // Requested waits in ms, in order, without the hand-over wait and the 30 ms one.
    QList<int> waits_;
    // The continuation of a 2000 ms wait, kept here while holdTwoSeconds_ is set. The test calls
    // it to let that wait end.
    std::function<void()> heldWait_;
    bool holdTwoSeconds_ = false;

    settings::SettingsStore& store() { return *store_; }

    // The window's way to the box on `screen`: the port, the dialogs and the messages on it.
    struct Window {
        // The connector is built from the port and the chooser, and members are initialised in
        // declaration order, so it has to come last.
        ApplPort port;
        DialogBoxChooser chooser;
        BoxConnector connector;
        Window(QWidget& screen, int type = 1)
            : port(AppServices::instance(), type),
              chooser(AppServices::instance(), &screen),
              connector(AppServices::instance(), port, chooser, messagesOn(screen), true) {}
        // The callbacks hold `screen` by reference, so the widget must outlive the window's
        // connector. The tests declare the screen first for that reason.
        static ConnectorMessages messagesOn(QWidget& screen) {
            ConnectorMessages m;
            m.say = [&screen](const QString& text, int s) { ShowToast::showToast(text, &screen, s); };
            m.permission = [&screen](const QString& text, const QString& command) {
                showSnack(&screen, text, 60, command);
            };
            return m;
        }
    };

    // A work folder that exists, so start-up goes straight to the home page.
    void useWorkFolder() { test::useWorkFolder(store(), *dir_); }
    // Wi-Fi with auto-connect to the stand-in box.
    void useBox(FakeBox& box) { test::useBox(store(), box); }

    // The live view of the current home page greeted the box (every home page greets once).
    bool greeted(RestartableRoot& root, FakeBox& box) {
        // Looks up the view and the page afresh on each poll, because a restart replaces both. The
        // greeting count must equal the number of builds: after one restart, two greetings are
        // expected.
        return QTest::qWaitFor([&] {
            auto* home = root.mainView() ? root.mainView()->homePage() : nullptr;
            return home && home->liveView() && box.count("BRENOXHELLOBOXZ") == root.builds();
        });
    }

private Q_SLOTS:
    void init() {
        test::freshStore(dir_, store_);
        auto& s = AppServices::instance();
        // Assigning a fresh object drops hooks of the previous test, some of which captured locals
        // that no longer exist. It has to happen before the store and the hooks below are set.
        s = AppServices{};
        s.store = store_.get();
        // This value also serves as a mark: the wait hook below recognises the hand-over wait by
        // it.
        s.handOverMs = 10;
        opened_.clear();
        settingsFileWrites_ = 0;
        waits_.clear();
        heldWait_ = nullptr;
        holdTwoSeconds_ = false;
        s.openFolder = [this](const QString& p) { opened_ << p; };
        s.saveSettingsFile = [this] { ++settingsFileWrites_; };
        // An empty path stands for a cancelled picker, so no test opens a real file dialog by
        // accident.
        s.pickWorkFolder = [](QWidget*) { return QString(); };
        // No wait takes its real time. The continuation is posted with a zero timer, so it still
        // runs from the event loop and not inside the caller, as it would with a real delay.
        s.wait = [this](int ms, QObject* ctx, std::function<void()> then) {
            // These short waits are left out of waits_, so the expected lists in the tests need
            // not name them.
            if (ms == AppServices::instance().handOverMs || ms == 30) {
                QTimer::singleShot(0, ctx, then);
                return;
            }
            waits_ << ms;
            // A held continuation may be called after its context object is gone. The QPointer is
            // null by then, and the call does nothing.
            QPointer<QObject> guard(ctx);
            auto run = [guard, then] {
                if (guard) then();
            };
            if (ms == 2000 && holdTwoSeconds_)
                heldWait_ = run;
            else
                QTimer::singleShot(0, ctx, run);
        };
        // Called after the test's own hooks are in place, to complete the remaining services.
        s.fillDefaults();
    }

    void cleanup() {
        // The store is flushed while its temporary folder is still there. The pointer is cleared
        // because the next init() replaces the store it refers to.
        store_->flush();
        AppServices::instance().store = nullptr;
    }

    // Walks through a first start: the default theme is stored, the folder dialog cannot be
    // dismissed, and choosing a folder leads to the home page.
    void firstStartWithEmptyStore() {
        // Each picker call takes one entry: the first click on OK is a cancelled choice, the
        // second returns the data folder. A third call would find the list empty.
        QStringList picks = {QString(), dir_->filePath("data")};
        QDir().mkpath(dir_->filePath("data"));
        AppServices::instance().pickWorkFolder = [&picks](QWidget*) { return picks.takeFirst(); };

        RestartableRoot root(AppServices::instance());
        root.show();
        QCOMPARE(root.windowTitle(), QString("Brenox"));
        QCOMPARE(QString::fromStdString(store().stringOr(keys::kApplTheme, "")), QString("light"));
        auto* switcher = root.findChild<ThemeSwitcher*>();
        QVERIFY(switcher);
        QCOMPARE(switcher->theme().primary, 0xFF9DB7EEu);
        QCOMPARE(root.width(), 1200);

        WorkFolderDialog* dialog = nullptr;
        // The assignment inside the condition keeps the dialog pointer once the poll succeeds.
        QVERIFY(QTest::qWaitFor([&] { return (dialog = root.findChild<WorkFolderDialog*>()); }));
        auto* ok = dialog->findChild<QPushButton*>("workFolderOk");
        QVERIFY(root.mainView()->currentWidget() == root.mainView()->splash());

        // Cancelled picker: the dialog stays and nothing is stored.
        ok->click();
        QVERIFY(dialog->isVisible());
        QVERIFY(!store().getString(keys::kApplWorkLocalPath));
        dialog->reject();  // no other way out
        QVERIFY(dialog->isVisible());

        // The application works in a Brenox_data folder below the picked one, so the paths checked
        // here are longer than the path the picker returned.
        ok->click();
        QString work = dir_->filePath("data/Brenox_data");
        QCOMPARE(QString::fromStdString(store().stringOr(keys::kApplWorkLocalPath, "")), work);
        QCOMPARE(QString::fromStdString(store().stringOr(keys::kApplLocalPath, "")),
                 work + "/localFiles/Brenox_data");
        QCOMPARE(opened_, QStringList{work});
        QVERIFY(QTest::qWaitFor([&] { return root.mainView()->homePage() != nullptr; }));
        QVERIFY(root.mainView()->currentWidget() == root.mainView()->homePage());
        QVERIFY(QDir(work + "/Diagnose_Files").exists());
        // Then the demo database of the CAN variant becomes the model.
        QVERIFY(startHome(root));
        QCOMPARE(store().getStringList(keys::kCanDatabases).value_or(settings::StringList{}),
                 settings::StringList{"demo_can"});
    }

    // A reset must wipe the settings but leave folders alone that the application did not create.
    // The file written here is the witness: it has to exist after the reset.
    void splashDoubleClickResetsButSparesForeignFolders() {
        QString foreign = dir_->filePath("home/Documents");
        QDir().mkpath(foreign);
        QFile keep(foreign + "/thesis.txt");
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.write("keep");
        keep.close();
        store().setString(keys::kApplLocalPath, foreign.toStdString());
        store().setString(keys::kApplWorkLocalPath, dir_->filePath("home").toStdString());
        store().setString(keys::kApplTheme, "dark");

        // The home page never comes: the stored work folder is not ours, and no folder is picked.
        RestartableRoot root(AppServices::instance());
        root.show();
        // The double click on the splash title is what opens the reset dialog.
        QTest::mouseDClick(root.mainView()->splash()->title(), Qt::LeftButton);
        QMessageBox* box = nullptr;
        QVERIFY(
            QTest::qWaitFor([&] { return (box = root.findChild<QMessageBox*>("resetDialog")); }));
        // It says before the wipe what goes: here no folder, since neither is ours.
        QVERIFY(!box->informativeText().contains(foreign));
        QVERIFY2(box->informativeText().startsWith("No folder of saved data is deleted"),
                 qPrintable(box->informativeText()));
        // Taken before the click, since the reset rebuilds the view and the test compares against
        // this number.
        int builds = root.builds();
        box->button(QMessageBox::Reset)->click();
        QTRY_COMPARE(root.builds(), builds + 1);
        QVERIFY(QFile::exists(foreign + "/thesis.txt"));
        // Cleared, then the new start-up view wrote the default theme again.
        QCOMPARE(store().getKeys(), std::vector<std::string>{std::string(keys::kApplTheme)});
    }

    // A stored colour index of 3 is used at the start. Switching to dark replaces the primary
    // colour, stores the theme and sets the index to -1.
    void themeToggle() {
        useWorkFolder();
        store().setInt(keys::kColorPar, 3);
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = startHome(root);
        QVERIFY(home);
        auto* switcher = root.findChild<ThemeSwitcher*>();
        QCOMPARE(switcher->theme().primary, 0xFFFF9800u);
        home->findChild<QCheckBox*>()->click();
        QVERIFY(switcher->theme().isDark);
        QCOMPARE(switcher->theme().primary, 0xFF00A086u);
        QCOMPARE(QString::fromStdString(store().stringOr(keys::kApplTheme, "")), QString("dark"));
        QCOMPARE(store().intOr(keys::kColorPar, 0), -1);
    }

    // The rows differ in waits and file writes. A box reset with unchanged settings waits 2000 ms
    // and then 1000 ms; with changed settings the first wait is replaced by one write of the
    // settings file. Without a box reset there is neither.
    void restartAppl_data() {
        QTest::addColumn<bool>("resetBox");
        QTest::addColumn<bool>("configChanged");
        QTest::addColumn<QList<int>>("waits");
        QTest::addColumn<int>("settingsFileWrites");
        QTest::newRow("no box reset") << false << true << QList<int>{} << 0;
        QTest::newRow("box reset, settings unchanged")
            << true << false << QList<int>{2000, 1000} << 0;
        QTest::newRow("box reset, settings changed") << true << true << QList<int>{1000} << 1;
    }

    void restartAppl() {
        QFETCH(bool, resetBox);
        QFETCH(bool, configChanged);
        QFETCH(QList<int>, waits);
        QFETCH(int, settingsFileWrites);
        FakeBox box;
        useBox(box);
        useWorkFolder();
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = startHome(root);
        QVERIFY(home);
        root.resize(1000, 820);
        store().setBool(keys::kConfigChanger, configChanged);
        holdTwoSeconds_ = true;
        // Start-up has already produced waits and commands. Both lists are emptied so that the
        // checks below see only what the restart causes.
        waits_.clear();
        box.commands.clear();
        // The start command may have arrived before the list was cleared, so an open connection is
        // accepted as well.
        QVERIFY(QTest::qWaitFor([&] { return box.received("START_SENDING") || box.connected(); }));
        QVERIFY(QTest::qWaitFor([&] { return home->port()->hasTransport(); }));
        int builds = root.builds();

        home->restartAppl(resetBox);
        // Filled only in the row that waits 2000 ms. The hook stores the continuation during
        // restartAppl() itself, so it can be tested right after the call.
        if (heldWait_) {
            // Nothing goes to the box before the 2-second wait is over.
            QTest::qWait(50);
            QVERIFY(!box.received("RESET_COMMAND"));
            heldWait_();
        }
        QVERIFY(QTest::qWaitFor([&] { return root.builds() == builds + 1; }));
        QCOMPARE(waits_, waits);
        QCOMPARE(settingsFileWrites_, settingsFileWrites);
        // A box reset clears the changed mark; a plain restart leaves it as the row set it.
        QCOMPARE(store().boolOr(keys::kConfigChanger, true), resetBox ? false : configChanged);
        QCOMPARE(store().doubleOr(keys::kContextWidth, 0), 1000.0);
        QCOMPARE(store().doubleOr(keys::kContextHeigth, 0), 820.0);
        // The command crosses a socket and may arrive after the rebuild, so its arrival is polled.
        if (resetBox)
            QVERIFY(QTest::qWaitFor([&] { return box.received("RESET_COMMAND"); }));
        else
            QVERIFY(!box.received("RESET_COMMAND"));
    }

    // The first two rows fail in different places: letters are marked in the field while typing,
    // whereas three number groups pass there and are turned down only after OK. The last two use
    // the same valid address with and without a listener.
    void ipDialog_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("boxListens");
        QTest::addColumn<bool>("fieldError");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("socket");
        QTest::newRow("letters") << "box.local" << false << true << "Enter Valid IP Adress"
                                 << false;
        QTest::newRow("three parts")
            << "192.168.5" << false << false << "Enter Valid IP Adress" << false;
        QTest::newRow("box answers")
            << "127.0.0.1" << true << false << "connected to ZurazaZur 127.0.0.1" << true;
        QTest::newRow("nobody there")
            << "127.0.0.1" << false << false << "ZurazaZur 127.0.0.1 not available" << false;
    }

    void ipDialog() {
        QFETCH(QString, address);
        QFETCH(bool, boxListens);
        QFETCH(bool, fieldError);
        QFETCH(QString, toast);
        QFETCH(bool, socket);
        QTcpServer server;
        // Port 0 lets the system choose a free port. Closing the server afterwards leaves a port
        // number on which nothing listens, so the connection attempt fails quickly.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        AppServices::instance().boxPort = server.serverPort();
        if (!boxListens) server.close();
        store().setBool(keys::kAutoconnectBo, true);

        // Auto connect on but no address stored: the connector asks the dialog.
        QWidget screen;
        screen.resize(800, 600);
        screen.show();
        Window window(screen);
        // The spy must exist before connectBox(), or an early finished signal would be missed.
        QSignalSpy done(&window.connector, &BoxConnector::finished);
        window.connector.connectBox();
        SocketConnection* dialog = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (dialog = screen.findChild<SocketConnection*>()); }));
        QCOMPARE(dialog->addressField()->text(), QString("192.168.5.1"));
        QVERIFY(!dialog->stationMode()->isChecked());
        dialog->addressField()->setText(address);
        QCOMPARE(dialog->fieldError()->isVisible(), fieldError);
        dialog->okButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 5000);
        QCOMPARE(done.at(0).at(0).toBool(), socket);
        QCOMPARE(window.port.hasTransport(), socket);
        QCOMPARE(ShowToast::current(), toast);
        // Only the two address errors give this toast, so validity can be read from it without
        // another column.
        bool valid = toast != "Enter Valid IP Adress";
        // A valid address is stored even if no box answers there; an invalid one is not stored.
        QCOMPARE(QString::fromStdString(store().stringOr(keys::kValideIpPrefTag, "")),
                 valid ? address : QString());
        // Auto connect is switched off only after a valid address failed. In the two rows with a
        // bad address no attempt counts, so it stays on.
        QCOMPARE(store().boolOr(keys::kAutoconnectBo, true), !valid || socket);
    }

    // The stored address is tried without a dialog. Its failure must turn auto connect off, so
    // that the second attempt on the same connector shows the address dialog.
    void autoConnectFailureSwitchesAutoConnectOff() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        AppServices::instance().boxPort = server.serverPort();
        server.close();
        store().setBool(keys::kAutoconnectBo, true);
        store().setString(keys::kValideIpPrefTag, "127.0.0.1");
        QWidget screen;
        screen.show();
        Window window(screen);
        QSignalSpy done(&window.connector, &BoxConnector::finished);
        window.connector.connectBox();
        // wait() looks for a signal emitted from now on, so this relies on the failure being
        // reported through the event loop and not inside connectBox().
        QVERIFY(done.wait(5000));
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(ShowToast::current(), QString("ZurazaZur 127.0.0.1 not available"));
        QCOMPARE(store().boolOr(keys::kAutoconnectBo, true), false);
        // The next attempt asks for the address.
        window.connector.connectBox();
        QVERIFY(QTest::qWaitFor([&] { return screen.findChild<SocketConnection*>() != nullptr; }));
    }

    // Covers two failures on the serial path: a port that cannot be opened, and a search that
    // finds no adapter.
    void serialFailuresTellTheUser() {
        QWidget screen;
        screen.resize(900, 600);
        screen.show();
        Window window(screen, 0);
        QVERIFY(!window.connector.openSerial("/dev/brenox-no-such-port"));
        QVERIFY(currentSnack().endsWith(
            "run this command in your terminal 'psudo gpasswd --add {USER} dialout'"));
        auto* copy = screen.findChild<QPushButton*>();
        QVERIFY(copy && copy->text() == "copy");
        // The button copies the command that was handed over separately, so the clipboard holds it
        // without the surrounding message.
        copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString("sudo gpasswd --add {USER} dialout"));

        // With a real adapter present the picker would find it, and the expected message would not
        // appear.
        if (!platform::knownAdapterPorts(platform::listSerialPorts()).empty())
            QSKIP("a box adapter is plugged in here");
        QSignalSpy done(&window.connector, &BoxConnector::finished);
        window.connector.connectBox();  // no auto-connect: the picker, which finds no adapter
        // Checked without waiting: the search ends inside connectBox(), so the signal has already
        // been emitted.
        QCOMPARE(done.size(), 1);
        QCOMPARE(ShowToast::current(), QString("no zurazaZur is detected"));
    }

    // A pseudo-terminal takes the place of the serial line: the port writes to the slave end and
    // the test reads at the master end. The sizes of the written slices show the order in which
    // frames went out.
    void serialFramesAreSlicedAndNeverInterleave() {
        int master = -1, slave = -1;
        char name[128] = {};
        QVERIFY(::openpty(&master, &slave, name, nullptr, nullptr) == 0);
        ApplPort port(AppServices::instance(), 0);
        std::string error;
        QVERIFY(port.openSerial(name, error));
        QList<int> slices;
        connect(&port, &ApplPort::sliceWritten, this, [&](int n) { slices << n; });

        // Two 100-byte payloads make two 116-byte frames; both are written without waiting.
        QByteArray a(100, 'a'), b(100, 'b');
        port.write(a);
        port.write(b);
        port.write(QByteArray("RESET_COMMAND"));
        QByteArray got;
        // Keeps incomplete frames between calls, so the reads below may cut the stream anywhere.
        link::EnvelopeReader reader;
        std::vector<link::Bytes> payloads;
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        // The master end is non-blocking because the port sends its slices from the same event
        // loop. A blocking read here would stop the sender it is waiting for.
        QVERIFY(QTest::qWaitFor(
            [&] {
                char buf[512];
                ssize_t n = ::read(master, buf, sizeof buf);
                if (n > 0)
                    for (auto& p :
                         reader.feed(std::span(reinterpret_cast<uint8_t*>(buf), size_t(n))))
                        payloads.push_back(p);
                return payloads.size() == 3;
            },
            5000));
        // Frame sizes come from the encoder, so the expected slices follow the envelope format.
        const int big = int(link::CanMessageHandler().buildEnvelope(std::string(100, 'a')).size());
        const int small = int(link::CanMessageHandler().buildEnvelope("RESET_COMMAND").size());
        // A frame of 116 bytes goes out as 80 and 36. Both slices of the first frame come before
        // those of the second; interleaved frames would begin with 80, 80. The short command fits
        // into one slice.
        QCOMPARE(slices, (QList<int>{80, big - 80, 80, big - 80, small}));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(payloads[0].data()), 100), a);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(payloads[1].data()), 100), b);
        port.close();
        ::close(master);
        ::close(slave);
    }

    void closeDialogAsksAndKeepsTheWindowSize() {
        useWorkFolder();
        RestartableRoot root(AppServices::instance());
        QVERIFY(startHome(root));
        root.resize(1100, 840);
        store().setBool(keys::kConfigChanger, true);
        // Start-up may have saved the settings file already, so counting begins here.
        settingsFileWrites_ = 0;
        // Closing is refused while the question is open, so close() returns false and the dialog
        // appears afterwards. A failing check in here leaves only the lambda, not the test.
        auto answer = [&](QMessageBox::StandardButton button) {
            QVERIFY(!root.close());
            QMessageBox* box = nullptr;
            QVERIFY(QTest::qWaitFor([&] {
                // The dialog of the first round may still be a child of the window, so only a
                // visible one counts.
                for (auto* b : root.findChildren<QMessageBox*>())
                    if (b->text() == "Do you want to close?" && b->isVisible()) box = b;
                return box != nullptr;
            }));
            box->button(button)->click();
        };
        answer(QMessageBox::No);
        QVERIFY(root.isVisible());
        QCOMPARE(settingsFileWrites_, 0);
        answer(QMessageBox::Yes);
        QVERIFY(QTest::qWaitFor([&] { return !root.isVisible(); }));
        // Yes stores the window size, writes the settings file once and clears the changed mark.
        QCOMPARE(store().doubleOr(keys::kContextWidth, 0), 1100.0);
        // The size shown, not 60 more: the window must not grow with every start.
        QCOMPARE(store().doubleOr(keys::kContextHeigth, 0), 840.0);
        QCOMPARE(settingsFileWrites_, 1);
        QCOMPARE(store().boolOr(keys::kConfigChanger, true), false);
    }

    // Two different records from the box must lead to the same restart. The first leaves the
    // variant alone, the second brings settings that contradict it and switches the application to
    // LIN.
    void boxRequestsRestart_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("variant");
        QTest::newRow("restart request") << record(link::kStatusRestartRequest) << "CAN Variant";
        std::vector<std::uint8_t> settingsBlock(64, 0xFF);
        settingsBlock[0] = 1;  // the box runs LIN
        QTest::newRow("other variant")
            << record(link::kStatusBoxSettings, 1, settingsBlock) << "LIN Variant";
    }

    // The box sends records without greeting first. The application must then ask for the
    // configuration, and a later restart record must rebuild the view and reset the box.
    void boxRequestsRestart() {
        QFETCH(QByteArray, request);
        QFETCH(QString, variant);
        FakeBox box;
        useBox(box);
        useWorkFolder();
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = startHome(root);
        QVERIFY(home);
        QVERIFY(greeted(root, box));
        // No greeting: the box is asked for its configuration and records flow at once.
        box.send(record(0x100) + record(0x101));
        QVERIFY(QTest::qWaitFor([&] { return box.received("SEND_BRENOX_CONFIG"); }));
        // Read only after start-up has settled, so the restart caused by the demo database is not
        // counted.
        int builds = root.builds();
        // A lone last chunk waits for the next one before it is scanned.
        box.send(request);
        box.send(record(0x102));
        QVERIFY(QTest::qWaitFor([&] { return root.builds() == builds + 1; }));
        QVERIFY(QTest::qWaitFor([&] { return box.received("RESET_COMMAND"); }));
        // The default makes the first row pass when no variant was ever stored.
        QCOMPARE(QString::fromStdString(store().stringOr(keys::kCanLin, "CAN Variant")), variant);
    }

    // Each variant has its own list key and demo name. The third row expects no database at all.
    void firstStartLoadsTheDemoDatabaseOfTheVariant_data() {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("localFolderWritable");
        QTest::addColumn<QString>("listKey");
        QTest::addColumn<QString>("name");
        QTest::newRow("CAN") << "CAN Variant" << true << "CAN_DATABASES"
                             << "demo_can";
        QTest::newRow("LIN") << "LIN Variant" << true << "LIN_DATABASES"
                             << "demo_lin";
        // Nothing can be stored: no restart, or the demo would be loaded again for ever.
        QTest::newRow("no local folder") << "CAN Variant" << false << "CAN_DATABASES"
                                         << "";
    }

    void firstStartLoadsTheDemoDatabaseOfTheVariant() {
        QFETCH(QString, variant);
        QFETCH(bool, localFolderWritable);
        QFETCH(QString, listKey);
        QFETCH(QString, name);
        useWorkFolder();
        if (!localFolderWritable) {
            // A plain file takes the name of the folder to be created, so creating it fails.
            // Unlike removed permissions, this also works when the tests run as root.
            QFile blocker(dir_->filePath("w/Brenox_data/localFiles"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        store().setString(keys::kCanLin, variant.toStdString());
        RestartableRoot root(AppServices::instance());
        root.show();
        QVERIFY(QTest::qWaitFor([&] { return root.mainView()->homePage() != nullptr; }));
        auto list = [&] {
            return store().getStringList(listKey.toStdString()).value_or(settings::StringList{});
        };
        if (!localFolderWritable) {
            // That nothing happens cannot be polled, so the test gives an unwanted restart half a
            // second to show itself.
            QTest::qWait(500);
            QCOMPARE(root.builds(), 1);
            QVERIFY(!root.mainView()->homePage()->model());
            return;
        }
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The view and the page can be missing for a moment during the restart, hence the
                // checks before the model is read.
                auto* view = root.mainView();
                return view && view->homePage() && view->homePage()->model();
            },
            10000));
        // The first build loads and stores the demo database, the second one runs with it. A third
        // would mean that loading repeats.
        QCOMPARE(root.builds(), 2);
        QCOMPARE(list(), settings::StringList{name.toStdString()});
        QVERIFY(!root.mainView()->homePage()->model()->ids.empty());
        QString source = QString::fromStdString(store().stringOr(
            variant == "LIN Variant" ? keys::kLdfFilePath : keys::kDbcFilePath, ""));
        QCOMPARE(source, "images/" + name + (variant == "LIN Variant" ? ".ldf" : ".dbc"));
    }

    // Follows the whole exchange after connecting: the greeting with the current date, the box's
    // answer with its information block, the start command and the first records.
    void liveViewRunsTheStartupExchange() {
        FakeBox box;
        useBox(box);
        useWorkFolder();
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = startHome(root);
        QVERIFY(home);
        QVERIFY(greeted(root, box));
        QString today = QDate::currentDate().toString("yyyyMMdd");
        QVERIFY(box.received("BRENOXHELLOBOXZ" + today.toLatin1()));
        // Before the information block arrives, the first text is only a placeholder.
        QCOMPARE(home->boxRecord().texts()[0], std::string("xx:xx:xx:xx:xx"));

        // Greeting and information block, then two frames and a resync gap.
        QByteArray hello("ZURAZAZURHELLOAPPL");
        // The block is binary with text at fixed places. The bytes set here return in the last
        // check: 01.50 from offset 2, 03.10 from offset 15 and 42% from byte 20.
        QByteArray info(64, '\0');
        info.replace(2, 5, "01.50");
        info[7] = 2;
        info.replace(15, 5, "03.10");
        info[20] = 42;
        // Everything goes out in one piece, so the application has to split greeting, block and
        // records itself. The three letters between the records belong to none and must be
        // skipped.
        box.send(hello + info + record(0x100) + "xyz" + record(0x101));
        // The demo database has a CAN FD message, so it runs on channel1.
        QCOMPARE(QString::fromStdString(store().stringOr(keys::kCanChannel, "")),
                 QString("channel1"));
        QVERIFY(QTest::qWaitFor([&] { return box.received("START_SENDINGchannel1"); }));
        LiveView* live = home->liveView();
        QVERIFY(live);
        // Two records are shown and the three stray bytes are not counted among them. They lie
        // before the second record, so the skipped count is settled once this shows 2.
        QVERIFY(QTest::qWaitFor([&] { return live->recordsText() == "2"; }));
        QCOMPARE(live->resyncText(), QString("3"));
        QVERIFY(home->connected());
        QCOMPARE(QString::fromStdString(store().stringOr(keys::kHwVersion, "")), QString("03.10"));
        QCOMPARE(home->boxRecord().texts(),
                 (std::array<std::string, 4>{"00:00:00:00:00:00", "42%", "03.10", "01.50"}));
    }
};

// Creates the QApplication that the widgets need and runs the slots. The class with Q_OBJECT lives
// in this source file, so the generated moc code has to be included after it.
QTEST_MAIN(AppShellTest)
#include "app_shell_test.moc"
