#pragma once

// The catalogue panel of the message cards page: UDS requests by service in a tree, sent on a
// tap, with the negative answers recorded under the request that caused them, walk mode, editing
// and the catalogue file "UDS_services.json" in the work folder. The rules live in
// diag::ItemStateFull; this draws them.

#include <QFrame>
#include <QPointer>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "brenox/diag/uds_catalogue.h"

class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;
class QDialog;

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::app {

class ParameterDiagnose;
class HoldButton;

class DiagnoseServiceWidget : public QFrame {
    Q_OBJECT
public:
    DiagnoseServiceWidget(ParameterDiagnose* diag, settings::SettingsStore& store,
                          const std::map<std::string, std::vector<std::string>>& services,
                          QWidget* parent);

    const diag::ItemStateFull& state() const { return state_; }
    QTreeWidget* tree() const { return tree_; }
    QToolButton* walkButton() const { return walk_; }
    HoldButton* loadButton() const { return load_; }
    QToolButton* saveButton() const { return save_; }
    // The edit dialog while open.
    QDialog* editDialog() const { return edit_; }
    QString filePath() const;

    // What a tap and a long press on a node do; a switch's change sends at once.
    void callStream(const diag::NodeRef& node);
    void longPress(const diag::NodeRef& node);
    void setSwitch(const diag::NodeRef& node, bool on);
    void setWalkMode(bool on);
    // Reads the file into the tree; false when it does not exist or does not read.
    bool loaUdsFromDisc();
    void writetodisc();
    // The edit dialog for a request text.
    QDialog* buildedit(const diag::NodeRef& node);

private:
    void onNegative(const QString& text);
    void rebuild();
    void showToast(const QString& text, int seconds);
    bool hasWorkFolder() const;
    diag::NodeRef refOf(QTreeWidgetItem* item) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    ParameterDiagnose* diag_;
    settings::SettingsStore& store_;
    diag::ItemStateFull state_;
    QTreeWidget* tree_;
    QToolButton* walk_;
    HoldButton* load_;
    QToolButton* save_;
    QPointer<QDialog> edit_;
    class QTimer* hold_;
    std::optional<diag::NodeRef> pressed_;
    bool held_ = false;
};

}  // namespace brenox::app
