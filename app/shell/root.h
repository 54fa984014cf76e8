#pragma once

// The top of the screen tree: the window with its restartable root, the start-up view that picks
// the theme, and the application frame.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "brenox/db/view_model.h"

namespace brenox::app {

struct AppServices;
class MainView;
class StartUpWid;
class ThemeSwitcher;

// The window. restart() discards every screen below it and builds the tree again; the window,
// the settings store and the process stay.
class RestartableRoot : public QWidget {
    Q_OBJECT
public:
    explicit RestartableRoot(AppServices& services, QWidget* parent = nullptr);

    void restart();
    StartUpWid* startUp() const { return startUp_; }
    MainView* mainView() const;
    int builds() const { return builds_; }

Q_SIGNALS:
    void rebuilt();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    AppServices& services_;
    QPointer<StartUpWid> startUp_;
    int builds_ = 0;
    bool closeConfirmed_ = false;
    bool closeAsking_ = false;
};

// Reads the theme settings (writing "light" when unset) and builds the theme holder with the
// application frame below it.
class StartUpWid : public QWidget {
    Q_OBJECT
public:
    StartUpWid(AppServices& services, std::function<void()> restart, QWidget* parent = nullptr);
    MainView* mainView() const { return mainView_; }
    ThemeSwitcher* themeSwitcher() const { return switcher_; }

private:
    ThemeSwitcher* switcher_;
    MainView* mainView_;
};

// The application frame: window title "Brenox", the frame around MainView.
// It also holds the one ClassIdsObj of this screen tree, handed to the screens below.
class TavrinelApp : public QWidget {
    Q_OBJECT
public:
    TavrinelApp(AppServices& services, ThemeSwitcher* themes, std::function<void()> restart,
                QWidget* parent = nullptr);
    MainView* mainView() const { return mainView_; }
    db::ClassIdsObj& classIds() { return classIds_; }

private:
    db::ClassIdsObj classIds_;
    MainView* mainView_;
};

}  // namespace brenox::app
