/*
 * Lets the user edit the fields of one message as text and leave with a send command or with
 * copied data, and offers a second dialog that picks a card from a filtered list. The editor's
 * state object is the authority: typed text goes into it, and what it returns is written back to
 * the widgets. Raw and physical entries are two views of the same values, so a change in one
 * refreshes the other. Callers read the outcome from command() or choice() once the dialog is
 * accepted.
 */
#include "live/card_editor.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "live/live_texts.h"
#include "viz/plot_elements_widget.h"

namespace brenox::app {

namespace keys = settings::keys;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

QLabel* selectable(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

}  // namespace

CardEditor::CardEditor(live::CardEditorState state, settings::SettingsStore& store, QWidget* parent)
    : QDialog(parent), state_(std::move(state)), store_(store) {
    setObjectName("cardEditor");
    setWindowTitle(qs(state_.name()));
    auto* v = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* back = new QToolButton(this);
    back->setObjectName("editorBack");
    back->setText(QStringLiteral("\u2190"));
    connect(back, &QToolButton::clicked, this, &QDialog::reject);
    hex_ = new QCheckBox(this);
    hex_->setObjectName("editorHex");
    hex_->setToolTip(texts::kIntegerHex);
    hex_->setChecked(state_.hexDisplay());
    auto* copyButton = new QToolButton(this);
    copyButton->setObjectName("editorCopy");
    copyButton->setText(QStringLiteral("copy"));
    copyButton->setToolTip(texts::kCopyToTransmit);
    connect(copyButton, &QToolButton::clicked, this, &CardEditor::copy);
    auto* sendButton = new QToolButton(this);
    sendButton->setObjectName("editorSend");
    sendButton->setText(QStringLiteral("send"));
    connect(sendButton, &QToolButton::clicked, this, &CardEditor::send);
    row->addWidget(back);
    row->addStretch(1);
    row->addWidget(hex_);
    row->addWidget(copyButton);
    row->addWidget(sendButton);
    v->addLayout(row);

    auto* info = new QFormLayout;
    info->addRow(texts::kMessageSender, selectable(qs(state_.sender()), this));
    info->addRow(texts::kMessageName, selectable(qs(state_.name()), this));
    info->addRow(texts::kMessageId, selectable(qs(state_.identifier()), this));
    v->addLayout(info);
    v->addWidget(new QLabel(texts::kMessageSignals, this));

    auto* form = new QFormLayout;
    for (std::size_t i = 0; i < state_.fieldCount(); ++i) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("editorField%1").arg(i));
        edit->setPlaceholderText(qs(state_.hint(i)));
        edit->setToolTip(qs(state_.hint(i)));
        // textEdited reports user input but not setText, so refreshes from the state do not come
        // back as edits. The state may answer with a different text; it is written back only if it
        // differs, since setText moves the cursor to the end.
        connect(edit, &QLineEdit::textEdited, this, [this, i](const QString& text) {
            if (updating_) return;
            auto r = state_.onTextChanged(i, text.toStdString());
            if (r.toast) Q_EMIT toast(qs(*r.toast), 3);
            if (qs(r.text) != text) {
                updating_ = true;
                fields_[i]->setText(qs(r.text));
                updating_ = false;
            }
            showPhysical();
        });
        fields_.push_back(edit);
        // Stays null for a field without a physical signal and is still pushed below, so index i
        // means the same field in fields_, physical_ and the state.
        QLineEdit* physical = nullptr;
        if (state_.physicalSignal(i) != nullptr) {
            physical = new QLineEdit(this);
            physical->setObjectName(QStringLiteral("editorPhysical%1").arg(i));
            physical->setToolTip(texts::kPhysicalEntry);
            connect(physical, &QLineEdit::editingFinished, this, [this, i] { enterPhysical(i); });
            auto* pair = new QHBoxLayout;
            pair->addWidget(edit, 1);
            pair->addWidget(physical, 1);
            form->addRow(qs(state_.label(i)), pair);
        } else {
            form->addRow(qs(state_.label(i)), edit);
        }
        physical_.push_back(physical);
    }
    v->addLayout(form);
    // Connected after the box got its initial state, so opening the editor stores nothing. The
    // state switches first because the filter and the texts are then read from it.
    connect(hex_, &QCheckBox::toggled, this, [this](bool on) {
        store_.setBool(keys::kIntegerHex, on);
        state_.setHexDisplay(on);
        applyFilter();
        showTexts();
    });
    applyFilter();
    showTexts();
}

void CardEditor::applyFilter() {
    QRegularExpression re(qs(state_.filterPattern()));
    for (auto* f : fields_) {
        f->setValidator(new QRegularExpressionValidator(re, f));
        f->setStatusTip(qs(state_.filterError()));
    }
}

void CardEditor::showTexts() {
    updating_ = true;
    for (std::size_t i = 0; i < fields_.size(); ++i) fields_[i]->setText(qs(state_.text(i)));
    updating_ = false;
    showPhysical();
}

// Skips the entry that has the focus, so that a refresh does not replace what the user is typing
// there.
void CardEditor::showPhysical() {
    for (std::size_t i = 0; i < physical_.size(); ++i)
        if (physical_[i] != nullptr && !physical_[i]->hasFocus())
            physical_[i]->setText(qs(state_.physicalText(i)));
}

void CardEditor::enterPhysical(std::size_t field) {
    QLineEdit* edit = physical_[field];
    // editingFinished can also come when an entry just loses the focus; a text equal to the
    // state's own is no edit and is not passed on.
    if (edit == nullptr || edit->text() == qs(state_.physicalText(field))) return;
    auto r = state_.onPhysicalEntered(field, edit->text().toStdString());
    if (r.toast) Q_EMIT toast(qs(*r.toast), 3);
    // The focus has to go first: showPhysical leaves a focused entry alone, and this one should
    // show the value as the state now formats it.
    edit->clearFocus();
    showTexts();
}

void CardEditor::send() {
    // Stored before accept(), because handlers of the accepted signal read it through command().
    command_ = qs(state_.sendCommand(live::sendTargetOf(store_)));
    accept();
}

// Closes through reject(), so that a handler of accepted, which transmits the command, does not
// run for a copy.
void CardEditor::copy() {
    Q_EMIT copied(qs(state_.copyData()), qs(state_.copyIdentifier()));
    reject();
}

GoToCardDialog::GoToCardDialog(std::shared_ptr<const db::ParameterCanObj> model, QString filter,
                               QWidget* parent)
    : QDialog(parent), model_(std::move(model)) {
    setObjectName("goToCard");
    setWindowTitle(texts::kGoToCard);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(texts::kGoToCard, this));
    filter_ = new QLineEdit(filter, this);
    filter_->setPlaceholderText(texts::kFilterById);
    filter_->setClearButtonEnabled(true);
    v->addWidget(filter_);
    list_ = new QListWidget(this);
    v->addWidget(list_, 1);
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& t) {
        // Kept outside the dialog: the page passes sharedFilter() in when it opens this dialog
        // again.
        sharedFilter() = t;
        refill();
    });
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        choice_ = item->text();
        accept();
    });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        choice_ = item->text();
        accept();
    });
    // The initial filter was set before the connect, so the first fill needs its own call.
    refill();
    resize(360, 480);
}

void GoToCardDialog::refill() {
    list_->clear();
    // Without a model the list stays empty and nothing can be chosen.
    if (!model_) return;
    for (const std::string& offer : live::goToCardOffers(*model_, filter_->text().toStdString()))
        list_->addItem(qs(offer));
}

}  // namespace brenox::app
