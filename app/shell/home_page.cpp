#include "shell/home_page.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app_services.h"
#include "brenox/link/commands.h"
#include "brenox/link/protocol_texts.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/shell/work_folder.h"
#include "link/appl_port.h"
#include "live/live_session.h"
#include "live/live_view.h"
#include "shell/decor.h"
#include "shell/demo_database.h"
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

    auto* body = new QHBoxLayout;
    body->setContentsMargins(20, 18, 20, 18);
    body->setSpacing(18);
    auto* left = new QVBoxLayout;
    left->setSpacing(16);

    auto* picture = new QHBoxLayout;
    picture->setSpacing(12);
    picture->addWidget(smallCard("Brenox", "application", this));
    picture->addWidget(new LineAnimated(QColor(0x4C, 0xAF, 0x50), this), 1);
    picture->addWidget(smallCard("ZurazaZur", linkType == 0 ? "USB serial link" : "Wi-Fi", this));
    left->addLayout(picture);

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
    body->addLayout(left, 3);
    body->addWidget(placeholder("Trace sheet",
                                "The trace list, the bottom information bar and the box "
                                "information panel appear here.",
                                this),
                    2);
    layout->addLayout(body, 1);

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
        refreshConnectIcon();
    });
    obtainModel();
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
    auto* title = new QLabel("BRENOX", bar);
    title->setObjectName("appTitle");
    row->addWidget(title);
    row->addStretch(1);

    themeSwitch_ = new QCheckBox("Dark theme", bar);
    themeSwitch_->setToolTip("Light/Black Theme");
    themeSwitch_->setChecked(!shell::isLightThemeSetting(AppServices::instance().settings()));
    connect(themeSwitch_, &QCheckBox::toggled, this,
            [this](bool) { toggleTheme(ThemeSwitcher::of(this)); });
    row->addWidget(themeSwitch_);
    row->addSpacing(8);

    auto* folder = action("Work folder", "open work folder", bar);
    connect(folder, &QToolButton::clicked, this, [] {
        std::string work =
            AppServices::instance().settings().stringOr(keys::kApplWorkLocalPath, "");
        if (!work.empty()) AppServices::instance().openFolder(QString::fromStdString(work));
    });
    row->addWidget(folder);

    connectButton_ = action("Connect", "connect to ZurazaZur", bar);
    connect(connectButton_, &QToolButton::clicked, this, [this] {
        if (!AppServices::instance().settings().boolOr(keys::kAutoconnectBo, false)) connectPort();
    });
    row->addWidget(connectButton_);

    busButton_ = action("Bus", "busload 0.00 %", bar);
    row->addWidget(busButton_);

    auto* restart = action("Restart", "restart application", bar);
    connect(restart, &QToolButton::clicked, this, [this] { restartAppl(true); });
    row->addWidget(restart);

    auto* menuButton = action("Menu", "", bar);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(menuButton);
    for (const char* entry :
         {"Select DataBase", "Connection mode", "ZURAZAZUR mode", "CAN/LIN Simulation",
          "Import dbc/arxml File", "Import LDF File", "Update ZurazaZur", "Check for new version",
          "Wifi configuration", "Export Settings", "Import Settings", "Preferences", "Help"})
        menu->addAction(entry)->setEnabled(false);  // their screens come later
    menuButton->setMenu(menu);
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
    bool wifi = !port_ || port_->isWifi();
    connectButton_->setText(wifi ? "Wi-Fi" : "USB");
    connectButton_->setObjectName(connected_ ? "connectOn" : "");
    connectButton_->setToolTip(connected_ ? "ZurazaZur is connected" : "connect to ZurazaZur");
    connectButton_->style()->unpolish(connectButton_);
    connectButton_->style()->polish(connectButton_);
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
