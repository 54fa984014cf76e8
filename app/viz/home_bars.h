#pragma once

// The home page's bottom information bar and the small widgets its bars share, drawing what the
// core state gives and turning gestures into the core's rules. The page wires their signals to
// the port, toasts and assignment pages.

#include <QFrame>
#include <QList>
#include <QString>
#include <string>

#include "brenox/viz/indicators.h"

class QLabel;

namespace brenox::app {

// What a long press on a bar element leads to: the assignment page, or a message.
template <class Bar>
void forwardLongPress(Bar* bar, const viz::LongPress& lp) {
    if (lp.open)
        Q_EMIT bar->openAssignment(QString::fromStdString(lp.open->title),
                                   QString::fromStdString(lp.open->slotKey),
                                   QString::fromStdString(lp.open->listName));
    else
        Q_EMIT bar->message(QString::fromStdString(lp.message));
}

// Shows a widget's tooltip only after the pointer rested `delayMs` on it.
class DelayedTooltip : public QObject {
    Q_OBJECT
public:
    DelayedTooltip(int delayMs, QObject* parent);
    void watch(QWidget* w);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    class QTimer* timer_;
    QWidget* target_ = nullptr;
    QPoint pos_;
};

// Press and hold: fires `held` once the press lasts 500 ms; a shorter press is a click.
class HoldButton : public QFrame {
    Q_OBJECT
public:
    explicit HoldButton(QWidget* parent = nullptr);
Q_SIGNALS:
    void clicked();
    void held();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    class QTimer* timer_;
    bool fired_ = false;
};

class BottomBar : public QFrame {
    Q_OBJECT
public:
    BottomBar(viz::BottomBarState& state, QWidget* parent = nullptr);
    void setContext(bool hasModel, bool hasPort, std::string variant, std::string channel);
    void refresh();
    QString entryText(int entry) const;
    HoldButton* entry(int i) const { return entries_[i]; }

Q_SIGNALS:
    void command(const QString& text);
    void toCards(const QList<int>& list);
    void message(const QString& text);
    void openAssignment(const QString& title, const QString& slotKey, const QString& listName);

private:
    viz::BottomBarState& state_;
    bool hasModel_ = false, hasPort_ = false;
    std::string variant_ = "CAN Variant", channel_ = "channel0";
    HoldButton* entries_[viz::BottomBarState::kEntries];
    QLabel* labels_[viz::BottomBarState::kEntries];
};

}  // namespace brenox::app
