/*
 * Asks for an IPv4 address, stores it and hands it to the caller's attempt function. Cancel, a
 * rejected dialog, an invalid address and the attempt's answer all end in finishWith, which
 * reports a single result and closes. The progress bar doubles as the sign that an attempt is
 * running.
 */
#include "link/socket_connection.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QPointer>
#include <QVBoxLayout>

#include "brenox/link/serial_rules.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "link/port_texts.h"
#include "widgets/show_toast.h"

namespace brenox::app {

namespace keys = settings::keys;

SocketConnection::SocketConnection(settings::SettingsStore& store, Attempt attempt,
                                   QWidget* parent)
    : QDialog(parent), store_(store), attempt_(std::move(attempt)) {
    setWindowTitle("Connect to ZurazaZur");
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(380);


    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    auto* label = new QLabel(texts::kIpFieldLabel, this);
    address_ = new QLineEdit(
        QString::fromStdString(store.stringOr(keys::kValideIpPrefTag, texts::kDefaultBoxAddress)),
        this);
    error_ = new QLabel(texts::kIpFieldError, this);
    error_->setObjectName("fieldError");
    error_->setStyleSheet("color: #E53935;");
    error_->setVisible(false);
    station_ = new QCheckBox(texts::kStationMode, this);
    station_->setChecked(false);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(4);
    progress_->setVisible(false);

    layout->addWidget(label);
    layout->addWidget(address_);
    layout->addWidget(error_);
    layout->addWidget(station_);
    layout->addWidget(progress_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton("Cancel", this);
    ok_ = new QPushButton("OK", this);
    ok_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(ok_);
    layout->addLayout(buttons);

    connect(address_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // A failed check while typing shows the error label and nothing more: OK stays enabled,
        // and onOk applies its own, separate check.
        error_->setVisible(!link::ipFieldAccepts(text.toStdString()));
    });
    connect(cancel_, &QPushButton::clicked, this, [this] { finishWith(false); });
    connect(ok_, &QPushButton::clicked, this, &SocketConnection::onOk);
    connect(this, &QDialog::rejected, this, [this] { finishWith(false); });
}

void SocketConnection::onOk() {
    // The visible bar marks a started attempt, so a second OK is ignored.
    if (progress_->isVisible()) return;
    progress_->setVisible(true);
    QString address = address_->text();
    if (!link::isValidIpv4(address.toStdString())) {
        ShowToast::showToast(texts::kIpInvalidToast, parentWidget(), 3);
        finishWith(false);
        return;
    }
    store_.setString(keys::kValideIpPrefTag, address.toStdString());
    ok_->setEnabled(false);
    // The answer may come after the user has cancelled, and the dialog deletes itself on close;
    // the guarded pointer is then null and the answer is dropped.
    QPointer<SocketConnection> self(this);
    attempt_(address, [self](bool ok) {
        if (self) self->finishWith(ok);
    });
}

void SocketConnection::finishWith(bool connected) {
    if (done_) return;
    // Set before the signal and close(): closing a visible QDialog rejects it, and rejected leads
    // back here with false. Without this order a successful attempt would be reported a second
    // time as a failure.
    done_ = true;
    Q_EMIT finishedWith(connected);
    close();
}

}  // namespace brenox::app
