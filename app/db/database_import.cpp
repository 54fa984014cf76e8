/*
 * Takes a DBC, ARXML or LDF file from the picked path to a written database and a configuration
 * block for the box. DBC files and converted ARXML files meet in parse_dbc, which leads through
 * the node dialog to a background worker; LDF text is parsed on the UI thread after a short timer.
 * The steps are chained by lambdas that capture this object and share the settings store and the
 * host callbacks. Changed settings are saved before either parse starts, and the host's restart
 * comes last.
 */
#include "db/database_import.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <exception>
#include <memory>

#include "app_services.h"
#include "brenox/db/database_file.h"
#include "brenox/db/database_import.h"
#include "brenox/db/database_selection.h"
#include "brenox/db/dbc_parser.h"
#include "brenox/db/ldf_parser.h"
#include "brenox/db/parse_worker.h"
#include "brenox/db/physical_values.h"
#include "brenox/link/commands.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/shell/home_app_bar.h"
#include "brenox/shell/home_texts.h"
#include "brenox/util/console.h"
#include "db/countdown_timer.h"
#include "db/database_dialogs.h"
#include "db/node_list_dialog.h"
#include "db/wait_dialog.h"
#include "widgets/show_toast.h"

namespace brenox::app {

namespace {

namespace keys = settings::keys;
namespace texts = db::import_texts;

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), int(s.size())); }

QStringList extensionList(std::span<const std::string_view> exts) {
    QStringList out;
    for (auto e : exts) out << qs(e);
    return out;
}

}  // namespace

// `services` is kept by reference and must outlive this object. The worker is a child object and
// is destroyed with it.
DatabaseImport::DatabaseImport(AppServices& services, DatabaseHost host, QObject* parent)
    : QObject(parent),
      converter(defaultConverterSetup()),
      services_(services),
      host_(std::move(host)),
      worker_(new CountdownTimer(this)) {}

settings::SettingsStore& DatabaseImport::store() const { return services_.settings(); }

// The file picker; "" when nothing was picked or the picker failed.
QString DatabaseImport::pickFile(std::string_view title,
                                 std::span<const std::string_view> exts) const {
    try {
        return services_.getFilePathAppl("file", host_.screen, qs(title), extensionList(exts));
    } catch (const std::exception& e) {
        util::consoleLine(std::string(texts::kPickError) + e.what());
        return {};
    }
}

void DatabaseImport::toast(const QString& text) const {
    ShowToast::showToast(text, host_.screen, 3);
}

void DatabaseImport::toast(std::string_view text) const { toast(qs(text)); }

bool DatabaseImport::boxConnected() const { return host_.boxConnected && host_.boxConnected(); }

// QByteArray copies the bytes here, so `block` may go away after the call. Without a send callback
// the block is dropped.
void DatabaseImport::sendBytes(const std::vector<std::uint8_t>& block) const {
    if (host_.send)
        host_.send(QByteArray(reinterpret_cast<const char*>(block.data()), int(block.size())));
}

// Does nothing while kConfigChanger is false or unset. When the host supplies savePending, the
// whole job is left to it, and this function then does not clear the flag itself.
void DatabaseImport::saveSettingsWhenChanged() const {
    if (!store().boolOr(keys::kConfigChanger, false)) return;
    // The shown database keeps its slot copies before another one takes over.
    if (host_.savePending) return host_.savePending();
    services_.saveSettingsFile();
    store().setBool(keys::kConfigChanger, false);
}

// A missing callback and a host without a model both give -1, which std::max turns into 0, so the
// slot reset gets no negative message count.
void DatabaseImport::resetSlots(int gridCells) const {
    const int messages = host_.modelMessages ? host_.modelMessages() : -1;
    db::resetDisplaySlots(store(), std::max(messages, 0), gridCells);
}

void DatabaseImport::getDBCFilePath() {
    // The lambda is copied into the dialog's callback, because the question is answered after this
    // function has returned.
    auto pick = [this] {
        const QString path = pickFile(texts::kPickDbcTitle, db::kDbcExtensions);
        if (path.isEmpty()) return toast(texts::kDbcNotPicked);
        importDbcOrArxml(path);
    };
    // Without a stored path there is nothing to offer, so the picker opens at once. Otherwise the
    // picker opens only on NO; closing the question ends the import.
    if (!store().getString(keys::kDbcFilePath)) return pick();
    askUseLastFile(host_.screen, [this, pick](bool yes) {
        if (!yes) return pick();
        importDbcOrArxml(QString::fromStdString(store().stringOr(keys::kDbcFilePath, "")));
    });
}

void DatabaseImport::importDbcOrArxml(const QString& path) {
    const bool desktop = util::isDesktop(util::currentHostPlatform());
    switch (db::dbcImportKind(path.toStdString(), desktop)) {
        case db::DbcImportKind::Dbc:
            return parse_dbc(path, true);
        case db::DbcImportKind::Arxml:
            return convertArxml(path);
        case db::DbcImportKind::Wrong:
            return toast(texts::kWrongDbcType);
    }
}

void DatabaseImport::convertArxml(const QString& path) {
    // The converter reports back later, and the wait dialog may be gone by then. QPointer becomes
    // null when the dialog is destroyed, so the callback can test it before calling finish().
    QPointer<WaitDialog> wait =
        new WaitDialog(qs(texts::kConvertingTitle), qs(texts::kPleaseWait), host_.screen);
    wait->show();
    runArxmlConverter(path, converter, this, [this, wait](const ConversionResult& result) {
        if (wait) wait->finish();
        const QStringList& dbcs = result.dbcs;
        if (dbcs.isEmpty()) {
            // The user needs to know why nothing was imported: the converter's own words.
            return showNotice(host_.screen, qs(texts::kArxmlFailed) + result.error, 15);
        }
        // A single result needs no question. With two or more, the first is preselected, and
        // cancelling ends the import because only chosen() is connected.
        if (dbcs.size() == 1) return parse_dbc(dbcs.front(), true);
        auto* d = new ChoiceDialog(qs(texts::kMultipleTitle), qs(texts::kMultipleLabel), dbcs,
                                   dbcs.front(), host_.screen);
        d->setObjectName("multipleDbcDialog");
        connect(d, &ChoiceDialog::chosen, this,
                [this](const QString& dbc) { parse_dbc(dbc, true); });
        d->show();
    });
}

// `isFile` decides how `source` is read throughout: as a path, or as the DBC text itself. This
// method reads only the node names; the full parse happens in startDbcParse.
void DatabaseImport::parse_dbc(const QString& source, bool isFile) {
    try {
        const std::string src = source.toStdString();
        // This check comes before the path is stored, so an unreadable file or a folder does not
        // replace the remembered path. Demo text skips it, since it is not a path.
        if (isFile && (QFileInfo(source).isDir() || !QFileInfo(source).isReadable()))
            return showNotice(host_.screen, qs(texts::kDatabaseNotWritten) + "cannot read " + source,
                              15);
        // For the demo the asset's name is stored, not the DBC text held in `source`.
        store().setString(keys::kDbcFilePath, isFile ? src : std::string(db::kDemoCanAsset));
        auto read = db::DbcFileParser::readNodes(src, isFile);
        // A failed read becomes an empty list, so it ends at the same check as a file without
        // nodes.
        auto names = db::cleanNodeNames(read.value_or(std::vector<std::string>{}));
        if (names.empty()) {
            util::consoleLine("DBC import: no nodes in " + (isFile ? src : "the demo database"));
            return;
        }
        // The demo skips the node dialog; startDbcParse then selects all its nodes.
        if (!isFile) return startDbcParse(source, false);
        buildNodeListDialog(names, true, store(), host_.screen, [this, source](bool done) {
            if (done) startDbcParse(source, true);
        });
    } catch (const std::exception& e) {
        util::consoleLine(std::string(texts::kPickError) + e.what());
    }
}

void DatabaseImport::startDbcParse(const QString& source, bool isFile) {
    // For a file, the node dialog has reported done before this runs, so chosenNodes() can be
    // read. For the demo, the names are read from the text again and all are selected.
    auto nodes = isFile ? chosenNodes()
                        : db::selectAllNodes(db::cleanNodeNames(
                              db::DbcFileParser::readNodes(source.toStdString(), false)
                                  .value_or(std::vector<std::string>{})));
    // The stop command goes out before the worker starts, and so before any new block is sent to
    // the box.
    if (boxConnected() && host_.send)
        host_.send(QByteArray::fromStdString(link::cmd::stopAllTasks()));
    saveSettingsWhenChanged();
    auto args = db::makeParseWorkerArgs(store(), source.toStdString(), isFile, std::move(nodes));
    // Leaving here is possible without cleanup, because the wait dialog is created only after the
    // arguments are known to be valid.
    if (!args) {
        util::consoleLine("DBC import: APPL_LOCALPATH is empty, the parse does not start");
        return;
    }
    QPointer<WaitDialog> wait =
        new WaitDialog(qs(texts::kNodeConfigTitle), qs(texts::kPleaseWait), host_.screen);
    wait->show();
    worker_->start(*args, db::databasePassword(store()), [this, wait](const nlohmann::json& reply) {
        // The connection is sampled once, when the reply arrives, so finishDbcParse and the
        // sending of the block act on the same state however long the parse took.
        const bool connected = boxConnected();
        db::ParseOutcome outcome = db::finishDbcParse(store(), reply, connected);
        if (outcome.parsed && connected) sendBytes(outcome.block);
        if (wait) wait->finish();
        // The first key of the reply serves as the error text. The object and empty checks must
        // come first: key() is valid only on an object's element, and an empty object has none.
        if (!outcome.parsed && reply.is_object() && !reply.empty()) {
            util::consoleLine("DBC import: " + reply.begin().key());
            // A toast alone says the parse failed; the notice says why (unreadable, disk full).
            showNotice(host_.screen, qs(texts::kDatabaseNotWritten) + qs(reply.begin().key()), 15);
        }
        if (!outcome.message.empty()) toast(outcome.message);
        // The channel dialog showed another channel: the user must know it moved, and why.
        if (!outcome.channelNote.empty())
            showNotice(host_.screen, qs(outcome.channelNote), 10);
        // The slots named messages of the database that is now replaced.
        if (outcome.parsed && host_.modelMessages && host_.modelMessages() >= 0) resetSlots(0);
        // The signal goes out before the restart. The restart may replace the home page that owns
        // this object, so no member is used after it.
        Q_EMIT parseFinished(outcome.parsed);
        if (outcome.parsed && host_.restart) host_.restart(false);
    });
}

// Without a callback, an accepted path goes straight to parse_ldf. A caller that passes its own
// callback receives only the path and must start the parse itself.
void DatabaseImport::getLinFilePath(std::function<void(const QString&)> done) {
    if (!done)
        done = [this](const QString& path) {
            if (!path.isEmpty()) parse_ldf(path);
        };
    // The picked path and the remembered one both pass through here, so an old path is checked
    // again before reuse. An empty message means the path is accepted, and only then is it stored.
    auto checked = [this, done](const QString& path) {
        const auto message = db::checkLdfPath(path.toStdString());
        if (!message.empty()) {
            toast(message);
            return done({});
        }
        store().setString(keys::kLdfFilePath, path.toStdString());
        done(path);
    };
    auto pick = [this, checked] {
        checked(pickFile(texts::kPickLdfTitle, db::kLdfExtensions));
    };
    if (!store().getString(keys::kLdfFilePath)) return pick();
    askUseLastFile(host_.screen, [this, checked, pick](bool yes) {
        if (!yes) return pick();
        checked(QString::fromStdString(store().stringOr(keys::kLdfFilePath, "")));
    });
}

void DatabaseImport::parse_ldf(const QString& path) {
    try {
        QFile file(path);
        if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
            util::consoleLine("LDF import: cannot read " + path.toStdString());
            return toast("cannot read " + path);
        }
        const QByteArray bytes = file.readAll();
        // The lines outlive this function, since the node dialog and the timer call back later.
        // The shared pointer lets the copied lambdas use one list instead of duplicating it.
        auto lines = std::make_shared<const std::vector<std::string>>(
            db::LdfParserClass::prepareLines(std::string_view(bytes.constData(), bytes.size())));
        auto nodes = db::LdfParserClass::getLinNodes(*lines);
        auto run = [this, lines, nodes, bytes](db::LinNodeSelection selection) {
            // Saving and stopping the box happen at once, ahead of the delayed parse, so the parse
            // starts from saved settings.
            saveSettingsWhenChanged();
            if (boxConnected() && host_.send)
                host_.send(QByteArray::fromStdString(link::cmd::stopAllTasks()));
            QPointer<WaitDialog> wait =
                new WaitDialog(QString(), qs(texts::kConfiguresNodes), host_.screen);
            wait->show();
            // The delay returns control to the event loop, so the wait dialog can be painted
            // before the parse occupies the UI thread. With this object as context, the timer call
            // is dropped if the object is destroyed first.
            QTimer::singleShot(ldfDelayMs, this, [this, lines, nodes, selection, wait, bytes] {
                db::LdfParserClass parser(store());
                // The second node is passed before the first. For nodes {"A", "B"} the parser gets
                // "B", then "A"; for {"A"} it gets an empty string, then "A"; without nodes it
                // gets two empty strings.
                db::LdfParseResult result =
                    parser.getSignals(*lines, nodes.size() > 1 ? nodes[1] : std::string(),
                                      nodes.empty() ? std::string() : nodes[0], selection);
                // This step takes the file's original bytes, because `lines` holds the prepared
                // form. It can change `result`, so it runs before any of its messages are shown.
                db::locateLdfError(std::string_view(bytes.constData(), bytes.size()), result);
                if (wait) wait->finish();
                for (const auto& line : result.diagnostics) util::consoleLine(line);
                for (const auto& m : result.messages) toast(qs(m));
                // `parsed` needs both a good result and a non-empty block, and it falls back to
                // false if the database file cannot be written. The slot reset, the signal's value
                // and the restart below all depend on it.
                bool parsed = result.ok && !result.block.empty();
                if (parsed && result.databasePath) {
                    std::string err = db::writeDatabaseFile(*result.databasePath, result.database,
                                                            db::databasePassword(store()));
                    if (!err.empty()) {
                        util::consoleLine(err);
                        showNotice(host_.screen, qs(texts::kDatabaseNotWritten) + qs(err), 15);
                        parsed = false;
                    } else if (std::string kept = db::keepPhysicalSource(
                                   *result.databasePath,
                                   std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                   false, true);
                               !kept.empty()) {
                        // The import still counts as parsed here: the database file has already
                        // been written, and only the physical values are lost.
                        util::consoleLine("physical values unavailable: " + kept);
                    }
                }
                if (!result.ok) {
                    util::consoleLine("LDF import: " + result.error);
                    toast(qs(result.error));
                } else if (!parsed || !boxConnected()) {
                    toast(shell::texts::kNotConnected);
                } else {
                    sendBytes(result.block);
                }
                if (parsed) resetSlots(4);
                // The CAN variant keeps showing its CAN database: say how to reach the new one.
                if (parsed && !db::isLinVariant(store()))
                    ShowToast::showToast(
                        QStringLiteral("LDF imported. Switch to the LIN variant (menu \"CAN/LIN "
                                       "Simulation\") to see it."),
                        host_.screen, 7);
                Q_EMIT parseFinished(parsed);
                if (parsed && host_.restart) host_.restart(false);
            });
        };
        // With fewer than two nodes there is nothing to choose, so the parse starts with all of
        // them. From two nodes on, the dialog opens, and nothing is saved, stopped or parsed until
        // it reports done.
        if (nodes.size() < 2) return run(db::selectAllNodes(nodes));
        buildNodeListDialog(nodes, false, store(), host_.screen, [run](bool done) {
            if (done) run(chosenNodes());
        });
    } catch (const std::exception& e) {
        util::consoleLine("LDF import: " + std::string(e.what()));
    }
}

}  // namespace brenox::app
