/*
 * Blocks its parent with an endless progress bar until the running operation calls finish(). Until
 * then reject() does nothing and closeEvent() turns closing away; both look at or serve one rule,
 * that only the operation ends the wait.
 */
#include "db/wait_dialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "brenox/db/database_import.h"

namespace brenox::app {

WaitDialog::WaitDialog(const QString& title, const QString& text, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("waitDialog");
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    auto* v = new QVBoxLayout(this);
    if (!title.isEmpty()) {
        auto* t = new QLabel(title, this);
        t->setObjectName("dialogTitle");
        v->addWidget(t);
    }
    auto* busy = new QProgressBar(this);
    // An empty range makes Qt draw a moving busy bar instead of a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    v->addWidget(busy);
    text_ =
        new QLabel(text + "\n" + QString::fromUtf8(db::import_texts::kMayTakeMinutes.data()), this);
    text_->setObjectName("waitText");
    text_->setAlignment(Qt::AlignCenter);
    v->addWidget(text_);
}

void WaitDialog::finish() {
    // Set before done(), so a close event that arrives while the dialog ends is accepted.
    finishing_ = true;
    QDialog::done(QDialog::Accepted);
}

QString WaitDialog::text() const { return text_->text(); }

void WaitDialog::closeEvent(QCloseEvent* e) {
    if (finishing_)
        e->accept();
    else
        e->ignore();
}

}  // namespace brenox::app
