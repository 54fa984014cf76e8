/*
 * Places a frame along the bottom edge of its host and lets a handle drag it taller or shorter.
 * The height is remembered as a fraction of the host's, so place can recompute the geometry
 * whenever the host resizes. Both the host's resizes and the handle's mouse events arrive through
 * eventFilter; a drag goes on to setSheetHeight, which clamps, places and then signals.
 */
#include "widgets/bottom_sheet.h"

#include <QEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace brenox::app {

// The host is dereferenced at once and must not be null. The fraction has to lie between 0 and 1,
// or the clamps would get a lower bound above the upper one.
BottomSheet::BottomSheet(double minimumFraction, QWidget* host)
    : QFrame(host), host_(host), minimum_(minimumFraction), fraction_(minimumFraction) {
    setObjectName("bottomSheet");
    setAttribute(Qt::WA_StyledBackground);
    box_ = new QVBoxLayout(this);
    box_->setContentsMargins(0, 0, 0, 0);
    box_->setSpacing(0);
    handle_ = new QFrame(this);
    handle_->setObjectName("sheetHandle");
    handle_->setFixedHeight(20);
    handle_->setCursor(Qt::SizeVerCursor);
    auto* grip = new QFrame(handle_);
    grip->setObjectName("sheetGrip");
    grip->setFixedSize(44, 5);
    grip->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* hl = new QVBoxLayout(handle_);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->addWidget(grip, 0, Qt::AlignCenter);
    box_->addWidget(handle_);
    handle_->installEventFilter(this);
    host_->installEventFilter(this);
    place();
}

void BottomSheet::setContent(QWidget* content) {
    if (content_ == content) return;
    takeContent();
    content_ = content;
    box_->addWidget(content, 1);
    content->show();
}

QWidget* BottomSheet::takeContent() {
    QWidget* c = content_;
    // Leaving the layout does not change the parent: the widget stays a child of the sheet until
    // the caller puts it elsewhere.
    if (c) box_->removeWidget(c);
    content_ = nullptr;
    return c;
}

int BottomSheet::minimumSheetHeight() const { return int(std::lround(host_->height() * minimum_)); }

// With a host 800 high and a minimum of 0.25, asking for 100 gives 200, and asking for 400 gives
// the fraction 0.5. A request that leaves the fraction as it was emits nothing.
void BottomSheet::setSheetHeight(int height) {
    // At least 1, so the division below is defined while the host has no height.
    int h = std::max(host_->height(), 1);
    height = std::clamp(height, minimumSheetHeight(), h);
    double f = double(height) / h;
    if (std::abs(f - fraction_) < 1e-9) return;
    fraction_ = f;
    place();
    Q_EMIT extentChanged(fraction_);
}

void BottomSheet::place() {
    int h = host_->height();
    int height = std::clamp(int(std::lround(h * fraction_)), minimumSheetHeight(), std::max(h, 0));
    setGeometry(0, h - height, host_->width(), height);
    raise();
}

bool BottomSheet::eventFilter(QObject* o, QEvent* e) {
    if (o == host_ && e->type() == QEvent::Resize) {
        place();
    } else if (o == handle_) {
        auto mouse = [e] { return static_cast<QMouseEvent*>(e); };
        switch (e->type()) {
            case QEvent::MouseButtonPress:
                // Global positions: the handle itself moves while the sheet grows.
                dragging_ = mouse()->button() == Qt::LeftButton;
                pressY_ = mouse()->globalPosition().y();
                // Moves are measured from the press, not from the previous move, so rounding does
                // not add up: pressed at 700 with height 200, a pointer at 600 asks for 300.
                pressHeight_ = height();
                return true;
            case QEvent::MouseMove:
                if (dragging_)
                    setSheetHeight(pressHeight_ +
                                   int(std::lround(pressY_ - mouse()->globalPosition().y())));
                return dragging_;
            case QEvent::MouseButtonRelease:
                dragging_ = false;
                return true;
            default:
                break;
        }
    }
    return QFrame::eventFilter(o, e);
}

}  // namespace brenox::app
