/*
 * Shows the two LIN dialogs as thin views over their tx models. The widgets are filled from the
 * model once, user changes go straight back into it, and a button press asks it for an outcome
 * that may carry a command. LinDialogLink says whether a port exists and writes the command. Both
 * dialogs delete themselves on closing, so callers must not keep plain pointers to them.
 */
#include "tx/lin_dialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "brenox/tx/tx_texts.h"

namespace brenox::app {

namespace {

// A string_view need not end in a zero byte, so the length is passed along.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Matches the label exactly and gives null when no button has it. The mode button of the NAD
// dialog is therefore found only under the label it shows at that moment.
QPushButton* findButton(const QDialog* d, const QString& text) {
    for (auto* b : d->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

}  // namespace

LinSchedulerDialog::LinSchedulerDialog(settings::SettingsStore& store, LinDialogLink link,
                                       QWidget* parent)
    : QDialog(parent), store_(store), link_(std::move(link)), model_(store) {
    setObjectName("linSchedulerDialog");
    setWindowTitle(qs(tx::texts::kSchedulerTitle));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(this);
    auto* title = new QLabel(qs(tx::texts::kSchedulerTitle), this);
    title->setObjectName("cardTitle");
    v->addWidget(title);
    choice_ = new QComboBox(this);
    for (const auto& n : model_.names()) choice_->addItem(QString::fromStdString(n));
    // A negative position, meaning no active entry, falls back to the first one. This runs before
    // the connect, so filling the box does not count as a choice by the user.
    choice_->setCurrentIndex(std::max(0, model_.activePosition()));
    connect(choice_, &QComboBox::currentTextChanged, this,
            [this](const QString& name) { model_.choose(name.toStdString()); });
    v->addWidget(choice_);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (auto text : {tx::texts::kButtonCancel, tx::texts::kButtonStop, tx::texts::kButtonStart}) {
        auto* b = new QPushButton(qs(text), this);
        // Buttons in a QDialog are auto-default, so Enter would press one of them without this.
        b->setAutoDefault(false);
        row->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, text] {
            // Asked at each press and not when the dialog opens, because the port can come or go
            // meanwhile. A link without the callback counts as no port.
            const bool port = link_.portExists && link_.portExists();
            if (text == tx::texts::kButtonCancel)
                finish(model_.cancel());
            else if (text == tx::texts::kButtonStop)
                finish(model_.stop(port));
            else
                finish(model_.start(store_, port));
        });
    }
    v->addLayout(row);
}

QPushButton* LinSchedulerDialog::button(const QString& text) const {
    return findButton(this, text);
}

// The command goes out before the dialog closes. An outcome without close leaves the dialog open,
// and one without a command sends nothing.
void LinSchedulerDialog::finish(const tx::DialogOutcome& outcome) {
    if (outcome.command && link_.send) link_.send(*outcome.command);
    if (outcome.close) accept();
}

LinNadDialog::LinNadDialog(settings::SettingsStore& store, LinDialogLink link, QWidget* parent)
    : QDialog(parent), store_(store), link_(std::move(link)), model_(store) {
    setObjectName("linNadDialog");
    setWindowTitle(qs(tx::texts::kNadTitle));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(this);
    auto* title = new QLabel(qs(tx::texts::kNadTitle), this);
    title->setObjectName("cardTitle");
    v->addWidget(title);
    pages_ = new QStackedWidget(this);
    choice_ = new QComboBox(pages_);
    for (const auto& e : model_.entries()) choice_->addItem(QString::fromStdString(e));
    choice_->setCurrentIndex(std::max(0, model_.selected()));
    connect(choice_, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Qt reports -1 when the box has no current entry, which would turn into a huge index as
        // size_t.
        if (i >= 0) model_.choose(std::size_t(i));
    });
    auto* typedPage = new QWidget(pages_);
    auto* th = new QHBoxLayout(typedPage);
    th->setContentsMargins(0, 0, 0, 0);
    th->addWidget(new QLabel(qs(tx::texts::kNadFieldLabel), typedPage));
    typed_ = new QLineEdit(QString::fromStdString(model_.typedText()), typedPage);
    th->addWidget(typed_, 1);
    // The model may refuse or change the typed text, so the field is set back to what the model
    // holds. setText() does not emit textEdited, so this does not call itself again.
    connect(typed_, &QLineEdit::textEdited, this, [this](const QString& now) {
        auto message = model_.editTyped(now.toStdString());
        const QString shown = QString::fromStdString(model_.typedText());
        if (shown != now) typed_->setText(shown);
        if (message) Q_EMIT toast(qs(*message), 3);
    });
    pages_->addWidget(choice_);
    pages_->addWidget(typedPage);
    v->addWidget(pages_);
    auto* row = new QHBoxLayout;
    switch_ = new QPushButton(this);
    switch_->setAutoDefault(false);
    // The model flips first; showMode() then reads the page and the label from it.
    connect(switch_, &QPushButton::clicked, this, [this] {
        model_.toggleMode(store_);
        showMode();
    });
    row->addWidget(switch_);
    row->addStretch(1);
    auto* cancel = new QPushButton(qs(tx::texts::kButtonCancel), this);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* send = new QPushButton(qs(tx::texts::kButtonSend), this);
    send->setAutoDefault(false);
    connect(send, &QPushButton::clicked, this, [this] {
        const auto outcome = model_.send(store_, link_.portExists && link_.portExists());
        if (outcome.command && link_.send) link_.send(*outcome.command);
        // Closes whether or not the press produced a command.
        accept();
    });
    row->addWidget(cancel);
    row->addWidget(send);
    v->addLayout(row);
    // Has to come last: it needs both pages and the mode button.
    showMode();
}

QPushButton* LinNadDialog::button(const QString& text) const { return findButton(this, text); }

void LinNadDialog::showMode() {
    // The numbers follow the addWidget() order in the constructor: 0 is the list, 1 the typed
    // field.
    pages_->setCurrentIndex(model_.typedMode() ? 1 : 0);
    switch_->setText(qs(model_.switchLabel()));
}

}  // namespace brenox::app
