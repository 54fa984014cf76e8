/*
 * Builds four modal-style dialogs from the same few helpers and turns their buttons into box
 * commands, setting changes and restart requests. The lists and most decisions come from the shell
 * functions; the code here shows them and passes the resulting command to the link. A link without
 * a port has an empty `send`, so hasPort() is asked before a command goes out. The settings store
 * is held by reference and has to outlive the dialogs.
 */
#include "link/home_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "brenox/link/commands.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/shell/home_app_bar.h"
#include "widgets/name_dialog.h"

namespace brenox::app {

namespace keys = settings::keys;

namespace {

// Closing deletes the dialog, so it must be created with new, and a pointer to it must not be used
// after that.
QVBoxLayout* frame(QDialog* d, const QString& title) {
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(d);
    auto* t = new QLabel(title, d);
    t->setObjectName("dialogTitle");
    v->addWidget(t);
    return v;
}

QPushButton* button(QHBoxLayout* row, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(text.trimmed());
    row->addWidget(b);
    return b;
}

// An index outside the list is ignored and the combo box stays on its first entry: with three
// items, both -1 and 3 leave index 0 selected.
QComboBox* comboOf(const std::vector<std::string>& items, int current, QWidget* parent) {
    auto* c = new QComboBox(parent);
    for (const auto& s : items) c->addItem(QString::fromStdString(s));
    if (current >= 0 && current < c->count()) c->setCurrentIndex(current);
    return c;
}

}  // namespace

StartActionDialog::StartActionDialog(settings::SettingsStore& store, DialogLink link,
                                     QWidget* parent)
    : QDialog(parent), store_(store), link_(std::move(link)) {
    auto* v = frame(this, "start Action:");
    auto* top = new QHBoxLayout;
    combo_ = comboOf(shell::startActionNames(store), shell::startActionSelected(store), this);
    top->addWidget(combo_, 1);
    auto* edit = new QToolButton(this);
    edit->setText("✎");
    edit->setObjectName("rename");
    connect(edit, &QToolButton::clicked, this, [this] { openRename(); });
    top->addWidget(edit);
    v->addLayout(top);
    auto* row = new QHBoxLayout;
    // Sends the whole list of names and leaves the dialog open. The names are read from the store
    // at the click, so a rename made in this dialog is included.
    connect(button(row, "set", this), &QPushButton::clicked, this, [this] {
        if (link_.hasPort()) {
            auto names = shell::startActionNames(store_);
            link_.send(link::cmd::actionsTasks(names));
        }
    });
    connect(button(row, "cancel", this), &QPushButton::clicked, this, &QDialog::reject);
    connect(button(row, "start", this), &QPushButton::clicked, this, [this] {
        // Calling an empty `send` would throw, so the port's presence is passed in and no command
        // may come back without one.
        if (auto c = shell::startActionStart(store_, combo_->currentIndex(), link_.hasPort()))
            link_.send(*c);
        accept();
    });
    v->addLayout(row);
}

QDialog* StartActionDialog::openRename() {
    // The entry shown now is the one renamed, even if the drop-down moves meanwhile.
    const int index = combo_->currentIndex();
    return NameDialog::ask(combo_->currentText(), this, [this, index](const QString& name) {
        // The store is changed first; the drop-down takes the new name only if the rename was
        // accepted.
        if (shell::renameStartAction(store_, index, name.toStdString()))
            combo_->setItemText(index, name);
    });
}

// The mode byte is split into a list position and the standalone flag, which preset the two
// controls.
ModeDialog::ModeDialog(settings::SettingsStore& store, int modeByte, DialogLink link,
                       QWidget* parent)
    : QDialog(parent) {
    auto* v = frame(this, "Select ZURAZAZUR mode:");
    auto initial = shell::modeFromByte(modeByte);
    combo_ = comboOf(shell::modeList(store), initial.position, this);
    v->addWidget(combo_);
    standalone_ = new QCheckBox("Standalone mode", this);
    standalone_->setChecked(initial.standalone);
    v->addWidget(standalone_);
    auto* row = new QHBoxLayout;
    connect(button(row, "cancel", this), &QPushButton::clicked, this, &QDialog::reject);
    connect(button(row, "send", this), &QPushButton::clicked, this, [this, link] {
        // The mode command goes before the restart, since the restart resets the box. Without a
        // port the button only closes the dialog: nothing is sent and no restart is asked for.
        if (link.hasPort()) {
            link.send(link::cmd::listenOnlyBus(combo_->currentIndex(), standalone_->isChecked()));
            if (link.restartWithReset) link.restartWithReset();
        }
        accept();
    });
    v->addLayout(row);
}

ConnectionModeDialog::ConnectionModeDialog(settings::SettingsStore& store, DialogLink link,
                                           QWidget* parent)
    : QDialog(parent) {
    auto* v = frame(this, "Select connection mode:");
    // The stored connection type serves directly as the list position, with 0 when nothing is
    // stored, so the order of the list matters.
    combo_ = comboOf(shell::connectionModeList(store),
                     static_cast<int>(store.intOr(keys::kConnectionType, 0)), this);
    v->addWidget(combo_);
    auto* row = new QHBoxLayout;
    connect(button(row, "cancel", this), &QPushButton::clicked, this, &QDialog::reject);
    auto* ok = new QPushButton("ok ", this);
    ok->setObjectName("ok");
    row->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, [this, &store, link] {
        if (auto c = shell::connectionModeOk(store, combo_->currentIndex(), link.hasPort()))
            link.send(*c);
        // Unlike in the mode dialog, the restart is requested even without a port, because the
        // choice concerns how the application connects.
        if (link.restartWithReset) link.restartWithReset();
        accept();
    });
    v->addLayout(row);
}

// A channel is stored as soon as it is picked, so there is nothing to cancel and OK merely closes.
// The button that sends the channel to the box exists only for the CAN variant and keeps the
// dialog open.
CanChannelDialog::CanChannelDialog(settings::SettingsStore& store, bool canVariant, DialogLink link,
                                   QWidget* parent)
    : QDialog(parent) {
    auto* v = frame(this, "Select CAN Channel:");
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("select Channel:", this));
    combo_ = new QComboBox(this);
    for (auto ch : shell::kChannelChoices)
        combo_->addItem(QString::fromUtf8(ch.data(), int(ch.size())));
    // Set before the signal is connected, so showing the stored channel does not write it back. A
    // stored name that is not among the choices leaves the first one shown.
    combo_->setCurrentText(QString::fromStdString(store.stringOr(keys::kCanChannel, "channel0")));
    connect(combo_, &QComboBox::currentTextChanged, this,
            [&store](const QString& t) { store.setString(keys::kCanChannel, t.toStdString()); });
    top->addWidget(combo_, 1);
    v->addLayout(top);
    auto* row = new QHBoxLayout;
    if (canVariant)
        connect(button(row, "set to Zurazazur", this), &QPushButton::clicked, this, [this, link] {
            if (link.hasPort())
                link.send(link::cmd::setChannel(combo_->currentText().toStdString()));
        });
    connect(button(row, "OK", this), &QPushButton::clicked, this, &QDialog::accept);
    v->addLayout(row);
}

}  // namespace brenox::app
