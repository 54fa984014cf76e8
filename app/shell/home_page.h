#pragma once

// The home page frame: app bar with the actions this build offers, the connection picture, the
// live view, and marked places for the screens that come later. Owns the port.

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <span>

#include "brenox/db/view_model.h"
#include "brenox/link/reconnect.h"
#include "brenox/live/bus_statistics.h"
#include "brenox/live/trace_model.h"
#include "brenox/viz/indicators.h"
#include "brenox/shell/home_state.h"
#include "shell/shell_context.h"

class QLabel;
class QToolButton;
class QCheckBox;
class QFrame;
class QMenu;
class QSplitter;
class QProgressBar;
class QVBoxLayout;
class QTimer;

namespace brenox::app {

class ApplPort;
class BoxChooser;
class BoxConnector;
class LiveConnection;
class NetServices;
class LiveView;
class LiveHub;
class CardsPage;
class IconPanel;
class BottomBar;
class BottomSheet;
class PlotElementsWidget;
class DatabaseImport;
class BottomSheetTraceData;
class ParameterDiagnose;
class DiagnoseDrawer;
class FirmwareUpdate;
class ApplicationUpdate;
class PreferencesPage;
struct SettingsTransferHost;
class HomeActions;
class HomeDropHandler;

class MyHomePage : public QWidget {
    Q_OBJECT
public:
    explicit MyHomePage(ShellContext context, QWidget* parent = nullptr);
    ~MyHomePage() override;

    ApplPort* port() const { return port_; }
    LiveView* liveView() const { return live_; }
    LiveHub* liveHub() const { return hub_; }
    // The trace sheet (null without a database model).
    BottomSheetTraceData* traceSheet() const { return traceSheet_; }
    CardsPage* cardsPage() const { return cards_; }
    // What the card editor copied for the transmit card: identifier and data text.
    const std::pair<QString, QString>& transmitCopy() const { return transmitCopy_; }
    bool connected() const { return connected_; }
    // What the page says about the link: lost, reconnecting, a quiet bus; empty when all is well.
    QString linkStatus() const;
    // The box card's state line (the welcome picture's "ZurazaZur" card).
    QString boxCardText() const;
    // The attempt of the reconnection under way or last made; 0 when none.
    int reconnectAttempt() const { return reconnect_.attempt(); }
    // A network service shows traffic in place of a box.
    bool serverSubscribes() const { return servers_.subscribes(); }
    const shell::ServerSnapshot& serverSnapshot() const { return servers_; }
    // The box information shown by the trace sheet, and the QEV information record.
    const shell::ListAdapterZurazaZur& boxRecord() const { return boxRecord_; }
    const shell::ListAdapterQevInfoProfilString& qevRecord() const { return qevRecord_; }
    // Flash progress at the top of the left column, shown until hidden.
    const shell::ProgressElement& progress() const { return progress_; }
    void setProgress(double fraction, const QString& text);
    void hideProgress();
    const std::shared_ptr<const db::ParameterCanObj>& model() const { return model_; }

    // With CONFIG_CHANGER: writes the settings file and the slot copy in the database file,
    // then clears the flag.
    void savePendingSettings();
    // Restarts the screen tree, first resetting the box when asked.
    void restartAppl(bool resetBox);

    IconPanel* iconPanel() const { return iconPanel_; }
    BottomBar* bottomBar() const { return bottomBar_; }
    viz::IconPanelState& iconState() { return *icons_; }
    viz::BottomBarState& bottomState() { return *bottom_; }
    QMenu* menu() const { return menu_; }
    // "Help": the documentation address when one is set, else the user guide shipped with the
    // program (beside it, or in the installed documentation folder).
    void openHelp();
    static QString userGuidePath();
    // Where the menu opens for its button: below it and inside the window.
    QPoint menuPosition(const QWidget* anchor) const;
    // The import and selection screens of the bus databases.
    DatabaseImport* databaseImport() const { return databases_; }
    QSplitter* splitter() const { return splitter_; }
    // The narrow layout's sheet over the left column (hidden in the wide layout).
    BottomSheet* bottomSheet() const { return sheet_; }
    int columnsMode() const { return columnsMode_; }
    // The side panel frame that the diagnose screens fill.
    QFrame* sidePanel() const { return sidePanel_; }
    // The diagnostic answers' handling and the side panel's list of coding screens.
    ParameterDiagnose* diagnostics() const { return diag_; }
    DiagnoseDrawer* diagnoseDrawer() const { return drawer_; }
    void setSidePanelOpen(bool open);
    // A floating message for 6 s with "copy"; also passed on snackText.
    void buildSnack(const QString& text);
    // Handles files as if dropped on the page, in order.
    void handleDroppedFiles(const QStringList& paths);
    // The app bar's dialogs; each deletes itself when closed.
    QWidget* openStartActionDialog();
    QWidget* openModeDialog();
    QWidget* openConnectionModeDialog();
    QWidget* openChannelDialog();
    // The LIN variant's scheduler and node-address dialogs.
    QWidget* buildLinScheduler();
    QWidget* buildLinNad();
    // Box maintenance and preferences, as the menu opens them.
    FirmwareUpdate* firmware() const { return firmware_; }
    ApplicationUpdate* applicationUpdate();
    QWidget* openWifiDialog();
    PreferencesPage* openPreferences();
    SettingsTransferHost settingsTransferHost();
    // Asks for a trace file (.csv, candump .log, ASC .asc) and loads it into the trace sheet.
    void openTraceFile();
    // The assignment page for one slot; when it closes with a change, the bars and the frame
    // dispatch take the new assignment at once.
    PlotElementsWidget* openAssignmentPage(const QString& title, const QString& slotKey,
                                           const QString& listName);
    // Re-reads the icon and bottom-bar slots (with the database's value tables).
    void reloadAssignments();
    // Called by the home dispatcher with new frame data.
    // Kind 0: field `field` of message `message` for the icons assigned to it.
    void updateAppBarIconState(std::uint64_t v);

Q_SIGNALS:
    // [0, entry, state] for the message cards page.
    void bottomBarCommand(const QList<int>& list);
    // A dropped file whose screen belongs elsewhere (flashing, trace load, settings).
    void droppedFile(int handling, const QString& path);
    // The information list for the trace sheet.
    void infoList(const QStringList& list);
    void snackText(const QString& text);
    void assignmentRequested(const QString& title, const QString& slotKey, const QString& list);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void buildAppBar();
    void buildBody(int linkType);
    void buildTraceSheet();
    QFrame* placeholderFrame(const QString& title, const QString& text);
    void connectPort();
    void onTransportReady();
    void refreshConnectIcon();
    // Colours the app bar's glyphs for the current theme and connection state.
    void retintAppBar();
    void showLiveView();
    // The link closed: the pipeline and its screens go; a new connection builds new ones.
    void tearDownLive();
    // The link went down without our asking: say so, and try again while auto connect is on.
    void onLinkLost();
    void scheduleReconnect();
    void attemptReconnect();
    void setLinkStatus(const QString& text);
    // The slot assignments kept in the selected database file come back into the settings.
    void restoreSlotsOfSelectedDatabase();
    void obtainModel();
    void refreshMenu();
    void applyLayout();
    void buildSidePanel();
    void onSplitMoved();
    void toast(const QString& text);
    bool hasPort() const;
    // The slots of the current variant and channel into the selected database file.
    void saveSlotsToDatabase();
    // The selected database of the variant, as "variant/name", that the model was read from.
    std::string databaseKey() const;
    std::string shownDatabase_;

    ShellContext context_;
    AppServices& services_;

    ApplPort* port_ = nullptr;
    std::unique_ptr<BoxChooser> chooser_;
    // The port and connector belong to the live connection.
    LiveConnection* connection_ = nullptr;
    BoxConnector* connector_ = nullptr;
    HomeActions* actions_ = nullptr;
    std::unique_ptr<HomeDropHandler> drops_;
    NetServices* net_ = nullptr;
    DatabaseImport* databases_ = nullptr;
    std::shared_ptr<const db::ParameterCanObj> model_;
    QPointer<LiveView> live_;
    // Owned by this page (children), deleted together in tearDownLive().
    LiveHub* hub_ = nullptr;
    CardsPage* cards_ = nullptr;
    // The trace sheet's model outlives connections; the sheet replaces its placeholder.
    std::shared_ptr<live::TraceModel> trace_;
    BottomSheetTraceData* traceSheet_ = nullptr;
    QWidget* tracePlace_ = nullptr;
    std::pair<QString, QString> transmitCopy_;
    link::ReconnectPlan reconnect_;
    QTimer* reconnectTimer_ = nullptr;
    bool reconnecting_ = false;
    QLabel* linkStatus_ = nullptr;
    QLabel* boxCardState_ = nullptr;
    QString boxCardBase_;
    QWidget* liveHost_ = nullptr;
    QFrame* cardsPlaceholder_ = nullptr;
    QLabel* progressText_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    shell::ServerSnapshot servers_;
    shell::ListAdapterZurazaZur boxRecord_;
    shell::ListAdapterQevInfoProfilString qevRecord_;
    shell::ProgressElement progress_;
    QToolButton* connectButton_ = nullptr;
    QToolButton* busButton_ = nullptr;
    QToolButton* channelButton_ = nullptr;
    QFrame* appBar_ = nullptr;
    QLabel* cardsInfoTitle_ = nullptr;
    QLabel* cardsInfoText_ = nullptr;
    QCheckBox* themeSwitch_ = nullptr;
    QLabel* welcomeHint_ = nullptr;
    QWidget* welcomeLogo_ = nullptr;
    QLabel* title_ = nullptr;
    QMenu* menu_ = nullptr;
    IconPanel* iconPanel_ = nullptr;
    BottomBar* bottomBar_ = nullptr;
    // Shared with the live session, which updates them per frame; the page draws them.
    std::shared_ptr<viz::IconPanelState> icons_ = std::make_shared<viz::IconPanelState>();
    std::shared_ptr<viz::BottomBarState> bottom_ = std::make_shared<viz::BottomBarState>();
    int modeByte_ = 0;
    int columnsMode_ = 4;
    int layoutMode_ = -1;  // 1 split view, 0 sheet
    QWidget* body_ = nullptr;
    QVBoxLayout* leftColumn_ = nullptr;
    BottomSheet* sheet_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QWidget* rightPane_ = nullptr;
    QFrame* sidePanel_ = nullptr;
    ParameterDiagnose* diag_ = nullptr;
    DiagnoseDrawer* drawer_ = nullptr;
    bool connected_ = false;
    bool restarting_ = false;
    FirmwareUpdate* firmware_ = nullptr;
    ApplicationUpdate* appUpdate_ = nullptr;
    void buildMaintenance();
    void showBanner(const QString& text, bool error);
};

}  // namespace brenox::app
