/*
 * Keeps a list of screen names in the settings and opens the coding screen of the one that is
 * tapped. Adding, renaming and removing follow one order: change names_, write it with store(),
 * then redraw with refresh(). The button of a row goes through entryButton(), which renames or
 * removes depending on deleteMode_. One coding screen is open at a time, and the commands it hands
 * back on closing go to diag_ if there is a port.
 */
#include "diag/diagnose_drawer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "brenox/diag/coding_params.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/prefs/work_folder.h"
#include "diag/diag_texts.h"
#include "diag/parameter_diagnose.h"
#include "diag/standart_diagnose_screen.h"
#include "widgets/name_dialog.h"
#include "widgets/show_toast.h"

namespace brenox::app {

namespace {

namespace keys = settings::keys;
constexpr int kToastSeconds = 3;

// With no work path set, the result starts at the file system's root, so importFromFolder() checks
// the setting before using it.
QString folderOf(settings::SettingsStore& store) {
    return QString::fromStdString(store.stringOr(keys::kApplWorkLocalPath, "")) + "/" +
           QString::fromUtf8(prefs::kDiagnoseFolderName.data());
}

// A name that can be a file name in the folder (no folders, no way out of it).
bool usableName(const QString& name) {
    // "a/b", ".." and a blank name are refused, while "ecu.v2" passes. The name is only tested,
    // not trimmed, so outer spaces stay in it.
    return !name.trimmed().isEmpty() && !name.contains('/') && !name.contains('\\') &&
           name != "." && name != "..";
}

}  // namespace

DiagnoseDrawer::DiagnoseDrawer(ParameterDiagnose* diag, settings::SettingsStore& store,
                               QWidget* parent)
    : QFrame(parent), diag_(diag), store_(store) {
    setObjectName("diagnoseDrawer");
    // A setting that was never written counts as an empty list.
    for (const auto& n : store_.getStringList(keys::kDrawerName).value_or(settings::StringList{}))
        names_ << QString::fromStdString(n);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    auto* title = new QLabel(diagtexts::kDrawerTitle, this);
    title->setObjectName("cardTitle");
    mode_ = new QToolButton(this);
    mode_->setObjectName("drawerMode");
    mode_->setText(QStringLiteral("\u2715"));
    mode_->setToolTip(QStringLiteral("open / delete entries"));
    mode_->setCheckable(true);
    add_ = new QToolButton(this);
    add_->setObjectName("drawerAdd");
    add_->setText(QStringLiteral("+"));
    add_->setToolTip(QStringLiteral("add"));
    top->addWidget(title, 1);
    top->addWidget(mode_);
    top->addWidget(add_);
    v->addLayout(top);
    import_ = new QPushButton(diagtexts::kImport, this);
    import_->setObjectName("drawerImport");
    v->addWidget(import_);
    list_ = new QListWidget(this);
    list_->setObjectName("drawerList");
    v->addWidget(list_, 1);

    connect(mode_, &QToolButton::toggled, this, &DiagnoseDrawer::setDeleteMode);
    connect(import_, &QPushButton::clicked, this, &DiagnoseDrawer::importFromFolder);
    connect(add_, &QToolButton::clicked, this,
            [this] { NameDialog::ask(QString(), this, [this](const QString& n) { addName(n); }); });
    // The name is copied out of the item before the signal goes out, since a slot that redraws the
    // list would free the item.
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        QString name = item->data(Qt::UserRole).toString();
        Q_EMIT closeRequested();
        buildCodingParameter(name);
    });
    refresh();
}

StandartDiagnoseScreen* DiagnoseDrawer::screen() const { return screen_; }

void DiagnoseDrawer::toast(const QString& text) {
    ShowToast::showToast(text, window(), kToastSeconds);
}

void DiagnoseDrawer::store() {
    settings::StringList list;
    for (const QString& n : names_) list.push_back(n.toStdString());
    store_.setStringList(keys::kDrawerName, list);
}

void DiagnoseDrawer::refresh() {
    list_->clear();
    for (int i = 0; i < names_.size(); ++i) {
        auto* item = new QListWidgetItem(list_);
        // The name is kept as data, not as the item's text, because the row widget draws it and
        // the text would show through behind it.
        item->setData(Qt::UserRole, names_[i]);
        auto* row = new QWidget(list_);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(8, 2, 4, 2);
        h->addWidget(new QLabel(names_[i], row), 1);
        auto* b = new QToolButton(row);
        b->setObjectName(QStringLiteral("drawerEntry%1").arg(i));
        b->setText(deleteMode_ ? QStringLiteral("\U0001F5D1") : QStringLiteral("\u270E"));
        b->setToolTip(deleteMode_ ? QStringLiteral("remove") : QStringLiteral("rename"));
        b->setAutoRaise(true);
        // The captured index stays right because the methods that change names_ rebuild the rows
        // afterwards.
        connect(b, &QToolButton::clicked, this, [this, i] { entryButton(i); });
        h->addWidget(b);
        // An item does not take its height from the widget placed on it, so the size has to be
        // handed over.
        item->setSizeHint(row->sizeHint());
        list_->setItemWidget(item, row);
    }
}

void DiagnoseDrawer::setDeleteMode(bool on) {
    deleteMode_ = on;
    // Keeps the button in step when the mode is set from code. setChecked() emits toggled and so
    // calls this method once more; there the states already agree and it goes no deeper.
    if (mode_->isChecked() != on) mode_->setChecked(on);
    refresh();
}

void DiagnoseDrawer::importFromFolder() {
    if (store_.stringOr(keys::kApplWorkLocalPath, "").empty()) return;
    QDir dir(folderOf(store_));
    // Creates the folder if it is not there yet, so users have a place to put files even when the
    // first import finds none.
    dir.mkpath(".");
    // Only the last suffix is cut off, so "ecu.v2.json" becomes "ecu.v2". Names already listed are
    // skipped, so a repeated import adds nothing.
    for (const QFileInfo& f : dir.entryInfoList({"*.json"}, QDir::Files, QDir::Name))
        if (!names_.contains(f.completeBaseName())) names_ << f.completeBaseName();
    refresh();
}

void DiagnoseDrawer::addName(const QString& name) {
    if (!usableName(name)) return;
    names_ << name;
    store();
    refresh();
}

void DiagnoseDrawer::renameEntry(int row, const QString& name) {
    // The row is tested again because the answer of the name dialog comes after the index was
    // taken, and the list may have become shorter.
    if (row < 0 || row >= names_.size() || !usableName(name)) return;
    QString from = StandartDiagnoseScreen::pathOf(store_, names_[row]);
    QString to = StandartDiagnoseScreen::pathOf(store_, name);
    // Never over another screen's file.
    if (QFileInfo::exists(from) && !QFileInfo::exists(to)) QFile::rename(from, to);
    // The entry takes the new name even when no file was moved, either because there was none or
    // because the target already exists. In the second case both files stay and the entry leads to
    // the one already there.
    names_[row] = name;
    store();
    refresh();
}

void DiagnoseDrawer::entryButton(int row) {
    if (row < 0 || row >= names_.size()) return;
    // Has to return after the removal: the same index now means the next entry, or none.
    if (deleteMode_) {
        names_.removeAt(row);
        store();
        refresh();
        return;
    }
    NameDialog::ask(names_[row], this, [this, row](const QString& n) { renameEntry(row, n); });
}

// Checks the file before it touches the open screen, so a corrupted file leaves that screen as it
// is. Returns null when nothing was opened.
StandartDiagnoseScreen* DiagnoseDrawer::buildCodingParameter(const QString& name) {
    // Without a work folder the file would land in the file system's root.
    if (!usableName(name) || store_.stringOr(keys::kApplWorkLocalPath, "").empty()) return nullptr;
    QString path = StandartDiagnoseScreen::pathOf(store_, name);
    QFile f(path);
    // A file that is missing or cannot be opened is no error here: the screen opens anyway. The
    // parse only tests the content, as the screen is given the name and not the data.
    if (f.open(QIODevice::ReadOnly)) {
        QByteArray bytes = f.readAll();
        std::string error;
        if (!diag::parseCodingFile(std::string_view(bytes.constData(), bytes.size()), error)) {
            toast(diagtexts::kCorruptedPrefix + path + diagtexts::kCorruptedSuffix);
            return nullptr;
        }
    }
    // screen_ is a QPointer and turns null when its screen is destroyed, so this only reaches one
    // that still exists.
    if (screen_) screen_->close();
    screen_ = new StandartDiagnoseScreen(name, diag_, store_, window());
    connect(screen_, &StandartDiagnoseScreen::closedWith, this,
            [this](const std::vector<diag::CodingCommand>& pending) {
                // The port is tested first, so closing without a connection shows the message even
                // when there is nothing to write.
                if (!diag_->hasPort()) {
                    toast(diagtexts::kNotConnected);
                    return;
                }
                if (!pending.empty()) diag_->startWrite(pending);
            });
    screen_->show();
    return screen_;
}

}  // namespace brenox::app
