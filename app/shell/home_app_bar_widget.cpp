/*
 * Builds the home page's top bar and keeps it in step with the page's state afterwards.
 * buildAppBar creates the buttons and the menu, connects their clicks, and ends with refreshMenu
 * and refreshConnectIcon, so the first display takes the same path as later updates. refreshMenu
 * enables entries according to connected_; refreshConnectIcon sets the connect button from port_,
 * model_ and connected_, then recolours the glyphs through retintAppBar, which changeEvent also
 * calls on a restyle. Which buttons exist depends on the platform and the settings at build time.
 */
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "app_services.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/shell/home_app_bar.h"
#include "brenox/shell/home_texts.h"
#include "db/database_import.h"
#include "link/appl_port.h"
#include "live/live_view.h"
#include "shell/home_page.h"

#include "maint/app_update.h"
#include "maint/firmware_update.h"
#include "prefs/settings_transfer.h"
#include "shell/theme_switcher.h"
#include "viz/home_bars.h"
#include "viz/icon_panel.h"
#include "widgets/action_icons.h"
#include "widgets/decor.h"

// The home page's app bar: title, action row and menu.

namespace brenox::app {

namespace keys = settings::keys;

namespace {

// An empty `glyph` leaves a text button; the connect button starts that way and gets its glyph in
// refreshConnectIcon.
QToolButton* action(const QString& text, const QString& tip, QWidget* parent,
                    const QString& glyph = {}) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    if (!glyph.isEmpty()) setActionIcon(b, glyph);
    return b;
}

// Doubles as a marker: refreshMenu puts this text in the tooltip of an entry that isn't built, and
// UnavailableClicks compares against it. The constant is passed without a length, so it must end
// in a zero.
QString notAvailable() { return QString::fromUtf8(shell::texts::kNotAvailable.data()); }

// A click on a disabled entry says why it does nothing, as hovering does.
class UnavailableClicks : public QObject {
public:
    // The menu is both parent and watched object, so the filter is deleted with the menu and needs
    // no other owner.
    UnavailableClicks(QMenu* menu, std::function<void(const QString&)> say)
        : QObject(menu), menu_(menu), say_(std::move(say)) {
        menu->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::MouseButtonRelease) return false;
        QAction* a = menu_->actionAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        // An entry that menuEntryEnabled has disabled keeps its own text as tooltip and so stays
        // silent here.
        if (a && !a->isEnabled() && a->toolTip() == notAvailable()) say_(notAvailable());
        // Not consumed, so the menu still handles the release itself.
        return false;
    }

private:
    QMenu* menu_;
    std::function<void(const QString&)> say_;
};

}  // namespace

// The page must already have its QVBoxLayout: the end of the method casts layout() to that type
// without a check and appends the bar. The lambdas capture `this` and read members such as
// sidePanel_, databases_ and firmware_ on the click, so these needn't exist yet while the bar is
// built.
void MyHomePage::buildAppBar() {
    auto* bar = new QFrame(this);
    appBar_ = bar;
    bar->setObjectName("appBar");
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 12, 0);
    row->setSpacing(4);
    // The side panel with the coding screens ("Diagnose Window : ").
    auto* drawer = action(QStringLiteral("\u2630"), QStringLiteral("Diagnose Window : "), bar);
    drawer->setObjectName("drawerButton");
    connect(drawer, &QToolButton::clicked, this,
            [this] { setSidePanelOpen(!sidePanel_->isVisible()); });
    row->addWidget(drawer);
    row->addWidget(new ApplicationLogo(30, bar));
    row->addSpacing(8);
    title_ = new QLabel(QString::fromStdString(shell::appBarTitle(width())), bar);
    title_->setObjectName("appTitle");
    row->addWidget(title_);
    row->addStretch(1);

    themeSwitch_ = new QCheckBox("Dark theme", bar);
    themeSwitch_->setToolTip("Light/Black Theme");
    // Set before toggled is connected, so building the bar doesn't switch the theme.
    themeSwitch_->setChecked(!shell::isLightThemeSetting(services_.settings()));
    connect(themeSwitch_, &QCheckBox::toggled, this,
            [this](bool) { toggleTheme(context_.themes, services_.settings()); });
    row->addWidget(themeSwitch_);
    row->addSpacing(8);
    auto& store = services_.settings();
    const auto platform = util::currentHostPlatform();
    if (platform == util::HostPlatform::Windows) {
        auto* companion = action("Chart", "open RazoroDoduduvera", bar, "chart");
        connect(companion, &QToolButton::clicked, this, [this] {
            // The program is looked for beside this executable; a missing file and a failed start
            // end in the same toast.
            QString exe = QDir(QCoreApplication::applicationDirPath())
                              .filePath(QString::fromUtf8(shell::companionProgramName().data()));
            if (!QFileInfo::exists(exe) || !QProcess::startDetached(exe, {}))
                toast(QString::fromUtf8(shell::texts::kCompanionMissing.data()));
        });
        // Created after the theme switch but inserted at its index, which puts it just before the
        // switch.
        row->insertWidget(row->indexOf(themeSwitch_), companion);
    }
    // Read while building only: a change of this setting shows when the bar is built again.
    if (store.boolOr(keys::kNotificationPrefTag, false)) {
        auto* bell = action(
            "🔔",
            QString::fromStdString(shell::notificationTooltip(shell::readNotificationId(store))),
            bar, "bell");
        bell->setObjectName("bell");
        row->addWidget(bell);
    }

    auto* folder = action("Work folder", "open work folder", bar, "folder");
    connect(folder, &QToolButton::clicked, this, [this] {
        std::string work =
            services_.settings().stringOr(keys::kApplWorkLocalPath, "");
        if (!work.empty()) services_.openFolder(QString::fromStdString(work));
    });
    row->addWidget(folder);

    connectButton_ = action("Connect", "connect to ZurazaZur", bar);
    connectButton_->setObjectName("connectAction");
    // With auto-connect on too: after a lost link this is how the user connects again.
    connect(connectButton_, &QToolButton::clicked, this, &MyHomePage::connectPort);
    row->addWidget(connectButton_);

    busButton_ = action("Bus", "busload 0.00 %", bar, "bus");
    row->addWidget(busButton_);

    auto* start = action("Start", "start Action", bar, "play");
    start->setObjectName("startAction");
    connect(start, &QToolButton::clicked, this, [this] { openStartActionDialog(); });
    row->addWidget(start);
    // Decides three things below: whether there is a NAD button, the look of the channel button,
    // and what that button opens. A missing setting counts as CAN.
    const bool lin = store.stringOr(keys::kCanLin, settings::defaults::kVariantCan) ==
                     settings::defaults::kVariantLin;
    if (lin) {
        auto* nad = action("NAD", "select NAD", bar, "sync");
        nad->setObjectName("nadAction");
        connect(nad, &QToolButton::clicked, this, [this] { buildLinNad(); });
        row->addWidget(nad);
    }
    auto* channel =
        lin ? action("Scheduler", "start lin scheduler", bar, "scheduler")
            : action("Channel", QString::fromStdString(shell::channelText(store)), bar, "channel");
    channel->setObjectName("channelAction");
    channelButton_ = channel;
    if (lin)
        connect(channel, &QToolButton::clicked, this, [this] { buildLinScheduler(); });
    else
        connect(channel, &QToolButton::clicked, this, [this] { openChannelDialog(); });
    row->addWidget(channel);

    auto* restart = action("Restart", "restart application", bar, "refresh");
    connect(restart, &QToolButton::clicked, this, [this] { restartAppl(true); });
    row->addWidget(restart);

    auto* menuButton = action("Menu", "", bar, "menu");
    menuButton->setObjectName("menuAction");
    menu_ = new QMenu(menuButton);
    menu_->setObjectName("homeMenu");
    // Opened by hand: the tool button's own placement lets a menu at the right edge hang out of
    // the window.
    connect(menuButton, &QToolButton::clicked, this, [this, menuButton] {
        menu_->popup(menuPosition(menuButton));
    });
    menu_->setToolTipsVisible(true);
    new UnavailableClicks(menu_, [this](const QString& text) { toast(text); });
    // These entries go in first and in order, since refreshMenu pairs actions with entries by
    // position; put other actions after them.
    for (const auto& entry : shell::menuEntries()) {
        auto* a = menu_->addAction(QString::fromUtf8(entry.text.data(), int(entry.text.size())));
        a->setData(int(entry.value));
        if (entry.value == shell::AppBarActionsEnum::database)
            connect(a, &QAction::triggered, this, [this] { databases_->selectDatabaseAction(); });
        else if (entry.value == shell::AppBarActionsEnum::can_lin_varaint)
            connect(a, &QAction::triggered, this, [this] { databases_->variantAction(); });
        else if (entry.value == shell::AppBarActionsEnum::import_DBC_file)
            connect(a, &QAction::triggered, this, [this] { databases_->getDBCFilePath(); });
        else if (entry.value == shell::AppBarActionsEnum::import_LDF_file)
            connect(a, &QAction::triggered, this, [this] { databases_->getLinFilePath(); });
        else if (entry.value == shell::AppBarActionsEnum::connectionType)
            connect(a, &QAction::triggered, this, [this] { openConnectionModeDialog(); });
        else if (entry.value == shell::AppBarActionsEnum::updateHardwareFirmare)
            connect(a, &QAction::triggered, this, [this] { firmware_->updateHardwareFirmare(); });
        else if (entry.value == shell::AppBarActionsEnum::updateBrenox)
            connect(a, &QAction::triggered, this, [this] { applicationUpdate()->run(); });
        else if (entry.value == shell::AppBarActionsEnum::configStation)
            connect(a, &QAction::triggered, this, [this] { openWifiDialog(); });
        else if (entry.value == shell::AppBarActionsEnum::exportsetting)
            connect(a, &QAction::triggered, this,
                    [this] { exportSettingsFile(services_, settingsTransferHost()); });
        else if (entry.value == shell::AppBarActionsEnum::importsetting)
            connect(a, &QAction::triggered, this,
                    [this] { importSettingsFile(services_, settingsTransferHost()); });
        else if (entry.value == shell::AppBarActionsEnum::setting)
            connect(a, &QAction::triggered, this, [this] { openPreferences(); });
        else if (entry.value == shell::AppBarActionsEnum::help)
            connect(a, &QAction::triggered, this, [this] { openHelp(); });
        else if (entry.value == shell::AppBarActionsEnum::zurazaZurMode)
            connect(a, &QAction::triggered, this, [this] {
                if (!model_)
                    toast(QString::fromUtf8(shell::texts::kImportFirst.data()));
                else
                    openModeDialog();
            });
    }
    // Not one of the menu's own entries: loads traces of this and other tools.
    menu_->addSeparator();
    // Its index lies past the last of menuEntries, so the loop in refreshMenu doesn't touch its
    // state or tooltip.
    auto* loadTrace = menu_->addAction(QStringLiteral("load trace file"));
    loadTrace->setObjectName("loadTraceAction");
    loadTrace->setToolTip(QStringLiteral("load a trace file (.csv, candump .log, ASC .asc)"));
    connect(loadTrace, &QAction::triggered, this, [this] { openTraceFile(); });
    auto* tips = new DelayedTooltip(shell::kActionTooltipDelayMs, bar);
    // Runs after the last button is made, because only children that exist now and have a tooltip
    // are watched. Later changes of a tooltip need no new watch, as DelayedTooltip reads the text
    // when it shows it.
    for (auto* w : bar->findChildren<QWidget*>())
        if (!w->toolTip().isEmpty()) tips->watch(w);
    refreshMenu();
    row->addWidget(menuButton);
    static_cast<QVBoxLayout*>(layout())->addWidget(bar);
    refreshConnectIcon();
}

// Tries three places relative to the executable's folder and returns the first that is a file,
// with symlinks and ".." resolved. For /opt/brenox/bin the second is
// /opt/brenox/share/doc/brenox/user-guide.md. Empty when none exists.
QString MyHomePage::userGuidePath() {
    const QDir dir(QCoreApplication::applicationDirPath());
    for (const QString& candidate :
         {QStringLiteral("user-guide.md"), QStringLiteral("../share/doc/brenox/user-guide.md"),
          QStringLiteral("../docs/user-guide.md")}) {
        const QFileInfo guide(dir.filePath(candidate));
        if (guide.isFile()) return guide.canonicalFilePath();
    }
    return {};
}

void MyHomePage::openHelp() {
    auto& services = services_;
    const QUrl address(
        QString::fromStdString(services.settings().stringOr(keys::kDocumentationUrl, "")),
        QUrl::StrictMode);
    // Only http and https with a host are opened. An unset or other value, such as a bare file
    // name, falls through to the local guide.
    if (address.isValid() && !address.host().isEmpty() &&
        (address.scheme() == QLatin1String("https") || address.scheme() == QLatin1String("http"))) {
        services.openUrl(address);
        return;
    }
    const QString guide = userGuidePath();
    if (guide.isEmpty()) {
        toast(QString::fromUtf8(shell::texts::kNoUserGuide.data()));
        return;
    }
    services.openUrl(QUrl::fromLocalFile(guide));
}

// Gives global coordinates, as QMenu::popup expects. Works from the size hint, because a menu not
// shown yet has no final size.
QPoint MyHomePage::menuPosition(const QWidget* anchor) const {
    // Below the button, its right edge on the button's, and inside the window.
    const QSize size = menu_->sizeHint();
    const QRect frame(window()->mapToGlobal(QPoint(0, 0)), window()->size());
    const QPoint below = anchor->mapToGlobal(QPoint(anchor->width(), anchor->height()));
    int x = below.x() - size.width();
    int y = below.y();
    // QRect::right() is left + width - 1, hence the + 1. With a window from 0 to 999, a menu 200
    // wide and a button ending at 988, x is 788 and stays; for a button ending at 1050 it would be
    // 850 and is pulled back to 800. The max is applied last, so a menu wider than the window
    // starts at the window's left edge.
    x = std::max(frame.left(), std::min(x, frame.right() + 1 - size.width()));
    y = std::max(frame.top(), std::min(y, frame.bottom() + 1 - size.height()));
    return {x, y};
}

// Call after a change of port_, model_, connected_, the variant or the channel. It also passes the
// context on to the icon panel and the bottom bar, once both exist.
void MyHomePage::refreshConnectIcon() {
    if (iconPanel_ && bottomBar_) {
        auto& store = services_.settings();
        std::string variant(store.stringOr(keys::kCanLin, settings::defaults::kVariantCan));
        std::string channel = shell::channelText(store);
        iconPanel_->setContext(model_ != nullptr, variant, channel);
        bottomBar_->setContext(model_ != nullptr, hasPort(), variant, channel);
    }
    // No port counts as Wi-Fi.
    bool wifi = !port_ || port_->isWifi();
    connectButton_->setText(wifi ? "Wi-Fi" : "USB");
    setActionIcon(connectButton_, wifi ? "wifi" : "usb");
    connectButton_->setProperty("connected", connected_);
    // Hidden without a model, and also while servers_ subscribes, whatever the link state is.
    connectButton_->setVisible(model_ && !servers_.subscribes());
    connectButton_->setToolTip(connected_ ? "ZurazaZur is connected" : "connect to ZurazaZur");
    // Qt evaluates style sheet rules on a dynamic property when the widget is polished, so a
    // changed "connected" shows only after this pair.
    connectButton_->style()->unpolish(connectButton_);
    connectButton_->style()->polish(connectButton_);
    retintAppBar();
}

void MyHomePage::retintAppBar() {
    auto* bar = appBar_;
    // A change event may arrive before buildAppBar has set appBar_.
    if (!bar) return;
    const auto* switcher = context_.themes;
    retintActionIcons(bar, ThemeSwitcher::glyphColoursFor(
                               switcher ? switcher->theme()
                                        : shell::AppTheme::fromType(shell::ThemeType::FlockGreen)));
    // The preferences page switches the theme too: the toggle shows the theme in force.
    if (switcher && themeSwitch_ && themeSwitch_->isChecked() != switcher->theme().isDark) {
        // Without the blocker setChecked would emit toggled, and the slot connected in buildAppBar
        // would run toggleTheme again.
        QSignalBlocker quiet(themeSwitch_);
        themeSwitch_->setChecked(switcher->theme().isDark);
    }
}

void MyHomePage::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // A theme switch restyles the page; so does moving it under the theme holder.
    if (e->type() == QEvent::StyleChange || e->type() == QEvent::ParentChange) retintAppBar();
}

// Call after connected_ changes. Relies on menuEntries() giving the same order as when the menu
// was built. With n entries the menu holds n + 2 actions, and the bound on entries.size() leaves
// the separator and the trace entry alone.
void MyHomePage::refreshMenu() {
    if (!menu_) return;
    auto entries = shell::menuEntries();
    auto actions = menu_->actions();
    for (int i = 0; i < actions.size() && i < int(entries.size()); ++i) {
        const auto& entry = entries[std::size_t(i)];
        using E = shell::AppBarActionsEnum;
        // A new enum value must be added here as well as in buildAppBar, or its entry stays
        // disabled even when connected.
        bool built = entry.value == E::connectionType || entry.value == E::zurazaZurMode ||
                     entry.value == E::database || entry.value == E::can_lin_varaint ||
                     entry.value == E::import_DBC_file || entry.value == E::import_LDF_file ||
                     entry.value == E::updateHardwareFirmare || entry.value == E::updateBrenox ||
                     entry.value == E::configStation || entry.value == E::exportsetting ||
                     entry.value == E::importsetting || entry.value == E::setting ||
                     entry.value == E::help;
        // Entries whose screens are not built yet stay disabled and say so.
        actions[i]->setEnabled(built && shell::menuEntryEnabled(entry, connected_));
        QString tip = built ? actions[i]->text() : notAvailable();
        actions[i]->setToolTip(tip);
        actions[i]->setStatusTip(built ? QString() : tip);
    }
}

}  // namespace brenox::app
