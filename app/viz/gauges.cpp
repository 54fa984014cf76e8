/*
 * Paints the dashboard's two gauge kinds and a seven-segment number with its colon, all by hand
 * with QPainter. Setters only store the new value and ask for a repaint; all geometry is worked
 * out again from the current size in each paint event. Scale ranges, colour ranges and digit
 * patterns come from the viz functions, so the code here only turns them into shapes. The two
 * gauges also count their paint events, which lets the owner measure how often they are drawn.
 */
#include "viz/gauges.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

#include "brenox/viz/dashboard_state.h"

namespace brenox::app {

namespace {

constexpr double kTurn = 360.0;

QColor lerp(QColor a, QColor b, double t) {
    // Clamping lets callers pass a position beyond the gradient's length and still get the end
    // colour.
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

QFont pixelFont(double px, bool bold) {
    QFont f;
    // At least 1, because Qt rejects a pixel size of zero or less.
    f.setPixelSize(std::max(1, int(std::lround(px))));
    f.setBold(bold);
    return f;
}

bool darkPalette(const QWidget* w) {
    return w->palette().color(QPalette::Window).lightness() < 128;
}

// Whole numbers as they are; a physical value keeps up to two decimals.
QString gaugeNumber(double v) {
    if (v == std::floor(v)) return QString::number(v, 'f', 0);
    // For example 12.5 becomes "12.50" and then "12.5". The zeros stop at the point, so 10.001
    // goes from "10.00" to "10." and ends as "10", with the zero of the ten kept.
    QString t = QString::number(v, 'f', 2);
    while (t.endsWith('0')) t.chop(1);
    if (t.endsWith('.')) t.chop(1);
    return t;
}

}  // namespace

SpeedometerAppl::SpeedometerAppl(QColor colour, double maximum, QWidget* parent)
    : QWidget(parent), colour_(colour), maximum_(maximum) {
    setObjectName("speedometer");
    setMinimumSize(120, 120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Returns whether the value changed. An equal value causes no repaint, and several changes before
// the next paint are merged by update() into one.
bool SpeedometerAppl::setValue(double value) {
    if (value == value_) return false;
    value_ = value;
    update();
    return true;
}

void SpeedometerAppl::paintEvent(QPaintEvent*) {
    ++paints_;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    // Drawn on the nominal 800 x 800 area, scaled to the widget.
    constexpr double w = 800;
    // The offset is in widget pixels, so it has to come before the scaling. A 300 x 200 widget
    // gives a side of 200, an offset of 50 across and 0 down, and a scale of 0.25.
    p.translate((width() - side) / 2, (height() - side) / 2);
    p.scale(side / w, side / w);
    const QPointF c(w / 2, w / 2);
    const viz::SpeedometerScale sc = viz::speedometerScale(maximum_);

    QColor disc = colour_;
    disc.setAlphaF(0.2f);
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(c, w / 2.2, w / 2.2);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(c, w / 4, w / 4);

    // Scale marks, with the numbers of the major ones upright near the rim.
    p.setFont(pixelFont(w / 20, true));
    // Counting in whole steps avoids adding up rounding errors, and the small tolerance below
    // keeps the last mark from being lost to them.
    for (int k = 0;; ++k) {
        const double turn = sc.start + k * 0.01;
        if (turn > sc.end + 1e-9) break;
        // Works out to k times the factor. Rounding to two decimals first removes the error of k *
        // 0.01, which the exact test for multiples of 10 relies on: with factor 2, k = 5 gives 10,
        // a major mark.
        const double number = std::round(k * 0.01 * 100 * 100) / 100 * sc.factor;
        const bool major = std::fmod(number, 10) == 0;
        p.save();
        p.translate(c);
        // Shapes are drawn below the centre and then rotated, so turn 0 points straight down and
        // turns grow clockwise: 0.25 is left, 0.5 is up.
        p.rotate(turn * kTurn);
        p.setPen(Qt::NoPen);
        p.setBrush(colour_);
        const double half = major ? w / 200 : w / 300;
        // Both kinds end at the disc's rim, about 364 from the centre. Major marks start at 320
        // and minor ones at about 340.
        const double inner = major ? w / 2.5 : w / 2.35;
        p.drawRect(QRectF(-half, inner, 2 * half, w / 2.2 - inner));
        p.restore();
        if (major) {
            const double a = turn * 2 * M_PI;
            const double r = w / 2.5 - w / 20;
            // The same angle convention as the rotation, worked out by hand because the text is
            // drawn after restore() to stay upright. At turn 0.25 the number lands 280 left of the
            // centre.
            const QPointF at(c.x() - r * std::sin(a), c.y() + r * std::cos(a));
            p.setPen(colour_);
            p.drawText(QRectF(at.x() - w / 8, at.y() - w / 30, w / 4, w / 15), Qt::AlignCenter,
                       QString::number(number, 'f', 0));
        }
    }

    // Speed indicators: outlines along the scale, filled up to the value.
    const double valueTurn = std::min(sc.angleOf(value_), sc.end);
    // Lies about 373 to 392 from the centre, outside the disc's rim and inside the 400 edge.
    const QRectF indicator(-w / 40, w / 2 - w / 30, w / 40, w / 30 - w / 100);
    const QColor from(0xFF558B2F);  // light green 800
    // 0.005 of a turn, or 1.8 degrees, so there are two indicators for each scale mark.
    const double step = 4.0 / w;
    for (double t = sc.start; t <= sc.end + 1e-9; t += step) {
        p.save();
        p.translate(c);
        p.rotate(t * kTurn);
        if (t <= valueTurn) {
            p.setPen(QPen(colour_.darker(130), 1));
            // The gradient spans 0.7 of a turn from the start of the scale: 0.35 turns in, the
            // colour is halfway.
            p.setBrush(lerp(from, colour_, (t - sc.start) / 0.7));
        } else {
            p.setPen(QPen(QColor(255, 255, 255, 90), 1));
            p.setBrush(Qt::NoBrush);
        }
        p.drawRect(indicator);
        p.restore();
    }

    // Needles: a thin green one under the wide one in the gauge colour.
    for (auto [h, colour] : {std::pair{w / 200, QColor(0xFF4CAF50)}, std::pair{w / 70, colour_}}) {
        p.save();
        p.translate(c);
        // valueTurn is capped at the end of the scale, so a larger value leaves the needle resting
        // there.
        p.rotate(valueTurn * kTurn);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // The tip reaches 320, where the major marks begin.
        const QPointF tri[3] = {{-h, 0}, {h, 0}, {0, w / 2.5}};
        p.drawPolygon(tri, 3);
        p.restore();
    }

    // Drawn after the needles to cover their base. The gradient ends at 48 while the circle's
    // radius is about 53, so the outermost ring stays black.
    QRadialGradient holder(c, 1.2 * w / 20);
    holder.setColorAt(0.7, QColor(0xFFFF9800));
    holder.setColorAt(0.9, colour_);
    holder.setColorAt(1.0, Qt::black);
    p.setPen(Qt::NoPen);
    p.setBrush(holder);
    p.drawEllipse(c, w / 15, w / 15);

    p.setPen(colour_);
    p.setFont(pixelFont(w / 12, true));
    // Prints the uncapped value, so a reading beyond the scale is still shown in full.
    p.drawText(QRectF(0, c.y() + w / 10, w, w / 9), Qt::AlignHCenter | Qt::AlignTop,
               gaugeNumber(value_));
}

// A maximum of zero or less becomes 1, because painting divides by maximum_ / 270.
KdgaugeviewAppl::KdgaugeviewAppl(double maximum, QWidget* parent)
    : QWidget(parent), maximum_(maximum > 0 ? maximum : 1) {
    setObjectName("ringGauge");
    setMinimumSize(120, 120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

bool KdgaugeviewAppl::setValue(double value) {
    if (value == value_) return false;
    value_ = value;
    update();
    return true;
}

QColor KdgaugeviewAppl::valueColour() const {
    static const QColor colours[] = {QColor(0xFFFF9800), QColor(0xFF3F51B5), QColor(0xFFF44336)};
    // A negative index means no range applies and gives green. Other indexes pick from the three
    // colours, which match stopColours in paintEvent, so change both together.
    const int k = viz::ringRange(value_, kStops);
    return k < 0 ? QColor(0xFF4CAF50) : colours[k];
}

void KdgaugeviewAppl::paintEvent(QPaintEvent*) {
    ++paints_;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double smaller = std::min(width(), height());
    // The stroke is centred on the circle: keep its outer half inside.
    const double R = smaller / 2 - 6;
    // The dots sit on a smaller circle: in a 200 pixel widget the arc's radius is 94 and theirs is
    // 74.
    const double inner = R - 30 * smaller / 300;
    const QPointF c(width() / 2.0, height() / 2.0);
    const QRectF circle(c.x() - R, c.y() - R, 2 * R, 2 * R);
    // Qt counts angles counter-clockwise: clockwise degrees are negative sixteenths.
    QPen bg(QColor(158, 158, 158, 102), 10, Qt::SolidLine, Qt::RoundCap);
    p.setPen(bg);
    // Starts at the lower left and runs 270 degrees clockwise to the lower right, leaving the gap
    // at the bottom.
    p.drawArc(circle, -135 * 16, -270 * 16);
    // With a maximum of 180, a value of 60 gives 90 degrees. Values above the maximum fill the
    // whole arc; zero and negative ones leave only the grey track.
    const double sweep = std::clamp(value_ / (maximum_ / 270), 0.0, 270.0);
    if (sweep > 0) {
        QPen arc(valueColour(), 10, Qt::SolidLine, Qt::RoundCap);
        p.setPen(arc);
        p.drawArc(circle, -135 * 16, int(-sweep * 16));
    }
    auto dot = [&](double degrees, double radius, QColor colour) {
        // Because y grows downwards, these angles run clockwise from the right, so 135 here is the
        // same place as -135 in drawArc.
        const double a = degrees * M_PI / 180;
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(c.x() + inner * std::cos(a), c.y() + inner * std::sin(a)), radius,
                      radius);
    };
    const QColor blue(0xFF2196F3);
    // 55 dots, with every ninth one larger, which marks each 45 degrees.
    for (int d = 135; d <= 405; d += 5)
        dot(d, (d - 135) % 45 == 0 ? 0.012 * smaller : 0.005 * smaller, blue);
    // Needs a colour for each entry of kStops, since the loop below indexes it by stop.
    static const QColor stopColours[] = {QColor(0xFFFF9800), QColor(0xFF3F51B5),
                                         QColor(0xFFF44336)};
    for (std::size_t k = 0; k < kStops.size(); ++k) {
        const double at = 135 + kStops[k] / (maximum_ / 270);
        // A stop above the maximum would fall in the gap at the bottom, so it is skipped. With a
        // maximum of 180, a stop at 90 lands at 270, the top of the ring.
        if (at <= 405) dot(at, 0.015 * smaller, stopColours[k]);
    }
    p.setPen(darkPalette(this) ? Qt::white : Qt::black);
    p.setFont(pixelFont(20, true));
    p.drawText(rect(), Qt::AlignCenter, gaugeNumber(value_));
}

DigitalNumber::DigitalNumber(qint64 value, int height, QColor colour, QWidget* parent)
    : QWidget(parent), value_(value), height_(height), colour_(colour) {
    setObjectName("digitalNumber");
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DigitalNumber::setValue(qint64 value) {
    if (value == value_) return;
    // Compared before value_ is overwritten, since digits() reads it. True for a shorter text as
    // well as a longer one; the layout is only troubled when the size hint really changes.
    const bool wider = digits().size() != QString::fromStdString(viz::digitalDigits(value)).size();
    value_ = value;
    if (wider) updateGeometry();
    update();
}

void DigitalNumber::setColour(QColor colour) {
    colour_ = colour;
    update();
}

QColor DigitalNumber::colour() const {
    // An invalid colour means the palette's text colour, looked up at each paint so that it
    // follows palette changes.
    return colour_.isValid() ? colour_ : palette().color(QPalette::WindowText);
}

QString DigitalNumber::digits() const { return QString::fromStdString(viz::digitalDigits(value_)); }

QSize DigitalNumber::sizeHint() const {
    const qsizetype n = digits().size();
    const double x = height_;
    // Each character is half the height wide, with a tenth of the height between them: three at
    // height 40 need 3 * 20 + 2 * 4 = 68. The advance in paintEvent must match this.
    return {int(std::ceil(n * x / 2 + (n - 1) * x / 10)), height_};
}

void DigitalNumber::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour());
    const double x = height_, w = x / 2, t = x / 10, g = x / 100;
    // A segment: a hexagon along its axis, shortened by the gap at both ends.
    auto horizontal = [&](double left, double y) {
        // l and r are where the slanted ends begin; the tips reach half a thickness further and
        // stop one gap short of the cell's edge.
        const double l = left + g + t / 2, r = left + w - g - t / 2;
        const QPointF pts[6] = {{l - t / 2, y}, {l, y - t / 2}, {r, y - t / 2},
                                {r + t / 2, y}, {r, y + t / 2}, {l, y + t / 2}};
        p.drawPolygon(pts, 6);
    };
    auto vertical = [&](double xPos, double top, double bottom) {
        const double a = top + g + t / 2, b = bottom - g - t / 2;
        const QPointF pts[6] = {{xPos, a - t / 2}, {xPos + t / 2, a}, {xPos + t / 2, b},
                                {xPos, b + t / 2}, {xPos - t / 2, b}, {xPos - t / 2, a}};
        p.drawPolygon(pts, 6);
    };
    const QString text = digits();
    double left = 0;
    for (QChar ch : text) {
        // A minus sign has no digit value, so it is drawn directly as the middle bar.
        if (ch == '-') {
            horizontal(left, x / 2);
        } else {
            const std::uint8_t s = viz::sevenSegments(ch.digitValue());
            // Inset by half the thickness so that the outer bars stay inside the widget.
            const double top = t / 2, mid = x / 2, bottom = x - t / 2;
            const double lx = left + t / 2, rx = left + w - t / 2;
            // The bits run clockwise from the top bar, with the middle bar last: a mask of 0x06
            // draws the two right-hand bars, which reads as 1.
            if (s & 0x01) horizontal(left, top);
            if (s & 0x02) vertical(rx, top, mid);
            if (s & 0x04) vertical(rx, mid, bottom);
            if (s & 0x08) horizontal(left, bottom);
            if (s & 0x10) vertical(lx, mid, bottom);
            if (s & 0x20) vertical(lx, top, mid);
            if (s & 0x40) horizontal(left, mid);
        }
        left += w + x / 10;
    }
}

DigitalColon::DigitalColon(int height, QColor colour, QWidget* parent)
    : QWidget(parent), height_(height), colour_(colour) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DigitalColon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour_);
    const double x = height_, side = x / 10, cx = width() / 4.0;
    // Two squares centred at one and two thirds of the height: at height 30 they are 3 wide, at y
    // 10 and 20.
    for (double y : {x / 3, 2 * x / 3}) p.drawRect(QRectF(cx - side / 2, y - side / 2, side, side));
}

}  // namespace brenox::app
