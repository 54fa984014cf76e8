/*
 * Runs the application from its first picture to the home page: a splash, a work folder check,
 * then the home page in the same widget stack. Startup is a chain of callbacks, from a zero timer
 * through an optional folder dialog to a timed wait, so the window stays responsive between steps.
 * The settings store is what the steps share: the dialog writes the folder into it, the next step
 * reads it back, and closing writes the window size there. Double clicking the splash title leads
 * to a reset, which runs only after confirmation.
 */
#include "shell/main_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app_services.h"
#include "maint/reset_dialog.h"
#include "brenox/settings/keys.h"
#include "brenox/shell/home_app_bar.h"
#include "brenox/settings/settings_store.h"
#include "brenox/shell/app_options.h"
#include "brenox/shell/app_theme.h"
#include "brenox/prefs/work_folder.h"
#include "brenox/util/console.h"
#include "live/live_view.h"
#include "shell/home_page.h"
#include "shell/root.h"
#include "shell/theme_switcher.h"
#include "widgets/decor.h"

namespace brenox::app {

namespace keys = settings::keys;

SplashBuild::SplashBuild(ShellContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
    setObjectName("splash");
    // A QWidget subclass doesn't paint a style sheet background by itself; without this attribute
    // the grey would not show.
    setAttribute(Qt::WA_StyledBackground);
    const QString blueGrey = QColor::fromRgba(shell::material::kBlueGrey800).name();
    setStyleSheet(QString("QWidget#splash { background: %1; }")
                      .arg(QColor::fromRgba(shell::material::kGrey200).name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->addStretch(2);
    auto* busy = new QProgressBar(this);
    // Equal minimum and maximum put the bar in its busy state, moving without a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(160, 4);
    layout->addWidget(busy, 0, Qt::AlignHCenter);
    layout->addSpacing(20);
    auto* icon = new QLabel(this);
    QPixmap round(60, 60);
    round.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is handed to the label. The clip path
        // must be set before drawing, since it cuts the square icon to a circle and leaves the
        // corners transparent.
        QPainter p(&round);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addEllipse(0, 0, 60, 60);
        p.setClipPath(clip);
        p.drawPixmap(0, 0, applicationIcon(60));
    }
    icon->setPixmap(round);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(20);
    title_ = new QLabel("BRENOX", this);
    title_->setToolTip("double click to reset the application");
    title_->setStyleSheet(QString("font-weight: bold; font-size: 25px; color: %1;").arg(blueGrey));
    // QLabel has no double click signal, so the splash watches the label's events in
    // eventFilter().
    title_->installEventFilter(this);
    layout->addWidget(title_, 0, Qt::AlignHCenter);
    layout->addStretch(3);
    auto* version = new QLabel("V" + QString::fromUtf8(shell::kApplicationVersion.data(),
                                                       int(shell::kApplicationVersion.size())),
                               this);
    version->setStyleSheet(QString("font-weight: bold; font-size: 15px; color: %1;").arg(blueGrey));
    layout->addWidget(version, 0, Qt::AlignRight | Qt::AlignBottom);
}

bool SplashBuild::eventFilter(QObject* watched, QEvent* event) {
    if (watched == title_ && event->type() == QEvent::MouseButtonDblClick) {
        buildWaitResetDialog(context_, this);
        // Returning true consumes the double click, so the label doesn't handle it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Opens the question without blocking and returns at once; the answer arrives later in the
// finished handler. The box deletes itself on closing.
void buildWaitResetDialog(const ShellContext& context, QWidget* parent) {
    // A double click can happen by accident: the splash asks before the wipe starts.
    auto* box = new QMessageBox(QMessageBox::Warning, "Reset",
                                "Reset the application? Every setting and the application's "
                                "data folders are deleted.",
                                QMessageBox::Cancel | QMessageBox::Reset, parent);
    box->setObjectName("resetDialog");
    box->setAttribute(Qt::WA_DeleteOnClose);
    QStringList lines;
    for (const auto& line :
         prefs::resetPreviewLines(prefs::previewReset(context.services.settings())))
        lines << QString::fromStdString(line);
    box->setInformativeText(lines.join('\n'));
    QPointer<QWidget> guard(parent);
    // The context is captured by value because the caller's reference may be gone by the time the
    // user answers. The clicked button is compared, not the result code, so Cancel or Escape ends
    // here without a reset.
    QObject::connect(box, &QMessageBox::finished, box, [box, guard, context](int) {
        if (box->clickedButton() != box->button(QMessageBox::Reset)) return;
        if (!guard) return;
        showApplicationReset(guard, context.services, context.themes, context.restart);
    });
    box->open();
}

WorkFolderDialog::WorkFolderDialog(AppServices& services, QWidget* parent)
    : QDialog(parent), services_(services) {
    setObjectName("workFolderDialog");
    setWindowTitle("Set Work Directory");
    // Without the close button the visible way on is OK, which accepts only after a folder was
    // picked.
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(14);
    auto* title = new QLabel("Set Work Directory", this);
    title->setStyleSheet("font-weight: bold; text-decoration: underline; font-size: 17px;");
    layout->addWidget(title);
    layout->addWidget(new QLabel("please select a work directory to store app data", this));
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("workFolderOk");
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &WorkFolderDialog::onOk);
}

void WorkFolderDialog::onOk() {
    QString chosen = services_.pickWorkFolder(this);
    // A cancelled picker keeps the dialog open and stores nothing.
    if (chosen.isNull()) return;
    prefs::chooseWorkFolder(services_.settings(), chosen.toStdString());
    accept();
}

MainView::MainView(ShellContext context, QWidget* parent)
    : QStackedWidget(parent),
      context_(std::move(context)),
      splash_(new SplashBuild(context_, this)) {
    addWidget(splash_);
    auto& store = context_.services.settings();
    int width = int(shell::windowSizeSetting(store, keys::kContextWidth, 1200));
    int height = int(shell::windowSizeSetting(store, keys::kContextHeigth, 720));
    // The stored size is applied only while the window is still hidden; one already on screen
    // keeps its size.
    if (QWidget* w = window(); w && !w->isVisible()) w->resize(width, height);
    // After the first frame.
    QTimer::singleShot(0, this, &MainView::runStartupSteps);
}

// Goes straight on when a work folder exists; otherwise it asks first, and the dialog's finished
// signal continues the chain.
void MainView::runStartupSteps() {
    ready_ = true;
    auto& store = context_.services.settings();
    if (auto work = prefs::existingWorkFolder(store)) {
        util::consoleLine("workspace " + work->string());
        afterWorkFolder();
        return;
    }
    auto* dialog = new WorkFolderDialog(context_.services, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The finished signal comes for a rejected dialog too, such as after Escape. The setting is
    // therefore read again: if empty, no folder is opened, but startup still continues.
    connect(dialog, &QDialog::finished, this, [this](int) {
        std::string work = context_.services.settings().stringOr(keys::kApplWorkLocalPath, "");
        if (!work.empty()) context_.services.openFolder(QString::fromStdString(work));
        afterWorkFolder();
    });
    dialog->open();
}

void MainView::afterWorkFolder() {
    // Joining the box's access point is a Windows service; nothing to do on other desktops.
    prefs::prepareLocalFilesFolder(context_.services.settings());
    // Keeps the splash up for handOverMs before the home page replaces it.
    context_.services.wait(context_.services.handOverMs, this, [this] { showHomePage(); });
}

void MainView::showHomePage() {
    // The page is built only now, so home_ stays unset during the splash, which prepareClose()
    // relies on. The splash remains in the stack, merely no longer current.
    home_ = new MyHomePage(context_, this);
    addWidget(home_);
    setCurrentWidget(home_);
    Q_EMIT homePageShown();
}

// Closing during the splash skips the size and the page's pending settings, so the stored size
// stays as it was; the store is flushed either way. The flush comes last so that it covers the
// values set just before it, for example a width of 1500 stored as 1500.0.
void MainView::prepareClose() {
    auto& store = context_.services.settings();
    if (home_) {
        QWidget* w = window();
        store.setDouble(keys::kContextWidth, w->width());
        // Exactly what was shown: the restore applies it as it is.
        store.setDouble(keys::kContextHeigth, w->height());
        home_->savePendingSettings();
    }
    store.flush();
}

}  // namespace brenox::app
