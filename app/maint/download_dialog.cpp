/*
 * Builds a Yes/No question dialog, opens it and returns without waiting for the answer. Both
 * buttons, the Escape key and closing the window all end in QDialog's finished signal, and that
 * single connection is where `done` is called.
 */
#include "maint/download_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "brenox/maint/maint_texts.h"

namespace brenox::app {

namespace mt = maint::texts;

// The length is passed along, so the view need not end in a zero byte.
static QString q(std::string_view s) { return QString::fromUtf8(s.data(), int(s.size())); }

QDialog* openDialogDownload(QWidget* parent, const QString& title, const QString& question,
                            const QStringList& lines, std::function<void(const QString&)> done) {
    auto* d = new QDialog(parent);
    d->setObjectName("downloadDialog");
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(title);
    auto* layout = new QVBoxLayout(d);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    auto* heading = new QLabel(title, d);
    heading->setObjectName("downloadTitle");
    heading->setStyleSheet("font-weight: bold; text-decoration: underline; font-size: 17px;");
    layout->addWidget(heading);
    auto* breaking = new QLabel(q(mt::kBreakingChanges), d);
    breaking->setStyleSheet("font-weight: bold;");
    layout->addWidget(breaking);
    for (const auto& line : lines) {
        auto* l = new QLabel("- " + line, d);
        l->setWordWrap(true);
        layout->addWidget(l);
    }
    auto* ask = new QLabel(question, d);
    ask->setObjectName("downloadQuestion");
    layout->addSpacing(6);
    layout->addWidget(ask);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* no = new QPushButton(q(mt::kNo), d);
    no->setObjectName("downloadNo");
    auto* yes = new QPushButton(q(mt::kYes), d);
    yes->setObjectName("downloadYes");
    yes->setDefault(true);
    row->addWidget(no);
    row->addWidget(yes);
    layout->addLayout(row);
    QObject::connect(no, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(yes, &QPushButton::clicked, d, &QDialog::accept);
    // Held through a shared pointer, so copies of the lambda below share one `done`, and it can be
    // called although the lambda's own captures are const.
    auto cb = std::make_shared<std::function<void(const QString&)>>(std::move(done));
    // accept() and reject() reach this as a result code. An empty `done` is allowed and simply
    // skipped.
    QObject::connect(d, &QDialog::finished, d, [cb](int result) {
        if (*cb) (*cb)(result == QDialog::Accepted ? q(mt::kDialogOk) : QString());
    });
    // open() does not block. The returned pointer is good only until the dialog closes, because
    // WA_DeleteOnClose then deletes it.
    d->open();
    return d;
}

}  // namespace brenox::app
