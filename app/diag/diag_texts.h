/*
 * Holds the fixed texts as inline constants, so the files that include them share one definition
 * of each. Some are whole messages and others are pieces that a caller joins with a path or a
 * reason, which makes their leading and trailing spaces part of the text.
 */
#pragma once

// The texts of the diagnose screens, as users see them.

#include <QString>

namespace brenox::app::diagtexts {

inline const QString kNotConnected = QStringLiteral("ZurazaZur is not connected");
// Shown when a tapped node yields no bytes to send.
inline const QString kNoBytes = QStringLiteral("add service after - UDS Service DID :");
// Follows a file path directly, so the leading space separates the two: "/w/x.json" becomes
// "/w/x.json is saved".
inline const QString kIsSaved = QStringLiteral(" is saved");
inline const QString kServicesTitle = QStringLiteral("Diagnose Services :");
inline const QString kWalkMode = QStringLiteral("switch between one or all requests");
// Serves as both tooltip and accessible name of the load button, so it has to match what that
// button does on a click and on a hold.
inline const QString kLoadData = QStringLiteral("load data(longpress to open with editor)");
inline const QString kSaveUds = QStringLiteral("press to save uds data");
inline const QString kEditService = QStringLiteral("edit service:");
inline const QString kEditServiceHint = QStringLiteral("edit service");
inline const QString kCancel = QStringLiteral("cancel");
inline const QString kOk = QStringLiteral("ok");

inline const QString kDrawerTitle = QStringLiteral("Diagnose Window : ");
inline const QString kImport = QStringLiteral("import from Diagnose_Files Directory");
// The path goes between this and the suffix below; the spaces around it come from these two texts.
inline const QString kCorruptedPrefix = QStringLiteral("file  ");
inline const QString kCorruptedSuffix = QStringLiteral("   is corrupted");

inline const QString kSaveData = QStringLiteral("save data");
inline const QString kReadAll = QStringLiteral("read All");
inline const QString kWriteAll = QStringLiteral("write All");
inline const QString kReadDid = QStringLiteral("Read DID");
inline const QString kWriteDid = QStringLiteral("Write DID");
inline const QString kZoomOut = QStringLiteral("zoom out");
inline const QString kZoomIn = QStringLiteral("zoom in");
inline const QString kFormatSwitch = QStringLiteral("integer/HEX");
inline const QString kValidHex = QStringLiteral("Enter Valid Hex Number");
inline const QString kValidNumber = QStringLiteral("Enter Valid Number");
inline const QString kExceedOnChange =
    QStringLiteral("number of data exceed the LengthInBytes json attribute");
inline const QString kExceedOnLoad =
    QStringLiteral("number of data bytes exceed the LengthInBytes attribute");
// "read All" that ends without the device's whole answer; the grid keeps its values.
inline const QString kReadAllNoAnswer =
    QStringLiteral("no complete answer to read All: the values shown are the last ones read");
// Ends in a colon and a space so that a reason can be appended as it is.
inline const QString kReadAllRefused = QStringLiteral("read All refused by the device: ");
// Not in the box's own texts: the end of a write in packages.
inline const QString kWritten = QStringLiteral("parameters written");

}  // namespace brenox::app::diagtexts
