/*
 * Shows three kinds of floating message as children of the window that holds the given screen: a
 * toast, a snack bar and a notice. Each kind has one slot, so a new message replaces the last of
 * its kind and leaves the other kinds alone. A timer deletes each message, the guarded pointer in
 * its slot turns null, and the functions that return the current text then give an empty string.
 */
#include "widgets/show_toast.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "app_services.h"
#include "brenox/shell/app_theme.h"

namespace brenox::app {

namespace {

// A floating bar on show and its text.
struct Bar {
    // QPointer clears itself when the widget is destroyed, be it by timer, button or the window
    // going away, so the slot never dangles.
    QPointer<QWidget> bar;
    QPointer<QLabel> label;
    QString text() const { return bar && label ? label->text() : QString(); }
};

QPointer<QLabel> gToast;
Bar gSnack;
Bar gNotice;

}  // namespace

void ShowToast::showToast(const QString& text, QWidget* screen, int seconds) {
    if (text.isNull() || !screen) return;
    if (gToast) gToast->deleteLater();
    QWidget* host = screen->window();
    // The store is checked first, so the settings are not read without one; the light colours then
    // apply.
    bool light = !AppServices::instance().store ||
                 shell::isLightThemeSetting(AppServices::instance().settings());
    auto* label = new QLabel(text, host);
    label->setObjectName("toast");
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // 87 % black (0xDE alpha) on light, the reverse on dark.
    label->setStyleSheet(
        QString("QLabel#toast { background: %1; color: %2; border-radius: 12px;"
                " padding: 10px 18px; font-size: 15px; }")
            .arg(light ? "#DE000000" : "#FFFFFFFF", light ? "#FFFFFFFF" : "#DE000000"));
    // Side margins of 20; short texts stay on one line.
    int maxWidth = std::max(100, host->width() - 40);
    QFont font = label->font();
    font.setPixelSize(15);
    // Measured at the style sheet's 15 pixels; the extra 40 covers the padding of 18 on both sides
    // with 4 to spare. In a window 800 wide the label stops at 760 and longer text wraps.
    int textWidth = QFontMetrics(font).horizontalAdvance(text) + 40;
    label->setFixedWidth(std::min(maxWidth, textWidth));
    // The width must be fixed before this, because the height of a wrapped label depends on it.
    label->adjustSize();
    label->move((host->width() - label->width()) / 2, 50);
    label->raise();
    label->show();
    gToast = label;
    // The label is the timer's context, so the callback is dropped if a newer toast has already
    // deleted it.
    QTimer::singleShot(seconds * 1000, label, [label] { label->deleteLater(); });
}

QString ShowToast::current() { return gToast ? gToast->text() : QString(); }

namespace {

// A dark floating bar over the window with one action button; `slot` keeps one bar of its kind.
// `top` places it under the app bar, else at the bottom.
QPushButton* floatingBar(Bar& slot, QWidget* screen, const char* name, const QString& text,
                         const QString& labelStyle, const QString& action, int seconds, bool top) {
    if (slot.bar) slot.bar->deleteLater();
    QWidget* host = screen->window();
    auto* bar = new QWidget(host);
    bar->setObjectName(name);
    bar->setAttribute(Qt::WA_StyledBackground);
    // The name is both object name and selector, which keeps the dark background off the label and
    // the button.
    bar->setStyleSheet(QString("QWidget#%1 { background: #323232; border-radius: 6px; }"
                               "QLabel { color: white; %2 }"
                               "QPushButton { color: #9DB7EE; background: transparent; "
                               "border: none; font-weight: bold; }")
                           .arg(name, labelStyle));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 8, 8);
    auto* label = new QLabel(text, bar);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* button = new QPushButton(action, bar);
    row->addWidget(label, 1);
    row->addWidget(button);
    // Every button closes its bar; the button is returned so that callers can add to this.
    QObject::connect(button, &QPushButton::clicked, bar, [bar] { bar->deleteLater(); });
    bar->setFixedWidth(std::max(200, host->width() - 40));
    bar->adjustSize();
    // The bottom position needs the final height, hence adjustSize first: in a window 600 high, a
    // bar 40 high starts at 540.
    bar->move(20, top ? 60 : host->height() - bar->height() - 20);
    bar->raise();
    bar->show();
    slot = {bar, label};
    QTimer::singleShot(seconds * 1000, bar, [bar] { bar->deleteLater(); });
    return button;
}

}  // namespace

void showSnack(QWidget* screen, const QString& text, int seconds, const QString& copyText) {
    if (!screen) return;
    QPushButton* copy =
        floatingBar(gSnack, screen, "snack", text, "font-size: 14px;", "copy", seconds, false);
    // This runs after the closing handler, as slots run in connection order; deleteLater keeps the
    // button alive until then. The text is captured by value because the caller's string may be
    // gone by the click.
    QObject::connect(copy, &QPushButton::clicked, copy,
                     [copyText] { QApplication::clipboard()->setText(copyText); });
}

void showNotice(QWidget* screen, const QString& text, int seconds) {
    if (!screen) return;
    floatingBar(gNotice, screen, "notice", text, "font-size: 15pt; font-weight: bold;", "ok",
                seconds, true)
        ->setObjectName("noticeOk");
}

QString currentNotice() { return gNotice.text(); }

QString currentSnack() { return gSnack.text(); }

}  // namespace brenox::app
