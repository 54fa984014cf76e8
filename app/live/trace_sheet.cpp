/*
 * Builds the trace sheet's header, information pager, tool bar and grid, and turns button presses
 * into calls on the shared trace model. A handler changes that model first and then calls
 * redraw(), which reloads the grid and lets updateButtons() derive button visibility, glyphs and
 * the filter row from the model's state. While a hub is set, its tick takes the same path whenever
 * the hub reports new trace data. Stepping and going to a time need a paused trace, and pausing or
 * browsing drops the grid's sort. Display choices such as the time and scroll mode are written to
 * the settings store as they change.
 */
#include "live/trace_sheet.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "brenox/db/database_selection.h"
#include "brenox/link/protocol_texts.h"
#include "brenox/live/trace_grid_view.h"
#include "brenox/live/trace_sheet_texts.h"
#include "brenox/settings/keys.h"
#include "brenox/shell/home_app_bar.h"
#include "brenox/settings/settings_store.h"
#include "brenox/tx/transmit_editor.h"
#include "brenox/tx/transmit_slot.h"
#include "brenox/tx/tx_texts.h"
#include "live/live_hub.h"
#include "live/trace_dialogs.h"
#include "live/trace_grid.h"
#include "tx/transmit_card.h"
#include "viz/home_bars.h"
#include "widgets/drawn_glyphs.h"
#include "widgets/page_dots.h"

namespace brenox::app {

namespace keys = settings::keys;
namespace ltx = live::texts;

namespace {

// The length is passed along because a string_view need not end in a null character.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

constexpr int kLongPressMs = 500;
constexpr int kPagerMoveMs = 500;

// A tap runs `tap`; holding the button for 500 ms runs `hold` instead.
void onTapOrHold(QToolButton* b, std::function<void()> tap, std::function<void()> hold) {
    // The timer is a child of the button and dies with it. A 300 ms press stops the timer on
    // release, so the click runs `tap`. A 600 ms press times out at 500 ms, runs `hold` and sets
    // the flag, and the click that follows the release does nothing.
    auto* timer = new QTimer(b);
    timer->setSingleShot(true);
    timer->setInterval(kLongPressMs);
    // The flag is shared because the three lambdas outlive this function and must see the same
    // value.
    auto held = std::make_shared<bool>(false);
    // Each press resets the flag. A hold that ends with the pointer off the button gives no click,
    // and the flag left behind would otherwise swallow the next tap.
    QObject::connect(b, &QToolButton::pressed, timer, [timer, held] {
        *held = false;
        timer->start();
    });
    QObject::connect(timer, &QTimer::timeout, b, [held, hold] {
        *held = true;
        hold();
    });
    // Qt emits released before clicked, so the timer is already stopped when the click looks at
    // the flag.
    QObject::connect(b, &QToolButton::released, timer, &QTimer::stop);
    QObject::connect(b, &QToolButton::clicked, b, [held, tap] {
        if (!*held) tap();
    });
}

}  // namespace

// The store, slot and trace are dereferenced here and must not be null, while the port hooks and
// the database model may be empty. The order counts: setInfoCollapsed() needs the arrow and the
// info pages, and updateButtons(), reached through redraw(), needs the tool bar and the grid.
BottomSheetTraceData::BottomSheetTraceData(TraceSheetDeps deps, QWidget* parent)
    : QFrame(parent), deps_(std::move(deps)) {
    setObjectName("traceSheet");
    tx::initChannel(*deps_.slot, *deps_.store);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    v->addWidget(buildHeader());
    v->addWidget(buildInfoPager());
    v->addWidget(buildToolBar());
    grid_ = new TraceGrid(deps_.trace->options().row.lin, this);
    grid_->model()->setTraceModel(deps_.trace);
    v->addWidget(grid_, 1);

    auto& store = *deps_.store;
    // The stored width is applied before the connection below exists, so setting it cannot write a
    // value back to the store.
    grid_->setDataColumnWidth(live::dataColumnWidth(store.intOr(keys::kMessageIdData, 240),
                                                    shell::windowSizeSetting(store, keys::kContextWidth, 1440)));
    grid_->showAlternatives(deps_.trace->options().deltaTime, deps_.trace->ascii());
    connect(grid_, &TraceGrid::dataColumnResized, this,
            [this](int w) { deps_.store->setInt(keys::kMessageIdData, w); });
    // While the trace runs, a cleared filter needs no action here. When it is paused, the model is
    // refreshed before the grid takes its rows again from the first page.
    connect(grid_, &TraceGrid::filtersCleared, this, [this] {
        if (!paused()) return;
        deps_.trace->refresh(true);
        redraw(true);
    });
    setInfoCollapsed(store.boolOr(keys::kOpacityBottomSheet, false));

    // The search finds the buttons that exist now, so it has to follow the build calls. A button
    // added later would get no delayed tooltip unless it is passed to watch() itself.
    auto* tips = new DelayedTooltip(shell::kActionTooltipDelayMs, this);
    for (auto* b : findChildren<QToolButton*>())
        if (!b->toolTip().isEmpty()) tips->watch(b);
    retint();
    redraw(true);
}

BottomSheetTraceData::~BottomSheetTraceData() {
    // A worker still running answers into nothing; its copies are its own.
    for (QFutureWatcherBase* w : {static_cast<QFutureWatcherBase*>(filterWatch_),
                                  static_cast<QFutureWatcherBase*>(loadWatch_),
                                  static_cast<QFutureWatcherBase*>(saveWatch_),
                                  static_cast<QFutureWatcherBase*>(indexWatch_)})
        if (w) w->disconnect(this);
    // Disconnecting drops an answer but does not stop the work. The re-filter is the one worker
    // with a cancel flag in this class, and the flag is shared so that it can outlive the sheet.
    if (indexCancel_) indexCancel_->store(true);
}

// The glyph name is kept as a property and no icon is set here. The button stays without a picture
// until retint() next runs. The tooltip is also the key by which button() finds it.
QToolButton* BottomSheetTraceData::toolButton(const QString& tip, const QString& glyph) {
    auto* b = new QToolButton(this);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setProperty("glyph", glyph);
    b->setAutoRaise(true);
    b->setIconSize(QSize(20, 20));
    return b;
}

// Compares the full tooltip text and returns the first match, or null. The search goes through
// nested children too, including the grid's, so two buttons with the same tooltip cannot be told
// apart.
QToolButton* BottomSheetTraceData::button(const QString& tooltip) const {
    for (auto* b : findChildren<QToolButton*>())
        if (b->toolTip() == tooltip) return b;
    return nullptr;
}

QWidget* BottomSheetTraceData::buildHeader() {
    auto* w = new QWidget(this);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(4, 0, 4, 0);
    auto* title = new QLabel(qs(ltx::kInformations), w);
    title->setObjectName("cardTitle");
    h->addWidget(title);
    h->addStretch(1);
    arrow_ = toolButton(QStringLiteral("show or hide the information pages"), "up");
    connect(arrow_, &QToolButton::clicked, this, [this] { setInfoCollapsed(!collapsed_); });
    auto* del = toolButton(qs(tx::texts::kTooltipDelete), "delete");
    connect(del, &QToolButton::clicked, this, &BottomSheetTraceData::deleteDynamic);
    auto* send = toolButton(QStringLiteral("send the Transmit Message"), "send");
    send->setObjectName("transmitSend");
    connect(send, &QToolButton::clicked, this, &BottomSheetTraceData::sendTransmit);
    for (auto* b : {arrow_, del, send}) h->addWidget(b);
    return w;
}

// The order of addWidget() fixes the page numbers: 0 is the transmit card and 1 the box card. The
// dots and the box information handler in setHub() use these numbers directly.
QWidget* BottomSheetTraceData::buildInfoPager() {
    info_ = new QWidget(this);
    auto* v = new QVBoxLayout(info_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    pager_ = new QStackedWidget(info_);
    transmit_ = new TransmitCard(*deps_.slot, deps_.trace->options().row.lin, pager_);
    transmit_->setProperty("class", "card");
    connect(transmit_, &TransmitCard::toast, this, &BottomSheetTraceData::toast);
    pager_->addWidget(transmit_);

    auto* box = new QFrame(pager_);
    box->setObjectName("boxCard");
    auto* bv = new QGridLayout(box);
    bv->setContentsMargins(12, 8, 12, 8);
    bv->setVerticalSpacing(2);
    auto* boxTitle = new QLabel(qs(ltx::kBoxCardTitle), box);
    boxTitle->setObjectName("cardTitle");
    bv->addWidget(boxTitle, 0, 0, 1, 2);
    const std::string_view labels[] = {ltx::kMac, ltx::kNvsMemory, ltx::kHwVersion,
                                       ltx::kSwVersion};
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(qs(labels[i]), box);
        label->setObjectName("muted");
        boxValues_[std::size_t(i)] = new QLabel(box);
        boxValues_[std::size_t(i)]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Row 0 holds the title. Entries 0 and 1 take rows 1 and 2 with the label left of its
        // value. Entries 2 and 3 put their labels in row 3, columns 0 and 1, and their values
        // below in row 4.
        if (i < 2) {
            bv->addWidget(label, 1 + i, 0);
            bv->addWidget(boxValues_[std::size_t(i)], 1 + i, 1);
        } else {
            // The two versions over their values, side by side.
            bv->addWidget(label, 3, i - 2);
            bv->addWidget(boxValues_[std::size_t(i)], 4, i - 2);
        }
    }
    bv->setColumnStretch(1, 1);
    pager_->addWidget(box);
    // A default box fills the value labels until real information arrives.
    showBoxInfo({});
    v->addWidget(pager_);
    dots_ = new PageDots(info_);
    dots_->setCount(2);
    connect(dots_, &PageDots::pageClicked, this, [this](int page) {
        dots_->moveTo(page, true);
        // The page changes when the dot arrives.
        QTimer::singleShot(kPagerMoveMs, this, [this, page] { pager_->setCurrentIndex(page); });
    });
    v->addWidget(dots_, 0, Qt::AlignHCenter);
    return info_;
}

QWidget* BottomSheetTraceData::buildToolBar() {
    auto* w = new QWidget(this);
    w->setObjectName("traceToolBar");
    auto* title = new QLabel(qs(ltx::kDataTrace), w);
    title->setObjectName("cardTitle");
    filter_ = toolButton(qs(ltx::kTipFilter), "filter");
    connect(filter_, &QToolButton::clicked, this, [this] { openFilterDialog(); });
    auto* time = toolButton(qs(ltx::kTipTimeMode), "time");
    connect(time, &QToolButton::clicked, this, &BottomSheetTraceData::toggleTimeMode);
    auto* scroll = toolButton(qs(ltx::kTipScrollMode), "scroll");
    connect(scroll, &QToolButton::clicked, this, &BottomSheetTraceData::toggleScrollMode);
    auto* hex = toolButton(qs(ltx::kTipHexAscii), "hexAscii");
    connect(hex, &QToolButton::clicked, this, &BottomSheetTraceData::toggleAscii);
    save_ = toolButton(qs(ltx::kTipSave), "save");
    connect(save_, &QToolButton::clicked, this, &BottomSheetTraceData::saveTrace);
    auto* clear = toolButton(qs(ltx::kTipClear), "clear");
    connect(clear, &QToolButton::clicked, this, &BottomSheetTraceData::clearTrace);
    runPause_ = toolButton(qs(ltx::kTipRunPause), "pause");
    connect(runPause_, &QToolButton::clicked, this, &BottomSheetTraceData::togglePause);
    stepDown_ = toolButton(qs(ltx::kTipStepDown), "stepDown");
    onTapOrHold(
        stepDown_, [this] { stepDown(false); }, [this] { stepDown(true); });
    stepUp_ = toolButton(qs(ltx::kTipStepUp), "stepUp");
    onTapOrHold(
        stepUp_, [this] { stepUp(false); }, [this] { stepUp(true); });
    goTo_ = toolButton(qs(ltx::kTipGoToTime), "goto");
    connect(goTo_, &QToolButton::clicked, this, [this] { openGoToTime(); });

    QWidget* const items[] = {filter_, time,      scroll,    hex,     save_,
                              clear,   runPause_, stepDown_, stepUp_, goTo_};
    // A narrow window puts the buttons on several lines.
    const bool wrap = shell::windowSizeSetting(*deps_.store, keys::kContextWidth, 1440) <= 600;
    auto* g = new QGridLayout(w);
    g->setContentsMargins(4, 0, 4, 0);
    g->setHorizontalSpacing(2);
    g->addWidget(title, 0, 0);
    // With a window width of 600 or less there are five buttons to a line, so item 7 (stepDown_)
    // lands in row 1, column 3. Wider windows put all ten in row 0. The width is read once, while
    // building, so a later resize does not move the buttons.
    const int perLine = wrap ? 5 : int(std::size(items));
    for (int i = 0; i < int(std::size(items)); ++i)
        g->addWidget(items[i], i / perLine, 1 + i % perLine);
    // The empty column after the last button takes the spare width and keeps the buttons together
    // on the left.
    g->setColumnStretch(perLine + 1, 1);
    return w;
}

// The old hub is disconnected first, so setting the same hub twice does not run the tick handler
// twice. Null leaves the sheet showing the trace without live ticks. The member is a QPointer and
// turns null by itself if the hub is destroyed.
void BottomSheetTraceData::setHub(LiveHub* hub) {
    if (hub_) hub_->disconnect(this);
    hub_ = hub;
    if (!hub) return;
    connect(hub, &LiveHub::repaintTick, this, &BottomSheetTraceData::onTick);
    // value(0) gives an empty string for an empty list, so such a row is ignored like one of
    // another kind. A matching row brings the box page to the front.
    connect(hub, &LiveHub::qevInfo, this, [this](const QStringList& row) {
        if (row.value(0) != QLatin1String("QEVINFODATA")) return;
        dots_->moveTo(1, true);
        QTimer::singleShot(kPagerMoveMs, this, [this] { pager_->setCurrentIndex(1); });
    });
}

// The texts must come as at least four entries, in the order of the labels in buildInfoPager():
// MAC, NVS memory, hardware version, software version.
void BottomSheetTraceData::showBoxInfo(const shell::ListAdapterZurazaZur& box) {
    const auto texts = box.texts();
    for (std::size_t i = 0; i < 4; ++i) boxValues_[i]->setText(QString::fromStdString(texts[i]));
}

void BottomSheetTraceData::showTransmitSlot() { transmit_->showSlot(); }

void BottomSheetTraceData::onTick() {
    if (!hub_) return;
    // New trace data also takes the grid back to its first page. The return skips the check below
    // because redraw() has already updated the buttons.
    if (hub_->takeTraceDirty()) {
        redraw(true);
        return;
    }
    // The save button is out of step when it is hidden although saving is possible, or shown
    // although it is not; both make the two values equal. isHidden() is used because isVisible()
    // is also false whenever a parent is hidden.
    const auto& t = *deps_.trace;
    // New identifiers and new full blocks change the filter and save buttons.
    if (t.identifiers().size() != idCount_ || save_->isHidden() == t.saveAvailable())
        updateButtons();
}

// The page is set before the reload, so the rows are fetched for the page that will show. Passing
// false keeps the current page, for changes that alter how cells read and not which rows there
// are.
void BottomSheetTraceData::redraw(bool firstPage) {
    if (firstPage) grid_->model()->view().setPage(0);
    grid_->model()->reload();
    updateButtons();
}

// Everything is derived from the model, so calling this again does no harm. It remembers the
// identifier count that onTick() compares with, and it ends in retint() because a changed glyph
// property alone does not change an icon.
void BottomSheetTraceData::updateButtons() {
    const auto& t = *deps_.trace;
    idCount_ = t.identifiers().size();
    const bool p = t.paused();
    save_->setVisible(t.saveAvailable());
    stepDown_->setVisible(p);
    stepUp_->setVisible(p);
    goTo_->setVisible(p);
    runPause_->setProperty("glyph", p ? "play" : "pause");
    filter_->setProperty("glyph", t.filterButtonState() ? "filterOff" : "filter");
    grid_->setFilterRowVisible(p);
    // The indicator shows while either the model reports loading or one of the sheet's own workers
    // is busy.
    grid_->setLoading(t.loading() || working());
    retint();
}

// Goes through the child buttons instead of the members, so it also works before the buttons are
// built. Buttons without a glyph property keep their own icon.
void BottomSheetTraceData::retint() {
    const QColor c = palette().color(QPalette::ButtonText);
    for (auto* b : findChildren<QToolButton*>()) {
        const QString g = b->property("glyph").toString();
        if (!g.isEmpty()) b->setIcon(drawnGlyph(g, c));
    }
}

void BottomSheetTraceData::changeEvent(QEvent* e) {
    QFrame::changeEvent(e);
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) retint();
}

// Also runs from the constructor with the stored value, which it then writes back unchanged.
void BottomSheetTraceData::setInfoCollapsed(bool collapsed) {
    collapsed_ = collapsed;
    info_->setVisible(!collapsed);
    arrow_->setProperty("glyph", collapsed ? "down" : "up");
    deps_.store->setBool(keys::kOpacityBottomSheet, collapsed);
    retint();
}

void BottomSheetTraceData::togglePause() {
    auto& t = *deps_.trace;
    if (t.paused()) {
        // The model runs again before the fields are cleared. If clearing them raises
        // filtersCleared, its handler finds the trace no longer paused and skips a needless
        // refresh.
        t.run();
        // The filter row goes away and with it the filters it held.
        for (std::size_t c = 0; c < live::kGridColumnCount; ++c)
            if (auto* f = grid_->filterField(static_cast<live::GridColumnId>(c))) f->clear();
        grid_->model()->view().clearFilters();
        t.setColumnFilter(nullptr);
    } else {
        // A sort chosen while running is dropped before the paused rows are shown. Section -1
        // removes the sort arrow from the header, which would otherwise still claim an order.
        grid_->model()->clearSort();
        grid_->table()->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        t.pause();
    }
    redraw(true);
}

// Call this after the model has moved, since redraw() reads the new rows from it. The sort is
// dropped so that the browsed frames appear in the model's own order.
void BottomSheetTraceData::afterBrowse() {
    grid_->model()->clearSort();
    grid_->table()->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    redraw(true);
}

// The button is hidden while the trace runs, but this method is public, so the state is checked
// here too.
void BottomSheetTraceData::stepUp(bool longPress) {
    if (!paused()) return;
    if (longPress)
        deps_.trace->stepUpLong();
    else
        deps_.trace->stepUp();
    afterBrowse();
}

void BottomSheetTraceData::stepDown(bool longPress) {
    if (!paused()) return;
    if (longPress)
        deps_.trace->stepDownLong();
    else
        deps_.trace->stepDown();
    afterBrowse();
}

// Returns null when the trace runs or its time span has no start. The dialog opens without
// blocking and deletes itself on closing, so a caller must not keep the pointer beyond that.
TimeStampDialog* BottomSheetTraceData::openGoToTime() {
    if (!paused()) return nullptr;
    const auto span = deps_.trace->timeSpan();
    if (span.first.empty()) return nullptr;
    auto* d = new TimeStampDialog(span, window());
    d->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is still alive when accepted is emitted, so its chosen time can be read.
    // afterBrowse() has to come before the selection because it reloads the rows, and the row
    // count check covers a page with nothing on it.
    connect(d, &QDialog::accepted, this, [this, d] {
        deps_.trace->goToTime(d->chosenMicros());
        afterBrowse();
        // The frame gone to is the page's newest row.
        if (grid_->model()->rowCount() > 0) grid_->table()->selectRow(0);
    });
    d->open();
    return d;
}

MyFilterMessageDialog* BottomSheetTraceData::openFilterDialog() {
    std::function<void(const std::string&)> send;
    // The port is tested when the dialog opens. Without one the dialog gets an empty function, and
    // a port opened later does not reach this dialog.
    if (deps_.hasPort && deps_.hasPort()) send = deps_.send;
    auto* d = new MyFilterMessageDialog(*deps_.store, deps_.trace->identifiers(),
                                        deps_.trace->flags(), std::move(send), window());
    d->setAttribute(Qt::WA_DeleteOnClose);
    // finished is emitted for both accepting and rejecting. The new flags go into the model first,
    // because the re-filter of a paused trace has to work with them. Without a database the header
    // count is 0. A running trace starts no re-filter here.
    connect(d, &QDialog::finished, this, [this] {
        // Whatever closed it: the stored flags are the filter now.
        auto& t = *deps_.trace;
        t.setFlags(
            live::buildFilterList(*deps_.store, deps_.model ? deps_.model->headers.size() : 0));
        updateButtons();
        if (t.paused()) {
            t.deleteMaps();
            getFiltereMessage();
            refilterAllFrames();
        }
    });
    d->open();
    return d;
}

// The model flips the mode and the value it returns is stored. The page stays because this
// switches which time column shows.
void BottomSheetTraceData::toggleTimeMode() {
    auto& t = *deps_.trace;
    deps_.store->setBool(keys::kToogleTimeMode, t.toggleTimeMode());
    grid_->showAlternatives(t.options().deltaTime, t.ascii());
    redraw(false);
}

// Unlike the time and scroll modes, this choice is not written to the store here.
void BottomSheetTraceData::toggleAscii() {
    auto& t = *deps_.trace;
    t.toggleAscii();
    grid_->showAlternatives(t.options().deltaTime, t.ascii());
    redraw(false);
}

// The scroll mode changes how the rows are arranged, so the old page number would mean nothing and
// the grid returns to the first page.
void BottomSheetTraceData::toggleScrollMode() {
    auto& t = *deps_.trace;
    // While paused the browsed page takes the new form at once.
    deps_.store->setBool(keys::kToogleScrollMode, t.toggleScrollMode());
    redraw(true);
}

void BottomSheetTraceData::clearTrace() {
    deps_.trace->clear();
    redraw(true);
}

// The message and the command are independent, so a press may give either, both or neither. A
// missing hasPort counts as no open port, and a command is dropped when no send function was
// given.
void BottomSheetTraceData::sendTransmit() {
    const bool port = deps_.hasPort && deps_.hasPort();
    const tx::TxAction a = tx::sendButton(*deps_.slot, tx::isLinVariant(*deps_.store), port);
    if (a.toast) Q_EMIT toast(qs(*a.toast), tx::kToastSeconds);
    if (!a.command.empty() && deps_.send) deps_.send(a.command);
}

// Handles its result as sendTransmit() does, but the action depends on the port alone and not on
// the slot's contents.
void BottomSheetTraceData::deleteDynamic() {
    const tx::TxAction a = tx::deleteButton(deps_.hasPort && deps_.hasPort());
    if (a.toast) Q_EMIT toast(qs(*a.toast), tx::kToastSeconds);
    if (!a.command.empty() && deps_.send) deps_.send(a.command);
}

}  // namespace brenox::app
