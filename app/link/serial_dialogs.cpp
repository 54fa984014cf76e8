/*
 * Lets the user pick one of the given serial ports and reports the answer once through `chosen`.
 * Start, cancel and dismissing the dialog all end in finishWith, where an empty name stands for no
 * choice. The dialog deletes itself on closing, so it must be created with new.
 */
#include "link/serial_dialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app_services.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "link/port_texts.h"

namespace brenox::app {

namespace keys = settings::keys;

SerialPortPicker::SerialPortPicker(const std::vector<platform::SerialPortInfo>& ports,
                                   settings::SettingsStore& store, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(texts::kPickerTitle);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(texts::kPickerTitle, this);
    title->setStyleSheet("font-weight: bold; font-size: 16px;");
    layout->addWidget(title);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(texts::kPickerRow, this));
    list_ = new QComboBox(this);
    for (const auto& p : ports) list_->addItem(QString::fromStdString(p.name));
    QString stored =
        QString::fromStdString(store.stringOr(keys::kSerialPort, ""));
    // With COM3 and COM7 listed, a stored COM7 selects index 1; a stored COM9 is not found (-1)
    // and the first port is selected.
    int at = list_->findText(stored);
    list_->setCurrentIndex(at >= 0 ? at : 0);
    row->addWidget(list_, 1);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton("cancel", this);
    auto* start = new QPushButton("start", this);
    start->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(start);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, [this] { finishWith({}); });
    connect(start, &QPushButton::clicked, this, [this, &store] {
        // Stored before `chosen` is emitted, so a listener that reads the setting already finds
        // the new port.
        store.setString(keys::kSerialPort, list_->currentText().toStdString());
        finishWith(list_->currentText());
    });
    connect(this, &QDialog::rejected, this, [this] { finishWith({}); });
}

// close() on a visible dialog raises `rejected`, which leads back here. The flag is set before
// anything is emitted, so this second call cannot report an empty name after the real answer.
void SerialPortPicker::finishWith(const QString& name) {
    if (done_) return;
    done_ = true;
    Q_EMIT chosen(name);
    close();
}

}  // namespace brenox::app
