#pragma once

// One running line chart on Qt Charts: a dashed series in the plot's colour, the label as title,
// numeric axes fitted to the points (zero not forced in). Ctrl and the wheel zoom (the plain
// wheel scrolls the page), a right or middle
// drag (or shift and drag) pans, a tap or left drag selects the nearest point, a double click
// follows the newest points again. The owner feeds it a ring on its frame tick.

#include <QChartView>
#include <QList>
#include <QPointF>
#include <optional>
#include <vector>

#include "brenox/viz/chart_series.h"

class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace brenox::app {

class LineChartView : public QChartView {
    Q_OBJECT
public:
    explicit LineChartView(QWidget* parent = nullptr);

    void setColour(QColor colour);
    void setTitle(const QString& title);
    QString title() const;
    // Axis labels black in the light theme, white in the dark one.
    void setDark(bool dark);
    // Draws the ring decimated to the plot's pixel width. Keeps the user's zoom and pan.
    void showSeries(const viz::PointRing& ring);

    QLineSeries* series() const { return series_; }
    QValueAxis* axisX() const { return x_; }
    QValueAxis* axisY() const { return y_; }
    // The selected point (seconds, value), if any.
    std::optional<QPointF> selected() const { return selected_; }
    // Selects the shown point nearest to a position in widget coordinates.
    void selectNearest(QPoint position);
    bool following() const { return follow_; }
    // Back to following the newest points.
    void follow();
    // Paint events of the chart so far.
    quint64 frames() const { return frames_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void fitAxes();

    QLineSeries* series_;
    QScatterSeries* marker_;
    QValueAxis* x_;
    QValueAxis* y_;
    std::vector<viz::PlotPoint> points_;
    QList<QPointF> shown_;
    std::optional<QPointF> selected_;
    std::optional<QPoint> panFrom_;
    bool selecting_ = false;
    bool follow_ = true;
    quint64 frames_ = 0;
};

}  // namespace brenox::app
