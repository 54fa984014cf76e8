#pragma once

// Files dropped on the home page: the plan in core says what each file is; the handler gives it
// to the screen that takes it.

#include <QString>
#include <QStringList>
#include <functional>

#include "brenox/shell/home_app_bar.h"

namespace brenox::app {

class DatabaseImport;
class BottomSheetTraceData;
class FirmwareUpdate;
struct SettingsTransferHost;

struct DropTargets {
    DatabaseImport* databases = nullptr;
    // The trace sheet (null without a database model).
    std::function<BottomSheetTraceData*()> traceSheet;
    FirmwareUpdate* firmware = nullptr;
    std::function<SettingsTransferHost()> settingsTransfer;
    settings::SettingsStore* store = nullptr;  // where imported settings go
    std::function<void(const QString& text, int seconds)> toast;
    // A file whose screen belongs elsewhere.
    std::function<void(int handling, const QString& path)> elsewhere;
};

class HomeDropHandler {
public:
    explicit HomeDropHandler(DropTargets targets) : targets_(std::move(targets)) {}
    // Handles the files in order, as the plan for `context` says.
    void handle(const QStringList& paths, const shell::DropContext& context) const;

private:
    DropTargets targets_;
};

}  // namespace brenox::app
