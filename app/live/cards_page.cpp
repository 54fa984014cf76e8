/*
 * Lays out the live page as one column: header, strip controls, card strip, diagnostics, plots and
 * gauges, and a grid of six value counters. The hub gives access to the card state, the
 * dispatcher, the session and the model; handlers here change that state and then redraw from it.
 * Strip and grid are not redrawn per frame: a repaint tick asks the hub what has changed. The
 * strip reports the current card, which updates state and header, and a tapped card, which opens
 * the editor. Plots and gauges can be torn down and rebuilt while the page lives.
 */
#include "live/cards_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "brenox/live/card_editor_state.h"
#include "brenox/live/cards_state.h"
#include "brenox/live/frame_dispatcher.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "diag/diagnose_service_widget.h"
#include "live/card_editor.h"
#include "live/card_strip.h"
#include "live/live_hub.h"
#include "live/live_texts.h"
#include "viz/chart_page.h"
#include "viz/dashboard.h"
#include "viz/hero_chart_widget.h"
#include "viz/home_bars.h"
#include "viz/plot_elements_widget.h"

namespace brenox::app {

namespace keys = settings::keys;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

HoldButton* textButton(const QString& text, const char* name, QWidget* parent) {
    auto* b = new HoldButton(parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    auto* l = new QHBoxLayout(b);
    l->setContentsMargins(10, 4, 10, 4);
    auto* label = new QLabel(text, b);
    label->setAlignment(Qt::AlignCenter);
    l->addWidget(label);
    return b;
}

QFrame* placeholder(const QString& title, QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setObjectName("card");
    auto* v = new QVBoxLayout(f);
    v->setContentsMargins(14, 10, 14, 10);
    // Three of these share the column's width: they wrap instead of widening the column.
    f->setMinimumWidth(0);
    f->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* t = new QLabel(title, f);
    t->setObjectName("cardTitle");
    auto* s = new QLabel(QStringLiteral("not available in this version"), f);
    s->setObjectName("muted");
    s->setWordWrap(true);
    v->addWidget(t);
    v->addWidget(s);
    return f;
}

}  // namespace

CardsPage::CardsPage(LiveHub* hub, QWidget* parent, ParameterDiagnose* diag)
    : QFrame(parent), hub_(hub) {
    setObjectName("cardsPage");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    live::CardsState& cards = *hub->cards();

    header_ = new QLabel(this);
    header_->setObjectName("cardsHeader");
    header_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    header_->setWordWrap(true);
    v->addWidget(header_);

    auto* row = new QHBoxLayout;
    minus_ = textButton(QStringLiteral("\u2212"), "stripMinus", this);
    plus_ = textButton(QStringLiteral("+"), "stripPlus", this);
    plus_->setToolTip(texts::kLongPressToExpand);
    auto* next = new QToolButton(this);
    next->setObjectName("goToCard");
    next->setText(QStringLiteral("\u21E5"));
    next->setToolTip(texts::kGoToCard);
    physicalSwitch_ = new QToolButton(this);
    physicalSwitch_->setObjectName("physicalSwitch");
    physicalSwitch_->setText(QStringLiteral("phys"));
    physicalSwitch_->setToolTip(texts::kPhysicalSwitch);
    physicalSwitch_->setCheckable(true);
    // Set before the connect below, so building the page neither stores the switch nor rebuilds
    // the views.
    physicalSwitch_->setChecked(cards.showsPhysical());
    physicalSwitch_->setVisible(cards.physical() != nullptr);
    connect(physicalSwitch_, &QToolButton::toggled, this, [this](bool on) {
        if (!hub_) return;
        // Store and hub take the new setting before the rebuild, because rebuildViews asks the hub
        // which kind of value to plot.
        hub_->store().setBool(live::kPhysicalValuesKey, on);
        hub_->setShowPhysical(on);
        strip_->viewport()->update();
        // The plots and gauges start over with the other kind of value and its unit.
        rebuildViews();
    });
    row->addWidget(minus_);
    row->addWidget(plus_);
    row->addWidget(next);
    row->addWidget(physicalSwitch_);
    row->addStretch(1);
    v->addLayout(row);

    strip_ = new CardStrip(cards, hub->dispatcher(), this);
    v->addWidget(strip_);
    // The strip's height comes from the card state, not from the widget: a tap or a hold changes
    // it there, and applyStripHeight then copies it to the strip.
    connect(minus_, &HoldButton::clicked, this, [this] {
        hub_->cards()->minusTap();
        applyStripHeight();
    });
    connect(minus_, &HoldButton::held, this, [this] {
        hub_->cards()->minusLongPress();
        applyStripHeight();
    });
    connect(plus_, &HoldButton::clicked, this, [this] {
        hub_->cards()->plusTap();
        applyStripHeight();
    });
    connect(plus_, &HoldButton::held, this, [this] {
        hub_->cards()->plusLongPress();
        applyStripHeight();
    });
    connect(next, &QToolButton::clicked, this, &CardsPage::openGoTo);
    // Swipes, animated moves and resizes all arrive here through the scroll position, so state and
    // header follow the nearest card even while a move is passing it.
    connect(strip_, &CardStrip::currentChanged, this, [this](int c) {
        hub_->cards()->setCurrent(c);
        showHeader();
    });
    connect(strip_, &CardStrip::cardTapped, this, &CardsPage::openEditor);

    // The embedded views: the catalogue takes the column's width; later screens fill the others.
    if (diag && hub->model()) {
        diagnostics_ = new DiagnoseServiceWidget(diag, hub->store(),
                                                 hub->model()->diagnosticServices, this);
        v->addWidget(diagnostics_);
    }
    if (!diagnostics_) v->addWidget(placeholder(QStringLiteral("Diagnostics"), this));
    // A layout of its own keeps the plots at this place in the column when rebuildViews deletes
    // them and adds new ones. It must exist before the first rebuild.
    views_ = new QVBoxLayout;
    views_->setSpacing(10);
    v->addLayout(views_);
    rebuildViews();

    auto* counterTitle = new QLabel(texts::kSignalsCounter, this);
    counterTitle->setObjectName("cardTitle");
    v->addWidget(counterTitle);
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    for (int c = 0; c < 6; ++c) {
        auto* cell = new HoldButton(this);
        cell->setObjectName("gridCell");
        cell->setProperty("cell", c);
        auto* cl = new QVBoxLayout(cell);
        cl->setContentsMargins(10, 6, 6, 6);
        auto* top = new QHBoxLayout;
        auto* label = new QLabel(texts::kGridCellUnassigned, cell);
        label->setWordWrap(true);
        auto* close = new QToolButton(cell);
        close->setObjectName(QStringLiteral("gridClose%1").arg(c));
        close->setText(QStringLiteral("\u2715"));
        close->setAutoRaise(true);
        top->addWidget(label, 1);
        top->addWidget(close);
        auto* counts = new QLabel(cell);
        counts->setObjectName("muted");
        counts->setWordWrap(true);
        cl->addLayout(top);
        cl->addWidget(counts);
        cells_[std::size_t(c)] = cell;
        cellLabels_[std::size_t(c)] = label;
        cellCounts_[std::size_t(c)] = counts;
        // Three cells to a row: cell 4 goes to row 1, column 1.
        grid->addWidget(cell, c / 3, c % 3);
        connect(cell, &HoldButton::clicked, this, [this, c] { cellTapped(c); });
        connect(cell, &HoldButton::held, this, [this, c] { cellLongPressed(c); });
        connect(close, &QToolButton::clicked, this, [this, c] { clearCell(c); });
    }
    v->addLayout(grid);
    v->addStretch(1);

    connect(hub, &LiveHub::repaintTick, this, &CardsPage::onTick);
    // The signals connected above report later changes, so the first height, header and grid
    // contents are set by hand.
    applyStripHeight();
    showHeader();
    refreshGrid();
}

void CardsPage::rebuildViews() {
    if (!hub_) return;
    // Deleting a widget also takes it out of views_. Both pointers may be null after a run without
    // a model, which delete permits.
    delete charts_;
    delete dashboard_;
    charts_ = nullptr;
    dashboard_ = nullptr;
    // Detached before the model check: without a model the function returns next, and the session
    // must not go on feeding the states of the deleted views.
    hub_->session().attachPlots(nullptr, nullptr);
    if (!hub_->model()) return;
    charts_ = new ChartPage(hub_->model(), hub_->store(), hub_->valueTables(),
                            hub_->plottedPhysical(), this);
    charts_->setObjectName("card");
    dashboard_ = new DashBoard(hub_->model(), hub_->store(), hub_->valueTables(),
                               hub_->plottedPhysical(), this);
    dashboard_->setObjectName("card");
    // Per frame the session lands points and values in these states; the views draw them on
    // their own tick.
    hub_->session().attachPlots(charts_->sharedState(), dashboard_->sharedState());
    views_->addWidget(charts_);
    views_->addWidget(dashboard_);
    // Built after the page showed: a layout would show them only on a later turn.
    charts_->show();
    dashboard_->show();
    connect(charts_, &ChartPage::openAssignment, this, &CardsPage::openAssignment);
    // Queued: the rebuild deletes the page whose button is still being clicked.
    connect(charts_, &ChartPage::slotsChanged, this, &CardsPage::assignmentsChanged,
            Qt::QueuedConnection);
    connect(dashboard_, &DashBoard::openAssignment, this, &CardsPage::openAssignment);
}

void CardsPage::applyStripHeight() { strip_->setFixedHeight(hub_->cards()->stripHeight()); }

void CardsPage::showHeader() { header_->setText(qs(hub_->cards()->headerText())); }

void CardsPage::onTick() {
    if (!hub_) return;
    // Counters and cycle times change with every frame; they are redrawn once a second, the
    // values as soon as a shown card changed.
    bool second = ++ticks_ * LiveHub::kRepaintMs >= 1000;
    // The tick is counted before the product is formed: with a tick of 100 ms, for example, the
    // tenth call reaches 1000 and the count starts again at 0.
    if (second) ticks_ = 0;
    // takeCardsDirty stands first so that it is called on every tick; placed after the other
    // operand, it would be skipped by the short circuit once a second.
    if (hub_->takeCardsDirty() || second) strip_->viewport()->update();
    if (hub_->takeStatisticsDirty() != 0) refreshGrid();
}

void CardsPage::refreshGrid() {
    if (!hub_ || !hub_->dispatcher()) return;
    const auto& stats = hub_->dispatcher()->statistics().cells();
    for (std::size_t c = 0; c < 6; ++c) {
        const auto& cell = stats[c];
        cellLabels_[c]->setText(cell.assignment.empty() || cell.label.empty()
                                    ? texts::kGridCellUnassigned
                                    : qs(cell.label));
        QStringList parts;
        for (const auto& [key, n] : cell.counts) {
            // At most four counts are listed. A fifth entry adds the ellipsis and ends the loop;
            // exactly four show without it.
            if (parts.size() == 4) {
                parts << QStringLiteral("…");
                break;
            }
            parts << qs(key) + QStringLiteral(": ") + QString::number(n);
        }
        cellCounts_[c]->setText(parts.join(QStringLiteral("\n")));
    }
}

void CardsPage::openEditor(int card) {
    // While editor_ is set, a tap on another card is ignored, so two editors cannot compete.
    if (!hub_ || editor_) return;
    auto& cards = *hub_->cards();
    live::CardEditorState state(hub_->model(), card, cards.fieldValues(card), cards.hexDisplay());
    // Has to come before the editor is built: its constructor asks the state for each field's
    // physical signal to decide whether to add a physical entry.
    state.setPhysical(cards.physical());
    editor_ = new CardEditor(std::move(state), hub_->store(), window());
    editor_->setAttribute(Qt::WA_DeleteOnClose);
    connect(editor_, &CardEditor::toast, this, &CardsPage::toast);
    connect(editor_, &CardEditor::copied, this, [this](const QString& data, const QString& id) {
        Q_EMIT copiedToTransmit(data, id);
        if (hub_) hub_->requestRedraw();
    });
    // The editor accepts in send(); back and copy end in reject() and transmit nothing. command()
    // can still be read here, since deletion on close is deferred to the event loop.
    connect(editor_, &QDialog::accepted, this, [this] {
        if (!hub_ || !editor_) return;
        hub_->send(editor_->command().toLatin1());
        // The switch may have changed the display form.
        hub_->cards()->setHexDisplay(hub_->store().boolOr(keys::kIntegerHex, true));
        strip_->viewport()->update();
    });
    // open() returns at once, so the results arrive through the connections made above.
    editor_->open();
}

void CardsPage::openGoTo() {
    if (!hub_ || goTo_) return;
    goTo_ = new GoToCardDialog(hub_->model(), sharedFilter(), window());
    goTo_->setAttribute(Qt::WA_DeleteOnClose);
    connect(goTo_, &QDialog::accepted, this, [this] {
        if (!hub_ || !goTo_) return;
        int target = live::goToCardTarget(*hub_->model(), goTo_->choice().toStdString());
        // A negative index stands for no matching card; header and strip stay as they are.
        if (target < 0) return;
        // The header names the target at once. During the two-second scroll the strip still
        // reports the cards passing by, so the header may change on the way until the strip
        // arrives.
        hub_->cards()->setCurrent(target);
        showHeader();
        strip_->scrollToCard(target, 2000);
    });
    goTo_->open();
}

void CardsPage::cellTapped(int cell) {
    if (!hub_ || !hub_->dispatcher()) return;
    const auto& stats = hub_->dispatcher()->statistics().cells()[std::size_t(cell)];
    // Returns before the close below, so a chart already open for another cell stays when this one
    // has no data.
    if (stats.counts.empty()) {
        Q_EMIT toast(texts::kNoDataForSignal, 3);
        return;
    }
    if (valueChart_) valueChart_->close();
    valueChart_ = new HeroChartWidget(qs(stats.label), stats.counts, window());
}

void CardsPage::cellLongPressed(int cell) {
    if (!hub_ || !hub_->model()) {
        Q_EMIT toast(texts::kImportFirst, 3);
        return;
    }
    // The page does not store a choice itself: it sends out the settings key of this cell's slot,
    // which slotKey derives from the cell number.
    Q_EMIT openAssignment(texts::kSelectGridElement,
                          qs(settings::slotKey(hub_->store(), keys::kSlotGridStat, cell)),
                          QStringLiteral("SET_GRID_STAT_ELEMENTS_NAME"));
}

void CardsPage::clearCell(int cell) {
    if (!hub_ || !hub_->dispatcher()) return;
    hub_->dispatcher()->statistics().cells()[std::size_t(cell)].clear();
    // Refreshed directly, so that the cell empties without waiting for a tick.
    refreshGrid();
}

}  // namespace brenox::app
