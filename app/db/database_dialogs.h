#pragma once

// The small dialogs of the database screens: the "Use Last file:" question and the drop-down
// choices (several DBC files of one ARXML, the database, the bus variant).

#include <QDialog>
#include <QStringList>
#include <functional>

class QComboBox;

namespace brenox::app {

// "Use Last file:" with "NO" and "YES"; `answer` gets true for "YES". Closing it otherwise
// answers nothing. Deletes itself when closed.
QDialog* askUseLastFile(QWidget* parent, std::function<void(bool yes)> answer);

// A title, a labelled drop-down and the buttons "cancel" and "select". Deletes itself when
// closed; chosen() is emitted on "select" only.
class ChoiceDialog : public QDialog {
    Q_OBJECT
public:
    ChoiceDialog(const QString& title, const QString& label, const QStringList& items,
                 const QString& current, QWidget* parent = nullptr);
    QComboBox* combo() const { return combo_; }

Q_SIGNALS:
    void chosen(const QString& item);

private:
    QComboBox* combo_;
};

}  // namespace brenox::app
