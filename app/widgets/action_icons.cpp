/*
 * Turns mask images into icons of a given colour. setActionIcon only notes the glyph's name on the
 * button as a dynamic property; retintActionIcons later finds the buttons by that property and
 * builds their icons, so it has to run once before a glyph appears.
 */
#include "widgets/action_icons.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <utility>

namespace brenox::app {

namespace {

constexpr const char* kGlyphProperty = "brenoxGlyph";

QPixmap tint(const QString& file, const QColor& colour, qreal ratio) {
    QImage mask(file);
    if (mask.isNull()) return {};
    QImage out = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    // SourceIn keeps the mask's alpha and replaces its colour, so soft edges survive the tinting.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), colour);
    p.end();
    QPixmap pix = QPixmap::fromImage(out);
    pix.setDevicePixelRatio(ratio);
    return pix;
}

}  // namespace

QIcon tintedIcon(const QString& name, const QColor& colour) {
    const QString base = ":/images/icons/" + name;
    QIcon icon;
    for (auto [suffix, ratio] : {std::pair{"", 1.0}, std::pair{"@2x", 2.0}}) {
        // A missing size is skipped; with neither file present the icon stays null.
        QPixmap pix = tint(base + suffix + ".png", colour, ratio);
        if (!pix.isNull()) icon.addPixmap(pix);
    }
    return icon;
}

void setActionIcon(QToolButton* button, const QString& name) {
    button->setProperty(kGlyphProperty, name);
    button->setAccessibleName(button->text());
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(22, 22));
}

void retintActionIcons(QWidget* root, const GlyphColours& colours) {
    for (auto* b : root->findChildren<QToolButton*>()) {
        const QString name = b->property(kGlyphProperty).toString();
        // Buttons that never went through setActionIcon have no such property and keep their own
        // icon.
        if (name.isEmpty()) continue;
        // "connected" wins when both properties are true.
        const QColor& c = b->property("connected").toBool()     ? colours.connected
                          : b->property("unavailable").toBool() ? colours.unavailable
                                                                : colours.normal;
        b->setIcon(tintedIcon(name, c));
    }
}

}  // namespace brenox::app
