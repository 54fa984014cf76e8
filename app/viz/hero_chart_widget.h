#pragma once

// The full-screen view of a "Signals Counter" cell: the signal's name and the donut chart of its
// value counts, over the window.

#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "viz/overlay_page.h"

class QToolButton;

namespace brenox::app {

class DonutPieChart2;

class HeroChartWidget : public OverlayPage {
    Q_OBJECT
public:
    HeroChartWidget(const QString& title, const std::vector<std::pair<std::string, int>>& counts,
                    QWidget* parent);
    DonutPieChart2* chart() const { return chart_; }
    QToolButton* closeButton() const { return close_; }

private:
    DonutPieChart2* chart_;
    QToolButton* close_;
};

}  // namespace brenox::app
