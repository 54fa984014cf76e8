/*
 * Builds the whole overlay in its constructor: a header row with a back arrow and the title above
 * a donut chart, already shown and focused when the constructor returns.
 */
#include "viz/hero_chart_widget.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "viz/donut_chart.h"

namespace brenox::app {

HeroChartWidget::HeroChartWidget(const QString& title,
                                 const std::vector<std::pair<std::string, int>>& counts,
                                 QWidget* parent)
    : OverlayPage(parent) {
    setObjectName("heroValueChart");
    // Closing destroys the page with its children, so the pointers from chart() and closeButton()
    // must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 14, 20, 20);
    auto* head = new QHBoxLayout;
    close_ = new QToolButton(this);
    close_->setObjectName("heroBack");
    close_->setText(QStringLiteral("\u2190"));
    close_->setAutoRaise(true);
    auto* t = new QLabel(title, this);
    t->setObjectName("cardTitle");
    head->addWidget(close_);
    head->addWidget(t);
    head->addStretch(1);
    v->addLayout(head);
    chart_ = new DonutPieChart2(counts, QColor(0xFF00BCD4), this);
    v->addWidget(chart_, 1);
    connect(close_, &QToolButton::clicked, this, &QWidget::close);
    // A child created while its parent is on screen stays hidden until shown; raise() puts it
    // above its siblings.
    raise();
    show();
    setFocus();
}

}  // namespace brenox::app
