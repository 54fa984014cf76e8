#pragma once

// The quick transmit card ("Transmit Message:"): identifier, data and cycle fields with their
// validators and, in the CAN variant, the channel choice. Every edit goes into the
// application's transmit slot; the trace sheet's send button builds the command from it.

#include <QFrame>

#include "brenox/tx/input_validators.h"

class QLineEdit;
class QComboBox;

namespace brenox::tx {
struct TransmitSlot;
}

namespace brenox::app {

class TransmitCard : public QFrame {
    Q_OBJECT
public:
    TransmitCard(tx::TransmitSlot& slot, bool linVariant, QWidget* parent = nullptr);

    QLineEdit* identifierField() const { return id_; }
    QLineEdit* dataField() const { return data_; }
    QLineEdit* cycleField() const { return cycle_; }
    // Null in the LIN variant.
    QComboBox* channelChoice() const { return channel_; }
    // Shows the slot's texts (after the card editor copied a message here).
    void showSlot();

Q_SIGNALS:
    void toast(const QString& text, int seconds);

private:
    QLineEdit* field(const QString& label, const QString& tip, const tx::RegexValidator& validator,
                     void (*store)(tx::TransmitSlot&, std::string_view));

    tx::TransmitSlot& slot_;
    QLineEdit* id_ = nullptr;
    QLineEdit* data_ = nullptr;
    QLineEdit* cycle_ = nullptr;
    QComboBox* channel_ = nullptr;
};

}  // namespace brenox::app
