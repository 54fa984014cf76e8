#pragma once

// How often each value of a "Signals Counter" cell's signal arrived, as a donut chart with the
// labels outside the slices and a legend.

#include <QChartView>
#include <QColor>
#include <string>
#include <utility>
#include <vector>

class QPieSeries;

namespace brenox::app {

class DonutPieChart2 : public QChartView {
    Q_OBJECT
public:
    using Counts = std::vector<std::pair<std::string, int>>;
    DonutPieChart2(const Counts& counts, QColor seed, QWidget* parent = nullptr);

    QPieSeries* series() const { return series_; }
    // Label -> count as drawn.
    Counts slices() const;

private:
    QPieSeries* series_;
};

}  // namespace brenox::app
