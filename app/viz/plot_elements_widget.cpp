/*
 * Builds a tree with one top-level row per message header and one child row per signal, and
 * mirrors in it the selection stored under the slot's key. A click goes to tapSignal, which hands
 * the change to live::tapSignal; refreshSelection then reads the store back and recolours the
 * rows, so the store and not the tree holds the truth. Rows are addressed by index, and the filter
 * therefore hides rows instead of removing them. On closing, a flag in the store and the
 * closedWith signal report whether a tap got through.
 */
#include "viz/plot_elements_widget.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "brenox/live/slot_selection.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "widgets/action_icons.h"

namespace brenox::app {

// The function's static lives as long as the process, so the text outlasts each dialog. Callers
// get a reference and write through it.
QString& sharedFilter() {
    static QString text;
    return text;
}

namespace {

constexpr int kMessageRole = Qt::UserRole;
// A message's row carries -1 here, a signal's row its index within the message; the click handler
// tells the two apart by the sign.
constexpr int kSignalRole = Qt::UserRole + 1;  // -1 on a message tile
constexpr int kSelectedRole = Qt::UserRole + 2;
// A tile's glyph in the theme's colour and in the highlight's.
constexpr int kPlainIconRole = Qt::UserRole + 3;
constexpr int kLitIconRole = Qt::UserRole + 4;
const QColor kLightGreen(0xC8, 0xE6, 0xC9);

// Records the state in kSelectedRole as well as in the colours, because lineSelected and
// tileHighlighted read it back from there. A default QBrush clears the item's own colour and lets
// the theme's show again.
void highlight(QTreeWidgetItem* item, bool on) {
    item->setData(0, kSelectedRole, on);
    item->setBackground(0, on ? QBrush(kLightGreen) : QBrush());
    // Dark text on the light ground in either theme.
    item->setForeground(0, on ? QBrush(Qt::black) : QBrush());
    // Signal lines are given no icons, so the role is empty for them and the icon is left alone.
    const QVariant icon = item->data(0, on ? kLitIconRole : kPlainIconRole);
    if (icon.isValid()) item->setIcon(0, icon.value<QIcon>());
}

}  // namespace

// A null model is allowed and gives an empty list. The store is kept by reference and must outlive
// the dialog, which deletes itself on closing.
PlotElementsWidget::PlotElementsWidget(std::shared_ptr<const db::ParameterCanObj> model,
                                       settings::SettingsStore& store, const QString& title,
                                       const QString& slotKey, const QString& listName,
                                       QWidget* parent)
    : QDialog(parent),
      model_(std::move(model)),
      store_(store),
      slotKey_(slotKey),
      listName_(listName) {
    setObjectName("plotElements");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    // At most 560 wide and at least 420 high: a 1200 x 1000 parent gives 560 x 800, a 400 x 500
    // one gives 400 x 420, since four fifths of 500 is only 400.
    if (parent) resize(qMin(560, parent->width()), qMax(420, parent->height() * 4 / 5));
    const QColor glyph = palette().color(QPalette::WindowText);

    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* heading = new QLabel(title, this);
    heading->setObjectName("dialogTitle");
    top->addWidget(heading, 1);
    undo_ = new QToolButton(this);
    undo_->setObjectName("undo");
    undo_->setText("close");
    undo_->setToolTip("close");
    undo_->setIcon(tintedIcon("undo", glyph));
    top->addWidget(undo_);
    v->addLayout(top);

    auto* header = new QLabel("Message list", this);
    header->setObjectName("messageListHeader");
    v->addWidget(header);
    filter_ = new QLineEdit(sharedFilter(), this);
    filter_->setObjectName("filter");
    filter_->setPlaceholderText("filter by id");
    filter_->addAction(tintedIcon("search", glyph), QLineEdit::LeadingPosition);
    filter_->setClearButtonEnabled(true);
    v->addWidget(filter_);

    list_ = new QTreeWidget(this);
    list_->setObjectName("messageList");
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setUniformRowHeights(true);
    v->addWidget(list_, 1);

    const QIcon messageIcon = tintedIcon("message", glyph);
    // Black in either theme, to match the dark text that highlight puts on the green ground.
    const QIcon litMessageIcon = tintedIcon("message", Qt::black);
    if (model_) {
        for (std::size_t m = 0; m < model_->headers.size(); ++m) {
            const std::string& name = model_->headers[m];
            // Passing the tree as parent appends the row, so the row's position equals m.
            // messageTile, refreshSelection and the filter rely on that match.
            auto* tile = new QTreeWidgetItem(list_, {QString::fromStdString(name)});
            tile->setIcon(0, messageIcon);
            tile->setData(0, kPlainIconRole, messageIcon);
            tile->setData(0, kLitIconRole, litMessageIcon);
            tile->setData(0, kMessageRole, int(m));
            tile->setData(0, kSignalRole, -1);
            auto lines = model_->layoutByHeader.find(name);
            // A header without a layout keeps its row, with no children; leaving the row out would
            // shift the index of each message after it.
            if (lines == model_->layoutByHeader.end()) continue;
            for (std::size_t s = 0; s < lines->second.size(); ++s) {
                auto* line = new QTreeWidgetItem(tile, {QString::fromStdString(lines->second[s])});
                line->setData(0, kMessageRole, int(m));
                line->setData(0, kSignalRole, int(s));
            }
        }
    }
    // Runs after the rows exist, as it only colours what is in the tree.
    refreshSelection();
    // The stored message opens with its signals in view.
    if (auto stored = store_.getString(slotKey_.toStdString()))
        for (int m = 0; m < list_->topLevelItemCount(); ++m)
            if (!live::selectedSignals(*stored, m).empty())
                list_->topLevelItem(m)->setExpanded(true);
    // The filter box may open with text from an earlier dialog, and no textChanged has reached
    // applyFilter for it, hence the direct call.
    applyFilter();

    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
        sharedFilter() = text;
        applyFilter();
    });
    connect(list_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        const int s = item->data(0, kSignalRole).toInt();
        if (s >= 0) tapSignal(item->data(0, kMessageRole).toInt(), s);
    });
    connect(undo_, &QToolButton::clicked, this, &QDialog::accept);
    // Hangs on finished and not on the button, so that Escape and the window's close button report
    // too. The flag is stored before closedWith is emitted, so a receiver already finds it set.
    connect(this, &QDialog::finished, this, [this] {
        if (changed_) store_.setBool(settings::keys::kConfigChanger, true);
        Q_EMIT closedWith(changed_);
    });
}

QTreeWidgetItem* PlotElementsWidget::messageTile(int message) const {
    return message >= 0 && message < list_->topLevelItemCount() ? list_->topLevelItem(message)
                                                                : nullptr;
}

// Out of range indices give null at both levels, which lets lineSelected and tapSignal take
// unchecked numbers.
QTreeWidgetItem* PlotElementsWidget::signalLine(int message, int signal) const {
    auto* tile = messageTile(message);
    return tile && signal >= 0 && signal < tile->childCount() ? tile->child(signal) : nullptr;
}

bool PlotElementsWidget::lineSelected(int message, int signal) const {
    auto* line = signalLine(message, signal);
    return line && line->data(0, kSelectedRole).toBool();
}

bool PlotElementsWidget::tileHighlighted(int message) const {
    auto* tile = messageTile(message);
    return tile && tile->data(0, kSelectedRole).toBool();
}

void PlotElementsWidget::tapSignal(int message, int signal) {
    // Indices with no row are dropped here, before the store is touched or changed_ is set.
    if (!signalLine(message, signal)) return;
    live::tapSignal(store_, slotKey_.toStdString(), message, signal);
    changed_ = true;
    refreshSelection();
}

// Takes the slot's plain string if there is one, else the first entry of a string list under the
// same key, else an empty text. A message's row lights up as soon as one of its signals is chosen:
// with signal 2 of message 0 stored, child 2 and row 0 are highlighted and the other children are
// reset.
void PlotElementsWidget::refreshSelection() {
    std::string stored;
    if (auto s = store_.getString(slotKey_.toStdString()))
        stored = *s;
    else if (auto l = store_.getStringList(slotKey_.toStdString()); l && !l->empty())
        stored = l->front();
    for (int m = 0; m < list_->topLevelItemCount(); ++m) {
        auto* tile = list_->topLevelItem(m);
        const std::vector<int> chosen = live::selectedSignals(stored, m);
        bool any = false;
        for (int s = 0; s < tile->childCount(); ++s) {
            const bool on = std::find(chosen.begin(), chosen.end(), s) != chosen.end();
            highlight(tile->child(s), on);
            any = any || on;
        }
        highlight(tile, any);
    }
}

void PlotElementsWidget::applyFilter() {
    std::vector<std::string> names;
    for (int m = 0; m < list_->topLevelItemCount(); ++m)
        names.push_back(list_->topLevelItem(m)->text(0).toStdString());
    // Starts with everything hidden and then marks the indices that filterMessages returns. They
    // index this vector unchecked, so they have to be positions in names.
    std::vector<bool> shown(names.size(), false);
    for (int m : live::filterMessages(names, filter_->text().toStdString()))
        shown[std::size_t(m)] = true;
    for (int m = 0; m < list_->topLevelItemCount(); ++m)
        list_->topLevelItem(m)->setHidden(!shown[std::size_t(m)]);
}

}  // namespace brenox::app
