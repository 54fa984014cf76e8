/*
 * Shows a busy dialog, wipes the local data after a short wait and then restarts the screens. The
 * function returns at once; the wipe runs later from a timed callback bound to the dialog. Success
 * ends in `restart`, while a failure turns the same dialog into an error message with a "close"
 * button.
 */
#include "maint/reset_dialog.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app_services.h"
#include "brenox/maint/maint_texts.h"
#include "brenox/prefs/work_folder.h"
#include "shell/theme_switcher.h"

namespace brenox::app {

namespace mt = maint::texts;

QDialog* showApplicationReset(QWidget* screen, AppServices& services, const ThemeSwitcher* themes,
                              std::function<void()> restart) {
    auto* d = new QDialog(screen);
    d->setObjectName("applicationResetDialog");
    d->setAttribute(Qt::WA_DeleteOnClose);
    // Takes the close button off the window frame, as the wipe offers no way to cancel.
    d->setWindowFlags(d->windowFlags() & ~Qt::WindowCloseButtonHint);
    d->setModal(true);
    auto* layout = new QVBoxLayout(d);
    layout->setContentsMargins(24, 20, 24, 16);
    const bool dark = themes && themes->theme().isDark;
    auto* title = new QLabel(QString::fromUtf8(mt::kResetTitle.data()), d);
    title->setStyleSheet(QString("font-weight: bold; text-decoration: underline; font-size: 17px; "
                                 "color: %1;")
                             .arg(dark ? "white" : "grey"));
    layout->addWidget(title);
    auto* busy = new QProgressBar(d);
    // An empty range makes QProgressBar show a moving busy bar, since the wipe reports no
    // progress.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    layout->addWidget(busy);
    auto* text = new QLabel(QString::fromUtf8(mt::kResetWait.data()), d);
    text->setObjectName("resetText");
    layout->addWidget(text);
    auto* close = new QPushButton("close", d);
    close->setObjectName("resetClose");
    close->hide();
    layout->addWidget(close, 0, Qt::AlignRight);
    QObject::connect(close, &QPushButton::clicked, d, &QDialog::reject);
    // Escape must not end a running wipe.
    QObject::connect(d, &QDialog::rejected, d, [d, close] {
        if (!close->isVisible()) d->show();
    });
    d->open();
    // The screen may be deleted during the wait or the wipe, so it is checked again before the
    // restart.
    QPointer<QWidget> guard(screen);
    // Captured as a pointer: the services must still exist when the callback runs.
    AppServices* app = &services;
    // The pause lets the dialog be drawn and read before the wipe occupies this thread.
    services.wait(3000, d, [d, guard, busy, text, close, app, restart = std::move(restart)] {
        auto outcome = prefs::resetAppl(app->settings());
        // After a failed wipe `restart` is not called, so the application does not come up on
        // half-deleted data.
        if (!outcome.ok()) {
            busy->hide();
            text->setText("The reset stopped: " + QString::fromStdString(outcome.error) +
                          "\nClose what uses the folder and try again.");
            close->show();
            return;
        }
        // A copy: the restart may delete the dialog that holds this function.
        if (auto again = restart; guard && again) again();
    });
    return d;
}

}  // namespace brenox::app
