#pragma once

// The trace sheet (`BottomSheetTraceData`): the header with the collapse arrow and the transmit
// card's delete and send buttons, the two-page information pager (quick transmit card, box card),
// the tool bar and the trace grid. It draws the trace model that the home page keeps for the
// screen tree (the live hub feeds it while connected, a loaded trace replaces its memory) and
// redraws on the hub's repaint tick when the grid changed. The filter, save and load workers get
// copies and answer once (trace_sheet_files.cpp). UI thread.

#include <QFrame>
#include <QFutureWatcher>
#include <QPointer>
#include <QString>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "brenox/db/view_model.h"
#include "brenox/live/trace_filter.h"
#include "brenox/live/trace_model.h"
#include "brenox/shell/home_state.h"
#include "brenox/trace/trace_file.h"

class QLabel;
class QStackedWidget;
class QToolButton;
class QGridLayout;
class QTimer;

namespace brenox::settings {
class SettingsStore;
}
namespace brenox::tx {
struct TransmitSlot;
}

namespace brenox::app {

struct AppServices;
class LiveHub;
class TraceGrid;
class TransmitCard;
class PageDots;
class MyFilterMessageDialog;
class TimeStampDialog;

struct TraceSheetDeps {
    settings::SettingsStore* store = nullptr;
    // The hooks: a written trace file is announced through its notifySaved.
    AppServices* services = nullptr;
    std::shared_ptr<const db::ParameterCanObj> model;
    std::shared_ptr<live::TraceModel> trace;
    tx::TransmitSlot* slot = nullptr;
    // Whether a port is open, and writing a command to it.
    std::function<bool()> hasPort;
    std::function<void(const std::string&)> send;
    // The live link runs: traces cannot be loaded then.
    std::function<bool()> liveRunning;
};

class BottomSheetTraceData : public QFrame {
    Q_OBJECT
public:
    explicit BottomSheetTraceData(TraceSheetDeps deps, QWidget* parent = nullptr);
    ~BottomSheetTraceData() override;

    // The hub of the current connection (null when it closed): its tick redraws the grid.
    void setHub(LiveHub* hub);
    void showBoxInfo(const shell::ListAdapterZurazaZur& box);
    // The card editor copied a message into the transmit slot.
    void showTransmitSlot();

    live::TraceModel& trace() { return *deps_.trace; }
    const std::shared_ptr<live::TraceModel>& sharedTrace() const { return deps_.trace; }
    TraceGrid* grid() const { return grid_; }
    TransmitCard* transmitCard() const { return transmit_; }
    QStackedWidget* pager() const { return pager_; }
    PageDots* pagerDots() const { return dots_; }
    QWidget* infoPages() const { return info_; }
    // A header or tool-bar button by its tooltip.
    QToolButton* button(const QString& tooltip) const;
    QLabel* boxValue(int row) const { return boxValues_[std::size_t(row)]; }
    bool paused() const { return deps_.trace->paused(); }

    // The buttons' actions, for the buttons and the tests.
    void togglePause();
    void stepUp(bool longPress);
    void stepDown(bool longPress);
    TimeStampDialog* openGoToTime();
    MyFilterMessageDialog* openFilterDialog();
    void toggleTimeMode();
    void toggleScrollMode();
    void toggleAscii();
    void clearTrace();
    void setInfoCollapsed(bool collapsed);
    void sendTransmit();
    void deleteDynamic();

    // Part of trace_sheet_files.cpp: save, load and the background re-filter.
    void saveTrace();
    // A .csv trace file, a candump .log or an ASC .asc.
    void loadTraceFile(const QString& path);
    void getFiltereMessage();
    // Every held frame through the identifier filter, in a worker with progress: paging then
    // passes over the blocks that show nothing.
    void refilterAllFrames();
    bool working() const;

Q_SIGNALS:
    void toast(const QString& text, int seconds);
    void notice(const QString& text);
    // A save finished: the file's path, and whether it was written.
    void saved(const QString& path, bool ok);
    // A load finished (rows shown or not).
    void loaded(bool ok);
    void refiltered();
    // The re-filter of all frames finished: frames the filter shows of those held.
    void allFramesFiltered(qulonglong shown, qulonglong frames);
    // A loaded trace brought its own trace model: the live pipeline feeds that one from now on.
    void traceModelReplaced(const std::shared_ptr<live::TraceModel>& model);

protected:
    void changeEvent(QEvent* e) override;

private:
    QWidget* buildHeader();
    QWidget* buildInfoPager();
    QWidget* buildToolBar();
    QToolButton* toolButton(const QString& tip, const QString& glyph);
    void onTick();
    // After every change of the trace model: grid, buttons.
    void redraw(bool firstPage);
    // The first page of a load still running, once the worker has it.
    void showLoadPreview();
    // The 100 ms tick that feeds the progress bar from whichever worker reports.
    void startProgressTick();
    void updateButtons();
    void retint();
    void afterBrowse();

    TraceSheetDeps deps_;
    QPointer<LiveHub> hub_;
    TraceGrid* grid_ = nullptr;
    TransmitCard* transmit_ = nullptr;
    QWidget* info_ = nullptr;
    QStackedWidget* pager_ = nullptr;
    PageDots* dots_ = nullptr;
    std::array<QLabel*, 4> boxValues_{};
    QToolButton* arrow_ = nullptr;
    QToolButton* filter_ = nullptr;
    QToolButton* save_ = nullptr;
    QToolButton* runPause_ = nullptr;
    QToolButton* stepDown_ = nullptr;
    QToolButton* stepUp_ = nullptr;
    QToolButton* goTo_ = nullptr;
    std::size_t idCount_ = 0;
    bool collapsed_ = false;

    // Workers: one of each at a time; their answers come back through the watchers.
    struct LoadAnswer;
    QFutureWatcher<live::TraceFilterResult>* filterWatch_ = nullptr;
    QFutureWatcher<std::shared_ptr<LoadAnswer>>* loadWatch_ = nullptr;
    QFutureWatcher<trace::SaveOutcome>* saveWatch_ = nullptr;
    QFutureWatcher<live::TraceFilterIndex>* indexWatch_ = nullptr;
    std::shared_ptr<std::atomic<bool>> indexCancel_;
    std::shared_ptr<std::atomic<int>> indexProgress_;
    const live::TraceModel* indexedModel_ = nullptr;  // the model the running re-filter reads
    std::shared_ptr<std::atomic<int>> loadProgress_;
    struct LoadPreview;
    std::shared_ptr<LoadPreview> loadPreview_;
    QTimer* progressTimer_ = nullptr;
    std::size_t savingBlocks_ = 0;
    QString savingPath_;
};

}  // namespace brenox::app
