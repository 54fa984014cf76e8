/*
 * Writes the settings to a JSON file the user picks, and reads such a file back into the store. An
 * import has two stages: the file is parsed and turned into a plan of changes, then the plan is
 * put to the user, and only a yes, arriving through a callback, stores the values and informs the
 * box or restarts the screens. Failures end early with a toast and false, before anything is
 * stored. The store must outlive an open question, because the callback holds it by reference.
 */
#include "prefs/settings_transfer.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include "app_services.h"
#include "brenox/link/commands.h"
#include "brenox/prefs/settings_file.h"
#include "brenox/prefs/settings_import.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/console.h"

namespace brenox::app {

namespace {
const QString kNoFile = QStringLiteral("no file is selected");

// A host may leave the toast unset; the message is then dropped and the caller carries on.
void say(const SettingsTransferHost& host, const QString& text, int seconds = 3) {
    if (host.toast) host.toast(text, seconds);
}

// The changes in a scrolling list; "Apply" stores them, anything else leaves all as it was.
void confirmWithDialog(QWidget* screen, const QString& title, const QStringList& lines,
                       std::function<void(bool)> answer) {
    auto* d = new QDialog(screen);
    d->setObjectName("settingsImportDialog");
    // The dialog belongs to `screen` while it is open and deletes itself once closed, so no caller
    // has to keep or free it.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(title);
    auto* layout = new QVBoxLayout(d);
    auto* heading = new QLabel(title, d);
    heading->setStyleSheet("font-weight: bold;");
    heading->setWordWrap(true);
    layout->addWidget(heading);
    auto* list = new QPlainTextEdit(lines.join('\n'), d);
    list->setObjectName("settingsImportChanges");
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    list->setMinimumSize(520, 240);
    layout->addWidget(list, 1);
    auto* buttons = new QDialogButtonBox(d);
    auto* apply = buttons->addButton("Apply", QDialogButtonBox::AcceptRole);
    apply->setObjectName("settingsImportApply");
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName("settingsImportCancel");
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    // The answer sits behind a shared pointer so that the slot can empty it before calling it: a
    // repeated finished signal finds nothing, and whatever the answer captured is freed right
    // after its one run.
    auto once = std::make_shared<std::function<void(bool)>>(std::move(answer));
    // Cancel, Escape and the window's close button all end here with a result other than Accepted,
    // so the answer gets false and not silence.
    QObject::connect(d, &QDialog::finished, d, [once](int result) {
        if (auto a = std::exchange(*once, nullptr)) a(result == QDialog::Accepted);
    });
    // Returns at once and leaves the event loop running; the answer comes later, when the caller's
    // locals are gone.
    d->open();
}

QStringList toQt(const std::vector<std::string>& lines) {
    QStringList out;
    for (const auto& l : lines) out << QString::fromStdString(l);
    return out;
}
}  // namespace

bool exportSettingsFile(AppServices& services, const SettingsTransferHost& host) {
    const QString suggested = QString::fromStdString(prefs::defaultSettingsFileName());
    // A picker set in the services takes the place of Qt's own dialog. Either way an empty path
    // means that nothing was chosen.
    const QString target = services.pickSaveFile
                               ? services.pickSaveFile(host.screen, suggested)
                               : QFileDialog::getSaveFileName(host.screen, "Export Settings",
                                                              suggested, "json (*.json)");
    if (target.isEmpty()) {
        say(host, kNoFile);
        return false;
    }
    // The bytes are made before the target is opened, so a failed export never touches the disk.
    auto result = prefs::exportSettings(services.settings());
    if (!result.ok) {
        say(host, "settings not exported: " + QString::fromStdString(result.error), 5);
        return false;
    }
    // Written whole or not at all: an old file at the target stays as it was on failure. The
    // file names the user's folders and servers: nobody else's to read.
    QSaveFile out(target);
    // The order matters: the permissions are narrowed before the first byte is written, and commit
    // comes last because it is what puts the new file in place of the target. A short write, say
    // 100 of 120 bytes, counts as a failure and skips the commit.
    if (!out.open(QIODevice::WriteOnly) ||
        !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        out.write(result.bytes.data(), qint64(result.bytes.size())) !=
            qint64(result.bytes.size()) ||
        !out.commit()) {
        say(host, "settings not exported: " + target + ": " + out.errorString(), 5);
        return false;
    }
    util::consoleLine("settings exported to " + target.toStdString());
    say(host, "settings exported to " + QDir::toNativeSeparators(target), 5);
    return true;
}

bool importSettingsFile(AppServices& services, const SettingsTransferHost& host) {
    const QString path = services.getFilePathAppl(
        QStringLiteral("file"), host.screen, QStringLiteral("select a preference json File"),
        {QStringLiteral(".json")});
    if (path.isEmpty()) {
        say(host, kNoFile);
        return false;
    }
    // The result is passed through: true means that the user was asked, not that anything has been
    // stored.
    return importSettingsFrom(services.settings(), path, host);
}

bool importSettingsFrom(settings::SettingsStore& store, const QString& path,
                        const SettingsTransferHost& host) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        say(host, kNoFile);
        return false;
    }
    const QByteArray bytes = in.readAll();
    // The view only borrows from `bytes`, which stays alive to the end of this function. Its
    // length is given explicitly, so a zero byte in the file does not cut the text short.
    auto parsed = prefs::parseSettingsFile(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!parsed.ok) {
        const QString reason = QFileInfo(path).fileName() + " was not loaded: " +
                               QString::fromStdString(parsed.error);
        util::consoleLine("settings import: " + reason.toStdString());
        say(host, reason, 5);
        return false;
    }
    const QString name = QFileInfo(path).fileName();
    auto plan = prefs::planImport(store, parsed.values, {QDir::homePath().toStdString()});
    const QStringList lines = toQt(prefs::planLines(plan));
    util::consoleLine("settings import from " + path.toStdString() + ":");
    for (const auto& l : lines) util::consoleLine("  " + l.toStdString());
    // With no changes there is no question to ask. Entries that were refused are still counted for
    // the user, as in "a.json: nothing to change, 2 entries not taken".
    if (plan.changes.empty()) {
        say(host,
            name + ": nothing to change" +
                (plan.refused.empty() ? QString()
                                      : QString(", %1 entries not taken").arg(plan.refused.size())),
            5);
        return false;
    }
    // Host, name and values are copied because this may run long after the function has returned.
    // The values are fixed here, so what gets stored is what the plan held when the user was
    // asked.
    auto apply = [&store, host, name, values = plan.values()](bool yes) {
        if (!yes) {
            util::consoleLine("settings import: cancelled, nothing changed");
            return;
        }
        // Must come before the send below, since the command to the box is built from the store.
        store.setDefaultValues(values);
        util::consoleLine("settings import: " + std::to_string(values.size()) +
                          " settings changed");
        say(host, QString("%1: %2 settings changed").arg(name).arg(values.size()), 5);
        // With a transport the box gets the parameters and the screens are not restarted from
        // here; without one they restart with no box reset. If the host sets neither, the values
        // are just stored.
        if (host.send)
            host.send(link::cmd::writeAllParameters(store));
        else if (host.restart)
            host.restart(false);
    };
    const QString title = QString("Import Settings from %1: %2 changes. Apply them?")
                              .arg(name)
                              .arg(plan.changes.size());
    if (host.confirm)
        host.confirm(title, lines, std::move(apply));
    else
        confirmWithDialog(host.screen, title, lines, std::move(apply));
    // The built-in dialog is still open at this point, so a caller must not expect the store to
    // have changed yet.
    return true;
}

}  // namespace brenox::app
