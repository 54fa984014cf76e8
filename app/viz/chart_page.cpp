/*
 * Shows the signal plots as a sideways row of cards, with zoom, pause, paging and a full-screen
 * view of one plot. The data lives in ChartPageState: changes there or by the user mark a plot
 * dirty, and a frame timer hands dirty plots near the shown one to their LineChartView. Each
 * action changes the state or current_ and then calls showControls(), which brings buttons and
 * slider in line. HeroLinearChartWidget covers the window with its own state and timer, and
 * returns its counter to the page when it closes.
 */
#include "viz/chart_page.h"

#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

#include "brenox/settings/keys.h"
#include "brenox/viz/viz_texts.h"
#include "viz/line_chart_view.h"

namespace brenox::app {

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

QToolButton* toolButton(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Judges by the palette in use instead of asking for the theme; a window colour in the lower half
// of the lightness range counts as dark.
bool darkPalette(const QWidget* w) {
    return w->palette().color(QPalette::Window).lightness() < 128;
}

// The run, pause and full-screen symbols, drawn so that no font has to have them; sharp at 2x.
QIcon controlIcon(const QString& name, QColor colour) {
    // 48 pixels at a ratio of 2 give a drawing area of 24 by 24, the range of the coordinates
    // below. The ratio has to be set before the painter opens the pixmap.
    QPixmap pm(QSize(48, 48));
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    if (name == "play") {
        const QPointF tri[3] = {{7, 5}, {19, 12}, {7, 19}};
        p.drawPolygon(tri, 3);
    } else if (name == "pause") {
        p.drawRect(QRectF(6, 5, 4, 14));
        p.drawRect(QRectF(14, 5, 4, 14));
    } else {
        p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::SquareCap));
        p.setBrush(Qt::NoBrush);
        // Each entry is a corner and the directions that point inwards from it. {20, 4, -1, 1}
        // draws from (20, 4) to (15, 4) and from (20, 4) to (20, 9). Names other than "play" and
        // "pause" end up here.
        for (auto [x, y, dx, dy] : {std::array{4, 4, 1, 1}, std::array{20, 4, -1, 1},
                                    std::array{4, 20, 1, -1}, std::array{20, 20, -1, -1}}) {
            p.drawLine(QPointF(x, y), QPointF(x + 5 * dx, y));
            p.drawLine(QPointF(x, y), QPointF(x, y + 5 * dy));
        }
    }
    return QIcon(pm);
}

// Shows a widget over its parent with a fade of `ms`; the effect goes once it is done, so that
// the charts are not painted through it afterwards.
void fadeIn(QWidget* w, int ms) {
    auto* effect = new QGraphicsOpacityEffect(w);
    effect->setOpacity(0);
    w->setGraphicsEffect(effect);
    auto* a = new QPropertyAnimation(effect, "opacity", w);
    a->setDuration(ms);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    // The widget owns its effect, so setting null also deletes it. The animation is a child of the
    // widget and goes with it if the page closes during the fade.
    QObject::connect(a, &QPropertyAnimation::finished, w, [w] { w->setGraphicsEffect(nullptr); });
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace

ChartPage::ChartPage(std::shared_ptr<const db::ParameterCanObj> model,
                     settings::SettingsStore& store, const live::ValueTables& tables,
                     std::shared_ptr<const db::PhysicalDatabase> physical, QWidget* parent)
    : QFrame(parent),
      store_(store),
      physical_(std::move(physical)),
      state_(std::make_shared<viz::ChartPageState>(model.get(), store, tables, physical_.get())) {
    setObjectName("chartPage");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(14, 10, 14, 10);

    auto* head = new QHBoxLayout;
    auto* title = new QLabel(q(viz::texts::kDataPlotterHeader), this);
    title->setObjectName("cardTitle");
    remove_ = toolButton(QStringLiteral("\u2212"), "removePlot", this);
    add_ = toolButton(QStringLiteral("+"), "addPlot", this);
    add_->setToolTip(q(viz::texts::kAddSignal));
    head->addWidget(title);
    head->addStretch(1);
    head->addWidget(remove_);
    head->addWidget(add_);
    v->addLayout(head);

    controls_ = new QWidget(this);
    auto* c = new QHBoxLayout(controls_);
    c->setContentsMargins(0, 0, 0, 0);
    previous_ = toolButton(QStringLiteral("\u25C0"), "previousPlot", controls_);
    slider_ = new QSlider(Qt::Horizontal, controls_);
    slider_->setObjectName("plotZoom");
    slider_->setRange(0, 100);
    run_ = toolButton(QString(), "runPause", controls_);
    fullScreen_ = toolButton(QString(), "fullScreen", controls_);
    fullScreen_->setToolTip(QStringLiteral("full screen"));
    next_ = toolButton(QStringLiteral("\u25B6"), "nextPlot", controls_);
    c->addWidget(previous_);
    c->addWidget(slider_, 1);
    c->addWidget(run_);
    c->addWidget(fullScreen_);
    c->addWidget(next_);
    v->addWidget(controls_);

    pages_ = new QScrollArea(this);
    pages_->setObjectName("plotPages");
    pages_->setFrameShape(QFrame::NoFrame);
    // The bars are hidden but still do the scrolling: showPlot() moves the value of the horizontal
    // one.
    pages_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pages_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pages_->setFixedHeight(500);
    // Has no parent yet; setWidget() below hands it to the scroll area.
    row_ = new QWidget;
    auto* r = new QHBoxLayout(row_);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(10);
    const bool isDark = dark();
    // charts_ keeps the order of state_->plots(), so one index serves the chart, its plot and its
    // colour. The card must stay the direct parent of the chart, because sizePages() and
    // showPlot() reach it through parentWidget().
    for (std::size_t i = 0; i < state_->plots().size(); ++i) {
        auto* card = new QFrame(row_);
        card->setObjectName("card");
        auto* cl = new QVBoxLayout(card);
        cl->setContentsMargins(6, 6, 6, 6);
        auto* chart = new LineChartView(card);
        chart->setColour(QColor::fromRgba(viz::seriesColour(int(i))));
        chart->setTitle(QString::fromStdString(state_->plots()[i].label));
        chart->setDark(isDark);
        cl->addWidget(chart);
        r->addWidget(card);
        charts_.push_back(chart);
    }
    // onFrame() visits just the shown plot and its neighbours, so a plot further away keeps its
    // mark until the user comes near it.
    for (std::size_t i = 0; i < charts_.size(); ++i) state_->markDirty(int(i));
    pages_->setWidget(row_);
    v->addWidget(pages_);

    connect(add_, &QToolButton::clicked, this, [this] {
        Q_EMIT openAssignment(QStringLiteral("Select Plot Element :"),
                              QString::fromStdString(state_->addSlotKey(store_)),
                              QStringLiteral("SET_PLOT_ELEMENTS_NAME"));
    });
    connect(remove_, &QToolButton::clicked, this, &ChartPage::removeLastPlot);
    connect(previous_, &QToolButton::clicked, this, [this] { showPlot(current_ - 1); });
    connect(next_, &QToolButton::clicked, this, [this] { showPlot(current_ + 1); });
    connect(run_, &QToolButton::clicked, this, &ChartPage::togglePause);
    connect(fullScreen_, &QToolButton::clicked, this, &ChartPage::openFullScreen);
    // Dragging is handled here. The valueChanged handler below covers keys, the wheel and clicks
    // on the groove, and skips drags so that a movement is not processed twice.
    connect(slider_, &QSlider::sliderMoved, this, [this](int value) {
        state_->setSlider(current_, value);
        state_->markDirty(current_);
    });
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        if (!slider_->isSliderDown()) {
            state_->setSlider(current_, value);
            state_->markDirty(current_);
        }
    });

    frame_ = new QTimer(this);
    frame_->setTimerType(Qt::PreciseTimer);
    connect(frame_, &QTimer::timeout, this, &ChartPage::onFrame);
    frame_->start(kChartFrameMs);
    showControls();
}

// Closing the view still runs the closedWith handler of this page. That works here because the
// members it uses are destroyed only after the destructor body.
ChartPage::~ChartPage() {
    // The view lives on the window; without this page nothing feeds it.
    if (hero_) hero_->close();
}

bool ChartPage::dark() const { return darkPalette(this); }

void ChartPage::onFrame() {
    // The timer keeps running on a hidden page, but the return leaves the dirty marks in place, so
    // the changes are drawn once the page is visible again.
    if (charts_.empty() || !isVisible()) return;
    // The shown page and the edge of its neighbour.
    const int from = std::max(0, current_ - 1);
    // Both ends are clamped: with three charts and the first one shown, the loop covers 0 and 1.
    const int to = std::min(int(charts_.size()) - 1, current_ + 1);
    for (int i = from; i <= to; ++i) {
        if (!state_->takeDirty(i)) continue;
        const viz::ChartPlot& p = state_->plots()[std::size_t(i)];
        charts_[std::size_t(i)]->setTitle(QString::fromStdString(p.label));
        charts_[std::size_t(i)]->showSeries(p.series);
    }
}

// A plot number outside the row is clamped to the first or last plot, which lets the arrow buttons
// pass current_ - 1 or + 1 unchecked. The empty row has to be refused before that, because clamp
// needs an upper bound that is not below the lower one.
void ChartPage::showPlot(int plot, bool animate) {
    if (charts_.empty()) return;
    current_ = std::clamp(plot, 0, int(charts_.size()) - 1);
    state_->markDirty(current_);
    // The scroll area moves row_ itself, so the x of a card inside it is the scroll value that
    // brings the card to the left edge.
    const int target = charts_[std::size_t(current_)]->parentWidget()->x();
    // Two animations on the same bar would fight over its value when the user pages quickly.
    if (scroll_) scroll_->stop();
    if (!animate) {
        pages_->horizontalScrollBar()->setValue(target);
    } else {
        // No start value is set, so the movement begins wherever the bar stands, even halfway
        // through an earlier scroll.
        scroll_ = new QPropertyAnimation(pages_->horizontalScrollBar(), "value", this);
        scroll_->setDuration(500);
        scroll_->setEasingCurve(QEasingCurve::InOutCubic);
        scroll_->setEndValue(target);
        scroll_->start(QAbstractAnimation::DeleteWhenStopped);
    }
    showControls();
}

// Brings buttons, icons, tooltips and slider in line with the state. It changes nothing in state_,
// so it can be called after each action and with no plots at all.
void ChartPage::showControls() {
    const auto& plots = state_->plots();
    const bool any = !charts_.empty();
    remove_->setVisible(state_->slotPlots() > 0);
    controls_->setVisible(any);
    pages_->setVisible(any);
    previous_->setVisible(state_->showsPrevious());
    next_->setVisible(state_->showsNext());
    const QColor ink = palette().color(QPalette::WindowText);
    run_->setIcon(controlIcon(state_->paused() ? "play" : "pause", ink));
    fullScreen_->setIcon(controlIcon("full", ink));
    run_->setToolTip(state_->paused() ? QStringLiteral("run") : QStringLiteral("pause"));
    if (any) {
        // setValue() would otherwise emit valueChanged, and its handler would write the position
        // back into the plot as if the user had moved the slider.
        const QSignalBlocker block(slider_);
        slider_->setValue(viz::ChartPageState::sliderPosition(plots[std::size_t(current_)]));
    }
}

void ChartPage::togglePause() {
    state_->setPaused(!state_->paused());
    showControls();
}

void ChartPage::removeLastPlot() {
    // A refusal emits nothing. After a removal the cards of this page stay as they are, and
    // slotsChanged() is the only notice.
    if (!state_->removeLast(store_)) return;
    Q_EMIT slotsChanged();
}

// Gives the cards their width and scrolls back to the current plot. A viewport of 1000 pixels
// makes cards of 900; below about 222 pixels the minimum of 200 applies. The row takes its new
// size before showPlot() reads the position of the card, and the scroll is not animated, so that
// the plot keeps its place while the window is resized.
void ChartPage::sizePages() {
    const int w = pages_->viewport()->width();
    // Each page takes 90 % of the width, so the next one shows at the edge.
    for (LineChartView* c : charts_) c->parentWidget()->setFixedWidth(std::max(200, w * 9 / 10));
    row_->adjustSize();
    row_->setFixedHeight(pages_->viewport()->height());
    showPlot(current_, false);
}

void ChartPage::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    sizePages();
}

void ChartPage::changeEvent(QEvent* e) {
    QFrame::changeEvent(e);
    // A theme switch arrives here as a palette or style change. The icons are pixmaps painted in
    // the old text colour, so they have to be drawn again, which showControls() does.
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) {
        for (LineChartView* c : charts_) c->setDark(dark());
        showControls();
    }
}

// Opens the full-screen view of the current plot, or returns the one already open; the result is
// null when there are no plots. The page is paused while the view is up.
HeroLinearChartWidget* ChartPage::openFullScreen() {
    if (hero_ || charts_.empty()) return hero_;
    state_->setPaused(true);
    showControls();
    // Copied, because the handler below must write to the plot the view was opened for, even if
    // current_ has moved on.
    const int plot = current_;
    // The parent is the window and not this page, so the view can cover everything in it; the
    // destructor therefore has to close it.
    hero_ = new HeroLinearChartWidget(state_->openHero(plot), QColor::fromRgba(viz::seriesColour(plot)), dark(), window());
    connect(hero_, &HeroLinearChartWidget::closedWith, this, [this, plot](qint64 counter) {
        // The frames are added while the view still exists, so that drawnFrames() keeps them after
        // it is gone.
        if (hero_) heroFrames_ += hero_->chart()->frames();
        state_->closeHero();
        // The view moved its own counter while the page stood still, so the plot takes that value
        // over before the run goes on.
        state_->plots()[std::size_t(plot)].counter = counter;
        state_->setPaused(false);
        state_->markDirty(plot);
        showControls();
    });
    return hero_;
}

// Adds the frames of full-screen views to those of the shown plot's chart. The result depends on
// current_ and can fall when the user pages to another plot.
quint64 ChartPage::drawnFrames() const {
    quint64 n = heroFrames_ + (hero_ ? hero_->chart()->frames() : 0);
    if (!charts_.empty()) n += charts_[std::size_t(current_)]->frames();
    return n;
}

HeroLinearChartWidget::HeroLinearChartWidget(std::shared_ptr<viz::HeroChartState> state,
                                             QColor colour, bool dark, QWidget* parent)
    : OverlayPage(parent), state_(std::move(state)) {
    setObjectName("heroChart");
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 14, 20, 20);
    auto* head = new QHBoxLayout;
    close_ = toolButton(QStringLiteral("\u2190"), "heroBack", this);
    auto* title = new QLabel(q(viz::texts::kDataPlotterTitle), this);
    title->setObjectName("cardTitle");
    head->addWidget(close_);
    head->addWidget(title);
    head->addStretch(1);
    v->addLayout(head);
    chart_ = new LineChartView(this);
    chart_->setColour(colour);
    chart_->setDark(dark);
    chart_->setTitle(QString::fromStdString(state_->plot().label));
    v->addWidget(chart_, 1);
    connect(close_, &QToolButton::clicked, this, &QWidget::close);

    frame_ = new QTimer(this);
    frame_->setTimerType(Qt::PreciseTimer);
    connect(frame_, &QTimer::timeout, this, [this] {
        // first_ lets one tick through without a change, so a view opened while no data arrives
        // still gets its series.
        if (!state_->takeDirty() && !std::exchange(first_, false)) return;
        chart_->showSeries(state_->plot().series);
    });
    frame_->start(kChartFrameMs);
    raise();
    // A child added to a window that is already visible stays hidden until it is shown explicitly.
    show();
    fadeIn(this, 1000);
    // Takes the keyboard away from the page underneath.
    setFocus();
}

void HeroLinearChartWidget::closeEvent(QCloseEvent* e) {
    // close() can come more than once, from the back button and from ~ChartPage. The flag makes
    // closedWith go out a single time, and the timer stops first so that no later tick draws into
    // a closing view.
    if (!closed_) {
        closed_ = true;
        frame_->stop();
        Q_EMIT closedWith(state_->counter());
    }
    QWidget::closeEvent(e);
}

}  // namespace brenox::app
