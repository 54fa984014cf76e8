#pragma once

// The confirmation dialog of the updates: title, "Breaking Changes:", one "- " line per text,
// the question, and "No" / "Yes".

#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

namespace brenox::app {

// `done` gets "OK" for "Yes" and an empty string for "No" or a closed dialog. The dialog
// deletes itself when closed.
QDialog* openDialogDownload(QWidget* parent, const QString& title, const QString& question,
                            const QStringList& lines, std::function<void(const QString&)> done);

}  // namespace brenox::app
