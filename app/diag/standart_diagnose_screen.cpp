/*
 * Builds the coding dialog and keeps three things in step: the coding file on disk, the state
 * object and the grid of value fields. Loading parses the file into the state and redraws the
 * grid; typing goes straight into the state and marks the tile. Reading and writing the device go
 * through ParameterDiagnose, whose signals bring back the payload, the refusal or the end of a
 * write. The flags reading_ and pending_ decide whether an answer is accepted and whether closing
 * hands on unwritten edits.
 */
#include "diag/standart_diagnose_screen.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/prefs/work_folder.h"
#include "brenox/util/atomic_file.h"
#include "brenox/util/console.h"
#include "diag/diag_texts.h"
#include "diag/parameter_diagnose.h"
#include "viz/home_bars.h"
#include "widgets/show_toast.h"

namespace brenox::app {

namespace {

namespace keys = settings::keys;
using diag::diagnoseStates;

QString qs(const std::string& s) { return QString::fromStdString(s); }

constexpr int kOverflowSeconds = 10;
constexpr int kRedrawOverflowSeconds = 5;
constexpr int kToastSeconds = 3;
// The summary of a finished read stays until it is copied or closed.
constexpr int kSummarySeconds = 6 * 24 * 3600;
constexpr int kWideScreen = 400;

// The star lets a field be empty while it is being edited; the same holds for the decimal pattern.
const QRegularExpression kHexDigits(QStringLiteral("[0-9A-Fa-f]*"));
const QRegularExpression kDecimalDigits(QStringLiteral("[0-9]*"));

// The object name is what style sheets and child lookups find the button by.
QPushButton* button(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

}  // namespace

// With the work path "/work" and the name "abs", the result is the file "abs.json" in the diagnose
// folder under "/work".
QString StandartDiagnoseScreen::pathOf(settings::SettingsStore& store, const QString& name) {
    return qs(store.stringOr(keys::kApplWorkLocalPath, "")) + "/" +
           QString::fromUtf8(prefs::kDiagnoseFolderName.data()) + "/" + name + ".json";
}

StandartDiagnoseScreen::StandartDiagnoseScreen(const QString& name, ParameterDiagnose* diag,
                                               settings::SettingsStore& store, QWidget* parent)
    : QDialog(parent), diag_(diag), store_(store), path_(pathOf(store, name)) {
    setObjectName("codingScreen");
    // Closing deletes the dialog, so a pointer to it must not be used after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(name);
    // Qt holds back the resize event of a widget that is not shown yet, so resizeEvent runs only
    // after zoomRow_ has been built below.
    resize(960, 640);
    auto* v = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* close = button(QStringLiteral("\u2715"), "codingClose", this);
    close->setToolTip(QStringLiteral("close"));
    auto* title = new QLabel(name, this);
    title->setObjectName("cardTitle");
    format_ = new QCheckBox(diagtexts::kFormatSwitch, this);
    format_->setObjectName("codingFormat");
    save_ = button(diagtexts::kSaveData, "codingSave", this);
    load_ = new HoldButton(this);
    load_->setObjectName("codingLoad");
    load_->setToolTip(diagtexts::kLoadData);
    load_->setCursor(Qt::PointingHandCursor);
    load_->setStyleSheet(QStringLiteral(
        "QFrame#codingLoad { border: 1px solid palette(mid); border-radius: 8px; }"));
    auto* ll = new QHBoxLayout(load_);
    ll->setContentsMargins(10, 4, 10, 4);
    ll->addWidget(new QLabel(diagtexts::kLoadData, load_));
    readAll_ = button(diagtexts::kReadAll, "codingReadAll", this);
    writeAll_ = button(diagtexts::kWriteAll, "codingWriteAll", this);
    top->addWidget(close);
    top->addWidget(title);
    top->addStretch(1);
    top->addWidget(format_);
    top->addWidget(save_);
    top->addWidget(load_);
    top->addWidget(readAll_);
    top->addWidget(writeAll_);
    v->addLayout(top);

    auto* services = new QHBoxLayout;
    readDid_ = new QLineEdit(this);
    readDid_->setObjectName("codingReadDid");
    writeDid_ = new QLineEdit(this);
    writeDid_->setObjectName("codingWriteDid");
    for (QLineEdit* e : {readDid_, writeDid_})
        e->setValidator(new QRegularExpressionValidator(kHexDigits, e));
    services->addWidget(new QLabel(diagtexts::kReadDid, this));
    services->addWidget(readDid_, 1);
    services->addWidget(new QLabel(diagtexts::kWriteDid, this));
    services->addWidget(writeDid_, 1);
    v->addLayout(services);

    zoomRow_ = new QWidget(this);
    auto* zr = new QHBoxLayout(zoomRow_);
    zr->setContentsMargins(0, 0, 0, 0);
    auto* zoomOut = button(diagtexts::kZoomOut, "codingZoomOut", zoomRow_);
    auto* zoomIn = button(diagtexts::kZoomIn, "codingZoomIn", zoomRow_);
    zoom_ = new QSlider(Qt::Horizontal, zoomRow_);
    zoom_->setObjectName("codingZoom");
    // The slider holds an index into kZoomSteps, 0 to 5, and not the number of tiles.
    zoom_->setRange(0, int(std::size(kZoomSteps)) - 1);
    zr->addWidget(zoomOut);
    zr->addWidget(zoom_, 1);
    zr->addWidget(zoomIn);
    v->addWidget(zoomRow_);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    gridHost_ = new QWidget(scroll);
    grid_ = new QGridLayout(gridHost_);
    grid_->setSpacing(6);
    grid_->setAlignment(Qt::AlignTop);
    scroll->setWidget(gridHost_);
    v->addWidget(scroll, 1);

    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(format_, &QCheckBox::toggled, this, &StandartDiagnoseScreen::setHexFormat);
    connect(save_, &QPushButton::clicked, this, &StandartDiagnoseScreen::saveAllToDisc);
    // A short click reads the file again, while holding the button opens it in the desktop's
    // program. The lambda is needed because clicked must not supply the onChange argument.
    connect(load_, &HoldButton::clicked, this, [this] { load_againFromdisk(); });
    connect(load_, &HoldButton::held, this, [this] {
        if (diag_) diag_->openFile(path_);
    });
    connect(readAll_, &QPushButton::clicked, this, &StandartDiagnoseScreen::readAll);
    connect(writeAll_, &QPushButton::clicked, this, &StandartDiagnoseScreen::writeAll);
    // textEdited fires for typing only, so the setText calls of a load do not write back into the
    // state. The state gets upper case, while the field keeps what was typed.
    connect(readDid_, &QLineEdit::textEdited, this,
            [this](const QString& t) { state_.file().readService = t.toUpper().toStdString(); });
    connect(writeDid_, &QLineEdit::textEdited, this,
            [this](const QString& t) { state_.file().writeService = t.toUpper().toStdString(); });
    // Position 4 gives kZoomSteps[4], which is 12 tiles per row. The clamp keeps the index inside
    // the six steps.
    connect(zoom_, &QSlider::valueChanged, this, [this](int i) {
        setTilesPerRow(kZoomSteps[std::clamp(i, 0, 5)]);
        if (state_.exceedsLength()) toast(diagtexts::kExceedOnLoad, kRedrawOverflowSeconds);
    });
    // The buttons only move the slider, and its valueChanged does the redraw. At either end the
    // value stays the same, so nothing is redrawn.
    auto step = [this](int d) { zoom_->setValue(std::clamp(zoom_->value() + d, 0, 5)); };
    connect(zoomIn, &QPushButton::clicked, this, [step] { step(1); });
    connect(zoomOut, &QPushButton::clicked, this, [step] { step(-1); });
    connect(diag_, &ParameterDiagnose::codingPayload, this, &StandartDiagnoseScreen::onPayload);
    // Refusals of other requests arrive here too and are ignored unless a read is running.
    connect(diag_, &ParameterDiagnose::negativeResponse, this, [this](const QString& code) {
        if (reading_) readFailed(diagtexts::kReadAllRefused + code);
    });
    // The screen tree restarted: the answers go to the new page's screens, not to this one.
    connect(diag_, &QObject::destroyed, this, [this] {
        // Hiding and deleteLater go past closeEvent, so closedWith is not emitted and no pending
        // edits are handed on.
        readTimeout_->stop();
        reading_ = pending_ = false;
        hide();
        deleteLater();
    });
    readTimeout_ = new QTimer(this);
    readTimeout_->setSingleShot(true);
    readTimeout_->setInterval(kReadAllTimeoutMs);
    connect(readTimeout_, &QTimer::timeout, this, [this] {
        if (reading_) readFailed(diagtexts::kReadAllNoAnswer);
    });
    connect(diag_, &ParameterDiagnose::writeFinished, this, [this](bool ok) {
        // After a refusal the marks and pending_ stay, so the edits are still handed on when the
        // screen closes.
        if (!ok) return;
        pending_ = false;
        std::fill(changed_.begin(), changed_.end(), false);
        refreshValues();
    });

    QDir().mkpath(QFileInfo(path_).absolutePath());
    if (!QFileInfo::exists(path_)) {
        // A missing file is created before initList, because the load that follows reads from
        // disk. The new file takes its number format from the settings.
        state_.load(diag::newCodingFile(store_.boolOr(keys::kHexInteger, false)));
        saveAllToDisc();
    }
    initList();
    {
        // Without the blocker, setValue would redraw through valueChanged and could show a second
        // overflow toast right after the one from initList. Index 3 stands for 8 tiles per row.
        QSignalBlocker quiet(zoom_);
        zoom_->setValue(3);
    }
    setTilesPerRow(kZoomSteps[3]);
    watcher_ = new QFileSystemWatcher(this);
    watcher_->addPath(path_);
    // The folder is watched as well, because a file that is replaced falls off the watch list and
    // its return is seen only as a folder change.
    watcher_->addPath(QFileInfo(path_).absolutePath());
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &StandartDiagnoseScreen::onFileEvent);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this,
            &StandartDiagnoseScreen::onFileEvent);
}

void StandartDiagnoseScreen::toast(const QString& text, int seconds) {
    ShowToast::showToast(text, this, seconds);
}

// Returns null for an index outside the grid, which includes every index before the first
// successful load.
QLineEdit* StandartDiagnoseScreen::valueField(int i) const {
    return i >= 0 && i < int(fields_.size()) ? fields_[std::size_t(i)] : nullptr;
}

QWidget* StandartDiagnoseScreen::tile(int i) const {
    return i >= 0 && i < int(tiles_.size()) ? tiles_[std::size_t(i)] : nullptr;
}

void StandartDiagnoseScreen::initList() {
    load_againFromdisk();
    if (state_.exceedsLength()) toast(diagtexts::kExceedOnLoad, kOverflowSeconds);
}

// Replaces the state with the file's content and clears all edit marks and pending_, so edits not
// saved before are lost. A file that cannot be opened or parsed changes nothing on screen.
void StandartDiagnoseScreen::load_againFromdisk(bool onChange) {
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return;
    QByteArray bytes = f.readAll();
    // The bytes are remembered before parsing, so a broken file is reported once and not again at
    // the next watcher event with the same content.
    lastBytes_ = bytes;
    std::string error;
    auto file = diag::parseCodingFile(std::string_view(bytes.constData(), bytes.size()), error);
    if (!file) {
        // The screen keeps what it shows.
        util::consoleLine(path_.toStdString() + ": " + error);
        return;
    }
    state_.load(*file);
    // Only a load sets this. A read service typed into the field takes effect for reading after it
    // has been saved and loaded.
    loadedReadService_ = file->readService;
    readDid_->setText(qs(file->readService));
    writeDid_->setText(qs(file->writeService));
    {
        // Without the blocker, setChecked could emit toggled, and setHexFormat would save the file
        // and start this load again from inside itself.
        QSignalBlocker block(format_);
        format_->setChecked(file->hexFormat);
    }
    changed_.assign(state_.params().size(), false);
    pending_ = false;
    fillGrid();
    // Only the watcher's reload warns here. The first load warns in initList, and zooming warns in
    // the slider's slot.
    if (onChange && state_.exceedsLength()) toast(diagtexts::kExceedOnChange, kOverflowSeconds);
}

void StandartDiagnoseScreen::saveAllToDisc() {
    diag::CodingFile file = state_.file();
    std::string text = diag::codingFileText(file);
    std::string error = util::writeFileAtomically(path_.toStdString(), text);
    // On failure lastBytes_ keeps the old content, since the file was not written from this state.
    if (!error.empty()) {
        util::consoleLine(path_.toStdString() + ": " + error);
        return;
    }
    // The watcher sees our own write: these bytes are not a change.
    lastBytes_ = QByteArray(text.data(), qsizetype(text.size()));
}

// Serves both the file and the folder signal, so one save may call it twice. The content decides:
// the second call finds the bytes equal to lastBytes_ and stops.
void StandartDiagnoseScreen::onFileEvent() {
    // Replacing the file (editors, our own atomic save) drops it from the watch list.
    if (QFileInfo::exists(path_) && !watcher_->files().contains(path_)) watcher_->addPath(path_);
    QFile f(path_);
    // While an editor is replacing the file it may be missing for a moment. The folder event that
    // follows its return brings the load.
    if (!f.open(QIODevice::ReadOnly)) return;
    if (f.readAll() == lastBytes_) return;
    load_againFromdisk(true);
}

void StandartDiagnoseScreen::setHexFormat(bool hex) {
    state_.file().hexFormat = hex;
    store_.setBool(keys::kHexInteger, hex);
    // Saving must come before loading, because the load replaces the state with what is on disk.
    // The reload then redraws every field in the new format.
    saveAllToDisc();
    load_againFromdisk();
}

// fillGrid divides by this number, so it must be at least 1.
void StandartDiagnoseScreen::setTilesPerRow(int n) {
    perRow_ = n;
    fillGrid();
}

// Builds new tiles only when the number of parameters has changed, and otherwise reuses them.
// Placement, validators and placeholders are renewed each time, so this serves zooming, format
// changes, loads and parts of a read alike.
void StandartDiagnoseScreen::fillGrid() {
    const auto& params = state_.params();
    const bool hex = state_.file().hexFormat;
    if (tiles_.size() != params.size()) {
        // The label and the line edit are children of the tile and are deleted with it. The three
        // vectors are cleared together, because one index must mean the same parameter in all of
        // them.
        for (QWidget* t : tiles_) t->deleteLater();
        tiles_.clear();
        fields_.clear();
        names_.clear();
        for (std::size_t i = 0; i < params.size(); ++i) {
            auto* t = new QFrame(gridHost_);
            t->setObjectName("card");
            auto* tl = new QVBoxLayout(t);
            tl->setContentsMargins(8, 6, 8, 6);
            auto* name = new QLabel(t);
            name->setObjectName("muted");
            auto* field = new QLineEdit(t);
            field->setObjectName(QStringLiteral("codingValue%1").arg(i));
            field->setValidator(new QRegularExpressionValidator(field));
            tl->addWidget(name);
            tl->addWidget(field);
            // The captured index stays right because all tiles are rebuilt together whenever the
            // count changes.
            connect(field, &QLineEdit::textEdited, this, [this, i, field](const QString& text) {
                auto e = state_.setValue(i, text.toStdString());
                // A value that was limited is shown as the state holds it. setText does not emit
                // textEdited, so this slot is not called again.
                if (e.clamped)
                    field->setText(qs(diag::formatValue(e.value, state_.file().hexFormat)));
                // readAll empties changed_ while the tiles stay, so the index may lie beyond its
                // end.
                if (i < changed_.size()) changed_[i] = true;
                pending_ = true;
                tiles_[i]->setProperty("changed", true);
                tiles_[i]->setStyleSheet(
                    QStringLiteral("QFrame#card { border: 2px solid #e0a020; }"));
            });
            tiles_.push_back(t);
            fields_.push_back(field);
            names_.push_back(name);
        }
    }
    // The tiles leave the layout first, because a change of the row length gives most of them
    // another cell.
    for (QWidget* t : tiles_) grid_->removeWidget(t);
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        // With 8 tiles per row, tile 10 goes to row 1, column 2.
        grid_->addWidget(tiles_[i], int(i) / perRow_, int(i) % perRow_);
        QLineEdit* field = fields_[i];
        // validator() returns a const pointer, so the cast is needed to change the pattern of the
        // validator made with the tile.
        if (auto* val = qobject_cast<const QRegularExpressionValidator*>(field->validator()))
            const_cast<QRegularExpressionValidator*>(val)->setRegularExpression(
                hex ? kHexDigits : kDecimalDigits);
        field->setPlaceholderText(hex ? diagtexts::kValidHex : diagtexts::kValidNumber);
    }
    refreshValues();
}

void StandartDiagnoseScreen::refreshValues() {
    const auto& params = state_.params();
    const bool hex = state_.file().hexFormat;
    // New entries start unmarked. This also brings back the full length after readAll has emptied
    // the vector.
    changed_.resize(params.size(), false);
    // Both limits are needed, because the end of a write calls this without fillGrid, and the
    // counts of parameters and tiles need not agree then.
    for (std::size_t i = 0; i < params.size() && i < tiles_.size(); ++i) {
        names_[i]->setText(qs(params[i].titelParameterDiagnose));
        fields_[i]->setText(qs(diag::formatValue(params[i].valueParameterDiagnose, hex)));
        tiles_[i]->setProperty("changed", bool(changed_[i]));
        // Takes away the border that the edit slot has set; a tile that is still marked keeps it.
        if (!changed_[i]) tiles_[i]->setStyleSheet(QString());
    }
}

// Starts a read of the whole memory and returns at once. The outcome arrives later through
// onPayload, a negative response or the timeout, and each of these ends the read.
void StandartDiagnoseScreen::readAll() {
    if (!diag_ || !diag_->hasPort()) {
        toast(diagtexts::kNotConnected, kToastSeconds);
        return;
    }
    diag::CodingFile file = state_.file();
    // The command is built on a copy, so the service typed but not yet loaded stays in the state.
    file.readService = loadedReadService_;
    diag::CodingCommand cmd = diag::readAllCommand(file, diag::diagnoseTarget(store_));
    // Set before sending, so that the answer is not shown as a general message and a refusal
    // returns the state to idle.
    diag_->setState(diagnoseStates::kickSensorEPROMreadAll);
    // The grid keeps its values until the answer brings new ones.
    if (!reading_) beforeRead_ = state_.params();
    state_.startReadAll();
    reading_ = true;
    changed_.clear();
    pending_ = false;
    readTimeout_->start();
    diag_->send(cmd.text, cmd.requestLength);
}

// Ends the read after a refusal or a timeout. With reading_ false, parts that arrive later are
// ignored by onPayload.
void StandartDiagnoseScreen::readFailed(const QString& why) {
    readTimeout_->stop();
    reading_ = false;
    // Whatever part of the answer came is shown; with none, the values read before come back.
    if (state_.received().empty()) state_.file().data = beforeRead_;
    beforeRead_.clear();
    changed_.assign(state_.params().size(), false);
    fillGrid();
    toast(why, kToastSeconds);
}

// Packs the current values into write packages and starts the queue. The marks and pending_ stay
// until writeFinished reports success, since the device may still refuse.
void StandartDiagnoseScreen::writeAll() {
    if (!diag_ || !diag_->hasPort()) {
        toast(diagtexts::kNotConnected, kToastSeconds);
        return;
    }
    auto data = diag::packParameters(state_.params());
    auto packages = diag::writeAllCommands(state_.file(), writeDid_->text().toStdString(), data,
                                           diag::diagnoseTarget(store_));
    diag_->startWrite(std::move(packages));
}

void StandartDiagnoseScreen::onPayload(const QByteArray& payload, int n) {
    // codingPayload is emitted for answers to other requests as well, and those must not change
    // the grid.
    if (!reading_) return;
    std::span<const std::uint8_t> p(reinterpret_cast<const std::uint8_t*>(payload.constData()),
                                    std::size_t(payload.size()));
    // A negative length is raised to 0 first, because converting it to size_t would give a huge
    // number.
    bool complete = state_.onResponse(p, std::size_t(std::max(n, 0)));
    fillGrid();
    // Until something has been received, the timer runs on from the request and is not started
    // again.
    if (!complete) {
        // A part came: the rest has as long again.
        if (!state_.received().empty()) readTimeout_->start();
        return;
    }
    readTimeout_->stop();
    beforeRead_.clear();
    reading_ = false;
    QString text = qs(diag::hexAsciiMessage(state_.received()));
    showSnack(this, text, kSummarySeconds, text);
    // The values read become the new content of the file. saveAllToDisc remembers the bytes, so
    // the watcher does not load them again.
    saveAllToDisc();
}

// closedWith is emitted at every close, with an empty list when nothing is pending. The list is a
// local variable passed by reference, so a slot that needs it later must copy it.
void StandartDiagnoseScreen::closeEvent(QCloseEvent* e) {
    std::vector<diag::CodingCommand> pending;
    if (pending_)
        pending = diag::writeAllCommands(state_.file(), writeDid_->text().toStdString(),
                                         diag::packParameters(state_.params()),
                                         diag::diagnoseTarget(store_));
    Q_EMIT closedWith(pending);
    QDialog::closeEvent(e);
}

void StandartDiagnoseScreen::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // At a width of 400 the zoom row is hidden, and from 401 it is shown.
    zoomRow_->setVisible(width() > kWideScreen);
}

}  // namespace brenox::app
