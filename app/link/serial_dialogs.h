#pragma once

#include <QDialog>
#include <vector>

#include "serial/serial_port.h"

class QComboBox;

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::app {

// "Connect to ZurazaZur:" with a drop-down of the box adapters' ports. Ends with chosen: the
// port name ("start", stored in SERIAL_PORT) or an empty string ("cancel").
class SerialPortPicker : public QDialog {
    Q_OBJECT
public:
    SerialPortPicker(const std::vector<platform::SerialPortInfo>& ports,
                     settings::SettingsStore& store, QWidget* parent);
    QComboBox* portList() const { return list_; }

Q_SIGNALS:
    void chosen(const QString& name);

private:
    void finishWith(const QString& name);
    QComboBox* list_;
    bool done_ = false;
};

}  // namespace brenox::app
