// The message cards page on the offscreen platform against the simulated box over loopback TCP,
// with the demo database that the home page loads on a first start. On that start the box plays
// every message of the demo with its start values; synthetic frames of WiperControl (0x240), a
// message without a cycle of its own, bring values that change.

#include "sim_process.h"
#include "live/cards_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "brenox/db/physical_values.h"
#include "brenox/link/commands.h"
#include "brenox/live/cards_state.h"
#include "fake_box.h"
#include "live/card_editor.h"
#include "live/card_strip.h"
#include "live/live_hub.h"
#include "live/live_view.h"
#include "widgets/show_toast.h"

using namespace brenox;
using namespace brenox::app;
namespace keys = brenox::settings::keys;
using live::CardActivity;

namespace {

constexpr std::uint32_t kEngineData = 0xC9;
constexpr std::uint32_t kWiperControl = 0x240;
constexpr std::uint32_t kDashboardButtons = 0x310;

using test::Simulator;

using test::logged;

int messageIndex(const db::ParameterCanObj& model, std::uint32_t id) {
    auto it = std::find(model.messageIds.begin(), model.messageIds.end(), id);
    return it == model.messageIds.end() ? -1 : int(it - model.messageIds.begin());
}

// The text after "name:    " on card m, or a null string without such a line.
QString valueOn(live::CardsState& cards, int m, const QString& name) {
    const QString prefix = name + QStringLiteral(":    ");
    for (const auto& line : cards.fieldLines(m)) {
        QString l = QString::fromStdString(line);
        if (l.startsWith(prefix)) return l.mid(prefix.size());
    }
    return {};
}

int editorField(CardEditor* editor, const QString& name) {
    for (std::size_t i = 0; i < editor->state().fieldCount(); ++i)
        if (QString::fromStdString(editor->state().label(i)) == name + " :") return int(i);
    return -1;
}

// Empties the field the way a user does, then types `text`.
void retype(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

}  // namespace

class CardsPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<settings::SettingsStore> store_;

    QString logPath() const { return dir_->filePath("sim.jsonl"); }

    // The box with the demo database's traffic, its command log, and synthetic WiperControl
    // frames.
    std::unique_ptr<Simulator> startSimulator() {
        auto sim = std::make_unique<Simulator>(QStringList{
            "--dbc", BRENOX_DEMO_DBC, "--log", logPath(), "--rate", "40", "--ids", "240"});
        if (sim->port() == 0) return nullptr;
        test::useBoxAt(*store_, sim->port());
        return sim;
    }

    // The home page with the demo database, its cards page and a greeted box.
    MyHomePage* liveHome(RestartableRoot& root) {
        return test::greetedHome(root, QSize(1000, 820));
    }

    // Until the box has the configuration it plays every message of the database, those
    // without a cycle too. Frames reach the hub in the order the box sent them, so once an
    // EngineData frame stamped after the box took the configuration has arrived, nothing it
    // played before can still come.
    bool configurationInEffect(LiveHub& hub) {
        std::uint64_t configuredAt = 0;
        if (!QTest::qWaitFor(
                [&] {
                    const auto configs = logged(logPath(), "CONFIG_CAN_ID");
                    if (configs.empty()) return false;
                    configuredAt = configs.front().value("t_us", std::uint64_t(0));
                    return true;
                },
                5000))
            return false;
        const live::TraceMemory& memory = hub.traceModel().memory();
        return QTest::qWaitFor(
            [&] {
                live::TraceEntry e;
                for (std::uint64_t seq = memory.frameCount(); seq-- > 0;)
                    if (memory.find(seq, e) && e.frame.identifier == kEngineData)
                        return e.frame.timestampMicros > configuredAt;
                return false;
            },
            5000);
    }

private Q_SLOTS:
    void init() { test::freshHomeServices(dir_, store_); }

    void cleanup() { test::releaseServices(*store_); }

    void cardsFillFromTheBoxTraffic() {
        auto sim = startSimulator();
        QVERIFY(sim);
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = liveHome(root);
        QVERIFY(home);
        LiveHub* hub = home->liveHub();
        live::CardsState& cards = *hub->cards();
        const auto& model = *hub->model();
        const live::CardsState fresh(hub->model(), {}, cards.hexDisplay());

        // Messages without a cycle of their own are not played (at most once before the
        // configuration reached the box); every other one is.
        const std::set<std::uint32_t> silent = {kDashboardButtons, 0x7DF, 0x7E8};
        QVERIFY(configurationInEffect(*hub));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (std::size_t m = 0; m < model.messageIds.size(); ++m)
                    if (!silent.count(model.messageIds[m]) && cards.counter(int(m)) == 0)
                        return false;
                return true;
            }(),
            5000);
        std::map<int, std::uint64_t> silentCounts;
        for (std::uint32_t id : silent) {
            const int m = messageIndex(model, id);
            QVERIFY(m >= 0);
            silentCounts[m] = cards.counter(m);
            QVERIFY(silentCounts[m] <= 1);
        }

        // The played values are the database's start values, shown in hexadecimal or by their
        // value table; among them an extended identifier and a 64-byte CAN FD frame.
        struct Shown {
            std::uint32_t id;
            const char* field;
            const char* text;
        };
        const Shown shown[] = {
            {kEngineData, "EngineSpeed", "0C80"}, {kEngineData, "EngineState", "Idle"},
            {0x230, "TargetTemp", "54"},          {0x1A0, "SpeedValid", "Valid"},
            {0x600, "StateOfCharge", "78"},       {0x18FEF100, "CruiseDistance", "3C"}};
        for (const auto& s : shown) {
            const int m = messageIndex(model, s.id);
            QVERIFY2(m >= 0, s.field);
            QTRY_COMPARE(valueOn(cards, m, s.field), QString(s.text));
            QVERIFY2(cards.fieldLines(m) != fresh.fieldLines(m), s.field);
            QCOMPARE(cards.activity(m), CardActivity::active);
        }

        // Changing values: the WiperMode values in turn, named by the value table or shown as a
        // number where the table has no name.
        const int wiper = messageIndex(model, kWiperControl);
        std::set<QString> modes;
        QVERIFY(QTest::qWaitFor(
            [&] {
                modes.insert(valueOn(cards, wiper, "WiperMode"));
                return modes.count("Interval") && modes.count("Slow") && modes.count("6");
            },
            5000));

        const int engine = messageIndex(model, kEngineData);
        const auto before = cards.counter(engine);
        QTRY_VERIFY(cards.counter(engine) > before + 10);
        for (const auto& [m, n] : silentCounts) QCOMPARE(cards.counter(m), n);
        QCOMPARE(home->cardsPage()->header()->text(), QString::fromStdString(cards.headerText(0)));
        QVERIFY(!home->cardsPage()->strip()->grab().isNull());
    }

    void cardTurnsInactiveWhenItsFramesStop() {
        auto sim = startSimulator();
        QVERIFY(sim);
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = liveHome(root);
        QVERIFY(home);
        LiveHub* hub = home->liveHub();
        live::CardsState& cards = *hub->cards();
        const int wiper = messageIndex(*hub->model(), kWiperControl);
        const int engine = messageIndex(*hub->model(), kEngineData);
        QTRY_COMPARE(cards.activity(wiper), CardActivity::active);
        std::vector<std::vector<int>> reported;
        connect(hub, &LiveHub::cardsActivity, this,
                [&](const std::vector<int>& c) { reported.push_back(c); });

        // The box now passes no received frame but 0x7DF; its own cyclic frames go on. Time is
        // stepped: every poll is one of the hub's one-second ticks, so the check after the stop
        // (which still counts the frames before it) and the one after that come at once.
        const std::uint32_t other[] = {0x7DF};
        QVERIFY(hub->send(QByteArray::fromStdString(link::cmd::setZurazazurFilter(other))));
        QTRY_VERIFY_WITH_TIMEOUT(
            (hub->everySecond(), cards.activity(wiper) == CardActivity::inactive), 8000);
        QCOMPARE(cards.activity(engine), CardActivity::active);
        // The check reported the stopped card for a repaint, and never the running one.
        const auto has = [](const std::vector<int>& cards, int m) {
            return std::find(cards.begin(), cards.end(), m) != cards.end();
        };
        QVERIFY(
            std::any_of(reported.begin(), reported.end(), [&](auto& c) { return has(c, wiper); }));
        QVERIFY(std::none_of(reported.begin(), reported.end(),
                             [&](auto& c) { return has(c, engine); }));

        // Active again with its first frame, not at the next check.
        const auto stopped = cards.counter(wiper);
        const std::uint32_t wiperOnly[] = {kWiperControl};
        QVERIFY(hub->send(QByteArray::fromStdString(link::cmd::setZurazazurFilter(wiperOnly))));
        QTRY_VERIFY(cards.counter(wiper) > stopped);
        QCOMPARE(cards.activity(wiper), CardActivity::active);
    }

    void editorRules_data() {
        QTest::addColumn<uint>("id");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("hex");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toast");
        // Fields are 32 bits at most, so only leading zeros reach the 16th character.
        QTest::newRow("16th decimal character dropped")
            << uint(kEngineData) << "EngineTemp" << false << "0000000000000007"
            << "000000000000000" << QString();
        QTest::newRow("16th hex character dropped")
            << uint(kEngineData) << "EngineSpeed" << true << "00000000000000ab"
            << "00000000000000a" << QString();
        QTest::newRow("at the maximum") << uint(kEngineData) << "EngineTemp" << false << "255"
                                        << "255" << QString();
        QTest::newRow("above the maximum") << uint(kEngineData) << "EngineTemp" << false << "256"
                                           << "255"
                                           << "maximum value is   255 (8bits)";
        QTest::newRow("above the maximum in hex")
            << uint(kEngineData) << "EngineTemp" << true << "1ff"
            << "ff"
            << "maximum value is   ff (8bits)";
        QTest::newRow("3-bit field") << uint(kEngineData) << "EngineState" << false << "9"
                                     << "7"
                                     << "maximum value is   7 (3bits)";
        QTest::newRow("letters refused in decimal")
            << uint(kEngineData) << "EngineTemp" << false << "1f2"
            << "12" << QString();
        QTest::newRow("hex digits in hex") << uint(kEngineData) << "EngineTemp" << true << "aG3"
                                           << "a3" << QString();
        // BodyLights is 2 bytes long; its layout runs to 32 bits.
        QTest::newRow("field inside the length") << uint(0x210) << "HeadLight" << false << "2"
                                                 << "2" << QString();
        QTest::newRow("field outside the length")
            << uint(0x210) << "Reserved_bits_0" << false << "1"
            << "1"
            << "field is ourtside of the dlc ";
        QTest::newRow("field ending at the length")
            << uint(kEngineData) << "Reserved_bits_1" << true << "1"
            << "1" << QString();
    }

    void editorRules() {
        QFETCH(uint, id);
        QFETCH(QString, field);
        QFETCH(bool, hex);
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(QString, toast);
        auto sim = startSimulator();
        QVERIFY(sim);
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = liveHome(root);
        QVERIFY(home);
        CardsPage* page = home->cardsPage();
        page->openEditor(messageIndex(*home->liveHub()->model(), id));
        CardEditor* editor = page->editor();
        QVERIFY(editor);
        if (editor->hexSwitch()->isChecked() != hex) editor->hexSwitch()->click();
        const int j = editorField(editor, field);
        QVERIFY(j >= 0);
        QLineEdit* edit = editor->field(j);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QSignalSpy toasts(page, &CardsPage::toast);
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), text);
        QCOMPARE(QString::fromStdString(editor->state().text(std::size_t(j))), text);
        if (toast.isEmpty()) {
            QCOMPARE(toasts.count(), 0);
        } else {
            QVERIFY(!toasts.isEmpty());
            QCOMPARE(toasts.last().at(0).toString(), toast);
            QCOMPARE(ShowToast::current(), toast);
        }
        editor->reject();
    }

    void hexSwitchConvertsEveryField() {
        auto sim = startSimulator();
        QVERIFY(sim);
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = liveHome(root);
        QVERIFY(home);
        CardsPage* page = home->cardsPage();
        page->openEditor(messageIndex(*home->liveHub()->model(), kEngineData));
        CardEditor* editor = page->editor();
        QVERIFY(editor);
        QVERIFY(editor->hexSwitch()->isChecked());
        editor->hexSwitch()->click();
        QCOMPARE(store_->boolOr(keys::kIntegerHex, true), false);
        QLineEdit* temp = editor->field(editorField(editor, "EngineTemp"));
        QLineEdit* speed = editor->field(editorField(editor, "EngineSpeed"));
        QLineEdit* throttle = editor->field(editorField(editor, "ThrottlePos"));
        retype(temp, "255");
        retype(speed, "4096");
        retype(throttle, "");

        editor->hexSwitch()->click();
        QCOMPARE(store_->boolOr(keys::kIntegerHex, false), true);
        QCOMPARE(temp->text(), QString("ff"));
        QCOMPARE(speed->text(), QString("1000"));
        // An empty text counts as 0.
        QCOMPARE(throttle->text(), QString("0"));
        retype(throttle, "c");
        QCOMPARE(throttle->text(), QString("c"));

        editor->hexSwitch()->click();
        QCOMPARE(temp->text(), QString("255"));
        QCOMPARE(speed->text(), QString("4096"));
        QCOMPARE(throttle->text(), QString("12"));
        editor->reject();
    }

    // The switch shows the physical values beside the raw fields; the editor takes a physical
    // value, encodes it as the database says (a signed Motorola signal here) and refuses what
    // the database does not allow.
    void physicalValuesOnCardsAndInTheEditor() {
        auto sim = startSimulator();
        QVERIFY(sim);
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = liveHome(root);
        QVERIFY(home);
        CardsPage* page = home->cardsPage();
        live::CardsState& cards = *home->liveHub()->cards();
        QVERIFY(page->physicalSwitch()->isVisibleTo(page));
        QVERIFY(!page->physicalSwitch()->isChecked());
        const int engine = messageIndex(*home->liveHub()->model(), kEngineData);
        QTRY_COMPARE(valueOn(cards, engine, "EngineSpeed"), QString("0C80"));
        page->physicalSwitch()->click();
        QCOMPARE(store_->boolOr(live::kPhysicalValuesKey, false), true);
        QTRY_COMPARE(valueOn(cards, engine, "EngineSpeed"), QString("0C80  = 800 rpm"));
        QCOMPARE(valueOn(cards, engine, "EngineTemp"), QString("3C  = 20 degC"));
        QCOMPARE(valueOn(cards, engine, "EngineState"), QString("1  = Idle"));
        QCOMPARE(db::physicalSignalValue(*home->liveHub()->physical(), kEngineData, "EngineTemp",
                                         cards.lastPayload(engine)),
                 std::optional<double>(20));

        QTRY_VERIFY(!logged(logPath(), "CONFIG_CAN_ID").empty());
        const int steering = messageIndex(*home->liveHub()->model(), 0x140);
        page->openEditor(steering);
        CardEditor* editor = page->editor();
        QVERIFY(editor);
        const int angle = editorField(editor, "SteeringWheelAngle");
        QVERIFY(editor->physicalField(angle));
        QVERIFY(!editor->physicalField(editorField(editor, "Reserved_bits_0")));
        QSignalSpy toasts(page, &CardsPage::toast);
        retype(editor->physicalField(angle), "-12.5 deg");
        QTest::keyClick(editor->physicalField(angle), Qt::Key_Return);
        QCOMPARE(toasts.count(), 0);
        QCOMPARE(QString::fromStdString(editor->state().copyData()).left(4), QString("FF83"));
        QCOMPARE(editor->physicalField(angle)->text(), QString("-12.5 deg"));
        // The raw fields follow: bit 7 of the first byte is the lowest bit of the plain field.
        QCOMPARE(editor->field(angle)->text(), QString("107"));
        retype(editor->physicalField(angle), "4000");
        QTest::keyClick(editor->physicalField(angle), Qt::Key_Return);
        QTRY_COMPARE(toasts.count(), 1);
        QVERIFY(toasts.last().at(0).toString().startsWith("value outside the signal's range"));
        QCOMPARE(editor->physicalField(angle)->text(), QString("-12.5 deg"));
        editor->findChild<QToolButton*>("editorSend")->click();
        QTRY_VERIFY(!page->editor());
        QTRY_VERIFY(!logged(logPath(), "SEND_MESSAGE").empty());
        const auto sent = logged(logPath(), "SEND_MESSAGE").back();
        QCOMPARE(sent.value("id", ""), std::string("00000140"));
        QCOMPARE(sent.value("data", "").substr(0, 4), std::string("FF83"));
    }

    void editorSendsTheFrameToTheBox() {
        auto sim = startSimulator();
        QVERIFY(sim);
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = liveHome(root);
        QVERIFY(home);
        CardsPage* page = home->cardsPage();
        CardStrip* strip = page->strip();
        live::CardsState& cards = *home->liveHub()->cards();
        // A message without a cycle: what the card shows next is the box's echo of the send,
        // once the box runs the uploaded configuration (before it, it may play the message once).
        QVERIFY(configurationInEffect(*home->liveHub()));
        const int m = messageIndex(*home->liveHub()->model(), kDashboardButtons);
        strip->scrollToCard(m, 0);
        QCOMPARE(strip->currentCard(), m);
        QCOMPARE(page->header()->text(), QString::fromStdString(cards.headerText(m)));
        auto tap = [&] {
            QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, strip->cardRect(m).center());
            return QTest::qWaitFor([&] { return page->editor() != nullptr; }, 3000);
        };

        // Back: nothing goes to the box.
        QVERIFY(tap());
        QCOMPARE(page->editor()->state().messageIndex(), m);
        retype(page->editor()->field(editorField(page->editor(), "Brightness")), "7");
        page->editor()->findChild<QToolButton*>("editorBack")->click();
        QTRY_VERIFY(!page->editor());

        QVERIFY(tap());
        CardEditor* editor = page->editor();
        // The fields left alone go out as the card shows them: their start values, or what the
        // box played before it had the configuration.
        const QString menu = valueOn(cards, m, "ButtonMenu");
        const QString back = valueOn(cards, m, "ButtonBack");
        QCOMPARE(editor->field(editorField(editor, "ButtonBack"))->text(), back);
        retype(editor->field(editorField(editor, "ButtonOk")), "1");
        retype(editor->field(editorField(editor, "Brightness")), "c");
        const auto before = cards.counter(m);
        editor->findChild<QToolButton*>("editorSend")->click();
        QTRY_VERIFY(!page->editor());

        // The box echoes the frame it put on the bus.
        QTRY_COMPARE(cards.counter(m), before + 1);
        QCOMPARE(cards.activity(m), CardActivity::active);
        QCOMPARE(valueOn(cards, m, "ButtonOk"), QString("1"));
        QCOMPARE(valueOn(cards, m, "Brightness"), QString("C"));
        QCOMPARE(valueOn(cards, m, "ButtonBack"), back);
        QCOMPARE(valueOn(cards, m, "ButtonMenu"), menu);
        auto sends = logged(logPath(), "SEND_MESSAGE");
        QCOMPARE(sends.size(), 1u);
        const auto& e = sends[0];
        QVERIFY2(!e.contains("error"), e.dump().c_str());
        QCOMPARE(e.value("id", ""), std::string("00000310"));
        QCOMPARE(e.value("channel", ""), std::string("channel1"));
        // The layout runs to 32 bits: ButtonOk is bit 1, Brightness bits 8 to 11.
        QCOMPARE(e.value("count", 0), 4);
        const int firstByte = menu.toInt() | 1 << 1 | back.toInt() << 2;
        QCOMPARE(QString::fromStdString(e.value("data", "")),
                 QString("%1").arg(firstByte, 2, 16, QChar('0')).toUpper() + "0C0000");

        // A double tap goes back to the first card and opens no editor, also after the
        // double-click time.
        // As a mouse or a finger delivers it: press, release, double click, release.
        const QPoint at = strip->cardRect(m).center();
        QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(strip->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(strip->viewport(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(strip->horizontalScrollBar()->value(), 0);
        QCOMPARE(strip->currentCard(), 0);
        QCOMPARE(page->header()->text(), QString::fromStdString(cards.headerText(0)));
        QTest::qWait(QApplication::doubleClickInterval() + 200);
        QVERIFY(!page->editor());
    }

    void goToCardMovesTheStrip_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("offers");
        QTest::addColumn<int>("pick");
        QTest::addColumn<uint>("id");
        QTest::newRow("one offer") << "600" << QStringList{"0x600"} << 0 << uint(0x600);
        QTest::newRow("second of several")
            << "3" << QStringList{"0x300", "0x310", "0x3E0"} << 1 << uint(kDashboardButtons);
        QTest::newRow("with 0x") << "0x5" << QStringList{"0x500", "0x501"} << 1 << uint(0x501);
        // The last card cannot be first in the strip; it is the current one all the same.
        QTest::newRow("extended, last card")
            << "18fef" << QStringList{"0x18FEF100"} << 0 << uint(0x18FEF100);
    }

    void goToCardMovesTheStrip() {
        QFETCH(QString, filter);
        QFETCH(QStringList, offers);
        QFETCH(int, pick);
        QFETCH(uint, id);
        auto sim = startSimulator();
        QVERIFY(sim);
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = liveHome(root);
        QVERIFY(home);
        CardsPage* page = home->cardsPage();
        CardStrip* strip = page->strip();
        live::CardsState& cards = *home->liveHub()->cards();
        const int target = messageIndex(*home->liveHub()->model(), id);
        QCOMPARE(strip->currentCard(), 0);

        page->findChild<QToolButton*>("goToCard")->click();
        GoToCardDialog* dialog = page->goToDialog();
        QVERIFY(dialog);
        // The filter is shared with other pages: start from an empty one.
        dialog->filterField()->clear();
        QTest::keyClicks(dialog->filterField(), filter);
        QListWidget* list = dialog->list();
        QStringList listed;
        for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
        QCOMPARE(listed, offers);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(pick)).center());
        QTRY_VERIFY(!page->goToDialog());

        const QString header = QString::fromStdString(cards.headerText(target));
        QVERIFY(header.contains(offers[pick]));
        QScrollBar* bar = strip->horizontalScrollBar();
        const int landing = std::min(bar->maximum(), strip->cardRect(target).left() + bar->value());
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), landing, 4000);
        QCOMPARE(strip->currentCard(), target);
        QCOMPARE(cards.current(), target);
        QCOMPARE(page->header()->text(), header);
    }

    // A first start on the serial link: the demo database is loaded and the tree restarts; the
    // new page takes the link over and the box greets it, so traffic and box information come.
    void serialFirstStartKeepsTheGreeting() {
        QProcess sim;
        sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sim.start(QStringLiteral(ZURAZAZUR_SIM_PATH),
                  {"--no-tcp", "--pty", "--dbc", BRENOX_DEMO_DBC, "--log", logPath()});
        QString device;
        while (device.isEmpty() && sim.waitForReadyRead(5000))
            while (sim.canReadLine()) {
                QByteArray line = sim.readLine().trimmed();
                if (line.startsWith("pty ")) device = QString::fromUtf8(line.mid(4));
            }
        QVERIFY(!device.isEmpty());
        store_->setInt(keys::kConnectionType, 0);
        store_->setBool(keys::kAutoconnectBo, true);
        store_->setString(keys::kSerialPort, device.toStdString());
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = liveHome(root);
        QVERIFY(home);
        QVERIFY(root.builds() >= 2);  // the demo database came with a restart
        QTRY_VERIFY(home->liveHub()->records() > 0);
        QCOMPARE(home->liveHub()->skippedBytes(), 0u);
        QVERIFY(home->connected());
        sim.terminate();
        sim.waitForFinished(3000);
    }
};

QTEST_MAIN(CardsPageTest)
#include "cards_page_test.moc"
