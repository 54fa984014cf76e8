/*
 * Ties the home page to the box link, the signal database, the dialogs and the update services.
 * The constructor builds the widgets, then the connection and its helpers, then reads the model,
 * and leaves connecting to a queued call. Once a transport is ready, showLiveView makes a LiveHub
 * and wires it to the panels; when the transport closes, tearDownLive drops the hub with its
 * views, and a lost link may lead to timed retries. A non-null hub_ means a live view is up, while
 * connected_ waits for box info. Restarts go through restartAppl, which ends in the context's
 * restart callback.
 */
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
#include <QProgressBar>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "app_services.h"
#include "diag/parameter_diagnose.h"
#include "brenox/db/database_import.h"
#include "brenox/db/database_selection.h"
#include "brenox/link/commands.h"
#include "brenox/link/protocol_texts.h"
#include "brenox/maint/maint_texts.h"
#include "brenox/live/assignments.h"
#include "brenox/live/bus_statistics.h"
#include "brenox/live/decoding.h"
#include "brenox/live/statistics_texts.h"
#include "brenox/live/trace_sheet_texts.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/shell/home_app_bar.h"
#include "brenox/shell/home_texts.h"
#include "brenox/prefs/work_folder.h"
#include "brenox/tx/transmit_editor.h"
#include "brenox/util/console.h"
#include "compose/box_connector.h"
#include "shell/home_actions.h"
#include "shell/home_drops.h"
#include "compose/live_connection.h"
#include "db/database_import.h"
#include "db/demo_database.h"
#include "link/appl_port.h"
#include "link/port_texts.h"
#include "maint/app_update.h"
#include "maint/firmware_update.h"
#include "maint/reset_dialog.h"
#include "net/credential_store.h"
#include "prefs/preferences_page.h"
#include "prefs/settings_transfer.h"
#include "live/cards_page.h"
#include "live/live_hub.h"
#include "net/net_services.h"
#include "live/live_view.h"
#include "live/trace_sheet.h"
#include "shell/root.h"
#include "shell/theme_switcher.h"
#include "viz/home_bars.h"
#include "viz/icon_panel.h"
#include "viz/plot_elements_widget.h"
#include "widgets/decor.h"
#include "widgets/show_toast.h"

namespace brenox::app {

namespace keys = settings::keys;

// services_ is taken from context_ because the parameter has been moved from by then. This relies
// on context_ being declared before services_ in the class.
MyHomePage::MyHomePage(ShellContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), services_(context_.services) {
    setObjectName("homePage");
    setAttribute(Qt::WA_StyledBackground);
    setWindowTitle("brenox application");
    auto& store = services_.settings();
    // Read before anything asks subscribes(): the choice between a box and a network peer decides
    // what buildBody shows and what connectPort does.
    servers_ = shell::ServerSnapshot::read(store);
    net_ = new NetServices(services_, this);
    connect(net_, &NetServices::toast, this, [this](const QString& text, int seconds) {
        ShowToast::showToast(text, this, seconds);
    });
    // A subscribing page does not publish. Its own network part starts in showLiveView, which has
    // the hub it needs.
    if (!servers_.subscribes()) net_->startPublishing();
    qevRecord_ = shell::ListAdapterQevInfoProfilString(
        QTime::currentTime().toString("HH:mm:ss").toStdString());
    int linkType = int(store.intOr(keys::kConnectionType, 0));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildAppBar();

    buildBody(linkType);

    // The home page keeps its diagnostic files beside the other work files.
    std::string work = store.stringOr(keys::kApplWorkLocalPath, "");
    // An empty path is skipped because QDir would take it for the current directory. mkpath also
    // creates missing parent folders.
    if (!work.empty())
        QDir(QString::fromStdString(work))
            .mkpath(QString::fromUtf8(prefs::kDiagnoseFolderName.data()));

    chooser_ = std::make_unique<DialogBoxChooser>(services_, this);
    ConnectorMessages messages;
    messages.say = [this](const QString& text, int seconds) {
        util::consoleLine(text.toStdString());
        ShowToast::showToast(text, this, seconds);
    };
    messages.permission = [this](const QString& text, const QString& command) {
        showSnack(this, text, 60, command);
    };
    connection_ = new LiveConnection(services_, *chooser_, std::move(messages), true, this);
    // Both pointers refer to objects that connection_ hands out, so connection_ has to be made
    // first.
    port_ = &connection_->port();
    connector_ = &connection_->connector();
    BoxLink link;
    link.connected = [this] { return hasPort(); };
    // send and restart hold a QPointer, so a call that arrives after the page is gone does
    // nothing.
    link.send = [self = QPointer<MyHomePage>(this)](const QByteArray& bytes) {
        if (self && self->port_) self->port_->write(bytes);
    };
    link.restart = [self = QPointer<MyHomePage>(this)](bool resetBox) {
        if (self) self->restartAppl(resetBox);
    };
    link.toast = [this](const QString& text, int seconds) {
        ShowToast::showToast(text, this, seconds);
    };
    actions_ = new HomeActions(services_, context_.themes, context_.restart, std::move(link), this);
    // Comes before buildSidePanel, which gives diag_ to the drawer. In the same way actions_ must
    // exist before buildMaintenance, which gets the firmware update from it.
    diag_ = new ParameterDiagnose(this, this);
    diag_->setPort(port_);
    buildMaintenance();
    reconnectTimer_ = new QTimer(this);
    // One shot per wait: the next one is scheduled only after the attempt it started has failed.
    reconnectTimer_->setSingleShot(true);
    connect(reconnectTimer_, &QTimer::timeout, this, &MyHomePage::attemptReconnect);
    // exchange() reads and clears reconnecting_ in one step. Only a failed automatic attempt
    // schedules another; a failed connection asked for through connectPort ends there.
    connect(connector_, &BoxConnector::finished, this, [this](bool ok) {
        const bool retried = std::exchange(reconnecting_, false);
        if (ok) {
            // On a first connection attempt() is 0, so neither the toast nor onConnected() is
            // used.
            if (reconnect_.attempt() > 0) {
                toast(QString::fromUtf8(texts::kConnectedToPrefix) + connector_->reconnectTarget());
                reconnect_.onConnected();
            }
            setLinkStatus({});
            onTransportReady();
        } else if (retried) {
            scheduleReconnect();
        }
    });
    connect(port_, &ApplPort::transportClosed, this, [this] {
        // Has to be worked out before tearDownLive sets hub_ to null. A close during a restart, or
        // before a live view was up, does not count as a lost link.
        const bool lost = hub_ != nullptr && !restarting_;
        connected_ = false;
        // Emptied before tearDownLive, which passes this record to the trace sheet.
        boxRecord_ = shell::ListAdapterZurazaZur();
        tearDownLive();
        welcomeHint_->show();
        welcomeLogo_->show();
        refreshMenu();
        refreshConnectIcon();
        // Comes last because scheduleReconnect hides the welcome hint that was shown a few lines
        // above.
        if (lost) onLinkLost();
    });
    databases_ = new DatabaseImport(
        services_, actions_->databaseHost([this] { return model_ ? int(model_->headers.size()) : -1; },
                               [this] { savePendingSettings(); }),
        this);
    DropTargets drops;
    drops.databases = databases_;
    // A lambda rather than a pointer, since buildTraceSheet runs further down and makes no sheet
    // without a model.
    drops.traceSheet = [this] { return traceSheet_; };
    drops.firmware = firmware_;
    drops.settingsTransfer = [this] { return actions_->settingsTransfer(); };
    drops.store = &services_.settings();
    drops.toast = [this](const QString& text, int seconds) {
        ShowToast::showToast(text, this, seconds);
    };
    drops.elsewhere = [this](int handling, const QString& path) {
        Q_EMIT droppedFile(handling, path);
    };
    drops_ = std::make_unique<HomeDropHandler>(std::move(drops));
    // The order counts from here on: the slots must be in the settings before the assignments are
    // read from them, and the trace sheet needs the model.
    restoreSlotsOfSelectedDatabase();
    obtainModel();
    // Stays unset without a model, and saveSlotsToDatabase then writes nothing.
    if (model_) shownDatabase_ = databaseKey();
    buildTraceSheet();
    reloadAssignments();
    connect(this, &MyHomePage::assignmentRequested, this, &MyHomePage::openAssignmentPage);
    refreshConnectIcon();
    buildSidePanel();
    // Returns false where the platform offers no such backend; the page then simply shows no
    // network toasts.
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        if (auto* net = QNetworkInformation::instance())
            connect(net, &QNetworkInformation::reachabilityChanged, this,
                    [this](QNetworkInformation::Reachability r) {
                        // Only Online counts as online. Local, Site, Disconnected and Unknown all
                        // show the offline text.
                        toast(QString::fromUtf8(r == QNetworkInformation::Reachability::Online
                                                    ? shell::texts::kOnline.data()
                                                    : shell::texts::kOffline.data()));
                    });
    applyLayout();
    setAcceptDrops(true);
    // After the first frame.
    QMetaObject::invokeMethod(this, &MyHomePage::connectPort, Qt::QueuedConnection);
}

void MyHomePage::restoreSlotsOfSelectedDatabase() {
    auto& store = services_.settings();
    // The LIN variant and the other one each keep their selection under their own key, so the
    // variant has to be asked first.
    const std::string selected =
        store.stringOr(db::databaseListKeys(db::isLinVariant(store)).selectedKey, "");
    if (selected.empty() || store.stringOr(keys::kApplLocalPath, "").empty()) return;
    // A missing or unreadable file is reported when the model is read from it.
    db::restoreDisplaySlots(store, selected);
}

// Without a model the no-box card takes on the no-database texts and is shown even to a
// subscribing page, where buildBody had hidden it.
void MyHomePage::obtainModel() {
    auto& store = services_.settings();
    model_ = context_.databases.getParameter(store);
    if (!model_) {
        cardsInfoTitle_->setText(QString::fromUtf8(shell::texts::kNoDatabaseTitle.data()));
        cardsInfoText_->setText(QString::fromUtf8(shell::texts::kNoDatabase.data()) + ".\n" +
                      QString::fromUtf8(shell::texts::kNoDatabaseHint.data()));
        cardsPlaceholder_->show();
    }
    // The demo database is a fallback for a page that works with a box; a subscribing page goes on
    // without a model.
    if (model_ || servers_.subscribes()) return;
    auto toast = [this](const QString& text) { ShowToast::showToast(text, this, 3); };
    // Restart only when the demo became the selected database: restarting without a model
    // would load the demo again, for ever.
    loadDemoDatabase(services_, port_, this, toast, [this](bool selected) {
        // The restart is queued so that the loader's callback can return before the page is
        // replaced.
        if (selected && context_.databases.getParameter(services_.settings()))
            QMetaObject::invokeMethod(
                this, [this] { restartAppl(false); }, Qt::QueuedConnection);
    });
}

MyHomePage::~MyHomePage() {
    // Runs while the members and child widgets still exist, so slots set off by closing the port
    // still find them.
    if (port_) port_->close();
}

void MyHomePage::connectPort() {
    // Subscribing, the traffic comes from the network peer, not from a box.
    if (servers_.subscribes()) {
        showLiveView();
        return;
    }
    if (connected_ || servers_.subscribes() || !port_ || port_->hasTransport()) return;
    // An attempt under way ends by itself in a moment; a waiting one is made now instead.
    if (reconnecting_) return;
    // Left running, the timer could fire a second attempt in the middle of this one.
    reconnectTimer_->stop();
    connector_->connectBox();
}

void MyHomePage::onLinkLost() {
    const QString lost = QString::fromUtf8(link::texts::kLinkLost.data());
    util::consoleLine(lost.toStdString());
    ShowToast::showToast(lost, this, 3);
    // Tells reconnect_ about the loss before scheduleReconnect asks it for the next pause.
    reconnect_.onLost();
    if (!services_.settings().boolOr(keys::kAutoconnectBo, false)) {
        setLinkStatus(lost + ": " + QString::fromUtf8(link::texts::kReconnectOff.data()));
        return;
    }
    scheduleReconnect();
}

// Reached after a loss, after each failed retry and from attemptReconnect. The setting is read
// each time, so switching it off ends the chain at the next step.
void MyHomePage::scheduleReconnect() {
    if (!services_.settings().boolOr(keys::kAutoconnectBo, false)) {
        setLinkStatus(QString::fromUtf8(link::texts::kLinkLost.data()) + ": " +
                      QString::fromUtf8(link::texts::kReconnectOff.data()));
        return;
    }
    // The page reconnects by itself: "press the icon" would send the user after it.
    if (welcomeHint_) welcomeHint_->hide();
    const auto pause = reconnect_.next();
    setLinkStatus(QString::fromStdString(reconnect_.waitingText(pause)));
    // The bare count goes to QTimer::start, which takes milliseconds, so the pause has to be in
    // that unit.
    reconnectTimer_->start(int(pause.count()));
}

void MyHomePage::attemptReconnect() {
    // Checked again when the timer fires, because a restart or another connection may have come
    // during the wait.
    if (restarting_ || !port_ || port_->hasTransport() || servers_.subscribes()) return;
    if (!services_.settings().boolOr(keys::kAutoconnectBo, false)) {
        // With the setting off this starts no timer; it only puts up the status text saying that
        // reconnecting is off.
        scheduleReconnect();
        return;
    }
    const QString text =
        QString::fromStdString(reconnect_.attemptText(connector_->reconnectTarget().toStdString()));
    util::consoleLine(text.toStdString());
    setLinkStatus(text);
    toast(text);
    // Set before the call, so that a finished signal is counted as a retry even if it is emitted
    // inside reconnect().
    reconnecting_ = true;
    connector_->reconnect();
}

// An empty text hides the label and returns the box card to its base text. With the base "Wi-Fi"
// and the text "lost" the card reads "Wi-Fi · lost".
void MyHomePage::setLinkStatus(const QString& text) {
    linkStatus_->setText(text);
    linkStatus_->setVisible(!text.isEmpty());
    boxCardState_->setText(text.isEmpty() ? boxCardBase_ : boxCardBase_ + " · " + text);
}

QString MyHomePage::linkStatus() const { return linkStatus_->text(); }

QString MyHomePage::boxCardText() const { return boxCardState_->text(); }

void MyHomePage::onTransportReady() {
    refreshConnectIcon();
    showLiveView();
}

void MyHomePage::showLiveView() {
    // One hub at a time: a second would be wired to the same panels, and each event would arrive
    // twice.
    if (hub_) return;
    welcomeHint_->hide();
    welcomeLogo_->hide();
    hub_ = connection_->makeHub(model_, !servers_.subscribes(), this, trace_, icons_, bottom_);
    net_->setHub(hub_);
    if (traceSheet_) traceSheet_->setHub(hub_);
    live_ = new LiveView(hub_, liveHost_);
    liveHost_->layout()->addWidget(live_);
    // With the hub as context object the connection ends when the hub is deleted, so old hubs
    // leave none behind. Entries 1 and 2 are used, hence the check for at least three.
    connect(this, &MyHomePage::bottomBarCommand, hub_, [this](const QList<int>& list) {
        if (hub_ && list.size() >= 3) hub_->onBottomBarPress(list[1], list[2]);
    });
    connect(hub_, &LiveHub::toast, this, [this](const QString& text, int seconds) {
        ShowToast::showToast(text, this, seconds);
    });
    connect(hub_, &LiveHub::boxInfoReceived, this, [this](const link::BoxInfo& info) {
        // Greeting records repeat the version: the offer is made once per connection.
        const bool firstInfo = !connected_;
        // Goes back to false when the transport closes, so the next connection counts as a first
        // one again.
        connected_ = true;
        modeByte_ = info.mode;
        boxRecord_.fill(info);
        if (traceSheet_) traceSheet_->showBoxInfo(boxRecord_);
        refreshMenu();
        if (firstInfo && firmware_ && services_.settings().boolOr(keys::kFirmwarePrefTag, false))
            firmware_->checkAfterConnect(QString::fromStdString(info.firmwareVersion));
        if (info.standalone())
            ShowToast::showToast(QString::fromUtf8(link::texts::kNoticeStandalone.data()), this, 3);
        refreshConnectIcon();
    });
    connect(hub_, &LiveHub::restartRequested, this, [this] { restartAppl(false); });
    connect(hub_, &LiveHub::busStateNotice, this,
            [this](const QString& text) { showNotice(this, text, live::kBusNoticeSeconds); });
    connect(hub_, &LiveHub::floatingNotice, this,
            [this](const QString& text) { showNotice(this, text, 24 * 3600); });
    connect(hub_, &LiveHub::noAnswerFromBox, this, [this](const QString& text) { toast(text); });
    connect(hub_, &LiveHub::desktopNotification, this,
            [this](const QString& body, const QString& copyText) {
                showSnack(this, body, 6, copyText);
            });
    connect(hub_, &LiveHub::linkIdle, bottomBar_, &BottomBar::refresh);
    connect(hub_, &LiveHub::quietChanged, this, [this](bool quiet) {
        const QString noTraffic = QString::fromUtf8(live::texts::kNoTraffic.data());
        if (quiet)
            setLinkStatus(noTraffic);
        else if (linkStatus_->text() == noTraffic)
            setLinkStatus({});
    });
    // Icons and bottom bar are refreshed at most once per tick, and only if the session has marked
    // them as changed, however much traffic came in between.
    connect(hub_, &LiveHub::repaintTick, this, [this] {
        if (hub_->session().takeIconsDirty()) iconPanel_->refresh();
        if (hub_->session().takeBottomBarDirty()) bottomBar_->refresh();
        busButton_->setToolTip(QString::fromStdString(hub_->busLoad().tooltip()));
    });
    // diag_ and firmware_ outlast the hub, so both are connected anew to each hub.
    connect(hub_, &LiveHub::diagnosticPayload, diag_, &ParameterDiagnose::handlePayload);
    connect(hub_, &LiveHub::flashEvent, firmware_, &FirmwareUpdate::onFlashEvent);
    // Cards need a database. Without one the live view stands alone and the placeholder keeps
    // showing the no-database text.
    if (model_) {
        cards_ = new CardsPage(hub_, this, diag_);
        connect(cards_, &CardsPage::toast, this, [this](const QString& text, int seconds) {
            ShowToast::showToast(text, this, seconds);
        });
        connect(cards_, &CardsPage::openAssignment, this, &MyHomePage::openAssignmentPage);
        connect(cards_, &CardsPage::assignmentsChanged, this, &MyHomePage::reloadAssignments);
        connect(cards_, &CardsPage::copiedToTransmit, this,
                [this](const QString& data, const QString& id) {
                    transmitCopy_ = {id, data};
                    // The shared transmit slot is filled first, so the new content is there when
                    // the sheet is told to show it.
                    tx::copyFromCard(services_.transmitSlot, id.toStdString(),
                                     data.toStdString());
                    if (traceSheet_) traceSheet_->showTransmitSlot();
                });
        // The cards are the live view itself: first below the icons, the box card after them.
        leftColumn_->insertWidget(leftColumn_->indexOf(liveHost_), cards_, 1);
        cardsPlaceholder_->hide();
    }
    // The sources start last, after all connections above are in place, so that no early event is
    // missed. A subscribing page starts the peer side and returns before start(), which belongs to
    // the box.
    if (servers_.subscribes()) {
        hub_->startPeer();
        net_->startSubscribing(hub_);
        return;
    }
    hub_->start();
}

// Undoes showLiveView. The trace sheet lets go of the hub before the hub is finished, so it is not
// left with a pointer to a deleted object.
void MyHomePage::tearDownLive() {
    if (!hub_) return;
    if (traceSheet_) {
        traceSheet_->setHub(nullptr);
        traceSheet_->showBoxInfo(boxRecord_);
    }
    hub_->finish();
    // deleteLater() because this can run inside a signal from the connection, with calls into
    // these objects still on the stack. The pointers are cleared at once, so other methods already
    // see that no live view is up.
    if (cards_) cards_->deleteLater();
    if (live_) live_->deleteLater();
    hub_->deleteLater();
    cards_ = nullptr;
    live_ = nullptr;
    hub_ = nullptr;
    cardsPlaceholder_->show();
}

void MyHomePage::toast(const QString& text) { ShowToast::showToast(text, this, 3); }

// Tells only that a transport is open; whether the box has reported itself is kept in connected_.
bool MyHomePage::hasPort() const { return port_ && port_->hasTransport(); }



QWidget* MyHomePage::openStartActionDialog() { return actions_->openStartAction(); }

QWidget* MyHomePage::openModeDialog() { return actions_->openMode(modeByte_); }

QWidget* MyHomePage::openConnectionModeDialog() { return actions_->openConnectionMode(); }

QWidget* MyHomePage::buildLinScheduler() { return actions_->openLinScheduler(); }

QWidget* MyHomePage::buildLinNad() { return actions_->openLinNad(); }

void MyHomePage::openTraceFile() {
    if (!traceSheet_) {
        toast(QString::fromUtf8(shell::texts::kImportFirst.data()));
        return;
    }
    const QString path = services_.getFilePathAppl(
        QStringLiteral("file"), this, QStringLiteral("load trace file"),
        {QStringLiteral(".csv"), QStringLiteral(".log"), QStringLiteral(".asc")});
    // Takes the same way as a dropped file, so the rules of the drop plan apply here too. An empty
    // path means that there is nothing to load.
    if (!path.isEmpty()) handleDroppedFiles({path});
}

QWidget* MyHomePage::openChannelDialog() {
    return actions_->openChannel([this] {
        if (channelButton_ && channelButton_->isEnabled())
            channelButton_->setToolTip(
                QString::fromStdString(shell::channelText(services_.settings())));
    });
}

void MyHomePage::handleDroppedFiles(const QStringList& paths) {
    // The plan depends on the state at the moment of the drop: whether this is a desktop platform,
    // whether a transport is open, and whether box info has arrived.
    drops_->handle(paths, {util::isDesktop(util::currentHostPlatform()), hasPort(), connected_});
}

// Qt delivers a drop only if the drag was accepted on entry. The kind of file is judged later, by
// the plan.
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

void MyHomePage::buildSnack(const QString& text) {
    // The text is passed twice, as the message and as the text to copy.
    showSnack(this, text, 6, text);
    Q_EMIT snackText(text);
}

// The panel is refreshed in any case, but the record and the infoList signal change only when the
// update returns info. Without a model nothing happens.
void MyHomePage::updateAppBarIconState(std::uint64_t v) {
    if (!model_) return;
    auto info = viz::updateAppBarIconState(
        *model_, v, *icons_, QTime::currentTime().toString("HH:mm:ss").toStdString());
    iconPanel_->refresh();
    if (info) {
        qevRecord_.time = info->time;
        qevRecord_.uid = info->uid;
        QStringList list;
        for (const auto& s : info->list()) list << QString::fromStdString(s);
        Q_EMIT infoList(list);
    }
}

// Serves both the firmware and the application update. The fraction is rounded rather than cut, so
// 0.9996 gives a full bar of 1000.
void MyHomePage::setProgress(double fraction, const QString& text) {
    progress_.show(fraction, text.toStdString());
    progressText_->setText(QString::fromStdString(progress_.text));
    progressBar_->setValue(int(std::lround(progress_.fraction * 1000)));
    progressText_->show();
    progressBar_->show();
}

void MyHomePage::hideProgress() {
    progress_.hide();
    progressText_->hide();
    progressBar_->hide();
}

void MyHomePage::restartAppl(bool resetBox) {
    if (restarting_) return;
    // Set before anything else and not cleared in this method. It blocks a second restart, keeps a
    // closing port from counting as a lost link, and stops attemptReconnect.
    restarting_ = true;
    auto& services = services_;
    auto& store = services.settings();
    store.setDouble(keys::kContextWidth, window()->width());
    store.setDouble(keys::kContextHeigth, window()->height());

    // Nothing is done with the page after context_.restart(), since the restart may replace it.
    auto finish = [this] {
        services_.clearDiagnosticTables();
        if (context_.restart) context_.restart();
    };
    // Without a box reset only the slots are saved. The changed flag stays set, so a later
    // savePendingSettings still writes the settings file.
    if (!resetBox) {
        // The new page restores the slots from the database file: it must hold them first.
        if (store.boolOr(keys::kConfigChanger, false)) saveSlotsToDatabase();
        finish();
        return;
    }
    // Takes finish by value, because the waits end long after restartAppl has returned.
    auto resetTheBox = [this, finish] {
        if (servers_.subscribes()) {
            finish();
            return;
        }
        if (port_) port_->write(link::cmd::resetCommand());
        services_.wait(1000, this, [this, finish] {
            // Only connection type 0 gets the RTS pulse; for the others the restart follows
            // directly after the wait of one second.
            if (port_ && port_->connectionType() == 0) {
                port_->setrts();
                // The RTS pulse ends 20 ms later; the port must outlive it.
                services_.wait(30, this, finish);
                return;
            }
            finish();
        });
    };
    // With changed settings the save comes first and the reset follows at once. Otherwise the
    // reset waits 2 seconds: on connection type 0 the restart then comes after 2000 + 1000 + 30 =
    // 3030 ms, against 1030 ms.
    if (store.boolOr(keys::kConfigChanger, false)) {
        savePendingSettings();
        resetTheBox();
    } else {
        services.wait(2000, this, resetTheBox);
    }
}

// The flag is cleared only after both the settings file and the slots have been dealt with, and a
// second call then returns at once.
void MyHomePage::savePendingSettings() {
    auto& store = services_.settings();
    if (!store.boolOr(keys::kConfigChanger, false)) return;
    services_.saveSettingsFile();
    saveSlotsToDatabase();
    store.setBool(keys::kConfigChanger, false);
}

// The prefix keeps the two lists apart: the same file name selected in both gives "L/name" and
// "C/name", which do not compare equal.
std::string MyHomePage::databaseKey() const {
    auto& store = services_.settings();
    const bool lin = db::isLinVariant(store);
    return std::string(lin ? "L/" : "C/") +
           store.stringOr(db::databaseListKeys(lin).selectedKey, "");
}

void MyHomePage::saveSlotsToDatabase() {
    // Once another database is selected the slots are its own: the shown one got its copy
    // before the switch.
    if (shownDatabase_.empty() || databaseKey() != shownDatabase_) return;
    const std::string err = db::saveSettingTofile(services_.settings(),
                                                  model_ ? int(model_->headers.size()) : -1);
    // An empty string means success. An error goes to the console only, and the caller carries on,
    // so a failed save does not hold up a restart.
    if (!err.empty()) util::consoleLine(err);
}

// Returns null when there is no model, so callers that use the result have to check it.
// Assignments are read again only if the page closes with a change.
PlotElementsWidget* MyHomePage::openAssignmentPage(const QString& title, const QString& slotKey,
                                                   const QString& listName) {
    if (!model_) {
        toast(QString::fromUtf8(shell::texts::kImportFirst.data()));
        return nullptr;
    }
    auto* page = new PlotElementsWidget(model_, services_.settings(), title, slotKey,
                                        listName, this);
    connect(page, &PlotElementsWidget::closedWith, this, [this](bool changed) {
        if (changed) reloadAssignments();
    });
    page->show();
    return page;
}

// Brings bars, hub and cards in line with the settings. The constructor calls it before there is a
// hub, so that part is skipped until a live view exists.
void MyHomePage::reloadAssignments() {
    auto& store = services_.settings();
    bottom_->readAssignments(store, model_.get());
    if (model_) {
        nlohmann::json comments;
        viz::IconPanelState::ValueTables tables;
        // If no comments can be loaded the tables stay empty, and the icons are still read.
        if (db::loadSignalComments(store, comments))
            tables = live::valueTablesFromJson(comments, db::isLinVariant(store));
        icons_->readAssignments(store, *model_, &tables);
    }
    iconPanel_->refresh();
    bottomBar_->refresh();
    if (hub_ && model_) {
        // The hub gets the new assignments before the cards are rebuilt, since the cards were made
        // on top of that hub.
        hub_->setAssignments(live::Assignments::fromSettings(store, *model_));
        if (cards_) {
            cards_->refreshGrid();
            cards_->rebuildViews();
        }
    }
}

void MyHomePage::buildMaintenance() {
    firmware_ = actions_->makeFirmwareUpdate(this);
    connect(firmware_, &FirmwareUpdate::progressChanged, this, &MyHomePage::setProgress);
    connect(firmware_, &FirmwareUpdate::progressHidden, this, &MyHomePage::hideProgress);
    connect(firmware_, &FirmwareUpdate::banner, this, &MyHomePage::showBanner);
    connect(firmware_, &FirmwareUpdate::toast, this,
            [this](const QString& text, int seconds) { ShowToast::showToast(text, this, seconds); });
    connect(firmware_, &FirmwareUpdate::restartRequested, this, [this] { restartAppl(false); });
}

void MyHomePage::showBanner(const QString& text, bool error) {
    // Only errors go to the console as well; other banners are just shown for their 5 seconds.
    if (error) util::consoleLine(text.toStdString());
    showNotice(this, text, 5);
}

ApplicationUpdate* MyHomePage::applicationUpdate() {
    // Made on first use and then kept, so the signals are connected once and later calls return
    // the same object.
    if (!appUpdate_) {
        appUpdate_ = new ApplicationUpdate(services_, this, nullptr, this);
        connect(appUpdate_, &ApplicationUpdate::progressChanged, this, &MyHomePage::setProgress);
        connect(appUpdate_, &ApplicationUpdate::progressHidden, this, &MyHomePage::hideProgress);
        connect(appUpdate_, &ApplicationUpdate::banner, this, &MyHomePage::showBanner);
    }
    return appUpdate_;
}

QWidget* MyHomePage::openWifiDialog() { return actions_->openWifi(); }

PreferencesPage* MyHomePage::openPreferences() {
    // Restarts asked for by the preferences also reset the box, unlike those after loading the
    // demo database or asked for by the firmware update or the hub.
    return actions_->openPreferences([this] { restartAppl(true); });
}

SettingsTransferHost MyHomePage::settingsTransferHost() { return actions_->settingsTransfer(); }

}  // namespace brenox::app
