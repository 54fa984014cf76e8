#pragma once

// Small glyphs of the trace sheet drawn in code in the theme's text colour, so they follow a
// theme switch without image files: filter, filterOff, time, scroll, hexAscii, save, clear,
// play, pause, stepDown, stepUp, goto, up, down, send, delete, folder.

#include <QColor>
#include <QIcon>
#include <QString>

namespace brenox::app {

QIcon drawnGlyph(const QString& name, const QColor& colour);

}  // namespace brenox::app
