/*
 * Builds a rename dialog in code and reports the result by signal instead of a return value. The
 * ok handler compares the edit with the name the dialog opened with, emits nameChosen for a real
 * change and then closes either way. ask() ties that signal to a callback and returns at once.
 */
#include "widgets/name_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brenox::app {

NameDialog::NameDialog(const QString& current, QWidget* parent, const QString& title,
                       const QString& hint)
    : QDialog(parent), current_(current) {
    // Closing frees the dialog, so the pointer ask() returns must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(this);
    auto* t = new QLabel(title, this);
    t->setObjectName("dialogTitle");
    v->addWidget(t);
    edit_ = new QLineEdit(current, this);
    edit_->setPlaceholderText(hint);
    edit_->setObjectName("name");
    edit_->selectAll();
    v->addWidget(edit_);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton("cancel", this);
    cancel->setObjectName("cancel");
    auto* ok = new QPushButton("ok", this);
    ok->setObjectName("ok");
    ok->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(ok);
    v->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, [this] {
        const QString name = edit_->text();
        // Trimming serves only the blank test: "x " is emitted with its space and counts as a
        // change from "x".
        if (!name.trimmed().isEmpty() && name != current_) Q_EMIT nameChosen(name);
        accept();
    });
}

NameDialog* NameDialog::ask(const QString& current, QWidget* parent,
                            std::function<void(const QString&)> onName) {
    auto* d = new NameDialog(current, parent);
    // The parent is also the connection's context object, so the callback is dropped when it dies;
    // it must not be null here.
    connect(d, &NameDialog::nameChosen, parent, std::move(onName));
    d->show();
    return d;
}

}  // namespace brenox::app
