#pragma once

#include <QString>

class QWidget;

namespace brenox::app {

// The short message shown above the current screen. One at a time: a new one removes the one
// on show.
class ShowToast {
public:
    // Nothing is shown for a null text or a missing screen.
    static void showToast(const QString& text, QWidget* screen, int seconds);
    // The message on show (for tests), or an empty string.
    static QString current();
};

// A floating message at the bottom of the window with an action that copies `copyText` to the
// clipboard. A new one replaces the one shown.
void showSnack(QWidget* screen, const QString& text, int seconds, const QString& copyText);
QString currentSnack();
// A floating bar in bold 15-point text near the top, with "ok" that closes it. Only one is
// visible: a new one replaces the one shown.
void showNotice(QWidget* screen, const QString& text, int seconds);
QString currentNotice();

}  // namespace brenox::app
