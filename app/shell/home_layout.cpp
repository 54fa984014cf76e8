/*
 * Builds the home page's body and keeps it fitted to the window. buildBody makes a scrolled left
 * column and a right pane in a splitter, plus a hidden bottom sheet, and has to run before
 * buildTraceSheet, which puts the trace sheet into the right pane once there is a model.
 * applyLayout moves that one right pane between splitter and sheet when the window width crosses
 * the limit set by shell::splitLayout, and layoutMode_ remembers which of the two holds it.
 */
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

#include "app_services.h"
#include "brenox/settings/settings_store.h"
#include "brenox/shell/home_app_bar.h"
#include "brenox/shell/home_texts.h"
#include "diag/diagnose_drawer.h"
#include "link/appl_port.h"
#include "live/live_hub.h"
#include "live/live_view.h"
#include "live/trace_sheet.h"
#include "shell/home_page.h"
#include "viz/home_bars.h"
#include "viz/icon_panel.h"
#include "widgets/bottom_sheet.h"
#include "widgets/decor.h"
#include "widgets/show_toast.h"

// The home page's body: the scrolled left column, the right pane, and how they share the window.

namespace brenox::app {

namespace {

// What the user needs to know where a screen has nothing to show yet.
QFrame* infoFrame(const QString& title, const QString& text, QWidget* parent,
                  QLabel** titleLabel = nullptr, QLabel** textLabel = nullptr) {
    auto* frame = new QFrame(parent);
    frame->setObjectName("infoFrame");
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(18, 14, 18, 14);
    auto* t = new QLabel(title, frame);
    t->setObjectName("infoTitle");
    auto* l = new QLabel(text, frame);
    l->setObjectName("infoText");
    l->setWordWrap(true);
    v->addWidget(t);
    v->addWidget(l);
    // Callers that want to change the texts later pass pointers to receive the labels. The labels
    // are children of the frame and go away with it.
    if (titleLabel) *titleLabel = t;
    if (textLabel) *textLabel = l;
    // As tall as its text: a frame that fills the column would look like an empty screen.
    frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    return frame;
}

// Passes the length along, so the view needs no terminating zero.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), int(s.size())); }

QFrame* smallCard(const QString& title, const QString& sub, QWidget* parent,
                  QLabel** subLabel = nullptr) {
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
    if (subLabel) *subLabel = s;
    return c;
}

}  // namespace

QFrame* MyHomePage::placeholderFrame(const QString& title, const QString& text) {
    return infoFrame(title, text, this);
}

// Dereferences icons_ and bottom_ and casts the page's layout to QVBoxLayout, so all three must be
// set up before this runs. A link type of 0 picks the USB texts, any other value the Wi-Fi ones.
void MyHomePage::buildBody(int linkType) {
    auto& store = services_.settings();
    body_ = new QWidget(this);
    body_->setObjectName("homeBody");
    auto* bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(body_);
    splitter_->setObjectName("homeSplit");
    // With the minimum width of 200 on both panes, this keeps the user from dragging either one
    // away entirely.
    splitter_->setChildrenCollapsible(false);
    auto* leftScroll = new QScrollArea(splitter_);
    leftScroll->setObjectName("homeLeftScroll");
    // Makes the column follow the width of the viewport; otherwise it would keep the size of its
    // own hint.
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
    leftColumn_ = left;
    left->setContentsMargins(20, 18, 10, 18);
    left->setSpacing(16);

    // Flash progress: only while an update runs.
    progressText_ = new QLabel(leftPane);
    progressText_->setObjectName("progressText");
    progressBar_ = new QProgressBar(leftPane);
    // The bar counts in thousandths: setProgress turns a fraction of 0.5 into 500.
    progressBar_->setRange(0, 1000);
    progressBar_->setTextVisible(false);
    progressText_->hide();
    progressBar_->hide();
    left->addWidget(progressText_);
    left->addWidget(progressBar_);

    // The link's state in words: lost, reconnecting, or a quiet bus.
    linkStatus_ = new QLabel(leftPane);
    linkStatus_->setObjectName("linkStatus");
    linkStatus_->setWordWrap(true);
    linkStatus_->hide();
    left->addWidget(linkStatus_);

    // The welcome logo: shown while no transport is open.
    welcomeLogo_ = new QWidget(leftPane);
    welcomeLogo_->setObjectName("welcomeLogo");
    auto* picture = new QHBoxLayout(welcomeLogo_);
    picture->setContentsMargins(0, 0, 0, 0);
    picture->setSpacing(12);
    picture->addWidget(smallCard("Brenox", "application", this));
    picture->addWidget(new LineAnimated(QColor(0x4C, 0xAF, 0x50), this), 1);
    boxCardBase_ = linkType == 0 ? "USB serial link" : "Wi-Fi";
    // The bare link text is kept in boxCardBase_ so that setLinkStatus can append a state to it
    // and later return to it.
    auto* boxCard = smallCard("ZurazaZur", boxCardBase_, this, &boxCardState_);
    boxCardState_->setWordWrap(true);
    picture->addWidget(boxCard);
    left->addWidget(welcomeLogo_);
    // A subscribing service shows traffic without a box: nothing to connect.
    welcomeLogo_->setVisible(!servers_.subscribes());

    // Works on the same icons_ that showLiveView passes on when it makes the hub, so a repaint
    // only needs a refresh() of the panel.
    iconPanel_ = new IconPanel(*icons_, store, this);
    connect(iconPanel_, &IconPanel::message, this, &MyHomePage::toast);
    connect(iconPanel_, &IconPanel::openAssignment, this, &MyHomePage::assignmentRequested);
    left->addWidget(iconPanel_);

    // Holds just the hint until showLiveView adds the live view to its layout. Its place in the
    // column also marks where the cards are inserted.
    liveHost_ = new QWidget(this);
    auto* liveLayout = new QVBoxLayout(liveHost_);
    liveLayout->setContentsMargins(0, 0, 0, 0);
    welcomeHint_ = new QLabel(
        linkType == 0 ? "Press USB icon above to connect." : "Press Wifi icon above to connect.",
        liveHost_);
    welcomeHint_->setObjectName("muted");
    welcomeHint_->setAlignment(Qt::AlignCenter);
    liveLayout->addWidget(welcomeHint_);
    welcomeHint_->setVisible(!servers_.subscribes());
    left->addWidget(liveHost_);
    // The label pointers are kept because obtainModel replaces both texts when no database can be
    // read.
    cardsPlaceholder_ = infoFrame(q(shell::texts::kNoBoxTitle),
                                  q(linkType == 0 ? shell::texts::kNoBoxUsb
                                                  : shell::texts::kNoBoxWifi),
                                  this, &cardsInfoTitle_, &cardsInfoText_);
    cardsPlaceholder_->setObjectName("noBoxCard");
    // Subscribing, the traffic comes from the network: there is no box to connect.
    cardsPlaceholder_->setVisible(!servers_.subscribes());
    // The stretch gives this row the free height of the column, while AlignTop keeps the card
    // itself at the top of it.
    left->addWidget(cardsPlaceholder_, 1, Qt::AlignTop);
    rightPane_ = new QWidget(splitter_);
    auto* right = new QVBoxLayout(rightPane_);
    right->setContentsMargins(10, 18, 20, 18);
    rightPane_->setMinimumWidth(200);
    bottomBar_ = new BottomBar(*bottom_, this);
    connect(bottomBar_, &BottomBar::message, this, &MyHomePage::toast);
    // port_ is set only after buildBody has returned, so the lambda looks it up at each press
    // instead of capturing its value here.
    connect(bottomBar_, &BottomBar::command, this, [this](const QString& c) {
        if (port_) port_->write(c.toStdString());
    });
    // Passed on as a signal of the page because there is no hub yet; showLiveView connects the
    // signal to each hub it makes.
    connect(bottomBar_, &BottomBar::toCards, this, &MyHomePage::bottomBarCommand);
    connect(bottomBar_, &BottomBar::openAssignment, this, &MyHomePage::assignmentRequested);
    right->addWidget(bottomBar_);
    // Shown only while subscribing without a database: the peer's lines name messages that only
    // a database can tell.
    auto* trace = infoFrame(q(shell::texts::kNoDatabaseTitle), q(shell::texts::kTraceWaits), this);
    trace->setObjectName("traceWaits");
    // Takes what the bottom bar leaves, so the bar stays whole in the sheet at its smallest.
    trace->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    right->addWidget(trace, 1);
    // Remembered as the marker for the row in which buildTraceSheet inserts the trace sheet.
    tracePlace_ = trace;
    // The left column must come first: onSplitMoved takes size 0 for the left column and size 1
    // for the right pane.
    splitter_->addWidget(leftScroll);
    splitter_->addWidget(rightPane_);
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { onSplitMoved(); });
    bodyLayout->addWidget(splitter_);
    static_cast<QVBoxLayout*>(layout())->addWidget(body_, 1);
    // A child of body_ that is not added to its layout, so it can lie over the splitter.
    // applyLayout makes up for the covered strip with a larger bottom margin in the left column.
    sheet_ = new BottomSheet(shell::kSheetFraction, body_);
    sheet_->hide();
}

// Without a model, or when the sheet already exists, a call changes nothing.
void MyHomePage::buildTraceSheet() {
    if (!model_ || traceSheet_) return;
    auto& services = services_;
    // Kept in trace_ so that showLiveView can pass the same trace model on when it makes the hub.
    trace_ = LiveHub::makeTraceModel(services.settings(), model_.get());
    TraceSheetDeps deps;
    deps.store = &services.settings();
    deps.services = &services;
    deps.model = model_;
    deps.trace = trace_;
    // The same slot that copying from a card fills, so the sheet needs no copy of its own.
    deps.slot = &services.transmitSlot;
    // These callbacks read the page's state when called, since port and connection come and go
    // while the sheet stays.
    deps.hasPort = [this] { return hasPort(); };
    deps.send = [this](const std::string& command) {
        if (port_) port_->write(command);
    };
    // connected_ turns true only when box info arrives, which is later than the open transport
    // that hasPort reports.
    deps.liveRunning = [this] { return connected_; };
    // At the narrow layout's smallest sheet the trace sheet scrolls instead of squeezing its
    // rows onto each other.
    auto* scroll = new QScrollArea(rightPane_);
    scroll->setObjectName("traceSheetScroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(
        "QScrollArea#traceSheetScroll, QScrollArea#traceSheetScroll > QWidget > "
        "QWidget { background: transparent; }");
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    traceSheet_ = new BottomSheetTraceData(std::move(deps), scroll);
    // This minimum is what makes the area scroll: in a pane 300 pixels high the sheet stays at 420
    // and a vertical scroll bar covers the rest.
    traceSheet_->setMinimumHeight(420);
    scroll->setWidget(traceSheet_);
    connect(
        traceSheet_, &BottomSheetTraceData::toast, this,
        [this](const QString& text, int seconds) { ShowToast::showToast(text, this, seconds); });
    // The sheet can switch to another trace model. Following it here gives the next hub the
    // current one.
    connect(traceSheet_, &BottomSheetTraceData::traceModelReplaced, this,
            [this](const std::shared_ptr<live::TraceModel>& model) { trace_ = model; });
    connect(traceSheet_, &BottomSheetTraceData::notice, this,
            [this](const QString& text) { showNotice(this, text, 7); });
    auto* right = static_cast<QVBoxLayout*>(rightPane_->layout());
    // Inserting at the placeholder's index puts the sheet in that row, below the bottom bar, and
    // the placeholder is then hidden.
    right->insertWidget(right->indexOf(tracePlace_), scroll, 1);
    tracePlace_->hide();
}

// The checks on title_ and sidePanel_ allow for a resize before those widgets exist. An open side
// panel is opened again just to recompute its geometry for the new size.
void MyHomePage::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (title_) title_->setText(QString::fromStdString(shell::appBarTitle(window()->width())));
    if (sidePanel_ && sidePanel_->isVisible()) setSidePanelOpen(true);
    applyLayout();
}

// Hands diag_ to the drawer, so that must exist first. The panel is in no layout; setSidePanelOpen
// places it over the page.
void MyHomePage::buildSidePanel() {
    sidePanel_ = new QFrame(this);
    sidePanel_->setObjectName("sidePanel");
    sidePanel_->setAutoFillBackground(true);
    auto* v = new QVBoxLayout(sidePanel_);
    drawer_ = new DiagnoseDrawer(diag_, services_.settings(), sidePanel_);
    connect(drawer_, &DiagnoseDrawer::closeRequested, this, [this] { setSidePanelOpen(false); });
    v->addWidget(drawer_, 1);
    auto* version = new QLabel(QString::fromStdString(shell::sidePanelVersionText()), sidePanel_);
    version->setObjectName("sidePanelVersion");
    v->addWidget(version, 0, Qt::AlignLeft | Qt::AlignBottom);
    sidePanel_->hide();
}

void MyHomePage::setSidePanelOpen(bool open) {
    // Below the app bar, whose drawer button opens and closes the panel.
    const int top = body_ ? body_->y() : 0;
    // Reaches from the top of the body to the bottom of the page: with the body at 50 and a page
    // height of 800 the panel is 750 high.
    sidePanel_->setGeometry(0, top, shell::sidePanelWidth(window()->width()), height() - top);
    sidePanel_->setVisible(open);
    if (open) sidePanel_->raise();
}

// Runs on every resize. The column's margins are set each time, but the pane is moved only when
// the mode changes; otherwise each resize would put the split back to its stored weight.
void MyHomePage::applyLayout() {
    if (!splitter_) return;
    const bool wide = shell::splitLayout(window()->width());
    const bool shown = model_ || servers_.subscribes();
    // The column can scroll its last part out from under the sheet at its smallest.
    int under = !wide && shown ? sheet_->minimumSheetHeight() : 0;
    leftColumn_->setContentsMargins(20, 18, wide ? 10 : 20, 18 + under);
    const int mode = wide ? 1 : 0;
    if (mode == layoutMode_) return;
    layoutMode_ = mode;
    // The same right pane (bottom bar and trace sheet) moves between the split view and the
    // sheet, so nothing it shows is rebuilt.
    if (wide) {
        // The sheet gives the pane up before the splitter takes it. Adding it to the splitter puts
        // it last, so it is index 1 again.
        sheet_->takeContent();
        sheet_->hide();
        splitter_->addWidget(rightPane_);
        rightPane_->setVisible(shown);
        rightPane_->layout()->setContentsMargins(10, 18, 20, 18);
        double w = shell::readSplitWeight(services_.settings());
        columnsMode_ = viz::columnsModeFor(w);
        int total = std::max(splitter_->width(), 2);
        // The right size is the remainder, so rounding loses no pixel: a total of 1001 and a
        // weight of 0.333 give 333 and 668.
        splitter_->setSizes({int(total * w), total - int(total * w)});
    } else {
        // The sheet takes the pane over from the splitter. columnsMode_ is not touched here, so
        // the icon panel keeps the mode set last.
        sheet_->setContent(rightPane_);
        sheet_->setVisible(shown);
        rightPane_->layout()->setContentsMargins(12, 0, 12, 8);
    }
    iconPanel_->setColumnsMode(columnsMode_);
}

void MyHomePage::onSplitMoved() {
    // Only in the wide layout do the two sizes describe the left column and the right pane.
    if (layoutMode_ != 1) return;
    auto sizes = splitter_->sizes();
    // value() yields 0 for a missing entry, and the check on the total comes before the division.
    // Sizes of 600 and 400 are stored as 0.6.
    int total = sizes.value(0) + sizes.value(1);
    if (total <= 0) return;
    columnsMode_ =
        shell::storeSplitWeight(services_.settings(), double(sizes[0]) / total,
                                window()->width(), window()->height());
    iconPanel_->setColumnsMode(columnsMode_);
}

}  // namespace brenox::app
