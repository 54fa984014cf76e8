/*
 * Draws named glyphs as strokes and filled shapes on a grid of 24 units. drawnGlyph prepares a
 * painter with the colour in its pen and scales it to the pixel size wanted; draw then picks the
 * shapes by name and knows nothing of the resolution. The same strokes are therefore rendered once
 * for normal and once for doubled displays.
 */
#include "widgets/drawn_glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace brenox::app {

namespace {

// Draws one glyph on a 24 x 24 grid.
void draw(QPainter& p, const QString& name) {
    // Joins the points in order; the list must not be empty, as the first point is read unchecked.
    // A filled shape is closed and takes the pen's colour. An outline is left open, so a list that
    // should come back to its start repeats the first point, as the one for "save" does with (4,
    // 4).
    auto poly = [&](std::initializer_list<QPointF> pts, bool fill) {
        QPainterPath path;
        auto it = pts.begin();
        path.moveTo(*it);
        for (++it; it != pts.end(); ++it) path.lineTo(*it);
        if (fill) {
            path.closeSubpath();
            p.fillPath(path, p.pen().color());
        } else {
            p.drawPath(path);
        }
    };
    if (name == "filter" || name == "filterOff") {
        poly({{3, 5}, {21, 5}, {14, 13}, {14, 20}, {10, 18}, {10, 13}}, name == "filter");
        if (name == "filterOff") {
            poly({{3, 5}, {21, 5}, {14, 13}, {14, 20}, {10, 18}, {10, 13}, {3, 5}}, false);
            p.drawLine(QPointF(3, 21), QPointF(21, 3));
        }
    } else if (name == "time") {
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        poly({{12, 7}, {12, 12}, {16, 14}}, false);
    } else if (name == "scroll") {
        for (int y : {6, 12, 18}) p.drawLine(QPointF(9, y), QPointF(21, y));
        // A point is drawn as a dot as wide as the pen, thanks to the pen's round cap.
        for (int y : {6, 12, 18}) p.drawPoint(QPointF(4.5, y));
    } else if (name == "hexAscii") {
        QFont f = p.font();
        // The painter's scale applies to text as well, so this means 9 grid units and not 9 pixels
        // of the final image.
        f.setPixelSize(9);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(0, 1, 24, 11), Qt::AlignCenter, QStringLiteral("0x"));
        p.drawText(QRectF(0, 12, 24, 11), Qt::AlignCenter, QStringLiteral("Aa"));
    } else if (name == "save") {
        poly({{4, 4}, {17, 4}, {20, 7}, {20, 20}, {4, 20}, {4, 4}}, false);
        p.drawRect(QRectF(8, 4, 8, 5));
        p.drawRect(QRectF(7, 13, 10, 7));
    } else if (name == "clear" || name == "delete") {
        // Both names share the lid, handle and body; two upright lines mark "clear", a cross marks
        // "delete".
        poly({{5, 7}, {19, 7}}, false);
        poly({{10, 7}, {10, 4}, {14, 4}, {14, 7}}, false);
        poly({{6.5, 7}, {7.5, 20}, {16.5, 20}, {17.5, 7}}, false);
        if (name == "clear") {
            p.drawLine(QPointF(10.5, 10), QPointF(10.5, 17));
            p.drawLine(QPointF(13.5, 10), QPointF(13.5, 17));
        } else {
            p.drawLine(QPointF(10, 11), QPointF(14, 16));
            p.drawLine(QPointF(14, 11), QPointF(10, 16));
        }
    } else if (name == "play") {
        poly({{7, 4}, {19, 12}, {7, 20}}, true);
    } else if (name == "pause") {
        p.fillRect(QRectF(6, 5, 4, 14), p.pen().color());
        p.fillRect(QRectF(14, 5, 4, 14), p.pen().color());
    } else if (name == "stepDown" || name == "stepUp") {
        p.save();
        if (name == "stepUp") {
            // Half a turn about the grid's centre sends (x, y) to (24 - x, 24 - y): the arrow tip
            // at (12, 17) lands on (12, 7) and the bar at y = 21 moves to y = 3. The save and
            // restore around it keep the turn from outlasting this glyph.
            p.translate(12, 12);
            p.rotate(180);
            p.translate(-12, -12);
        }
        poly({{12, 3}, {12, 17}}, false);
        poly({{6, 11}, {12, 17}, {18, 11}}, false);
        p.drawLine(QPointF(5, 21), QPointF(19, 21));
        p.restore();
    } else if (name == "goto") {
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        poly({{12, 7}, {12, 12}, {16, 14}}, false);
        poly({{19, 2}, {22, 5}, {19, 8}}, false);
    } else if (name == "up" || name == "down") {
        if (name == "up")
            poly({{6, 15}, {12, 9}, {18, 15}}, false);
        else
            poly({{6, 9}, {12, 15}, {18, 9}}, false);
    } else if (name == "send") {
        poly({{3, 4}, {21, 12}, {3, 20}, {6, 12}}, true);
    } else if (name == "folder") {
        poly({{3, 6}, {9, 6}, {11, 8}, {21, 8}, {21, 19}, {3, 19}, {3, 6}}, false);
    }
}

}  // namespace

// An unknown name matches no branch of draw and gives a blank, transparent icon, not a null one.
QIcon drawnGlyph(const QString& name, const QColor& colour) {
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pm(24 * scale, 24 * scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        // The width is in grid units too: 1.8 pixels in the small pixmap, 3.6 in the large one.
        QPen pen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        draw(p, name);
        p.end();
        // Declares the 48-pixel pixmap to be 24 units wide at ratio 2, so it counts as a sharper
        // version of the same size and not as a bigger icon.
        pm.setDevicePixelRatio(scale);
        icon.addPixmap(pm);
    }
    return icon;
}

}  // namespace brenox::app
