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

RestartableRoot::RestartableRoot(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setMinimumSize(800, 800);
    build();
}

RestartableRoot* RestartableRoot::of(const QWidget* w) {
    for (auto* p = const_cast<QWidget*>(w); p; p = p->parentWidget())
        if (auto* r = qobject_cast<RestartableRoot*>(p)) return r;
    return nullptr;
}

MainView* RestartableRoot::mainView() const { return startUp_ ? startUp_->mainView() : nullptr; }

void RestartableRoot::build() {
    ++builds_;
    startUp_ = new StartUpWid(this);
    layout()->addWidget(startUp_);
}

void RestartableRoot::restart() {
    if (startUp_) {
        layout()->removeWidget(startUp_);
        startUp_->hide();
        // Deleted from the event loop: the caller may be a screen inside the old tree.
        startUp_->deleteLater();
    }
    build();
    Q_EMIT rebuilt();
}

void RestartableRoot::closeEvent(QCloseEvent* event) {
    if (closeConfirmed_) {
        event->accept();
        return;
    }
    event->ignore();
    if (closeAsking_) return;
    closeAsking_ = true;
    auto* box = new QMessageBox(QMessageBox::Question, "Brenox", "Do you want to close?",
                                QMessageBox::No | QMessageBox::Yes, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, box](int) {
        closeAsking_ = false;
        if (box->clickedButton() != box->button(QMessageBox::Yes)) return;
        if (auto* view = mainView()) view->prepareClose();
        closeConfirmed_ = true;
        close();
    });
    box->open();
}

StartUpWid::StartUpWid(QWidget* parent) : QWidget(parent) {
    shell::StartupTheme t = shell::startupTheme(AppServices::instance().settings());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* switcher = new ThemeSwitcher(t.theme, this);
    layout->addWidget(switcher);
    auto* frame = new TavrinelApp(switcher);
    switcher->layout()->addWidget(frame);
    mainView_ = frame->mainView();
}

db::ClassIdsObj* TavrinelApp::paraProvider(const QWidget* w) {
    for (auto* p = const_cast<QWidget*>(w); p; p = p->parentWidget())
        if (auto* app = qobject_cast<TavrinelApp*>(p)) return &app->classIds();
    return nullptr;
}

TavrinelApp::TavrinelApp(QWidget* parent) : QWidget(parent) {
    if (QWidget* w = window()) w->setWindowTitle("Brenox");
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mainView_ = new MainView(this);
    layout->addWidget(mainView_);
}

}  // namespace brenox::app
