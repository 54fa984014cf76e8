// The choice of an imported database and of the bus variant (DatabaseImport, continued).

#include <QComboBox>

#include "brenox/db/database_import.h"
#include "brenox/db/database_selection.h"
#include "brenox/link/commands.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/shell/home_texts.h"
#include "brenox/util/console.h"
#include "db/database_dialogs.h"
#include "db/database_import.h"

namespace brenox::app {

namespace {

namespace keys = settings::keys;
namespace texts = db::import_texts;

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), int(s.size())); }

}  // namespace

// With no names to offer, `done` is called before this function returns, so callers must be ready
// for an answer that arrives during the call.
QDialog* DatabaseImport::selectDataBase(std::function<void(const QString&)> done) {
    db::SelectionChoice choice = db::prepareDatabaseSelection(store());
    if (choice.names.empty()) {
        done({});
        return nullptr;
    }
    QStringList names;
    for (const auto& n : choice.names) names << QString::fromStdString(n);
    auto* d = new ChoiceDialog(qs(texts::kSelectDatabaseTitle), qs(texts::kDatabaseLabel), names,
                               QString::fromStdString(choice.preselected), host_.screen);
    d->setObjectName("selectDatabaseDialog");
    // `listed` is a copy of the names the dialog was built from, so the choice is checked against
    // the list the user saw, even though `choice` is gone by then.
    connect(d, &ChoiceDialog::chosen, this,
            [this, done, listed = choice.names](const QString& name) {
                // The database shown until now keeps its assignments.
                saveSettingsWhenChanged();
                // On success `done` gets the name. On failure the user sees a toast and `done`
                // gets an empty string, as it would after a cancel.
                if (db::chooseDatabase(store(), name.toStdString(), listed)) return done(name);
                toast(db::kFileNotFoundText);
                done({});
            });
    // Only one of the two connections answers for a dialog: "select" closes it with accept(),
    // which does not emit rejected().
    connect(d, &QDialog::rejected, this, [done] { done({}); });
    d->show();
    return d;
}

QDialog* DatabaseImport::selectDatabaseAction() {
    return selectDataBase([this](const QString& chosen) {
        // An empty name stands for a cancelled dialog, an empty list and a failed choice alike. In
        // each case the box and the screen tree are left as they are.
        if (chosen.isEmpty()) return;
        const std::string name = chosen.toStdString();
        // The chosen database's own assignments replace those of the one it replaces.
        std::string err = db::restoreDisplaySlots(store(), name);
        // A failed restore is only logged; the database is still applied and the restart still
        // follows.
        if (!err.empty()) util::consoleLine(err);
        if (boxConnected()) {
            std::vector<std::uint8_t> block;
            // The block is filled by this call and sent only when the error text is empty. Without
            // a box the step is skipped, and the restart alone shows the new database.
            err = db::applyDatabase(store(), name, block);
            if (err.empty())
                sendBytes(block);
            else
                util::consoleLine(err);
        }
        // The model is built once per screen tree: a new tree shows the chosen database.
        if (host_.restart) host_.restart(false);
    });
}

QDialog* DatabaseImport::openLinCanVariant(std::function<void(const QString&)> done) {
    const QStringList variants = {qs(settings::defaults::kVariantCan),
                                  qs(settings::defaults::kVariantLin)};
    // With no stored variant, CAN is preselected.
    const QString current =
        QString::fromStdString(store().stringOr(keys::kCanLin, settings::defaults::kVariantCan));
    auto* d = new ChoiceDialog(qs(texts::kVariantTitle), qs(texts::kVariantLabel), variants,
                               current, host_.screen);
    d->setObjectName("variantDialog");
    // Connected after the constructor has set the preselected entry, so opening the dialog writes
    // nothing to the store.
    connect(d->combo(), &QComboBox::currentTextChanged, this,
            [this](const QString& v) { store().setString(keys::kCanLin, v.toStdString()); });
    connect(d, &ChoiceDialog::chosen, this, [done](const QString& v) { done(v); });
    connect(d, &QDialog::rejected, this, [done] { done({}); });
    d->show();
    return d;
}

QDialog* DatabaseImport::variantAction() {
    return openLinCanVariant([this](const QString& variant) {
        if (variant.isEmpty()) return;
        // Without a box the switch ends here, with no command sent and no restart.
        if (!boxConnected()) return toast(shell::texts::kNotConnected);
        // The variant is stored before the restart, so screens built afterwards read the new
        // value.
        store().setString(keys::kCanLin, variant.toStdString());
        if (host_.send)
            host_.send(QByteArray::fromStdString(link::cmd::setVariant(variant.toStdString())));
        // This restart passes true for resetBox, unlike those after an import or a database
        // selection, which pass false.
        if (host_.restart) host_.restart(true);
    });
}

}  // namespace brenox::app
