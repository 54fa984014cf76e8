/*
 * Shows check boxes for a list of nodes in a modal dialog and reports whether it ended with OK.
 * buildNodeListDialog() opens the application's one NodeSelection for the list and then builds the
 * dialog over it. Ticks, the channel and the select button go straight into that selection, and
 * refresh() copies its state back to the widgets. chosenNodes() reads the same object, so its
 * result does not depend on the dialog still existing.
 */
#include "db/node_list_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "brenox/settings/settings_store.h"
#include "brenox/shell/home_app_bar.h"
#include "brenox/tx/node_selection.h"
#include "brenox/tx/tx_texts.h"

namespace brenox::app {

namespace {

// Passes the length along, so the view need not end in a null character.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), int(s.size())); }

}  // namespace

NodeListDialog::NodeListDialog(tx::NodeSelection& selection, settings::SettingsStore& store,
                               QWidget* parent)
    : QDialog(parent), selection_(selection) {
    setObjectName("nodeListDialog");
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    auto* v = new QVBoxLayout(this);
    if (selection.canVariant()) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(qs(tx::texts::kSelectChannel), this));
        channel_ = new QComboBox(this);
        for (auto ch : tx::texts::kChannels) channel_->addItem(qs(ch));
        // Set before the connect below, so showing the current channel does not count as choosing
        // one. A text that is not among the items leaves the combo on its first entry.
        channel_->setCurrentText(QString::fromStdString(selection.channel()));
        // The store is captured by reference and must outlive the dialog.
        connect(channel_, &QComboBox::currentTextChanged, this, [this, &store](const QString& t) {
            selection_.chooseChannel(store, t.toStdString());
        });
        row->addWidget(channel_, 1);
        v->addLayout(row);
    }
    auto* title = new QLabel(qs(selection.title()), this);
    title->setObjectName("dialogTitle");
    v->addWidget(title);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget(scroll);
    auto* lv = new QVBoxLayout(list);
    const auto& nodes = selection.nodes();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        auto* box = new QCheckBox(QString::fromStdString(nodes[i].name), list);
        // The index ties box i to node i, so the selection must keep its node order while the
        // dialog is open. refresh() follows because a tick may change the select button's label.
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) {
            selection_.tick(i, on);
            refresh();
        });
        lv->addWidget(box);
        boxes_ << box;
    }
    lv->addStretch(1);
    scroll->setWidget(list);
    v->addWidget(scroll, 1);

    auto* row = new QHBoxLayout;
    select_ = new QPushButton(this);
    select_->setObjectName("selectAll");
    connect(select_, &QPushButton::clicked, this, [this] {
        selection_.pressSelect();
        refresh();
    });
    row->addWidget(select_);
    auto* cancel = new QPushButton(qs(tx::texts::kButtonCancel), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel);
    auto* ok = new QPushButton(qs(tx::texts::kButtonOk), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(ok);
    v->addLayout(row);
    refresh();
}

void NodeListDialog::refresh() {
    const auto& nodes = selection_.nodes();
    // Stops at the shorter of the two lists: with 3 boxes and 2 nodes, only boxes 0 and 1 are set.
    for (int i = 0; i < boxes_.size() && std::size_t(i) < nodes.size(); ++i) {
        // Without the blocker, setChecked() would emit toggled, which ticks the node again and
        // re-enters refresh() in the middle of this loop.
        QSignalBlocker block(boxes_[i]);
        boxes_[i]->setChecked(nodes[std::size_t(i)].simulated);
    }
    select_->setText(qs(selection_.selectLabel()));
}

tx::NodeSelection& applicationNodeSelection() {
    static tx::NodeSelection selection;
    return selection;
}

NodeListDialog* buildNodeListDialog(const std::vector<std::string>& nodes, bool canVariant,
                                    settings::SettingsStore& store, QWidget* parent,
                                    std::function<void(bool done)> answer) {
    auto& selection = applicationNodeSelection();
    // Must come before the dialog is built: the constructor reads the title, the channel and the
    // nodes from the selection.
    selection.open(nodes, canVariant, store, shell::channelText(store));
    auto* d = new NodeListDialog(selection, store, parent);
    // Escape and the window's close button end in reject() too, so they answer false just like
    // "cancel".
    QObject::connect(d, &QDialog::finished, d,
                     [answer](int result) { answer(result == QDialog::Accepted); });
    d->show();
    return d;
}

db::NodeChoices chosenNodes() {
    db::NodeChoices out;
    for (const auto& n : applicationNodeSelection().nodes()) out.emplace_back(n.name, n.simulated);
    return out;
}

}  // namespace brenox::app
