/*
 * Turns value counts into a donut chart once, at construction, and can read the drawn slices back.
 * The label text carries both name and count, so the reader depends on the exact format the
 * constructor writes.
 */
#include "viz/donut_chart.h"

#include <QLegend>
#include <QPieSeries>
#include <QPieSlice>
#include <QRandomGenerator>

#include "brenox/viz/dashboard_state.h"

namespace brenox::app {

DonutPieChart2::DonutPieChart2(const Counts& counts, QColor seed, QWidget* parent)
    : QChartView(parent) {
    setObjectName("donutChart");
    // Read once here, so label and border colours stay as chosen for the palette at construction.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    auto* chart = new QChart;
    chart->setBackgroundVisible(false);
    chart->setAnimationOptions(QChart::SeriesAnimations);
    chart->setAnimationDuration(300);
    series_ = new QPieSeries(chart);
    series_->setHoleSize(0.45);
    series_->setPieSize(0.7);
    const auto slices = viz::donutSlices(counts);
    // Random hues, kept apart by the golden angle so that neighbours differ.
    double hue = QRandomGenerator::global()->bounded(1.0);
    QFont font;
    font.setPixelSize(13);
    for (const auto& [label, count] : slices) {
        auto* s = series_->append(QString::fromStdString(label), count);
        s->setLabelVisible(true);
        s->setLabelPosition(QPieSlice::LabelOutside);
        s->setLabelColor(dark ? Qt::white : Qt::red);
        s->setLabelFont(font);
        s->setLabel(QStringLiteral("%1: %2").arg(QString::fromStdString(label)).arg(count));
        // A lone slice takes the caller's colour; the generated hues only serve to tell several
        // apart.
        if (slices.size() == 1) {
            s->setColor(seed);
        } else {
            s->setColor(QColor::fromHsvF(float(hue), 0.65f, 0.9f));
            // The wrap keeps the hue below 1, as fromHsvF needs: 0.9 becomes 1.518, then 0.518.
            hue = std::fmod(hue + 0.618034, 1.0);
        }
        s->setBorderColor(dark ? QColor(0x30, 0x30, 0x30) : Qt::white);
    }
    chart->addSeries(series_);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setLabelColor(dark ? Qt::white : Qt::black);
    // The view takes ownership of the chart, which already owns the series.
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);
    setMinimumSize(260, 260);
}

DonutPieChart2::Counts DonutPieChart2::slices() const {
    Counts out;
    // Dropping only the last ": " field keeps names that contain the separator: "a: b: 3" gives
    // "a: b".
    for (QPieSlice* s : series_->slices())
        out.emplace_back(s->label().section(QStringLiteral(": "), 0, -2).toStdString(),
                         int(s->value()));
    return out;
}

}  // namespace brenox::app
