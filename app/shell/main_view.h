#pragma once

#include <QDialog>
#include <QPointer>
#include <QStackedWidget>
#include <functional>

#include "shell/shell_context.h"

class QLabel;

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::app {

class MyHomePage;

// Grey page with a busy indicator, the icon and the title; a double click on the title offers
// the reset of the application.
class SplashBuild : public QWidget {
    Q_OBJECT
public:
    explicit SplashBuild(ShellContext context, QWidget* parent = nullptr);
    QLabel* title() const { return title_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ShellContext context_;
    QLabel* title_;
};

// The forced work folder dialog: one "OK" that opens the folder picker; it closes only when a
// folder was chosen.
class WorkFolderDialog : public QDialog {
    Q_OBJECT
public:
    WorkFolderDialog(AppServices& services, QWidget* parent);
    void reject() override {}  // it cannot be dismissed

private:
    void onOk();
    AppServices& services_;
};

// The root view: the splash while the start-up steps run, then the home page.
class MainView : public QStackedWidget {
    Q_OBJECT
public:
    explicit MainView(ShellContext context, QWidget* parent = nullptr);

    bool ready() const { return ready_; }
    SplashBuild* splash() const { return splash_; }
    MyHomePage* homePage() const { return home_; }
    // "Yes" to the close question: keep the window size and pending settings.
    void prepareClose();

Q_SIGNALS:
    void homePageShown();

private:
    void runStartupSteps();
    void afterWorkFolder();
    void showHomePage();

    ShellContext context_;
    bool ready_ = false;
    SplashBuild* splash_;
    QPointer<MyHomePage> home_;
};

// Asks and then wipes the local data and restarts the screen tree.
void buildWaitResetDialog(const ShellContext& context, QWidget* parent);

}  // namespace brenox::app
