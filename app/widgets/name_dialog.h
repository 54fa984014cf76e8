#pragma once

// The small name dialog: a title, one line edit preset with the current name, "cancel" and "ok".
// Used to rename start actions and diagnose entries.

#include <QDialog>
#include <functional>

class QLineEdit;

namespace brenox::app {

class NameDialog : public QDialog {
    Q_OBJECT
public:
    NameDialog(const QString& current, QWidget* parent = nullptr,
               const QString& title = "Edit  Name:", const QString& hint = "service name");
    QLineEdit* edit() const { return edit_; }
    // Opens the dialog (not modal, deleted when closed); `onName` gets a new name on "ok",
    // never an empty or unchanged one.
    static NameDialog* ask(const QString& current, QWidget* parent,
                           std::function<void(const QString&)> onName);

Q_SIGNALS:
    void nameChosen(const QString& name);

private:
    QString current_;
    QLineEdit* edit_;
};

}  // namespace brenox::app
