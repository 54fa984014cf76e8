// The trace sheet on the offscreen platform: against the simulated box over loopback TCP with the
// demo database (live rows, per-identifier view, pause and browse, filters, transmit card and
// LIN dialogs, whose commands the box logs), and without a box for saving and loading traces.
// With BRENOX_TRACE_SHOTS=<folder> the paused sheet is written there as trace-paused-light.png
// and rows of 64-byte CAN FD frames as trace-fd-rows-light.png.

#include "sim_process.h"
#include "live/trace_sheet.h"

#include <QComboBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTcpServer>
#include <QToolButton>
#include <QtTest>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <tuple>

#include "brenox/live/trace_grid_view.h"
#include "brenox/live/trace_sheet_texts.h"
#include "brenox/trace/interchange.h"
#include "fake_box.h"
#include "live/live_hub.h"
#include "live/live_view.h"
#include "live/trace_dialogs.h"
#include "live/trace_grid.h"
#include "tx/lin_dialogs.h"
#include "tx/transmit_card.h"
#include "widgets/show_toast.h"

using namespace brenox;
using namespace brenox::app;
namespace keys = brenox::settings::keys;
namespace ltx = brenox::live::texts;

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

using test::Simulator;

using test::logged;

std::string identifierNumber(const live::TraceEntry& e) {
    std::string s;
    trace::appendIdentifierHex(s, e.frame.identifier);
    return s;
}

// The cell of the shown page, with or without its change marks.
QString cell(BottomSheetTraceData* sheet, int row, live::GridColumnId id, bool marked = false) {
    auto* m = sheet->grid()->model();
    return m->index(row, m->columnOf(id))
        .data(marked ? TraceGridModel::kMarkedTextRole : Qt::DisplayRole)
        .toString();
}

live::TraceEntry entry(std::uint32_t id, std::uint64_t t, std::vector<std::uint8_t> data,
                       std::int64_t delta) {
    live::TraceEntry e;
    e.frame.identifier = id;
    e.frame.timestampMicros = t;
    e.frame.deltaMicros = delta;
    e.frame.flags = trace::kFrameRx;
    e.frame.length = std::uint8_t(data.size());
    std::copy(data.begin(), data.end(), e.frame.data.begin());
    return e;
}

using FrameKey = std::tuple<std::uint64_t, std::uint32_t, std::uint8_t>;
FrameKey frameKey(const live::TraceEntry& e) {
    return {e.frame.timestampMicros, e.frame.identifier, e.frame.flags};
}

// Position in the memory of every frame of its full blocks.
std::map<FrameKey, std::size_t> arrivalOrder(const live::TraceMemory& memory) {
    std::map<FrameKey, std::size_t> at;
    for (std::size_t b = 0; b < memory.fullBlockCount(); ++b) {
        const auto block = memory.block(b);
        for (std::size_t i = 0; i < block.size(); ++i) at[frameKey(block[i])] = b * 100 + i;
    }
    for (std::size_t i = 0; i < memory.fillingCount(); ++i) {
        live::TraceEntry e;
        if (memory.find(memory.fullBlockCount() * 100 + i, e))
            at[frameKey(e)] = memory.fullBlockCount() * 100 + i;
    }
    return at;
}

// The frames of the blocks the shown page came from.
std::vector<live::TraceEntry> pageFrames(const live::TraceModel& t) {
    std::vector<live::TraceEntry> rows;
    for (std::size_t b = t.firstBlock(); b <= t.currentBlock(); ++b)
        for (auto& e : t.memory().block(b)) rows.push_back(e);
    return rows;
}

// The grid in the memory's order, newest first (frames alike in time, identifier and flags
// count as one).
bool newestFirst(const live::TraceModel& t) {
    const auto at = arrivalOrder(t.memory());
    for (std::size_t i = 1; i < t.grid().size(); ++i)
        if (at.at(frameKey(t.grid()[i - 1])) < at.at(frameKey(t.grid()[i]))) return false;
    return true;
}

// The same frames, whatever their order.
bool sameFrames(const std::vector<live::TraceEntry>& a, const std::vector<live::TraceEntry>& b) {
    auto stamps = [](const std::vector<live::TraceEntry>& v) {
        std::multiset<std::pair<std::uint64_t, std::uint32_t>> s;
        for (const auto& e : v) s.insert({e.frame.timestampMicros, e.frame.identifier});
        return s;
    };
    return !a.empty() && stamps(a) == stamps(b);
}

}  // namespace

class TraceSheetTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<settings::SettingsStore> store_;

    QString logPath() const { return dir_->filePath("sim.jsonl"); }

    std::unique_ptr<Simulator> startSimulator(const QString& rate = "400") {
        auto sim = std::make_unique<Simulator>(QStringList{
            "--dbc", BRENOX_DEMO_DBC, "--log", logPath(), "--rate", rate, "--ids", "240"});
        if (sim->port() == 0) return nullptr;
        test::useBoxAt(*store_, sim->port());
        return sim;
    }

    // The home page with the demo database and a greeted box, in the wide layout.
    MyHomePage* liveHome(RestartableRoot& root) {
        root.resize(1400, 900);
        MyHomePage* home = test::startHome(root);
        if (!home || !QTest::qWaitFor(
                         [&] {
                             return home->traceSheet() && home->liveHub() &&
                                    home->liveHub()->boxGreeted();
                         },
                         5000))
            return nullptr;
        return home;
    }

    // The home page with the demo database and no box: the address refuses connections.
    MyHomePage* offlineHome(RestartableRoot& root) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const int closed = probe.serverPort();
        probe.close();
        store_->setInt(keys::kConnectionType, 1);
        store_->setString(keys::kValideIpPrefTag, "127.0.0.1");
        AppServices::instance().boxPort = closed;
        root.resize(1400, 900);
        MyHomePage* home = test::startHome(root);
        return home && home->traceSheet() ? home : nullptr;
    }

private Q_SLOTS:
    void init() { test::freshHomeServices(dir_, store_); }

    void cleanup() { test::releaseServices(*store_); }

    void sheetShowsLiveRowsNewestFirst() {
        auto sim = startSimulator();
        QVERIFY(sim);
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = liveHome(root);
        QVERIFY(home);
        BottomSheetTraceData* sheet = home->traceSheet();
        QVERIFY(sheet->isVisible());

        // The tool bar while running: every button but the paging ones, in order.
        const std::string_view running[] = {ltx::kTipFilter,     ltx::kTipTimeMode,
                                            ltx::kTipScrollMode, ltx::kTipHexAscii,
                                            ltx::kTipClear,      ltx::kTipRunPause};
        int lastX = -1;
        for (auto tip : running) {
            QToolButton* b = sheet->button(qs(tip));
            QVERIFY2(b && b->isVisible(), tip.data());
            QVERIFY2(b->x() > lastX, tip.data());
            lastX = b->x();
        }
        for (auto tip : {ltx::kTipStepDown, ltx::kTipStepUp, ltx::kTipGoToTime})
            QVERIFY(!sheet->button(qs(tip))->isVisible());

        live::TraceModel& trace = sheet->trace();
        QTRY_VERIFY_WITH_TIMEOUT(trace.memory().fullBlockCount() >= 1, 5000);
        QTRY_VERIFY(sheet->button(qs(ltx::kTipSave))->isVisible());
        QTRY_COMPARE(sheet->grid()->model()->rowCount(), int(live::kGridPageRows));
        // Newest first: by arrival (the box's sources stamp their frames each on its own clock).
        const auto& grid = trace.grid();
        const auto arrival = arrivalOrder(trace.memory());
        // (A frame key seen twice, as the synthetic frames may be, maps to its later position.)
        for (std::size_t i = 1; i < grid.size(); ++i)
            QVERIFY(arrival.at(frameKey(grid[i - 1])) >= arrival.at(frameKey(grid[i])));
        // The shown page is the model's newest rows, texts as the trace row gives them.
        const auto& order = sheet->grid()->model()->view().order();
        for (int r = 0; r < 3; ++r) {
            const live::GridRow g = live::gridRow(grid[order[std::size_t(r)]], trace.options().row);
            QCOMPARE(cell(sheet, r, live::GridColumnId::time), QString::fromStdString(g.time));
            QCOMPARE(cell(sheet, r, live::GridColumnId::messageId, true),
                     QString::fromStdString(g.messageId));
        }
        // The grid is cut back and refilled rather than growing.
        QTest::qWait(1500);
        QVERIFY(trace.grid().size() < 300 + 400);

        // The box card shows the box's information.
        QTRY_VERIFY(sheet->boxValue(0)->text() != "xx:xx:xx:xx:xx");
        QVERIFY(!sheet->grab().isNull());
    }

    void perIdentifierViewMarksChangedBytes() {
        auto sim = startSimulator("40");
        QVERIFY(sim);
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = liveHome(root);
        QVERIFY(home);
        BottomSheetTraceData* sheet = home->traceSheet();
        sheet->toggleScrollMode();
        QCOMPARE(store_->boolOr(keys::kToogleScrollMode, false), true);
        QVERIFY(sheet->trace().options().perIdentifier);

        // WiperControl's values change: its row is marked while the hold runs, and its cells
        // carry the marks wherever the row is shown.
        const int dataCol = sheet->grid()->model()->columnOf(live::GridColumnId::data);
        auto markedRow = [&]() -> int {
            const auto& order = sheet->grid()->model()->view().order();
            const auto& grid = sheet->trace().grid();
            for (std::size_t k = 0; k < order.size(); ++k)
                if (grid[order[k]].frame.identifier == 0x240 && grid[order[k]].marks) return int(k);
            return -1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(markedRow() >= 0, 8000);
        const int k = markedRow();
        sheet->grid()->pageSelector()->setValue(k / 15 + 1);
        const QString id = cell(sheet, k % 15, live::GridColumnId::messageId, true);
        QVERIFY(id.startsWith("0x240(RX") && id.endsWith(")**"));
        QVERIFY(sheet->grid()
                    ->model()
                    ->index(k % 15, dataCol)
                    .data(TraceGridModel::kMarkedTextRole)
                    .toString()
                    .contains("**"));
        sheet->grid()->table()->viewport()->grab();

        // One row per identifier key, sorted by identifier on request.
        auto* header = sheet->grid()->table()->horizontalHeader();
        const int idCol = sheet->grid()->model()->columnOf(live::GridColumnId::messageId);
        header->sectionClicked(idCol);
        std::set<std::string> keys;
        std::uint32_t last = 0;
        for (const auto& e : sheet->trace().grid()) {
            QVERIFY(keys.insert(identifierNumber(e) + (e.frame.channel() ? "1" : "0") +
                                (e.frame.received() ? "R" : "T"))
                        .second);
            QVERIFY(e.frame.identifier >= last);
            last = e.frame.identifier;
        }
        QVERIFY(keys.size() > 5);
    }

    void pauseBrowsesFullBlocks() {
        auto sim = startSimulator();
        QVERIFY(sim);
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = liveHome(root);
        QVERIFY(home);
        BottomSheetTraceData* sheet = home->traceSheet();
        live::TraceModel& trace = sheet->trace();
        QTRY_VERIFY_WITH_TIMEOUT(trace.memory().fullBlockCount() >= 4, 10000);

        sheet->button(qs(ltx::kTipRunPause))->click();
        QVERIFY(sheet->paused());
        const std::size_t n = trace.memory().fullBlockCount();
        // The newest frames, those of the filling block too, newest first.
        QCOMPARE(trace.currentBlock(), trace.memory().blockCount() - 1);
        QVERIFY(sameFrames(trace.grid(), pageFrames(trace)));
        QVERIFY(newestFirst(trace));
        QVERIFY(sheet->grid()->filterRow()->isVisible());
        for (auto tip : {ltx::kTipStepDown, ltx::kTipStepUp, ltx::kTipGoToTime})
            QVERIFY(sheet->button(qs(tip))->isVisible());
        // BRENOX_TRACE_SHOTS=<folder>: the paused sheet with its filter row as a picture.
        if (const QString folder = qEnvironmentVariable("BRENOX_TRACE_SHOTS"); !folder.isEmpty()) {
            sheet->grid()->filterField(live::GridColumnId::messageId)->setText("0x1");
            QVERIFY(sheet->grab().save(QDir(folder).filePath("trace-paused-light.png")));
            sheet->grid()->filterField(live::GridColumnId::messageId)->clear();
        }
        // Pages of 15.
        const int rows = int(trace.grid().size());
        const int pages = (rows + 14) / 15;
        QCOMPARE(sheet->grid()->pageSelector()->maximum(), pages);
        sheet->grid()->pageSelector()->setValue(pages);
        QCOMPARE(sheet->grid()->model()->rowCount(), rows - 15 * (pages - 1));

        // Frames keep coming while paused; the shown rows stay.
        const auto shown = trace.grid().front().frame.timestampMicros;
        QTest::qWait(800);
        QCOMPARE(trace.grid().front().frame.timestampMicros, shown);

        // A column filter of the filter row narrows the page.
        sheet->grid()->filterField(live::GridColumnId::messageId)->setText("0x240");
        QVERIFY(sheet->grid()->model()->rowCount() > 0);
        for (int r = 0; r < sheet->grid()->model()->rowCount(); ++r)
            QVERIFY(cell(sheet, r, live::GridColumnId::messageId).startsWith("0x240"));
        sheet->grid()->filterField(live::GridColumnId::messageId)->clear();
        QCOMPARE(sheet->grid()->model()->view().order().size(), std::size_t(rows));

        // Older blocks, then the oldest, then the newest again: each page newest first.
        const std::size_t pageStart = trace.firstBlock();
        sheet->stepDown(false);
        QVERIFY(!trace.grid().empty());
        QVERIFY(newestFirst(trace));
        const auto arrival = arrivalOrder(trace.memory());
        // (the synthetic 0x240 stream may repeat a time stamp: its key then names the later frame)
        for (const auto& e : trace.grid())
            QVERIFY(arrival.at(frameKey(e)) < pageStart * 100 || e.frame.identifier == 0x240);
        sheet->stepDown(true);
        QVERIFY(sameFrames(trace.grid(), trace.memory().block(0)));
        sheet->stepUp(true);
        QCOMPARE(trace.currentBlock(), trace.memory().blockCount() - 1);
        QVERIFY(sameFrames(trace.grid(), pageFrames(trace)));

        // Toggling the scroll mode while paused shows the page one row per identifier.
        sheet->button(qs(ltx::kTipScrollMode))->click();
        QVERIFY(sheet->grid()->model()->rowCount() > 0);
        std::set<std::uint64_t> keys;
        for (const auto& e : trace.grid())
            QVERIFY(keys.insert(live::identifierKey(e.frame)).second);
        sheet->button(qs(ltx::kTipScrollMode))->click();
        QCOMPARE(trace.grid().size(), pageFrames(trace).size());

        // Go to a time typed into the field: the frame at that time heads the page, selected.
        const live::TraceEntry target = trace.memory().entry(1, 50);
        TimeStampDialog* d = sheet->openGoToTime();
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), qs(ltx::kTimeStampTitle));
        d->field()->setText("25:00");
        QVERIFY(!d->goButton()->isEnabled());
        d->field()->setText(QString::fromStdString(live::entryTime(target)));
        QVERIFY(d->goButton()->isEnabled());
        d->goButton()->click();
        QCOMPARE(live::entryTime(trace.grid().front()), live::entryTime(target));
        QVERIFY(newestFirst(trace));
        QCOMPARE(sheet->grid()->table()->selectionModel()->selectedRows().value(0).row(), 0);

        // Hiding an identifier while paused re-filters every held frame in the background;
        // the pages then pass over what it hides.
        QSignalSpy all(sheet, &BottomSheetTraceData::allFramesFiltered);
        MyFilterMessageDialog* f = sheet->openFilterDialog();
        f->searchField()->setText("240");
        f->list()->item(0)->setCheckState(Qt::Unchecked);
        f->button(qs(ltx::kOk))->click();
        QTRY_COMPARE(all.count(), 1);
        const qulonglong kept = all.at(0).at(0).toULongLong();
        const qulonglong held = all.at(0).at(1).toULongLong();
        QVERIFY(held >= n * 100 && kept > 0 && kept < held);
        QVERIFY(trace.filterIndex());
        sheet->stepUp(true);
        sheet->stepDown(false);
        QVERIFY(!trace.grid().empty());
        for (const auto& e : trace.grid()) QVERIFY(e.frame.identifier != 0x240);

        sheet->togglePause();
        QVERIFY(!sheet->paused());
        QVERIFY(!sheet->grid()->filterRow()->isVisible());
        QVERIFY(!sheet->button(qs(ltx::kTipStepUp))->isVisible());
    }

    void filterHidesIdentifierAndSetsTheBoxFilter() {
        auto sim = startSimulator();
        QVERIFY(sim);
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = liveHome(root);
        QVERIFY(home);
        BottomSheetTraceData* sheet = home->traceSheet();
        live::TraceModel& trace = sheet->trace();
        auto has240 = [&] {
            for (const auto& e : trace.grid())
                if (e.frame.identifier == 0x240) return true;
            return false;
        };
        QTRY_VERIFY(has240());

        // OK stores the flags: the sheet hides 0x240 while the box still sends it.
        MyFilterMessageDialog* d = sheet->openFilterDialog();
        QCOMPARE(d->windowTitle(), qs(ltx::kFilterTitle));
        d->searchField()->setText("240");
        QCOMPARE(d->list()->count(), 1);
        QCOMPARE(d->list()->item(0)->text(), QString("0x240"));
        d->list()->item(0)->setCheckState(Qt::Unchecked);
        d->button(qs(ltx::kOk))->click();
        const auto flags = store_->getStringList(keys::kFilterPref);
        QVERIFY(flags);
        QTRY_VERIFY(!has240());
        const std::size_t before = trace.memory().frameCount();
        QTest::qWait(1200);
        QVERIFY(!has240());
        QVERIFY(trace.memory().frameCount() > before);
        QVERIFY(!trace.filterButtonState());

        // "set to Zurazazur" hands the same selection to the box.
        d = sheet->openFilterDialog();
        QVERIFY(d->searchField()->text() == "240");  // the shared search text stays
        d->button(qs(ltx::kSetToBox))->click();
        d->reject();
        QTRY_VERIFY(!logged(logPath(), "SET_ZURAZAZUR_FILTER").empty());
        const std::string params =
            logged(logPath(), "SET_ZURAZAZUR_FILTER").back().value("params", "");
        QVERIFY(params.find("C9\n") != std::string::npos);
        QVERIFY(params.find("240") == std::string::npos);
        QVERIFY(params.size() >= 2 && params.substr(params.size() - 2) == "\n\t");
    }

    void transmitCardAndLinDialogsSendTheirCommands() {
        auto sim = startSimulator("40");
        QVERIFY(sim);
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = liveHome(root);
        QVERIFY(home);
        BottomSheetTraceData* sheet = home->traceSheet();
        TransmitCard* card = sheet->transmitCard();
        QVERIFY(card->isVisible());

        // A keystroke that makes a field invalid is refused with the validator's message.
        QTest::keyClicks(card->identifierField(), "1a3");
        QTest::keyClicks(card->identifierField(), "x");
        QCOMPARE(card->identifierField()->text(), QString("1a3"));
        QCOMPARE(ShowToast::current(), QString("Enter Valid Hex Number"));
        QTest::keyClicks(card->dataField(), "aa-bb-cc");
        QTest::keyClicks(card->cycleField(), "100");
        sheet->findChild<QToolButton*>("transmitSend")->click();
        sheet->button("delete all dynamic messages")->click();

        auto* sched = qobject_cast<LinSchedulerDialog*>(home->buildLinScheduler());
        QVERIFY(sched);
        sched->choice()->setCurrentText("scheduler2");
        sched->button("start")->click();
        // (The box's next settings record may overwrite it with what it runs.)
        QCOMPARE(store_->intOr(keys::kSchedulerActive, 0), 2);
        auto* nad = qobject_cast<LinNadDialog*>(home->buildLinNad());
        QVERIFY(nad);
        nad->modeSwitch()->click();  // typed mode
        QCOMPARE(nad->modeSwitch()->text(), QString("from LDF"));
        nad->typed()->clear();
        QTest::keyClicks(nad->typed(), "1FF");
        QCOMPARE(nad->typed()->text(), QString("FF"));
        nad->button("send")->click();

        QTRY_VERIFY(!logged(logPath(), "INIT_NAD_CHAR").empty());
        // The channel of the connection unless the card chose another.
        QCOMPARE(logged(logPath(), "SEND_MESSAGE").back().value("params", ""),
                 store_->stringOr(keys::kCanChannel, "channel0") + "0003000001A3AABBCC//100");
        QVERIFY(!logged(logPath(), "RESET_ALL_DYNAMIC_MESSAGE").empty());
        QCOMPARE(logged(logPath(), "CONFIG_START_SCHEDULER").back().value("params", ""),
                 std::string("04"));
        QCOMPARE(logged(logPath(), "INIT_NAD_CHAR").back().value("params", ""), std::string("FF"));
    }

    void savedTraceLoadsBackWithTheSameRows() {
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = offlineHome(root);
        QVERIFY(home);
        BottomSheetTraceData* sheet = home->traceSheet();
        live::TraceModel& trace = sheet->trace();
        QString notified;
        AppServices::instance().notifySaved = [&](QWidget*, const QString& title, const QString&,
                                                  const QString&,
                                                  const QString&) { notified = title; };

        // Without a box: the header's buttons say so and send nothing.
        sheet->button("delete all dynamic messages")->click();
        QCOMPARE(ShowToast::current(), QString("ZurazaZur is not connected"));
        sheet->button(qs(ltx::kTipSave))->click();  // hidden, and nothing to save
        QCOMPARE(ShowToast::current(), QString("nothing to save"));

        // 250 rows of two identifiers, one of them changing.
        for (int i = 0; i < 250; ++i) {
            const std::uint32_t id = i % 2 ? 0x1A3 : 0xC9;
            std::vector<std::uint8_t> data = {std::uint8_t(i % 2 ? i / 10 : 7), 0x22, 0x33};
            trace.addLive(
                entry(id, 1'000'000 + std::uint64_t(i) * 10'000, data, i < 2 ? 0 : 20'000),
                i * 1000);
        }
        QCOMPARE(trace.memory().fullBlockCount(), std::size_t(2));
        std::vector<trace::TraceRow> savedRows;
        for (std::size_t b = 0; b < 2; ++b)
            for (const auto& e : trace.memory().block(b))
                savedRows.push_back(live::entryRow(e, trace.options().row));

        QSignalSpy saved(sheet, &BottomSheetTraceData::saved);
        sheet->saveTrace();
        QVERIFY(saved.wait(5000));
        QVERIFY(saved.at(0).at(1).toBool());
        const QString path = saved.at(0).at(0).toString();
        QVERIFY(path.contains("/DataRocorded/Data_"));
        QVERIFY(QFileInfo(path).fileName().startsWith("messageData_"));
        QCOMPARE(notified, QFileInfo(path).fileName() + "  is saved");
        QCOMPARE(trace.memory().fullBlockCount(), std::size_t(0));
        QCOMPARE(trace.memory().fillingCount(), std::size_t(50));

        // Loading it back: the trace list shows block 0, paused, with the same rows.
        QSignalSpy loaded(sheet, &BottomSheetTraceData::loaded);
        home->handleDroppedFiles({path});
        QVERIFY(loaded.wait(5000));
        QVERIFY(loaded.at(0).at(0).toBool());
        QVERIFY(sheet->paused());
        // The load brought its own memory, which the next connection feeds.
        live::TraceModel& back = sheet->trace();
        QVERIFY(&back != &trace);
        QCOMPARE(back.memory().fullBlockCount(), std::size_t(2));
        for (std::size_t b = 0; b < 2; ++b) {
            const auto block = back.memory().block(b);
            for (std::size_t i = 0; i < block.size(); ++i) {
                const trace::TraceRow row = live::entryRow(block[i], back.options().row);
                const trace::TraceRow& was = savedRows[b * 100 + i];
                QCOMPARE(row[0], std::string("TRACEDATALOCAL"));
                for (std::size_t f : {trace::field::kTime, trace::field::kDataHex,
                                      trace::field::kLength, trace::field::kTimestamp})
                    QCOMPARE(row[f], was[f]);
                // Loaded rows carry the identifier without direction and channel.
                QCOMPARE(row[trace::field::kIdentifier],
                         was[trace::field::kIdentifier].substr(0, was[2].find('(')));
            }
        }
        QCOMPARE(back.grid().size(), std::size_t(100));
        QCOMPARE(cell(sheet, 0, live::GridColumnId::messageId).left(2), QString("0x"));
    }

    // Every frame of a loaded file shows, the last partial block included, for every size and
    // format the sheet loads: the pages from the oldest to the newest hold each frame once, in
    // file order, with its identifier, extended and FD flags and data.
    void loadedTraceFilesShowEveryFrame() {
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = offlineHome(root);
        QVERIFY(home);
        BottomSheetTraceData* sheet = home->traceSheet();
        for (int frames : {1, 3, 99, 100, 101, 150, 3002}) {
            // Standard and extended identifiers, classic and FD frames; the last two are an
            // extended-id and a 64-byte FD frame.
            trace::Trace file;
            for (int i = 0; i < frames; ++i) {
                trace::TraceFrame f;
                f.timestampMicros = 1'700'000'000'000'000ULL + std::uint64_t(i) * 1000;
                f.flags = trace::kFrameRx;
                const bool ext = i % 7 == 3 || i == frames - 2;
                const bool fd = i % 5 == 1 || i == frames - 1;
                f.identifier =
                    ext ? 0x18DAF100u + std::uint32_t(i % 256) : 0x100u + std::uint32_t(i % 64);
                if (ext) f.flags |= trace::kFrameExtended;
                if (fd) f.flags |= trace::kFrameFd | trace::kFrameBrs;
                f.length = std::uint8_t(i == frames - 1 ? 64 : fd ? 12 : 1 + i % 8);
                for (int b = 0; b < f.length; ++b) f.data[std::size_t(b)] = std::uint8_t(i + b);
                file.frames.push_back(f);
            }
            for (auto format : {trace::TraceFormat::project, trace::TraceFormat::candump,
                                trace::TraceFormat::asc}) {
                const char* ext = format == trace::TraceFormat::project   ? "csv"
                                  : format == trace::TraceFormat::candump ? "log"
                                                                          : "asc";
                const QString what = QStringLiteral("%1 frames, .%2").arg(frames).arg(ext);
                const QString path = dir_->filePath(QStringLiteral("f%1.%2").arg(frames).arg(ext));
                {
                    std::ofstream out(path.toStdString(), std::ios::binary);
                    out << trace::writeTrace(format, file);
                }
                QSignalSpy loaded(sheet, &BottomSheetTraceData::loaded);
                sheet->loadTraceFile(path);
                QVERIFY2(loaded.wait(10000), qPrintable(what));
                QVERIFY2(loaded.at(0).at(0).toBool(), qPrintable(what));
                live::TraceModel& t = sheet->trace();
                QCOMPARE(t.memory().frameCount(), std::size_t(frames));
                // The first page is on the grid widget.
                QVERIFY2(sheet->grid()->model()->rowCount() > 0, qPrintable(what));

                std::vector<live::TraceEntry> seen;
                sheet->stepDown(true);
                for (int page = 0; page <= frames; ++page) {
                    seen.insert(seen.end(), t.grid().rbegin(), t.grid().rend());
                    const std::size_t before = t.currentBlock();
                    sheet->stepUp(false);
                    if (t.currentBlock() == before) break;
                }
                QCOMPARE(seen.size(), std::size_t(frames));
                const bool flagsKept = format != trace::TraceFormat::project;
                for (int i = 0; i < frames; ++i) {
                    const trace::TraceFrame& want = file.frames[std::size_t(i)];
                    const trace::TraceFrame& got = seen[std::size_t(i)].frame;
                    const QString at = what + QStringLiteral(", frame %1").arg(i);
                    QVERIFY2(got.timestampMicros == want.timestampMicros, qPrintable(at));
                    QVERIFY2(got.identifier == want.identifier, qPrintable(at));
                    QVERIFY2(got.length == want.length &&
                                 std::equal(want.data.begin(), want.data.begin() + want.length,
                                            got.data.begin()),
                             qPrintable(at));
                    if (flagsKept) {
                        QVERIFY2(got.extended() == want.extended(), qPrintable(at));
                        QVERIFY2(
                            bool(got.flags & trace::kFrameFd) == bool(want.flags & trace::kFrameFd),
                            qPrintable(at));
                    }
                }
                // The newest page's top row on the widget is the file's last frame.
                sheet->stepUp(true);
                const trace::TraceFrame& last = file.frames.back();
                QCOMPARE(cell(sheet, 0, live::GridColumnId::time),
                         QString::fromStdString(
                             trace::formatTimeOfDay(std::int64_t(last.timestampMicros))));
                QCOMPARE(cell(sheet, 0, live::GridColumnId::dlc), QString::number(last.length));
            }
        }
    }

    // A 64-byte FD row is one line like the others; its data cell gives the whole in a tooltip.
    void longFdRowsStayOneLine() {
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = offlineHome(root);
        QVERIFY(home);
        BottomSheetTraceData* sheet = home->traceSheet();
        live::TraceModel& trace = sheet->trace();
        std::vector<std::uint8_t> wide(64);
        for (std::size_t b = 0; b < wide.size(); ++b) wide[b] = std::uint8_t(b);
        trace.addLive(entry(0x301, 1'000'000, {0x11, 0x22}, 0), 0);
        trace.addLive(entry(0x300, 1'001'000, wide, 0), 0);
        wide[1] = 0xEE;  // a change mark in the second row
        trace.addLive(entry(0x300, 1'101'000, wide, 100'000), 1000);
        std::reverse(wide.begin(), wide.end());
        trace.addLive(entry(0x300, 1'201'000, wide, 100'000), 2000);  // newest: the top row
        sheet->grid()->model()->reload();
        QTableView* table = sheet->grid()->table();
        QCOMPARE(sheet->grid()->model()->rowCount(), 4);
        for (int r = 1; r < 4; ++r) QCOMPARE(table->rowHeight(r), table->rowHeight(0));
        if (const QString folder = qEnvironmentVariable("BRENOX_TRACE_SHOTS"); !folder.isEmpty())
            QVERIFY(sheet->grab().save(QDir(folder).filePath("trace-fd-rows-light.png")));
        auto* m = sheet->grid()->model();
        const QModelIndex data = m->index(0, m->columnOf(live::GridColumnId::data));
        const QString tip = data.data(Qt::ToolTipRole).toString();
        QCOMPARE(tip.count('\n'), 3);  // four lines of 16 bytes
        QVERIFY(tip.startsWith(" 0: 3F 3E 3D"));
        QVERIFY(tip.endsWith("EE 00"));
        QVERIFY(m->index(3, m->columnOf(live::GridColumnId::data)).data(Qt::ToolTipRole).isNull());
    }

    void droppedCandumpAndCorruptFilesLoad() {
        RestartableRoot root(AppServices::instance());
        MyHomePage* home = offlineHome(root);
        QVERIFY(home);
        BottomSheetTraceData* sheet = home->traceSheet();

        const QString log = dir_->filePath("bus.log");
        {
            std::ofstream out(log.toStdString());
            for (int i = 0; i < 230; ++i)
                out << "(1700000000." << std::setw(6) << std::setfill('0') << i * 1000 << ") can"
                    << (i % 3 == 0 ? 1 : 0) << " " << (i % 2 ? "1A3" : "0C9") << "#11223"
                    << (i % 10) << "\n";
        }
        QSignalSpy loaded(sheet, &BottomSheetTraceData::loaded);
        auto* mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(log)});
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(home, &enter);
        QVERIFY(enter.isAccepted());
        QApplication::sendEvent(home, &drop);
        QVERIFY(loaded.wait(5000));
        QVERIFY(loaded.at(0).at(0).toBool());
        live::TraceModel& trace = sheet->trace();
        QCOMPARE(trace.memory().fullBlockCount(), std::size_t(2));
        QVERIFY(sheet->paused());
        // Block 0 newest first; the second frame of an identifier marks its changed byte.
        QCOMPARE(trace.grid().size(), std::size_t(100));
        QCOMPARE(trace.grid().back().frame.identifier, 0xC9u);
        QCOMPARE(cell(sheet, 0, live::GridColumnId::data, true).count("**"), 1);
        delete mime;

        // A corrupt project file: the banner, and the sheet leaves its loading state.
        const QString bad = dir_->filePath("bad.csv");
        {
            std::ofstream out(bad.toStdString());
            out << "Message ID(HEX)/TimeStamp(us)/Message Data(HEX)\n1A3/abc/11\n";
        }
        home->handleDroppedFiles({bad});
        QVERIFY(loaded.wait(5000));
        QVERIFY(!loaded.at(1).at(0).toBool());
        QCOMPARE(currentNotice(), QString("file is corrupted"));
        QVERIFY(!sheet->trace().loading());
        QVERIFY(!sheet->grid()->loadingIndicator()->isVisible());
    }
};

QTEST_MAIN(TraceSheetTest)
#include "trace_sheet_test.moc"
