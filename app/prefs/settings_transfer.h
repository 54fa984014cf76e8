#pragma once

// "Export Settings" and "Import Settings": the settings file written from the store and read
// back into it, then the box given the bus settings in one command.

#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace brenox::app {

struct SettingsTransferHost {
    QWidget* screen = nullptr;
    std::function<void(const QString& text, int seconds)> toast;
    // Empty without a box transport.
    std::function<void(const std::string&)> send;
    std::function<void(bool resetBox)> restart;
};

// Asks for the target (suggested "preferences_v1.4.1.json") and writes the file. False when
// nothing was written; the reason has been shown.
bool exportSettingsFile(const SettingsTransferHost& host);
// Picks a file and imports it.
bool importSettingsFile(const SettingsTransferHost& host);
// Imports one file: stores its values, then WRITE_ALL_PARAMETERS to the box, or a restart
// without one. A file that cannot be read or is refused changes nothing and says why.
bool importSettingsFrom(const QString& path, const SettingsTransferHost& host);

}  // namespace brenox::app
