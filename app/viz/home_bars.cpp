/*
 * Turns mouse gestures on the home page's bars into calls on the core state and into signals. A
 * HoldButton sorts a press into click, hold or double click; BottomBar hands the entry's index to
 * state_ and emits what the state answers. DelayedTooltip works apart from them, as an event
 * filter on the widgets given to watch().
 */
#include "viz/home_bars.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>

namespace brenox::app {

DelayedTooltip::DelayedTooltip(int delayMs, QObject* parent)
    : QObject(parent), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    timer_->setInterval(delayMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        // Checked again when the time is up, since the pointer can move on while the timer runs.
        if (!target_ || !target_->underMouse()) return;
        QString text = target_->toolTip();
        // A disabled entry also says why.
        if (!target_->isEnabled() && !target_->statusTip().isEmpty())
            text += "\n" + target_->statusTip();
        QToolTip::showText(pos_, text, target_);
    });
}

void DelayedTooltip::watch(QWidget* w) { w->installEventFilter(this); }

bool DelayedTooltip::eventFilter(QObject* o, QEvent* e) {
    // Qt sends this event after its own wake-up delay, so delayMs comes on top of that. Returning
    // true keeps the standard tooltip from showing at once, and a repeated event restarts the
    // wait.
    if (e->type() == QEvent::ToolTip) {
        target_ = qobject_cast<QWidget*>(o);
        pos_ = static_cast<QHelpEvent*>(e)->globalPos();
        timer_->start();
        return true;
    }
    // A Leave from another watched widget must not cancel the tooltip pending for target_.
    if (e->type() == QEvent::Leave && o == target_) {
        timer_->stop();
        QToolTip::hideText();
    }
    return QObject::eventFilter(o, e);
}

HoldButton::HoldButton(QWidget* parent) : QFrame(parent), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, [this] {
        fired_ = true;
        Q_EMIT held();
    });
}

// fired_ marks a press as used up. After a hold the timer has set it at 500 ms, so a release at
// 700 ms emits nothing more, while a release at 300 ms emits clicked.
void HoldButton::mousePressEvent(QMouseEvent* e) {
    fired_ = false;
    timer_->start();
    e->accept();
}

void HoldButton::mouseReleaseEvent(QMouseEvent* e) {
    timer_->stop();
    // Dragging off the button before letting go cancels the click.
    if (!fired_ && rect().contains(e->position().toPoint())) Q_EMIT clicked();
    e->accept();
}

// The second press of a double click arrives here and not in mousePressEvent, so it starts no
// hold, and fired_ silences its release. A short first press has already emitted clicked by then.
void HoldButton::mouseDoubleClickEvent(QMouseEvent* e) {
    timer_->stop();
    fired_ = true;
    Q_EMIT doubleClicked();
    e->accept();
}

BottomBar::BottomBar(viz::BottomBarState& state, QWidget* parent)
    : QFrame(parent), state_(state) {
    setObjectName("bottomBar");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < viz::BottomBarState::kEntries; ++i) {
        auto* b = new HoldButton(this);
        b->setObjectName(QString("bottomEntry%1").arg(i));
        auto* l = new QHBoxLayout(b);
        l->setContentsMargins(2, 4, 2, 4);
        labels_[i] = new QLabel(b);
        labels_[i]->setWordWrap(true);  // five entries share a narrow pane
        l->addWidget(labels_[i]);
        entries_[i] = b;
        row->addWidget(b, 1);
        connect(b, &HoldButton::clicked, this, [this, i] {
            auto t = state_.tap(i, hasPort_);
            // Redrawn before the signals go out, so that their receivers find the labels up to
            // date.
            refresh();
            if (t.command) Q_EMIT command(QString::fromStdString(*t.command));
            if (t.toCards) Q_EMIT toCards({(*t.toCards)[0], (*t.toCards)[1], (*t.toCards)[2]});
            if (!t.message.empty()) Q_EMIT message(QString::fromStdString(t.message));
        });
        // Entry 0 does not react to a long press.
        if (i > 0)
            connect(b, &HoldButton::held, this, [this, i] {
                forwardLongPress(this, state_.longPress(i, hasModel_, variant_, channel_));
            });
    }
    refresh();
}

// Only stored: the next tap or long press reads these values, so no redraw is needed.
void BottomBar::setContext(bool hasModel, bool hasPort, std::string variant, std::string channel) {
    hasModel_ = hasModel;
    hasPort_ = hasPort;
    variant_ = std::move(variant);
    channel_ = std::move(channel);
}

QString BottomBar::entryText(int entry) const { return labels_[entry]->text(); }

void BottomBar::refresh() {
    for (int i = 0; i < viz::BottomBarState::kEntries; ++i)
        labels_[i]->setText((state_.marked(i) ? "● " : "○ ") +
                            QString::fromStdString(state_.title(i)));
}

}  // namespace brenox::app
