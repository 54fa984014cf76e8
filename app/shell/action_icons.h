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

// Shows the glyph instead of the text; the text stays the button's accessible name.
void setActionIcon(QToolButton* button, const QString& name);

// Recolours every button below `root` that has a glyph: the palette's button text colour, or
// green while its "connected" property is true. Call after a theme or state change.
void retintActionIcons(QWidget* root);

}  // namespace brenox::app
