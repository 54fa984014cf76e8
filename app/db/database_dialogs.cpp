/*
 * Builds two small modal dialogs from plain widgets: a yes/no question and a drop-down choice.
 * Both start from the same frame helper, which makes them modal, self-deleting and titled. Neither
 * blocks its caller; the answer arrives later through a callback or a signal.
 */
#include "db/database_dialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "brenox/db/database_import.h"

namespace brenox::app {

namespace {

namespace texts = db::import_texts;

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), int(s.size())); }

// The returned layout already holds the title, and callers add their rows below it. Because of
// WA_DeleteOnClose, a plain pointer to the dialog must not be used after it has closed.
QVBoxLayout* frame(QDialog* d, const QString& title) {
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setModal(true);
    auto* v = new QVBoxLayout(d);
    auto* t = new QLabel(title, d);
    t->setObjectName("dialogTitle");
    v->addWidget(t);
    return v;
}

QPushButton* button(QHBoxLayout* row, std::string_view text, QWidget* parent) {
    auto* b = new QPushButton(qs(text), parent);
    row->addWidget(b);
    return b;
}

}  // namespace

QDialog* askUseLastFile(QWidget* parent, std::function<void(bool yes)> answer) {
    auto* d = new QDialog(parent);
    d->setObjectName("useLastFileDialog");
    auto* v = frame(d, qs(texts::kUseLastTitle));
    v->addWidget(new QLabel(qs(texts::kUseLastQuestion), d));
    auto* row = new QHBoxLayout;
    auto* no = button(row, texts::kNo, d);
    auto* yes = button(row, texts::kYes, d);
    v->addLayout(row);
    // Codes 1 and 2 keep the buttons apart from 0, the result of reject(). NO gives 1 and
    // answer(false), YES gives 2 and answer(true), Escape gives 0 and no call.
    QObject::connect(no, &QPushButton::clicked, d, [d] { d->done(1); });
    QObject::connect(yes, &QPushButton::clicked, d, [d] { d->done(2); });
    QObject::connect(d, &QDialog::finished, d, [answer](int r) {
        if (r != 0) answer(r == 2);
    });
    d->show();
    return d;
}

ChoiceDialog::ChoiceDialog(const QString& title, const QString& label, const QStringList& items,
                           const QString& current, QWidget* parent)
    : QDialog(parent) {
    auto* v = frame(this, title);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(label, this));
    combo_ = new QComboBox(this);
    combo_->addItems(items);
    // If `current` is not in the list, the first entry stays selected.
    if (items.contains(current)) combo_->setCurrentText(current);
    top->addWidget(combo_, 1);
    v->addLayout(top);
    auto* row = new QHBoxLayout;
    connect(button(row, texts::kCancel, this), &QPushButton::clicked, this, &QDialog::reject);
    connect(button(row, texts::kSelect, this), &QPushButton::clicked, this, [this] {
        // The text is read before accept() closes the dialog, and the signal follows, so a slot
        // that opens another dialog runs with this one already hidden.
        const QString item = combo_->currentText();
        accept();
        Q_EMIT chosen(item);
    });
    v->addLayout(row);
}

}  // namespace brenox::app
