#pragma once

// A view laid over the whole window, as a pushed page is: it follows the window's size and
// Escape closes it.

#include <QWidget>

namespace brenox::app {

class OverlayPage : public QWidget {
    Q_OBJECT
public:
    explicit OverlayPage(QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace brenox::app
