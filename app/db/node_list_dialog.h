#pragma once

// The simulation-node dialog: which nodes of a new database the box plays and, for CAN, on which
// channel. It draws and drives a NodeSelection that outlives it.

#include <QDialog>
#include <QList>
#include <functional>
#include <string>
#include <vector>

#include "brenox/db/parse_worker.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace brenox::settings {
class SettingsStore;
}
namespace brenox::tx {
class NodeSelection;
}

namespace brenox::app {

class NodeListDialog : public QDialog {
    Q_OBJECT
public:
    // `selection` is already opened for the database.
    NodeListDialog(tx::NodeSelection& selection, settings::SettingsStore& store,
                   QWidget* parent = nullptr);
    QList<QCheckBox*> nodeBoxes() const { return boxes_; }
    QPushButton* selectButton() const { return select_; }
    // Null in the LIN form.
    QComboBox* channelCombo() const { return channel_; }

private:
    void refresh();

    tx::NodeSelection& selection_;
    QList<QCheckBox*> boxes_;
    QPushButton* select_ = nullptr;
    QComboBox* channel_ = nullptr;
};

// The node selection of the application: the select button's state outlives the dialogs.
tx::NodeSelection& applicationNodeSelection();

// Opens the dialog for `nodes` (CAN form when `canVariant`); `answer` gets "done" for "OK"
// (true) or nothing for "cancel" (false). The dialog deletes itself when closed.
NodeListDialog* buildNodeListDialog(const std::vector<std::string>& nodes, bool canVariant,
                                    settings::SettingsStore& store, QWidget* parent,
                                    std::function<void(bool done)> answer);

// The ticked state of the application's selection, in node order, for the configuration.
db::NodeChoices chosenNodes();

}  // namespace brenox::app
