#pragma once

// The horizontally paged strip of message cards. Painted, not built from widgets: only the
// cards in view are drawn, so a database of thousands of messages costs nothing per frame.
// Each card is 80 % of the width; a tap opens the editor, a double tap scrolls back to card 0.

#include <QAbstractScrollArea>
#include <QColor>
#include <QPointer>
#include <functional>

class QPropertyAnimation;
class QTimer;

namespace brenox::live {
class CardsState;
class FrameDispatcher;
}  // namespace brenox::live

namespace brenox::app {

class CardStrip : public QAbstractScrollArea {
    Q_OBJECT
    // Set by the theme's style sheet.
    Q_PROPERTY(QColor cardColor MEMBER cardColor_)
    Q_PROPERTY(QColor borderColor MEMBER borderColor_)
    Q_PROPERTY(QColor textColor MEMBER textColor_)
    Q_PROPERTY(QColor accentColor MEMBER accentColor_)
    Q_PROPERTY(bool dark MEMBER dark_)
public:
    static constexpr int kLineHeight = 40;
    // How long a released swipe takes to settle on the nearest card.
    static constexpr int kSettleMs = 200;

    CardStrip(live::CardsState& cards, live::FrameDispatcher* dispatcher, QWidget* parent);

    int cardWidth() const;
    // The card whose left edge is nearest the view's left edge.
    int currentCard() const;
    // Moves the strip so that card m is first, over `ms` milliseconds (0: at once).
    void scrollToCard(int m, int ms);
    // Geometry of card m in viewport coordinates (for tests and hit tests).
    QRect cardRect(int m) const;
    void refreshRange();

Q_SIGNALS:
    void currentChanged(int card);
    void cardTapped(int card);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    int cardAt(QPoint p) const;
    void paintCard(QPainter& p, int m, const QRect& r);

    live::CardsState& cards_;
    live::FrameDispatcher* dispatcher_;
    QPointer<QPropertyAnimation> anim_;
    QTimer* tapTimer_;
    int pendingTap_ = -1;
    // The card a running move goes to (-1: none).
    int movingTo_ = -1;
    int lastCurrent_ = 0;
    QPoint pressPos_;
    int pressScroll_ = 0;
    bool dragging_ = false;
    bool doubleTapped_ = false;
    QColor cardColor_{Qt::white};
    QColor borderColor_{0xDD, 0xE3, 0xEE};
    QColor textColor_{Qt::black};
    QColor accentColor_{0x1E, 0x88, 0xE5};
    bool dark_ = false;
};

}  // namespace brenox::app
