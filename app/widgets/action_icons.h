#pragma once

// The app bar's glyphs (drawn by scripts/make_icons.py as black masks) tinted with the theme's
// colour, so one image serves both themes and the connected state.

#include <QColor>
#include <QIcon>
#include <QString>

class QToolButton;
class QWidget;

namespace brenox::app {

// The glyph ":/images/icons/<name>.png" (with its @2x image) in `colour`; a null icon when the
// glyph is unknown.
QIcon tintedIcon(const QString& name, const QColor& colour);

// Shows the glyph instead of the text (the text stays the button's accessible name); the colour
// comes with the next retintActionIcons.
void setActionIcon(QToolButton* button, const QString& name);

// Glyph colours of one theme.
struct GlyphColours {
    QColor normal;
    QColor connected;    // a button whose "connected" property is true
    QColor unavailable;  // a button whose "unavailable" property is true
};

// Recolours every button below `root` that has a glyph. Call after a theme or state change.
void retintActionIcons(QWidget* root, const GlyphColours& colours);

}  // namespace brenox::app
