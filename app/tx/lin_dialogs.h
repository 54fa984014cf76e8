#pragma once

// "Select Lin Scheduler:" and "Select Nad:", opened from the app bar in the LIN variant. The
// dialogs draw the models of brenox/tx/lin_control.h and write the commands their presses give.

#include <QDialog>
#include <functional>
#include <string>

#include "brenox/tx/lin_control.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::app {

// What the dialogs need of the home page: whether a port exists and how to write to it.
struct LinDialogLink {
    std::function<bool()> portExists;
    std::function<void(const std::string&)> send;
};

class LinSchedulerDialog : public QDialog {
    Q_OBJECT
public:
    LinSchedulerDialog(settings::SettingsStore& store, LinDialogLink link, QWidget* parent);
    QComboBox* choice() const { return choice_; }
    QPushButton* button(const QString& text) const;

private:
    void finish(const tx::DialogOutcome& outcome);

    settings::SettingsStore& store_;
    LinDialogLink link_;
    tx::SchedulerDialog model_;
    QComboBox* choice_;
};

class LinNadDialog : public QDialog {
    Q_OBJECT
public:
    LinNadDialog(settings::SettingsStore& store, LinDialogLink link, QWidget* parent);
    QComboBox* choice() const { return choice_; }
    QLineEdit* typed() const { return typed_; }
    QPushButton* button(const QString& text) const;
    QPushButton* modeSwitch() const { return switch_; }

Q_SIGNALS:
    void toast(const QString& text, int seconds);

private:
    void showMode();

    settings::SettingsStore& store_;
    LinDialogLink link_;
    tx::NadDialog model_;
    QStackedWidget* pages_;
    QComboBox* choice_;
    QLineEdit* typed_;
    QPushButton* switch_;
};

}  // namespace brenox::app
