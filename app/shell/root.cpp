/*
 * Builds the widget tree below the top window, replaces it on a restart and asks before the window
 * closes. build() makes a StartUpWid, whose constructor nests ThemeSwitcher, TavrinelApp and
 * MainView inside each other, so mainView() is usable as soon as build() returns. The restart
 * callback travels down the same chain into the ShellContext and leads back to
 * RestartableRoot::restart().
 */
#include "shell/root.h"

#include <QCloseEvent>
#include <QLocale>
#include <QMessageBox>
#include <QVBoxLayout>

#include "app_services.h"
#include "brenox/shell/app_theme.h"
#include "live/live_view.h"
#include "shell/home_page.h"
#include "shell/main_view.h"
#include "shell/theme_switcher.h"

namespace brenox::app {

RestartableRoot::RestartableRoot(AppServices& services, QWidget* parent)
    : QWidget(parent), services_(services) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setMinimumSize(800, 800);
    build();
}

MainView* RestartableRoot::mainView() const { return startUp_ ? startUp_->mainView() : nullptr; }

void RestartableRoot::build() {
    ++builds_;
    startUp_ = new StartUpWid(services_, [this] { restart(); }, this);
    layout()->addWidget(startUp_);
}

void RestartableRoot::restart() {
    if (startUp_) {
        // The old tree outlives this call and for a while stands beside the new one, so it leaves
        // the layout and the screen first.
        layout()->removeWidget(startUp_);
        startUp_->hide();
        // Deleted from the event loop: the caller may be a screen inside the old tree.
        startUp_->deleteLater();
    }
    build();
    Q_EMIT rebuilt();
}

void RestartableRoot::closeEvent(QCloseEvent* event) {
    // Set just before the close() further down, which enters this handler a second time and is
    // then let through.
    if (closeConfirmed_) {
        event->accept();
        return;
    }
    event->ignore();
    // A further close request while the question is open must not stack a second box.
    if (closeAsking_) return;
    closeAsking_ = true;
    auto* box = new QMessageBox(QMessageBox::Question, "Brenox", "Do you want to close?",
                                QMessageBox::No | QMessageBox::Yes, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the event was already refused above and the answer arrives here
    // later.
    connect(box, &QMessageBox::finished, this, [this, box](int) {
        closeAsking_ = false;
        if (box->clickedButton() != box->button(QMessageBox::Yes)) return;
        if (auto* view = mainView()) view->prepareClose();
        closeConfirmed_ = true;
        close();
    });
    box->open();
}

StartUpWid::StartUpWid(AppServices& services, std::function<void()> restart, QWidget* parent)
    : QWidget(parent) {
    shell::StartupTheme t = shell::startupTheme(services.settings());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    switcher_ = new ThemeSwitcher(t.theme, this);
    layout->addWidget(switcher_);
    auto* frame = new TavrinelApp(services, switcher_, std::move(restart), switcher_);
    // The layout comes from the ThemeSwitcher constructor.
    switcher_->layout()->addWidget(frame);
    mainView_ = frame->mainView();
}

TavrinelApp::TavrinelApp(AppServices& services, ThemeSwitcher* themes,
                         std::function<void()> restart, QWidget* parent)
    : QWidget(parent) {
    // window() climbs the parent chain, which is already complete here because each level hands
    // its parent to the constructor.
    if (QWidget* w = window()) w->setWindowTitle("Brenox");
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mainView_ = new MainView({services, themes, std::move(restart), classIds_}, this);
    layout->addWidget(mainView_);
}

}  // namespace brenox::app
