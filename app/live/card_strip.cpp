/*
 * Draws a row of message cards on a scroll area's viewport and turns mouse input into swipes, taps
 * and double taps. The horizontal scroll bar holds the position that painting, hit tests and the
 * current card all start from, with card m at m * (cardWidth() + kGap). Swipes, animations and
 * resizes move that bar; its change signal then yields currentChanged, and scrollContentsBy
 * repaints. Card contents are read from the card state at paint time. refreshRange must run when
 * the number of cards or the width changes, or the bar keeps its old limits.
 */
#include "live/card_strip.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include "brenox/live/cards_state.h"
#include "brenox/live/frame_dispatcher.h"

namespace brenox::app {

namespace {

constexpr int kGap = 16;
constexpr int kHead = 48;
constexpr int kFoot = 40;

QColor activityColour(live::CardActivity a, bool dark) {
    switch (a) {
        case live::CardActivity::active:
            return dark ? QColor(0x81, 0xC7, 0x84) : QColor(0x2E, 0x7D, 0x32);
        case live::CardActivity::inactive:
            return dark ? QColor(0xFF, 0xCC, 0x80) : QColor(0xEF, 0x8A, 0x3C);
        case live::CardActivity::none:
            break;
    }
    return QColor(0x9E, 0x9E, 0x9E);
}

}  // namespace

CardStrip::CardStrip(live::CardsState& cards, live::FrameDispatcher* dispatcher, QWidget* parent)
    : QAbstractScrollArea(parent), cards_(cards), dispatcher_(dispatcher) {
    setObjectName("cardStrip");
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    viewport()->setMouseTracking(false);
    tapTimer_ = new QTimer(this);
    tapTimer_->setSingleShot(true);
    // A tap is held back until the double-click time has passed; a double tap stops the timer, so
    // it does not emit cardTapped as well.
    connect(tapTimer_, &QTimer::timeout, this, [this] {
        if (pendingTap_ >= 0) Q_EMIT cardTapped(pendingTap_);
        pendingTap_ = -1;
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        int c = currentCard();
        if (c != lastCurrent_) {
            lastCurrent_ = c;
            Q_EMIT currentChanged(c);
        }
    });
}

// At least 120 pixels: a viewport of 1000 gives 800, while one of 100 gives 120, a card wider than
// the view.
int CardStrip::cardWidth() const { return std::max(120, viewport()->width() * 8 / 10); }

int CardStrip::currentCard() const {
    int step = cardWidth() + kGap;
    // Half a step is added to round to the nearest card. With a step of 816, position 407 gives
    // card 0 and 408 gives card 1. An empty strip gives 0.
    int c = (horizontalScrollBar()->value() + step / 2) / step;
    return std::clamp(c, 0, std::max(0, int(cards_.cardCount()) - 1));
}

void CardStrip::refreshRange() {
    int n = int(cards_.cardCount());
    // The last card has no gap after it. Three cards of 800 in a view of 1000 take 2432, so the
    // maximum is 1432: card 2, which begins at 1632, cannot reach the left edge but still counts
    // as the nearest. With no cards the maximum is 0.
    int total = n * (cardWidth() + kGap) - kGap;
    horizontalScrollBar()->setRange(0, std::max(0, total - viewport()->width()));
    horizontalScrollBar()->setPageStep(cardWidth() + kGap);
    horizontalScrollBar()->setSingleStep(40);
}

void CardStrip::scrollToCard(int m, int ms) {
    if (anim_) anim_->stop();
    // An animation stopped midway does not emit finished, so the target is cleared by hand.
    movingTo_ = -1;
    int target = std::min(m * (cardWidth() + kGap), horizontalScrollBar()->maximum());
    if (ms <= 0) {
        horizontalScrollBar()->setValue(target);
        return;
    }
    movingTo_ = m;
    anim_ = new QPropertyAnimation(horizontalScrollBar(), "value", this);
    anim_->setDuration(ms);
    anim_->setEasingCurve(QEasingCurve::InOutCubic);
    anim_->setEndValue(target);
    // The strip may change width on the way (a scroll bar of the column coming or going): the
    // end is the card's edge at the width the strip has then.
    connect(anim_, &QPropertyAnimation::finished, this, [this, m] {
        movingTo_ = -1;
        horizontalScrollBar()->setValue(
            std::min(m * (cardWidth() + kGap), horizontalScrollBar()->maximum()));
    });
    // The animation deletes itself once it stops, and anim_, a QPointer, then turns null.
    anim_->start(QAbstractAnimation::DeleteWhenStopped);
}

QRect CardStrip::cardRect(int m) const {
    int x = m * (cardWidth() + kGap) - horizontalScrollBar()->value();
    return QRect(x, 0, cardWidth(), viewport()->height() - 1);
}

int CardStrip::cardAt(QPoint p) const {
    int step = cardWidth() + kGap;
    int x = p.x() + horizontalScrollBar()->value();
    int m = x / step;
    // A point in the gap belongs to no card: with cards of 800 and a step of 816, position 810
    // gives -1 and 820 gives card 1. The vertical position is not tested.
    if (x % step >= cardWidth() || m < 0 || m >= int(cards_.cardCount())) return -1;
    return m;
}

void CardStrip::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // Read before refreshRange, which may clamp the bar's position and so change the current card.
    // During an animated move its target counts, not the card passing by.
    const int keep = movingTo_ >= 0 ? movingTo_ : currentCard();
    refreshRange();
    if (anim_ && movingTo_ >= 0) {
        anim_->setEndValue(std::min(keep * (cardWidth() + kGap), horizontalScrollBar()->maximum()));
        return;
    }
    horizontalScrollBar()->setValue(keep * (cardWidth() + kGap));
}

void CardStrip::scrollContentsBy(int, int) { viewport()->update(); }

void CardStrip::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    int n = int(cards_.cardCount());
    int step = cardWidth() + kGap;
    int first = horizontalScrollBar()->value() / step;
    for (int m = std::max(0, first); m < n; ++m) {
        QRect r = cardRect(m);
        if (r.left() > viewport()->width()) break;
        paintCard(p, m, r);
    }
}

void CardStrip::paintCard(QPainter& p, int m, const QRect& r) {
    const bool dark = dark_;
    QPainterPath path;
    // The half-pixel inset puts the one-pixel border on pixel centres, so antialiasing does not
    // smear it over two rows.
    path.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path, cardColor_);
    p.setPen(QPen(borderColor_, 1));
    p.drawPath(path);

    QFont f = font();
    QFont bold = f;
    bold.setBold(true);
    // Title row: message glyph, title, menu glyph.
    QRect head(r.left() + 14, r.top() + 8, r.width() - 28, kHead - 12);
    // The theme's text colour: the light theme's primary is too pale for a title on white.
    p.setPen(textColor_);
    p.setFont(bold);
    p.drawText(head, Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("\u2709  ") + QString::fromStdString(cards_.cardTitle(m)));
    p.drawText(head, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("\u22EE"));

    p.setFont(f);
    p.setPen(activityColour(cards_.activity(m), dark));
    const auto& lines = cards_.fieldLines(m);
    int y = r.top() + kHead;
    const int bottom = r.bottom() - kFoot;
    for (const std::string& line : lines) {
        // A line is drawn only if it fits whole above the footer. At a card height of 240 the
        // limit is 199: lines start at 48, 88 and 128, and a fourth would end at 208.
        if (y + kLineHeight > bottom) break;
        p.drawText(QRect(r.left() + 18, y, r.width() - 36, kLineHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(line));
        y += kLineHeight;
    }

    QRect foot(r.left() + 14, r.bottom() - kFoot, r.width() - 28, kFoot - 6);
    p.setPen(textColor_);
    std::string cycle = dispatcher_ ? dispatcher_->cycleText(m) : std::string();
    QString bottomLine = QString::fromStdString(cards_.counterText(m)) + QStringLiteral("    ") +
                         QString::fromStdString(cards_.lengthLine(m)) + QStringLiteral("    ") +
                         QString::fromStdString(cycle);
    p.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, bottomLine);
    p.drawText(foot, Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(cards_.idLine(m)));
}

bool CardStrip::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        int m = cardAt(help->pos());
        if (m >= 0) {
            int line = (help->pos().y() - cardRect(m).top() - kHead) / kLineHeight;
            if (help->pos().y() >= cardRect(m).top() + kHead && line >= 0 &&
                line < int(cards_.fieldLines(m).size())) {
                QToolTip::showText(help->globalPos(),
                                   QString::fromStdString(cards_.fieldTooltip(m, line)), this);
                return true;
            }
        }
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void CardStrip::mousePressEvent(QMouseEvent* e) {
    pressPos_ = e->pos();
    pressScroll_ = horizontalScrollBar()->value();
    dragging_ = false;
    doubleTapped_ = false;
    if (anim_) anim_->stop();
    movingTo_ = -1;
}

void CardStrip::mouseMoveEvent(QMouseEvent* e) {
    // Swipe: the strip follows the finger or the mouse.
    int dx = e->pos().x() - pressPos_.x();
    if (std::abs(dx) > QApplication::startDragDistance()) dragging_ = true;
    // Computed from the position at the press, not from the last move: pressed at x 300 with the
    // bar at 816, a move to x 200 gives 916.
    if (dragging_) horizontalScrollBar()->setValue(pressScroll_ - dx);
}

void CardStrip::mouseReleaseEvent(QMouseEvent* e) {
    // The release that ends a double tap is no tap of its own.
    if (dragging_ || doubleTapped_) {
        // A swipe ends on a whole card, not on one cut in half.
        if (dragging_) scrollToCard(currentCard(), kSettleMs);
        dragging_ = doubleTapped_ = false;
        return;
    }
    int m = cardAt(e->pos());
    if (m < 0) return;
    // A second tap within the double-click time is a double tap, not a tap.
    pendingTap_ = m;
    tapTimer_->start(QApplication::doubleClickInterval());
}

// Qt sends press, release, double click, release. The first release started the tap timer, which
// is stopped here; the flag makes mouseReleaseEvent ignore the second one.
void CardStrip::mouseDoubleClickEvent(QMouseEvent*) {
    tapTimer_->stop();
    pendingTap_ = -1;
    doubleTapped_ = true;
    scrollToCard(0, 500);
}

}  // namespace brenox::app
