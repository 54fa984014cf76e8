#pragma once

// The database screens of the home page: import of a DBC, ARXML or LDF file with the node
// dialog and the parse, the choice of an imported database and of the bus variant. Owned by the
// home page; every step is asynchronous (dialogs, worker, converter) and ends in parseFinished
// or the host's restart.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "db/arxml_converter.h"

class QDialog;
class QWidget;

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::app {

struct AppServices;

class CountdownTimer;
class WaitDialog;

// What the screens need of their home page.
struct DatabaseHost {
    QWidget* screen = nullptr;  // parent of the dialogs and host of the messages
    std::function<bool()> boxConnected;
    std::function<void(const QByteArray&)> send;
    // Messages of the shown model, or -1 without one.
    std::function<int()> modelMessages;
    std::function<void(bool resetBox)> restart;
    // Writes what changed since the last save (settings file, slot copies of the shown
    // database); absent: only the settings file.
    std::function<void()> savePending;
};

class DatabaseImport : public QObject {
    Q_OBJECT
public:
    // The settings, the file picker and the settings file's writer come from `services`.
    DatabaseImport(AppServices& services, DatabaseHost host, QObject* parent = nullptr);

    // The converter program and the wait before the LDF parse (2 s; tests shorten it).
    ConverterSetup converter;
    int ldfDelayMs = 2000;

    // Menu "Import dbc/arxml File": asks for the last file or picks one, converts an ARXML.
    void getDBCFilePath();
    // A picked or dropped file: a DBC is parsed, an ARXML converted first.
    void importDbcOrArxml(const QString& path);
    // Node dialog (for a file) and parse; `source` is a path or, for the demo, the DBC text.
    void parse_dbc(const QString& source, bool isFile);
    // Menu "Import LDF File": `done` gets the checked path or "" (then nothing is parsed).
    void getLinFilePath(std::function<void(const QString&)> done = {});
    void parse_ldf(const QString& path);

    // The selection dialog, or null when the variant has no database. `done` gets the chosen
    // name, or "" when none was chosen.
    QDialog* selectDataBase(std::function<void(const QString&)> done);
    // Menu "Select DataBase": the dialog, then the chosen database goes to the box.
    QDialog* selectDatabaseAction();
    // The variant dialog; `done` gets "CAN Variant", "LIN Variant" or "" (cancelled).
    QDialog* openLinCanVariant(std::function<void(const QString&)> done);
    // Menu "CAN/LIN Simulation".
    QDialog* variantAction();

Q_SIGNALS:
    // A DBC or LDF import ended (parsed: a configuration block resulted), or stopped early.
    void parseFinished(bool parsed);

private:
    void convertArxml(const QString& path);
    void startDbcParse(const QString& source, bool isFile);
    void toast(const QString& text) const;
    void toast(std::string_view text) const;
    bool boxConnected() const;
    void sendBytes(const std::vector<std::uint8_t>& block) const;
    void saveSettingsWhenChanged() const;
    void resetSlots(int gridCells) const;
    settings::SettingsStore& store() const;
    QString pickFile(std::string_view title, std::span<const std::string_view> exts) const;

    AppServices& services_;
    DatabaseHost host_;
    CountdownTimer* worker_;
};

}  // namespace brenox::app
