#pragma once

// The card editor (edit a message's field values, then send the frame or copy it to the
// transmit card) and the "go to message card:" dialog.

#include <QDialog>
#include <memory>
#include <vector>

#include "brenox/live/card_editor_state.h"
#include "brenox/live/cards_state.h"

class QLineEdit;
class QListWidget;
class QCheckBox;

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::app {

class CardEditor : public QDialog {
    Q_OBJECT
public:
    CardEditor(live::CardEditorState state, settings::SettingsStore& store, QWidget* parent);

    live::CardEditorState& state() { return state_; }
    QLineEdit* field(int i) const { return fields_[std::size_t(i)]; }
    // The physical entry beside field i (null where the database knows no signal for it).
    QLineEdit* physicalField(int i) const { return physical_[std::size_t(i)]; }
    QCheckBox* hexSwitch() const { return hex_; }
    // Set when the editor closed with send.
    const QString& command() const { return command_; }
    void send();
    void copy();

Q_SIGNALS:
    void toast(const QString& text, int seconds);
    // Data text and identifier for the transmit card.
    void copied(const QString& data, const QString& identifier);

private:
    void applyFilter();
    void showTexts();
    void showPhysical();
    void enterPhysical(std::size_t field);

    live::CardEditorState state_;
    settings::SettingsStore& store_;
    std::vector<QLineEdit*> fields_;
    std::vector<QLineEdit*> physical_;
    QCheckBox* hex_;
    QString command_;
    bool updating_ = false;
};

class GoToCardDialog : public QDialog {
    Q_OBJECT
public:
    GoToCardDialog(std::shared_ptr<const db::ParameterCanObj> model, QString filter,
                   QWidget* parent);
    QLineEdit* filterField() const { return filter_; }
    QListWidget* list() const { return list_; }
    const QString& choice() const { return choice_; }

private:
    void refill();

    std::shared_ptr<const db::ParameterCanObj> model_;
    QLineEdit* filter_;
    QListWidget* list_;
    QString choice_;
};

}  // namespace brenox::app
