#pragma once

// "Export Settings" and "Import Settings": the settings file written from the store and read
// back into it, then the box given the bus settings in one command.

#include <QString>
#include <QStringList>
#include <functional>
#include <string>

class QWidget;

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::app {

struct AppServices;

struct SettingsTransferHost {
    QWidget* screen = nullptr;
    std::function<void(const QString& text, int seconds)> toast;
    // Empty without a box transport.
    std::function<void(const std::string&)> send;
    std::function<void(bool resetBox)> restart;
    // Asks the user to apply the listed changes; `answer` runs with the choice. Unset: the
    // built-in dialog on `screen`.
    std::function<void(const QString& title, const QStringList& lines,
                       std::function<void(bool apply)> answer)>
        confirm;
};

// Asks for the target (suggested "preferences_v1.4.1.json") and writes the file, readable by
// the user only, and says where. False when nothing was written; the reason has been shown.
bool exportSettingsFile(AppServices& services, const SettingsTransferHost& host);
// Picks a file and imports it.
bool importSettingsFile(AppServices& services, const SettingsTransferHost& host);
// Imports one file: only the user's preferences are taken; the changes (and what was not taken)
// are shown, and once the user agrees they are stored, then WRITE_ALL_PARAMETERS goes to the box,
// or the screen tree restarts without one. A file that cannot be read or is refused, or that
// changes nothing, changes nothing and says why. True when the changes were put to the user.
bool importSettingsFrom(settings::SettingsStore& store, const QString& path,
                        const SettingsTransferHost& host);

}  // namespace brenox::app
