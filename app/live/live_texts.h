/*
 * Gathers user-visible strings as inline constants, so that source files including the header
 * share one QString for each text. Labels that end in a colon carry it in the string itself, so
 * code that joins a value to one adds no second colon.
 */
#pragma once

// Texts of the live pipeline and the cards page, spelled exactly as shown.

#include <QString>

namespace brenox::app::texts {

// QStringLiteral lays out the characters at compile time, so no conversion from a narrow string is
// needed when the program runs. Copying a constant does not copy its characters.
inline const QString kSerialBuffer = QStringLiteral("Serial buffer");
inline const QString kNoAnswer =
    QStringLiteral("no answer from the box: check the address, the port and the link key");
inline const QString kSignalsCounter = QStringLiteral("Signals Counter :");
inline const QString kGridCellUnassigned = QStringLiteral("long Click to assign Signal :");
inline const QString kSelectGridElement = QStringLiteral("Select Grid Element :");
inline const QString kImportFirst = QStringLiteral("Please first import DBC or LDF File");
// A separate text from kImportFirst, with its own wording and capitals: an edit to one does not
// reach the other.
inline const QString kNoModel = QStringLiteral("please import DBC or LDF file");
inline const QString kGoToCard = QStringLiteral("go to message card:");
inline const QString kFilterById = QStringLiteral("filter by id");
inline const QString kLongPressToExpand = QStringLiteral("long press to expand");
inline const QString kCopyToTransmit = QStringLiteral("copy to Transmit message Card");
inline const QString kIntegerHex = QStringLiteral("integer/HEX");
inline const QString kMessageSender = QStringLiteral("Message Sender:");
inline const QString kMessageName = QStringLiteral("Message Name:");
inline const QString kMessageId = QStringLiteral("ID:");
inline const QString kMessageSignals = QStringLiteral("Message Signals:");
inline const QString kPhysicalEntry =
    QStringLiteral("physical value (or value-table text); Enter encodes it into the frame");
inline const QString kPhysicalSwitch = QStringLiteral("physical values beside the raw fields");
inline const QString kNoDataForSignal = QStringLiteral("no data received for this signal");
inline const QString kNoticeOk = QStringLiteral("ok");

}  // namespace brenox::app::texts
