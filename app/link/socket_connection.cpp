#include "link/socket_connection.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpSocket>
#include <QVBoxLayout>

#include "app_services.h"
#include "brenox/link/serial_rules.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "link/appl_port.h"
#include "link/port_texts.h"
#include "widgets/show_toast.h"

namespace brenox::app {

namespace keys = settings::keys;

SocketConnection::SocketConnection(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Connect to ZurazaZur");
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(380);
    auto& store = AppServices::instance().settings();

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
        error_->setVisible(!link::ipFieldAccepts(text.toStdString()));
    });
    connect(cancel_, &QPushButton::clicked, this, [this] { finishWith(nullptr); });
    connect(ok_, &QPushButton::clicked, this, &SocketConnection::onOk);
    connect(this, &QDialog::rejected, this, [this] { finishWith(nullptr); });
}

void SocketConnection::onOk() {
    if (progress_->isVisible()) return;
    progress_->setVisible(true);
    QString address = address_->text();
    auto& store = AppServices::instance().settings();
    if (!link::isValidIpv4(address.toStdString())) {
        ShowToast::showToast(texts::kIpInvalidToast, parentWidget(), 3);
        finishWith(nullptr);
        return;
    }
    store.setString(keys::kValideIpPrefTag, address.toStdString());
    ok_->setEnabled(false);
    connectToClient(address, this, [this, address](QTcpSocket* socket) {
        auto& s = AppServices::instance().settings();
        if (!socket) {
            ShowToast::showToast(texts::kNotAvailablePrefix + address + texts::kNotAvailableSuffix,
                                 parentWidget(), 3);
            s.setBool(keys::kAutoconnectBo, false);
        } else {
            ShowToast::showToast(texts::kConnectedToPrefix + address, parentWidget(), 3);
            socket->setParent(nullptr);
        }
        finishWith(socket);
    });
}

void SocketConnection::finishWith(QTcpSocket* socket) {
    if (done_) return;
    done_ = true;
    Q_EMIT finishedWith(socket);
    close();
}

}  // namespace brenox::app
