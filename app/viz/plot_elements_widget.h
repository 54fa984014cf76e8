#pragma once

// The assignment page: the messages of the loaded database as expandable tiles with their
// signal lines; a tap on a line assigns it to (or takes it from) the slot the page was opened
// for. Closing tells whether anything changed.

#include <QDialog>
#include <memory>
#include <string>

#include "brenox/db/view_model.h"

class QLineEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::app {

// The "filter by id" text, shared between the assignment page and the go-to-card dialog and
// kept between openings as the user left it.
QString& sharedFilter();

class PlotElementsWidget : public QDialog {
    Q_OBJECT
public:
    PlotElementsWidget(std::shared_ptr<const db::ParameterCanObj> model,
                       settings::SettingsStore& store, const QString& title, const QString& slotKey,
                       const QString& listName, QWidget* parent = nullptr);

    const QString& slotKey() const { return slotKey_; }
    const QString& listName() const { return listName_; }
    bool changed() const { return changed_; }
    QTreeWidget* list() const { return list_; }
    QLineEdit* filter() const { return filter_; }
    QToolButton* undoButton() const { return undo_; }
    // The line of signal `signal` of message `message`, or null.
    QTreeWidgetItem* signalLine(int message, int signal) const;
    QTreeWidgetItem* messageTile(int message) const;
    bool lineSelected(int message, int signal) const;
    bool tileHighlighted(int message) const;
    // A tap on a signal line.
    void tapSignal(int message, int signal);

Q_SIGNALS:
    // Once, when the page closes (back or undo).
    void closedWith(bool changed);

private:
    void applyFilter();
    void refreshSelection();

    std::shared_ptr<const db::ParameterCanObj> model_;
    settings::SettingsStore& store_;
    QString slotKey_, listName_;
    bool changed_ = false;
    QLineEdit* filter_;
    QToolButton* undo_;
    QTreeWidget* list_;
};

}  // namespace brenox::app
