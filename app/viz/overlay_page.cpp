/*
 * Keeps a widget as large as its parent by filtering the parent's Resize events, and closes it on
 * Escape.
 */
#include "viz/overlay_page.h"

#include <QEvent>
#include <QKeyEvent>

namespace brenox::app {

OverlayPage::OverlayPage(QWidget* parent) : QWidget(parent) {
    if (parent) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    }
}

bool OverlayPage::eventFilter(QObject* watched, QEvent* e) {
    if (watched == parentWidget() && e->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // Passed on, not swallowed, so the parent still handles its own resize.
    return QWidget::eventFilter(watched, e);
}

void OverlayPage::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

}  // namespace brenox::app
