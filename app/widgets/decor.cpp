/*
 * Paints the application icon in code and drives two animated widgets. Each widget owns a
 * QVariantAnimation whose valueChanged handler updates the widget and requests a repaint;
 * paintEvent then draws from the current size or value alone.
 */
#include "widgets/decor.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace brenox::app {

QPixmap applicationIcon(int size) {
    QPixmap pm(size, size);
    // A new pixmap's content is undefined, and the corners outside the rounded square have to stay
    // transparent.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Coordinates are shares of the side, so the drawing scales as a whole. Only the pen has a
    // floor: 6 % of 16 would be 0.96 and becomes 1.
    const double s = size;
    QLinearGradient bg(0, 0, s, s);
    bg.setColorAt(0, QColor(0x37, 0x74, 0x8E));
    bg.setColorAt(1, QColor(0x07, 0x42, 0x5B));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.22, s * 0.22);
    // Two bus lines with a frame pulse between them.
    QPen line(QColor(0x9D, 0xB7, 0xEE), std::max(1.0, s * 0.06), Qt::SolidLine, Qt::RoundCap);
    p.setPen(line);
    p.drawLine(QPointF(s * 0.18, s * 0.34), QPointF(s * 0.82, s * 0.34));
    QPainterPath pulse;
    pulse.moveTo(s * 0.18, s * 0.66);
    pulse.lineTo(s * 0.36, s * 0.66);
    pulse.lineTo(s * 0.42, s * 0.48);
    pulse.lineTo(s * 0.50, s * 0.80);
    pulse.lineTo(s * 0.58, s * 0.52);
    pulse.lineTo(s * 0.64, s * 0.66);
    pulse.lineTo(s * 0.82, s * 0.66);
    p.setPen(QPen(QColor(0xF0, 0x94, 0x33), std::max(1.0, s * 0.06), Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(pulse);
    return pm;
}

ApplicationLogo::ApplicationLogo(int size, QWidget* parent)
    : QWidget(parent), side_(size), anim_(new QVariantAnimation(this)) {
    setFixedSize(size, size);
    anim_->setDuration(750);
    // Fast out, slow in.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
    anim_->setEasingCurve(curve);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // The fixed size itself is animated, so a surrounding layout moves along with each step.
        setFixedSize(v.toInt(), v.toInt());
        update();
    });
}

// Starts from the present width, not from the last target, so a call in mid-flight continues
// without a jump. side_ takes the target at once, so sizeHint already reports the final size while
// the widget is still growing.
void ApplicationLogo::resizeLogo(int size) {
    anim_->stop();
    anim_->setStartValue(width());
    anim_->setEndValue(size);
    side_ = size;
    anim_->start();
}

void ApplicationLogo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The icon is drawn anew at the larger side on each paint, which keeps it sharp at in-between
    // sizes.
    p.drawPixmap(rect(), applicationIcon(std::max(width(), height())));
}

LineAnimated::LineAnimated(QColor color, QWidget* parent) : QWidget(parent), color_(color) {
    setMinimumHeight(6);
    auto* anim = new QVariantAnimation(this);
    anim->setStartValue(0.0);
    // The peak at half time makes the value rise and fall evenly: 0.5 after 2 s, 1 after 4 s, 0.5
    // again after 6 s. In a widget 200 wide the line is then 100, 200 and 100 long.
    anim->setKeyValueAt(0.5, 1.0);
    anim->setEndValue(0.0);
    anim->setDuration(8000);
    // -1 loops without end; the animation stops when the widget, its parent, is destroyed.
    anim->setLoopCount(-1);
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        value_ = v.toDouble();
        update();
    });
    anim->start();
}

void LineAnimated::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color_, 3));
    double y = height() / 2.0;
    p.drawLine(QPointF(0, y), QPointF(value_ * width(), y));
}

}  // namespace brenox::app
