/*
 * Carries out the plan that shell::planDroppedFiles makes for files dropped on the home page. The
 * steps run in the plan's order, and each goes to a screen or service among the drop targets, to a
 * toast, or nowhere when it is to be ignored. What may be loaded at the moment is decided by the
 * context the caller passes in.
 */
#include "shell/home_drops.h"

#include <QFileInfo>

#include "brenox/live/trace_sheet_texts.h"
#include "brenox/maint/maint_texts.h"
#include "brenox/shell/home_texts.h"
#include "db/database_import.h"
#include "live/trace_sheet.h"
#include "maint/firmware_update.h"
#include "prefs/settings_transfer.h"

namespace brenox::app {

void HomeDropHandler::handle(const QStringList& paths, const shell::DropContext& context) const {
    std::vector<std::string> list;
    for (const auto& p : paths) list.push_back(p.toStdString());
    const auto& t = targets_;
    for (const auto& step : shell::planDroppedFiles(list, context)) {
        // These two refusals stay up for 7 seconds instead of 3. The continue keeps them out of
        // the message branch below, which would show them again.
        if (step.handling == shell::DropHandling::Message &&
            (step.message == live::texts::kLoadWhileRunning ||
             step.message == maint::texts::kPreferencesNeedBox)) {
            t.toast(QString::fromStdString(step.message), 7);
            continue;
        }
        const QString path = QString::fromStdString(step.path);
        // Asked for at each step, as the sheet can be null. A LoadTrace step without a sheet then
        // falls through to the last branch and ends as a not-available toast.
        auto* traceSheet = t.traceSheet ? t.traceSheet() : nullptr;
        if (step.handling == shell::DropHandling::Message)
            t.toast(QString::fromStdString(step.message), 3);
        else if (step.handling == shell::DropHandling::DbcParse)
            t.databases->parse_dbc(path, true);
        else if (step.handling == shell::DropHandling::ArxmlImport)
            t.databases->importDbcOrArxml(path);
        else if (step.handling == shell::DropHandling::LdfParse)
            t.databases->parse_ldf(path);
        else if (step.handling == shell::DropHandling::LoadTrace && traceSheet)
            traceSheet->loadTraceFile(path);
        else if (step.handling == shell::DropHandling::FlashSigned)
            t.firmware->flashFile(path, true);
        else if (step.handling == shell::DropHandling::FlashEncrypted)
            t.firmware->flashFile(path, false);
        else if (step.handling == shell::DropHandling::ImportSettings)
            importSettingsFrom(*t.store, path, t.settingsTransfer());
        else if (step.handling != shell::DropHandling::Ignored) {
            // Trace, settings and firmware files have no screen in this build yet.
            t.toast(QFileInfo(path).fileName() + ": " +
                        QString::fromUtf8(shell::texts::kNotAvailable.data()),
                    3);
            if (t.elsewhere) t.elsewhere(int(step.handling), path);
        }
    }
}

}  // namespace brenox::app
