#include "shell/home_page.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QNetworkInformation>
#include <QProcess>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app_services.h"
#include "brenox/link/commands.h"
#include "brenox/link/protocol_texts.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/shell/home_app_bar.h"
#include "brenox/shell/home_texts.h"
#include "brenox/shell/work_folder.h"
#include "link/appl_port.h"
#include "live/live_session.h"
#include "live/live_view.h"
#include "shell/decor.h"
#include "shell/demo_database.h"
#include "shell/home_bars.h"
#include "shell/home_dialogs.h"
#include "shell/root.h"
#include "shell/show_toast.h"
#include "shell/theme_switcher.h"

namespace brenox::app {

namespace keys = settings::keys;

namespace {

QFrame* placeholder(const QString& title, const QString& text, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName("placeholder");
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(18, 14, 18, 14);
    auto* t = new QLabel(title + "  ·  placeholder", frame);
    t->setObjectName("placeholderTitle");
    auto* l = new QLabel(text, frame);
    l->setObjectName("placeholderText");
    l->setWordWrap(true);
    v->addWidget(t);
    v->addWidget(l);
    v->addStretch(1);
    return frame;
}

QToolButton* action(const QString& text, const QString& tip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

QFrame* smallCard(const QString& title, const QString& sub, QWidget* parent) {
    auto* c = new QFrame(parent);
    c->setObjectName("card");
    auto* v = new QVBoxLayout(c);
    v->setContentsMargins(16, 10, 16, 10);
    auto* t = new QLabel(title, c);
    t->setObjectName("cardTitle");
    auto* s = new QLabel(sub, c);
    s->setObjectName("muted");
    v->addWidget(t);
    v->addWidget(s);
    return c;
}

bool anyServerSubscribes(const settings::SettingsStore& s) {
    bool mqtt = s.boolOr(keys::kMqttServerEnable, false) &&
                s.stringOr(keys::kMqttServerVariant, "Publish") != "Publish";
    bool local = s.boolOr(keys::kLocalServerEnable, true) &&
                 s.stringOr(keys::kLocalServerVariant, "Publish") != "Publish";
    return mqtt || local;
}

}  // namespace

MyHomePage::MyHomePage(QWidget* parent) : QWidget(parent) {
    setObjectName("homePage");
    setAttribute(Qt::WA_StyledBackground);
    setWindowTitle("brenox application");
    auto& store = AppServices::instance().settings();
    subscribes_ = anyServerSubscribes(store);
    int linkType = int(store.intOr(keys::kConnectionType, 0));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildAppBar();

    splitter_ = new QSplitter(this);
    splitter_->setObjectName("homeSplit");
    splitter_->setChildrenCollapsible(false);
    auto* leftScroll = new QScrollArea(splitter_);
    leftScroll->setWidgetResizable(true);
    leftScroll->setFrameShape(QFrame::NoFrame);
    leftScroll->setMinimumWidth(200);
    // The page's themed background shows through the scrolled column.
    leftScroll->setStyleSheet(
        "QScrollArea, QScrollArea > QWidget > QWidget#homeLeft { background: transparent; }");
    auto* leftPane = new QWidget(leftScroll);
    leftPane->setObjectName("homeLeft");
    leftScroll->setWidget(leftPane);
    auto* left = new QVBoxLayout(leftPane);
    left->setContentsMargins(20, 18, 10, 18);
    left->setSpacing(16);

    auto* picture = new QHBoxLayout;
    picture->setSpacing(12);
    picture->addWidget(smallCard("Brenox", "application", this));
    picture->addWidget(new LineAnimated(QColor(0x4C, 0xAF, 0x50), this), 1);
    picture->addWidget(smallCard("ZurazaZur", linkType == 0 ? "USB serial link" : "Wi-Fi", this));
    left->addLayout(picture);

    iconPanel_ = new IconPanel(icons_, store, this);
    connect(iconPanel_, &IconPanel::message, this, &MyHomePage::toast);
    connect(iconPanel_, &IconPanel::openAssignment, this, &MyHomePage::assignmentRequested);
    left->addWidget(iconPanel_);

    liveHost_ = new QWidget(this);
    auto* liveLayout = new QVBoxLayout(liveHost_);
    liveLayout->setContentsMargins(0, 0, 0, 0);
    welcomeHint_ = new QLabel(
        linkType == 0 ? "Press USB icon above to connect." : "Press Wifi icon above to connect.",
        liveHost_);
    welcomeHint_->setObjectName("muted");
    welcomeHint_->setAlignment(Qt::AlignCenter);
    liveLayout->addWidget(welcomeHint_);
    left->addWidget(liveHost_);
    cardsPlaceholder_ = placeholder("Message cards",
                                    "Live message cards with decoded signals appear here once "
                                    "the cards page is built.",
                                    this);
    left->addWidget(cardsPlaceholder_, 1);
    rightPane_ = new QWidget(splitter_);
    auto* right = new QVBoxLayout(rightPane_);
    right->setContentsMargins(10, 18, 20, 18);
    rightPane_->setMinimumWidth(200);
    bottomBar_ = new BottomBar(bottom_, this);
    connect(bottomBar_, &BottomBar::message, this, &MyHomePage::toast);
    connect(bottomBar_, &BottomBar::command, this, [this](const QString& c) {
        if (port_) port_->write(c.toStdString());
    });
    connect(bottomBar_, &BottomBar::toCards, this, &MyHomePage::bottomBarCommand);
    connect(bottomBar_, &BottomBar::openAssignment, this, &MyHomePage::assignmentRequested);
    right->addWidget(bottomBar_);
    right->addWidget(placeholder("Trace sheet",
                                 "The trace list and the box information panel appear here.", this),
                     1);
    splitter_->addWidget(leftScroll);
    splitter_->addWidget(rightPane_);
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { onSplitMoved(); });
    layout->addWidget(splitter_, 1);

    // The home page keeps its diagnostic files beside the other work files.
    std::string work = store.stringOr(keys::kApplWorkLocalPath, "");
    if (!work.empty())
        QDir(QString::fromStdString(work))
            .mkpath(QString::fromUtf8(shell::kDiagnoseFolderName.data()));

    port_ = new ApplPort(linkType, this, this);
    connect(port_, &ApplPort::connectFinished, this, [this](bool ok) {
        if (ok) onTransportReady();
    });
    connect(port_, &ApplPort::transportClosed, this, [this] {
        connected_ = false;
        refreshMenu();
        refreshConnectIcon();
    });
    obtainModel();
    bottom_.readAssignments(store, model_.get());
    bottomBar_->refresh();
    refreshConnectIcon();
    rightPane_->setVisible(model_ || subscribes_);
    buildSidePanel();
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        if (auto* net = QNetworkInformation::instance())
            connect(net, &QNetworkInformation::reachabilityChanged, this,
                    [this](QNetworkInformation::Reachability r) {
                        toast(QString::fromUtf8(r == QNetworkInformation::Reachability::Online
                                                    ? shell::texts::kOnline.data()
                                                    : shell::texts::kOffline.data()));
                    });
    applyLayout();
    setAcceptDrops(true);
    // After the first frame.
    QMetaObject::invokeMethod(this, &MyHomePage::connectPort, Qt::QueuedConnection);
}

void MyHomePage::obtainModel() {
    auto& store = AppServices::instance().settings();
    db::ClassIdsObj* holder = TavrinelApp::paraProvider(this);
    if (!holder) return;
    model_ = holder->getParameter(store);
    if (!model_)
        cardsPlaceholder_->findChild<QLabel*>("placeholderText")
            ->setText("please import DBC or LDF file");
    if (model_ || subscribes_) return;
    auto toast = [this](const QString& text) { ShowToast::showToast(text, this, 3); };
    // Restart only when the demo became the selected database: restarting without a model
    // would load the demo again, for ever.
    loadDemoDatabase(store, port_, this, toast, [this](bool selected) {
        auto* h = TavrinelApp::paraProvider(this);
        if (selected && h && h->getParameter(AppServices::instance().settings()))
            QMetaObject::invokeMethod(
                this, [this] { restartAppl(false); }, Qt::QueuedConnection);
    });
}

MyHomePage::~MyHomePage() {
    if (port_) port_->close();
}

void MyHomePage::buildAppBar() {
    auto* bar = new QFrame(this);
    bar->setObjectName("appBar");
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 12, 0);
    row->setSpacing(4);
    row->addWidget(new ApplicationLogo(30, bar));
    row->addSpacing(8);
    title_ = new QLabel(QString::fromStdString(shell::appBarTitle(width())), bar);
    title_->setObjectName("appTitle");
    row->addWidget(title_);
    row->addStretch(1);

    themeSwitch_ = new QCheckBox("Dark theme", bar);
    themeSwitch_->setToolTip("Light/Black Theme");
    themeSwitch_->setChecked(!shell::isLightThemeSetting(AppServices::instance().settings()));
    connect(themeSwitch_, &QCheckBox::toggled, this,
            [this](bool) { toggleTheme(ThemeSwitcher::of(this)); });
    row->addWidget(themeSwitch_);
    row->addSpacing(8);
    auto& store = AppServices::instance().settings();
    const auto platform = shell::currentHostPlatform();
    if (platform == shell::HostPlatform::Windows) {
        auto* companion = action("Chart", "open RazoroDoduduvera", bar);
        connect(companion, &QToolButton::clicked, this, [this] {
            QString exe = QDir(QCoreApplication::applicationDirPath())
                              .filePath(QString::fromUtf8(shell::companionProgramName().data()));
            if (!QFileInfo::exists(exe) || !QProcess::startDetached(exe, {}))
                toast(QString::fromUtf8(shell::texts::kCompanionMissing.data()));
        });
        row->insertWidget(row->indexOf(themeSwitch_), companion);
    }
    if (store.boolOr(keys::kNotificationPrefTag, false)) {
        auto* bell = action(
            "🔔",
            QString::fromStdString(shell::notificationTooltip(shell::readNotificationId(store))),
            bar);
        bell->setObjectName("bell");
        row->addWidget(bell);
    }

    auto* folder = action("Work folder", "open work folder", bar);
    connect(folder, &QToolButton::clicked, this, [] {
        std::string work =
            AppServices::instance().settings().stringOr(keys::kApplWorkLocalPath, "");
        if (!work.empty()) AppServices::instance().openFolder(QString::fromStdString(work));
    });
    row->addWidget(folder);

    connectButton_ = action("Connect", "connect to ZurazaZur", bar);
    connectButton_->setObjectName("connectAction");
    connect(connectButton_, &QToolButton::clicked, this, [this] {
        if (!AppServices::instance().settings().boolOr(keys::kAutoconnectBo, false)) connectPort();
    });
    row->addWidget(connectButton_);

    busButton_ = action("Bus", "busload 0.00 %", bar);
    row->addWidget(busButton_);

    auto* start = action("Start", "start Action", bar);
    start->setObjectName("startAction");
    connect(start, &QToolButton::clicked, this, [this] { openStartActionDialog(); });
    row->addWidget(start);
    const bool lin = store.stringOr(keys::kCanLin, settings::defaults::kVariantCan) ==
                     settings::defaults::kVariantLin;
    if (lin) {
        auto* nad = action("NAD", "select NAD", bar);
        nad->setEnabled(false);  // the NAD dialog comes with the LIN scheduler
        row->addWidget(nad);
    }
    auto* channel = lin ? action("Scheduler", "start lin scheduler", bar)
                        : action("Channel", QString::fromStdString(shell::channelText(store)), bar);
    channel->setObjectName("channelAction");
    if (lin)
        channel->setEnabled(false);  // the scheduler dialog comes with the LIN scheduler
    else
        connect(channel, &QToolButton::clicked, this, [this] { openChannelDialog(); });
    row->addWidget(channel);

    auto* restart = action("Restart", "restart application", bar);
    connect(restart, &QToolButton::clicked, this, [this] { restartAppl(true); });
    row->addWidget(restart);

    auto* menuButton = action("Menu", "", bar);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menu_ = new QMenu(menuButton);
    for (const auto& entry : shell::menuEntries()) {
        auto* a = menu_->addAction(QString::fromUtf8(entry.text.data(), int(entry.text.size())));
        a->setData(int(entry.value));
        if (entry.value == shell::AppBarActionsEnum::connectionType)
            connect(a, &QAction::triggered, this, [this] { openConnectionModeDialog(); });
        else if (entry.value == shell::AppBarActionsEnum::zurazaZurMode)
            connect(a, &QAction::triggered, this, [this] {
                if (!model_)
                    toast(QString::fromUtf8(shell::texts::kImportFirst.data()));
                else
                    openModeDialog();
            });
    }
    menuButton->setMenu(menu_);
    auto* tips = new DelayedTooltip(shell::kActionTooltipDelayMs, bar);
    for (auto* w : bar->findChildren<QWidget*>())
        if (!w->toolTip().isEmpty()) tips->watch(w);
    refreshMenu();
    row->addWidget(menuButton);
    static_cast<QVBoxLayout*>(layout())->addWidget(bar);
    refreshConnectIcon();
}

void MyHomePage::connectPort() {
    if (connected_ || subscribes_ || !port_ || port_->hasTransport()) return;
    port_->connect();
}

void MyHomePage::onTransportReady() {
    refreshConnectIcon();
    showLiveView();
}

void MyHomePage::showLiveView() {
    if (live_) return;
    welcomeHint_->hide();
    live_ = new LiveView(port_, liveHost_);
    if (model_) live_->session()->setModelIdentifiers(model_->ids);
    liveHost_->layout()->addWidget(live_);
    connect(live_, &LiveView::boxInfoReceived, this, [this](const link::BoxInfo& info) {
        connected_ = true;
        modeByte_ = info.mode;
        refreshMenu();
        if (info.standalone())
            ShowToast::showToast(QString::fromUtf8(link::texts::kNoticeStandalone.data()), this, 3);
        refreshConnectIcon();
    });
    connect(live_, &LiveView::restartRequested, this, [this] { restartAppl(false); });
    auto* timer = new QTimer(live_);
    connect(timer, &QTimer::timeout, this, [this] {
        if (live_)
            busButton_->setToolTip(
                QString::fromStdString(live_->session()->busLoadMeter().tooltip()));
    });
    timer->start(1000);
}

void MyHomePage::refreshConnectIcon() {
    if (iconPanel_ && bottomBar_) {
        auto& store = AppServices::instance().settings();
        std::string variant(store.stringOr(keys::kCanLin, settings::defaults::kVariantCan));
        std::string channel = shell::channelText(store);
        iconPanel_->setContext(model_ != nullptr, variant, channel);
        bottomBar_->setContext(model_ != nullptr, hasPort(), variant, channel);
    }
    bool wifi = !port_ || port_->isWifi();
    connectButton_->setText(wifi ? "Wi-Fi" : "USB");
    connectButton_->setProperty("connected", connected_);
    connectButton_->setVisible(model_ && !subscribes_);
    connectButton_->setToolTip(connected_ ? "ZurazaZur is connected" : "connect to ZurazaZur");
    connectButton_->style()->unpolish(connectButton_);
    connectButton_->style()->polish(connectButton_);
}

void MyHomePage::toast(const QString& text) { ShowToast::showToast(text, this, 3); }

bool MyHomePage::hasPort() const { return port_ && port_->hasTransport(); }

DialogLink MyHomePage::dialogLink() {
    DialogLink link;
    if (hasPort())
        link.send = [p = QPointer<ApplPort>(port_)](const std::string& c) {
            if (p) p->write(c);
        };
    link.restartWithReset = [self = QPointer<MyHomePage>(this)] {
        if (self) self->restartAppl(true);
    };
    return link;
}

void MyHomePage::refreshMenu() {
    if (!menu_) return;
    auto entries = shell::menuEntries();
    auto actions = menu_->actions();
    for (int i = 0; i < actions.size() && i < int(entries.size()); ++i) {
        auto v = entries[std::size_t(i)].value;
        bool built = v == shell::AppBarActionsEnum::connectionType ||
                     v == shell::AppBarActionsEnum::zurazaZurMode;
        // Entries whose screens are not built yet stay disabled.
        actions[i]->setEnabled(built &&
                               shell::menuEntryEnabled(entries[std::size_t(i)], connected_));
    }
}

QWidget* MyHomePage::openStartActionDialog() {
    auto* d = new StartActionDialog(AppServices::instance().settings(), dialogLink(), this);
    d->show();
    return d;
}

QWidget* MyHomePage::openModeDialog() {
    auto* d = new ModeDialog(AppServices::instance().settings(), modeByte_, dialogLink(), this);
    d->show();
    return d;
}

QWidget* MyHomePage::openConnectionModeDialog() {
    auto* d = new ConnectionModeDialog(AppServices::instance().settings(), dialogLink(), this);
    d->show();
    return d;
}

QWidget* MyHomePage::openChannelDialog() {
    auto& store = AppServices::instance().settings();
    bool can = store.stringOr(keys::kCanLin, settings::defaults::kVariantCan) !=
               settings::defaults::kVariantLin;
    auto* d = new CanChannelDialog(store, can, dialogLink(), this);
    connect(d, &QDialog::finished, this, [this] {
        if (auto* b = findChild<QToolButton*>("channelAction"))
            if (b->isEnabled())
                b->setToolTip(
                    QString::fromStdString(shell::channelText(AppServices::instance().settings())));
    });
    d->show();
    return d;
}

void MyHomePage::handleDroppedFiles(const QStringList& paths) {
    std::vector<std::string> list;
    for (const auto& p : paths) list.push_back(p.toStdString());
    shell::DropContext ctx{shell::isDesktop(shell::currentHostPlatform()), hasPort(), connected_};
    for (const auto& step : shell::planDroppedFiles(list, ctx)) {
        if (step.handling == shell::DropHandling::Message)
            toast(QString::fromStdString(step.message));
        else if (step.handling != shell::DropHandling::Ignored)
            Q_EMIT droppedFile(int(step.handling), QString::fromStdString(step.path));
    }
}

void MyHomePage::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void MyHomePage::dropEvent(QDropEvent* e) {
    QStringList paths;
    for (const auto& url : e->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    handleDroppedFiles(paths);
    e->acceptProposedAction();
}

void MyHomePage::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (title_) title_->setText(QString::fromStdString(shell::appBarTitle(window()->width())));
    if (sidePanel_ && sidePanel_->isVisible()) setSidePanelOpen(true);
    applyLayout();
}

void MyHomePage::buildSidePanel() {
    sidePanel_ = new QFrame(this);
    sidePanel_->setObjectName("sidePanel");
    sidePanel_->setAutoFillBackground(true);
    auto* v = new QVBoxLayout(sidePanel_);
    v->addStretch(1);  // the diagnose screens fill the panel
    auto* version = new QLabel(QString::fromStdString(shell::sidePanelVersionText()), sidePanel_);
    version->setObjectName("sidePanelVersion");
    v->addWidget(version, 0, Qt::AlignLeft | Qt::AlignBottom);
    sidePanel_->hide();
}

void MyHomePage::setSidePanelOpen(bool open) {
    sidePanel_->setGeometry(0, 0, shell::sidePanelWidth(window()->width()), height());
    sidePanel_->setVisible(open);
    if (open) sidePanel_->raise();
}

void MyHomePage::applyLayout() {
    if (!splitter_) return;
    auto& store = AppServices::instance().settings();
    bool split = shell::splitLayout(window()->width());
    Qt::Orientation o = split ? Qt::Horizontal : Qt::Vertical;
    if (splitter_->orientation() == o && layoutApplied_) return;
    layoutApplied_ = true;
    splitter_->setOrientation(o);
    if (split) {
        rightPane_->setMinimumHeight(0);
        double w = shell::readSplitWeight(store);
        columnsMode_ = shell::columnsModeFor(w);
        int total = std::max(splitter_->width(), 2);
        splitter_->setSizes({int(total * w), total - int(total * w)});
    } else {
        // The bottom sheet: 12 % at first and at least.
        int total = std::max(splitter_->height(), 2);
        int sheet = int(total * shell::kSheetFraction);
        rightPane_->setMinimumHeight(sheet);
        splitter_->setSizes({total - sheet, sheet});
    }
    iconPanel_->setColumnsMode(columnsMode_);
}

void MyHomePage::onSplitMoved() {
    if (splitter_->orientation() != Qt::Horizontal) return;
    auto sizes = splitter_->sizes();
    int total = sizes.value(0) + sizes.value(1);
    if (total <= 0) return;
    columnsMode_ =
        shell::storeSplitWeight(AppServices::instance().settings(), double(sizes[0]) / total,
                                window()->width(), window()->height());
    iconPanel_->setColumnsMode(columnsMode_);
}

void MyHomePage::buildSnack(const QString& text) {
    showSnack(this, text, 6, text);
    Q_EMIT snackText(text);
}

void MyHomePage::updateBottomNav(int messageIndex, std::span<const std::uint8_t> frame) {
    if (model_ && bottom_.updateBottomNav(*model_, messageIndex, frame)) bottomBar_->refresh();
}

void MyHomePage::updateAppBarIconState(std::uint64_t v) {
    if (!model_) return;
    auto info = shell::updateAppBarIconState(
        *model_, v, icons_, QTime::currentTime().toString("HH:mm:ss").toStdString());
    iconPanel_->refresh();
    if (info) {
        QStringList list;
        for (const auto& s : info->list()) list << QString::fromStdString(s);
        Q_EMIT infoList(list);
    }
}

void MyHomePage::restartAppl(bool resetBox) {
    if (restarting_) return;
    restarting_ = true;
    auto& services = AppServices::instance();
    auto& store = services.settings();
    store.setInt(keys::kContextWidth, window()->width());
    store.setInt(keys::kContextHeigth, window()->height());

    auto finish = [this] {
        AppServices::instance().clearDiagnosticTables();
        if (auto* root = RestartableRoot::of(this)) root->restart();
    };
    if (!resetBox) {
        finish();
        return;
    }
    auto resetTheBox = [this, finish] {
        if (subscribes_) {
            finish();
            return;
        }
        if (port_) port_->write(link::cmd::resetCommand());
        AppServices::instance().wait(1000, this, [this, finish] {
            if (port_ && port_->connectionType() == 0) {
                port_->setrts();
                // The RTS pulse ends 20 ms later; the port must outlive it.
                AppServices::instance().wait(30, this, finish);
                return;
            }
            finish();
        });
    };
    if (store.boolOr(keys::kConfigChanger, false)) {
        services.saveSettingsFile();
        store.setBool(keys::kConfigChanger, false);
        resetTheBox();
    } else {
        services.wait(2000, this, resetTheBox);
    }
}

}  // namespace brenox::app
