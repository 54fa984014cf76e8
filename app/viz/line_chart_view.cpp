/*
 * Plots a ring of points as a dashed line that follows the data until the user takes over.
 * showSeries() thins the ring to the plot's width and keeps the result in shown_, from which both
 * fitAxes() and selectNearest() work. Zooming or panning clears follow_, so new data still arrives
 * but the axes stay put; a double click sets it again.
 */
#include "viz/line_chart_view.h"

#include <QLineSeries>
#include <QMouseEvent>
#include <QScatterSeries>
#include <QValueAxis>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace brenox::app {

namespace {

QFont pixelFont(int px, bool bold = false) {
    QFont f;
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

}  // namespace

LineChartView::LineChartView(QWidget* parent) : QChartView(parent) {
    setObjectName("lineChart");
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(4, 4, 8, 4));
    chart->setTitleFont(pixelFont(14, true));
    series_ = new QLineSeries(chart);
    marker_ = new QScatterSeries(chart);
    marker_->setMarkerSize(10);
    marker_->setPointLabelsVisible(true);
    marker_->setPointLabelsFormat(QStringLiteral("@xPoint: @yPoint"));
    marker_->setPointLabelsClipping(false);
    chart->addSeries(series_);
    chart->addSeries(marker_);
    x_ = new QValueAxis(chart);
    y_ = new QValueAxis(chart);
    // Shared settings for both axes; the x axis gets its own tick count and title below.
    for (QValueAxis* a : {x_, y_}) {
        a->setLabelsFont(pixelFont(18));
        a->setLabelFormat(QStringLiteral("%.0f"));
        a->setTickCount(5);
        a->setGridLineVisible(true);
    }
    x_->setTickCount(4);
    // Time from the page's first point, which a user reads better than a sample count.
    x_->setTitleText(QStringLiteral("time (s)"));
    x_->setTitleFont(pixelFont(12));
    chart->addAxis(x_, Qt::AlignBottom);
    chart->addAxis(y_, Qt::AlignLeft);
    // Axes can be attached only once the chart holds both them and the series. The casts give the
    // list one common element type.
    for (QXYSeries* s : {static_cast<QXYSeries*>(series_), static_cast<QXYSeries*>(marker_)}) {
        s->attachAxis(x_);
        s->attachAxis(y_);
    }
    setChart(chart);
    // Without antialiasing: a dashed line over hundreds of steep steps costs several times more
    // to draw with it, and the chart redraws up to 30 times a second.
    setRenderHint(QPainter::Antialiasing, false);
    setMinimumHeight(160);
    // The chart moves under a still mouse: hover effects would only cost paints.
    setMouseTracking(false);
    // Needs the axes, the marker and the chart set on the view, so it comes after all of them.
    setDark(false);
}

void LineChartView::setColour(QColor colour) {
    // One device pixel wide (cosmetic): the rasteriser's fast path for dashed lines.
    QPen pen(colour, 1);
    pen.setCosmetic(true);
    // Dash lengths count in pen widths, so this is two pixels drawn and two left out.
    pen.setDashPattern({2, 2});
    series_->setPen(pen);
    marker_->setColor(colour);
    marker_->setBorderColor(colour.darker(140));
}

void LineChartView::setTitle(const QString& title) {
    // An unchanged title is not set again, which spares the chart needless work on repeated calls.
    if (chart()->title() != title) chart()->setTitle(title);
}

QString LineChartView::title() const { return chart()->title(); }

// Covers text and grid only; the colours of line and marker come from setColour().
void LineChartView::setDark(bool dark) {
    const QColor text = dark ? Qt::white : Qt::black;
    const QColor grid = dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 30);
    for (QValueAxis* a : {x_, y_}) {
        a->setLabelsColor(text);
        a->setTitleBrush(text);
        a->setGridLineColor(grid);
        a->setLinePenColor(grid);
    }
    chart()->setTitleBrush(text);
    marker_->setPointLabelsColor(text);
}

void LineChartView::showSeries(const viz::PointRing& ring) {
    // The thinning goes by pixel columns, as more detail could not be seen. Before the first
    // layout the plot may have no width, so at least one column is asked for.
    const int columns = std::max(1, int(chart()->plotArea().width()));
    viz::decimateMinMax(ring, columns, points_, viz::XAxis::seconds);
    shown_.resize(qsizetype(points_.size()));
    for (std::size_t i = 0; i < points_.size(); ++i)
        shown_[qsizetype(i)] = QPointF(points_[i].x, points_[i].y);
    // Replacing the whole list updates the chart once, not once per point. The marker is left
    // alone and keeps the point last selected.
    series_->replace(shown_);
    if (follow_) fitAxes();
}

// Fits x to the first and last point, which relies on shown_ being ordered by time, and y to the
// extremes found by a scan. With no points the axes keep their range.
void LineChartView::fitAxes() {
    if (shown_.isEmpty()) return;
    double lo = shown_.front().y(), hi = lo;
    for (const QPointF& p : shown_) {
        lo = std::min(lo, p.y());
        hi = std::max(hi, p.y());
    }
    // Values from 0 to 100 get 8 on either side; a flat line at 5 gets the minimum of 1, so 4 to
    // 6, and never an empty range.
    const double pad = std::max(1.0, (hi - lo) * 0.08);
    const double x0 = shown_.front().x(), x1 = shown_.back().x();
    // A single point, or several at one time, still gets a span of one second.
    x_->setRange(x0, x1 > x0 ? x1 : x0 + 1);
    // Tenths or hundredths of a second where the shown span is short.
    const double span = x_->max() - x_->min();
    const QString xFormat = span >= 30 ? QStringLiteral("%.0f")
                            : span >= 3 ? QStringLiteral("%.1f")
                                        : QStringLiteral("%.2f");
    if (x_->labelFormat() != xFormat) x_->setLabelFormat(xFormat);
    y_->setRange(lo - pad, hi + pad);
    // This may change both range and tick count, so the step below is computed from the axis
    // afterwards.
    y_->applyNiceNumbers();
    // As many decimals as the tick step needs: a narrow range (a steady physical value) would
    // otherwise label two ticks alike.
    const double step = (y_->max() - y_->min()) / std::max(1, y_->tickCount() - 1);
    // A step of 0.5 gives 0.3 rounded up, so 1 decimal; 0.05 gives 1.3, so 2. The small
    // subtraction keeps a step of 0.1 from rounding up to 2, and the test for zero keeps log10 off
    // invalid input.
    const int decimals =
        step >= 1 || step <= 0 ? 0 : std::min(6, int(std::ceil(-std::log10(step) - 1e-9)));
    const QString format = QStringLiteral("%.") + QString::number(decimals) + QStringLiteral("f");
    if (y_->labelFormat() != format) y_->setLabelFormat(format);
}

// Marks the drawn point closest to a position in view coordinates. It searches the thinned points,
// so the marker sits on the visible line.
void LineChartView::selectNearest(QPoint position) {
    if (shown_.isEmpty()) return;
    const QPointF at = chart()->mapToValue(chart()->mapFromScene(mapToScene(position)), series_);
    // Nearest on screen, so that both axes weigh by their scale.
    const QRectF area = chart()->plotArea();
    // Pixels per unit on each axis. At 50 pixels a second and 2 a unit, a point 1 s away counts as
    // 50 pixels and one 10 units away as 20, so the latter wins.
    const double sx = area.width() / std::max(1e-9, x_->max() - x_->min());
    const double sy = area.height() / std::max(1e-9, y_->max() - y_->min());
    const QPointF* best = nullptr;
    double bestD = 0;
    for (const QPointF& p : shown_) {
        const double dx = (p.x() - at.x()) * sx, dy = (p.y() - at.y()) * sy;
        // The squared distance orders points the same way without a square root; on a tie the
        // earlier point stays.
        const double d = dx * dx + dy * dy;
        if (!best || d < bestD) {
            best = &p;
            bestD = d;
        }
    }
    selected_ = *best;
    marker_->replace(QList<QPointF>{*best});
}

// Fits at once, without waiting for the next showSeries().
void LineChartView::follow() {
    follow_ = true;
    fitAxes();
}

void LineChartView::paintEvent(QPaintEvent* e) {
    ++frames_;
    QChartView::paintEvent(e);
}

void LineChartView::wheelEvent(QWheelEvent* e) {
    // The plain wheel scrolls the page the chart lies on; Ctrl and the wheel zoom.
    if (!(e->modifiers() & Qt::ControlModifier)) {
        e->ignore();
        return;
    }
    // A usual wheel notch is 120 units; finer devices give fractions. A purely horizontal movement
    // gives 0 and leaves follow_ as it is.
    const double steps = e->angleDelta().y() / 120.0;
    if (steps == 0) return;
    follow_ = false;
    const double factor = std::pow(1.25, steps);
    const QRectF area = chart()->plotArea();
    // One notch forward keeps 80 % of the plot's width and height; one notch back makes the
    // rectangle 1.25 times as large, which zooms out. Its centre is the pointer, so that spot
    // moves to the middle.
    QRectF zoomed(0, 0, area.width() / factor, area.height() / factor);
    zoomed.moveCenter(chart()->mapFromScene(mapToScene(e->position().toPoint())));
    chart()->zoomIn(zoomed);
    e->accept();
}

// Right, middle or Shift with left starts a pan; plain left selects and goes on selecting while
// dragged.
void LineChartView::mousePressEvent(QMouseEvent* e) {
    const bool pan = e->button() == Qt::RightButton || e->button() == Qt::MiddleButton ||
                     (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ShiftModifier));
    if (pan) {
        panFrom_ = e->position().toPoint();
    } else if (e->button() == Qt::LeftButton) {
        selecting_ = true;
        selectNearest(e->position().toPoint());
    }
    e->accept();
}

void LineChartView::mouseMoveEvent(QMouseEvent* e) {
    if (panFrom_) {
        const QPoint now = e->position().toPoint();
        const QPoint d = now - *panFrom_;
        follow_ = false;
        // The signs make the curve go with the hand: dragging 10 pixels right moves the visible
        // range 10 pixels left. Resetting panFrom_ after each move makes every step relative to
        // the last.
        chart()->scroll(-d.x(), d.y());
        panFrom_ = now;
    } else if (selecting_) {
        selectNearest(e->position().toPoint());
    }
    e->accept();
}

// Ends either gesture, whichever button was released.
void LineChartView::mouseReleaseEvent(QMouseEvent* e) {
    panFrom_.reset();
    selecting_ = false;
    e->accept();
}

void LineChartView::mouseDoubleClickEvent(QMouseEvent* e) {
    follow();
    e->accept();
}

}  // namespace brenox::app
