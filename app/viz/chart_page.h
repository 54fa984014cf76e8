#pragma once

// The data plotter inside the cards page: one running line chart per filled chart slot, paged
// horizontally, with add/remove, zoom slider, run/pause and the full-screen view. Chart events
// only append to the plots' rings; the charts are drawn on a frame tick of at most 30 a second,
// and only the ones that changed and can be seen.

#include <QFrame>
#include <QPointer>
#include <memory>
#include <vector>

#include "brenox/db/view_model.h"
#include "brenox/live/decoding.h"
#include "brenox/live/dispatch_events.h"
#include "brenox/viz/chart_page_state.h"
#include "viz/overlay_page.h"

class QLabel;
class QScrollArea;
class QSlider;
class QTimer;
class QToolButton;
class QPropertyAnimation;

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::app {

class LineChartView;
class HeroLinearChartWidget;

// Frame tick of the charts and gauges: at most 30 drawn frames a second.
inline constexpr int kChartFrameMs = 33;

class ChartPage : public QFrame {
    Q_OBJECT
public:
    // With `physical` (physical values on) plots of one signal show its physical value.
    ChartPage(std::shared_ptr<const db::ParameterCanObj> model, settings::SettingsStore& store,
              const live::ValueTables& tables,
              std::shared_ptr<const db::PhysicalDatabase> physical = nullptr,
              QWidget* parent = nullptr);
    ~ChartPage() override;

    // A point straight into the state (the live session feeds the state itself).
    void onPoint(const live::ChartPointEvent& e) { state_->onPoint(e); }

    viz::ChartPageState& state() { return *state_; }
    // Shared with the live session, which feeds it per frame.
    const std::shared_ptr<viz::ChartPageState>& sharedState() const { return state_; }
    int current() const { return current_; }
    void showPlot(int plot, bool animate = true);
    LineChartView* chart(int plot) const { return charts_[std::size_t(plot)]; }
    QToolButton* addButton() const { return add_; }
    QToolButton* removeButton() const { return remove_; }
    QToolButton* previousButton() const { return previous_; }
    QToolButton* nextButton() const { return next_; }
    QToolButton* runButton() const { return run_; }
    QToolButton* fullScreenButton() const { return fullScreen_; }
    QSlider* slider() const { return slider_; }
    HeroLinearChartWidget* hero() const { return hero_; }
    // Full screen for the current plot (pauses this page until it closes).
    HeroLinearChartWidget* openFullScreen();
    void togglePause();
    void removeLastPlot();
    // Frames drawn so far: paint events of the shown chart and of the full-screen view.
    quint64 drawnFrames() const;

Q_SIGNALS:
    void openAssignment(const QString& title, const QString& slotKey, const QString& listName);
    // A slot was emptied: the owner rebuilds the views from the slots.
    void slotsChanged();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void onFrame();
    void sizePages();
    void showControls();
    bool dark() const;

    settings::SettingsStore& store_;
    std::shared_ptr<const db::PhysicalDatabase> physical_;  // what the state points into
    std::shared_ptr<viz::ChartPageState> state_;
    std::vector<LineChartView*> charts_;
    int current_ = 0;
    QToolButton* add_;
    QToolButton* remove_;
    QToolButton* previous_;
    QToolButton* next_;
    QToolButton* run_;
    QToolButton* fullScreen_;
    QSlider* slider_;
    QWidget* controls_;
    QScrollArea* pages_;
    QWidget* row_;
    QPropertyAnimation* scroll_ = nullptr;
    QTimer* frame_;
    QPointer<HeroLinearChartWidget> hero_;
    quint64 heroFrames_ = 0;
};

// The full-screen view of one plot: its own state (fed through the page's state while open), a
// fixed 400-point window, drawn on its own frame tick.
class HeroLinearChartWidget : public OverlayPage {
    Q_OBJECT
public:
    HeroLinearChartWidget(std::shared_ptr<viz::HeroChartState> state, QColor colour, bool dark,
                          QWidget* parent);

    void onPoint(const live::ChartPointEvent& e) { state_->onPoint(e); }
    const viz::HeroChartState& state() const { return *state_; }
    LineChartView* chart() const { return chart_; }
    QToolButton* closeButton() const { return close_; }

Q_SIGNALS:
    // Once, when the view closes, with the plot's counter.
    void closedWith(qint64 counter);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    std::shared_ptr<viz::HeroChartState> state_;
    LineChartView* chart_;
    QToolButton* close_;
    QTimer* frame_;
    bool first_ = true;
    bool closed_ = false;
};

}  // namespace brenox::app
