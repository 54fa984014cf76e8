/*
 * Draws a row of page dots and slides a filled dot along it. current_ takes the target page at
 * once, while position_, a fractional page, follows through the animation and is what paintEvent
 * fills. A click only emits pageClicked; the dot stays put until moveTo is called.
 */
#include "widgets/page_dots.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>

#include "brenox/viz/indicators.h"

namespace brenox::app {

namespace {
constexpr int kPitch = 16;
constexpr double kRadius = 4.0;
}  // namespace

PageDots::PageDots(QWidget* parent) : QWidget(parent), anim_(new QVariantAnimation(this)) {
    setObjectName("pageDots");
    setCursor(Qt::PointingHandCursor);
    anim_->setDuration(viz::kPageMoveMs);
    anim_->setEasingCurve(QEasingCurve::InOutCubic);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        position_ = v.toDouble();
        update();
    });
}

void PageDots::setCount(int count) {
    // At least one dot remains, which keeps the range in moveTo valid: std::clamp is undefined
    // when its upper bound is below the lower.
    count_ = std::max(count, 1);
    if (current_ >= count_) moveTo(count_ - 1, false);
    updateGeometry();
    update();
}

void PageDots::moveTo(int page, bool animate) {
    page = std::clamp(page, 0, count_ - 1);
    anim_->stop();
    current_ = page;
    if (!animate || !isVisible()) {
        position_ = page;
        update();
        return;
    }
    // Starting from position_ lets a move that interrupts another continue from where the dot is
    // drawn.
    anim_->setStartValue(position_);
    anim_->setEndValue(double(page));
    anim_->start();
}

bool PageDots::moving() const { return anim_->state() == QAbstractAnimation::Running; }

QSize PageDots::sizeHint() const { return {count_ * kPitch + 8, 18}; }

double PageDots::dotX(double page) const {
    // The row is centred in the widget: at width 56 with 3 dots, page 0 lies at 4 + 8 = 12 and
    // page 1 at 28.
    return (width() - count_ * kPitch) / 2.0 + kPitch / 2.0 + page * kPitch;
}

void PageDots::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = palette().color(QPalette::WindowText);
    double y = height() / 2.0;
    p.setPen(QPen(c, 1.2));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < count_; ++i) p.drawEllipse(QPointF(dotX(i), y), kRadius, kRadius);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(dotX(position_), y), kRadius, kRadius);
}

void PageDots::mousePressEvent(QMouseEvent* e) {
    double x = e->position().x();
    // Hit areas are one pitch wide and touch, so on a shared edge the left dot wins.
    for (int i = 0; i < count_; ++i)
        if (std::abs(x - dotX(i)) <= kPitch / 2.0) {
            Q_EMIT pageClicked(i);
            break;
        }
    e->accept();
}

}  // namespace brenox::app
