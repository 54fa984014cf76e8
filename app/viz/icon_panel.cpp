/*
 * Shows one page of indicator tiles at a time and keeps the grid fitted to the space it has.
 * Changes come in at three depths: relayout() destroys and rebuilds the page's tiles, placeTiles()
 * only spreads the existing ones over another number of columns, and refresh() only writes the
 * current state into them. The zoom controls, the page dots and resizing all end in one of these.
 * tiles_ and parts_ run in parallel, so they must be filled and cleared together.
 */
#include "viz/icon_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "brenox/settings/settings_store.h"
#include "viz/gauges.h"
#include "viz/home_bars.h"
#include "widgets/page_dots.h"
#include "widgets/reflow_box.h"

namespace brenox::app {

namespace {

// The size is passed along because a string_view need not end in a null character.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), int(s.size())); }

}  // namespace

IconPanel::IconPanel(viz::IconPanelState& state, settings::SettingsStore& store, QWidget* parent)
    : QFrame(parent), state_(state), store_(store) {
    setObjectName("iconPanel");
    perPage_ = viz::readIconsPerPage(store);
    auto* v = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    head_ = head;
    header_ = new QLabel(this);
    head->addWidget(header_, 1);
    auto* out = new QToolButton(this);
    out->setText("−");
    out->setToolTip("zoom out");
    out->setObjectName("zoomOut");
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(viz::kMinIconsPerPage, viz::kMaxIconsPerPage);
    slider_->setValue(perPage_);
    slider_->setMinimumWidth(48);
    slider_->setMaximumWidth(160);
    auto* in = new QToolButton(this);
    in->setText("+");
    in->setToolTip("zoom in");
    in->setObjectName("zoomIn");
    head->addWidget(out);
    head->addWidget(slider_, 1);
    head->addWidget(in);
    v->addLayout(head);
    // The zoom buttons act through the slider: its valueChanged does the relayout, and a value
    // that stays the same at the end of the range triggers nothing.
    connect(out, &QToolButton::clicked, this,
            [this] { slider_->setValue(viz::zoomOut(store_)); });
    connect(in, &QToolButton::clicked, this, [this] { slider_->setValue(viz::zoomIn(store_)); });
    // Connected only after the range and first value are set, so that setting them neither writes
    // to the store nor reaches relayout() before grid_ and dots_ exist.
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        viz::setIconsPerPage(store_, value);
        relayout();
    });
    pageWidget_ = new QWidget(this);
    grid_ = new QGridLayout(pageWidget_);
    grid_->setContentsMargins(0, 0, 0, 0);
    v->addWidget(pageWidget_);
    dots_ = new PageDots(this);
    connect(dots_, &PageDots::pageClicked, this, &IconPanel::setPage);
    v->addWidget(dots_);
    slide_ = new QVariantAnimation(this);
    slide_->setDuration(viz::kPageMoveMs);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    // The slide moves the page widget by hand, outside its layout, and changes only x; y stays
    // where the layout put it.
    connect(slide_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& x) { pageWidget_->move(x.toInt(), pageWidget_->y()); });
    connect(slide_, &QVariantAnimation::finished, this, [this] {
        pageWidget_->move(0, pageWidget_->y());
        layout()->invalidate();
    });
    // Must come last, since it uses the header, the grid, the dots and the slide's neighbours made
    // above.
    relayout();
}

// Kept for the long press handlers, which read the values when the gesture happens; tiles need no
// rebuild.
void IconPanel::setContext(bool hasModel, std::string variant, std::string channel) {
    hasModel_ = hasModel;
    variant_ = std::move(variant);
    channel_ = std::move(channel);
}

void IconPanel::setColumnsMode(int mode) {
    columnsMode_ = mode;
    relayout();
}

void IconPanel::setPage(int page) {
    page = std::clamp(page, 0, viz::iconPageCount(perPage_) - 1);
    if (page == page_) return;
    const int from = page_;
    page_ = page;
    // Started before relayout(), which puts the dots in place without animation unless they are
    // already moving.
    dots_->moveTo(page_, true);
    relayout();
    if (!isVisible()) return;
    // The new page comes in from the side it lies on.
    const int width = std::max(pageWidget_->width(), 1);
    slide_->stop();
    // Going from page 0 to 1 at a width of 400 runs x from 400 to 0; going back runs it from -400
    // to 0.
    slide_->setStartValue(page > from ? width : -width);
    slide_->setEndValue(0);
    slide_->start();
}

bool IconPanel::pageMoving() const {
    return slide_->state() == QAbstractAnimation::Running || dots_->moving();
}

// The layout's own minimum width counts the columns placed now, which would stop the panel from
// shrinking below them. Here the width is the widest of header, one tile and dots, plus margins;
// the height stays the layout's.
QSize IconPanel::minimumSizeHint() const {
    // One column of icons at the least; the header row and the dots fit in that or less.
    QSize s = QFrame::minimumSizeHint();
    int tile = tiles_.isEmpty() ? 0 : layoutMinimumWidth(tiles_.first());
    auto m = layout()->contentsMargins();
    auto f = contentsMargins();
    int inner = std::max({head_->minimumSize().width(), tile, dots_->minimumSizeHint().width()});
    s.setWidth(inner + m.left() + m.right() + f.left() + f.right());
    return s;
}

// Icons per page depend on the width of the whole window, columns on that of the page widget. Only
// a change of the first needs new tiles; otherwise the existing ones are moved, and only if the
// column count differs.
void IconPanel::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    int w = window()->width();
    if (viz::iconsPerPage(w, columnsMode_, viz::readIconsPerPage(store_)) != perPage_)
        relayout();
    else if (columnsFor(pageWidget_->width()) != columns_)
        placeTiles();
}

// A full page gets at least two rows, hence the cap of half the icons. n tiles need n widths and n
// - 1 gaps, so one gap is added to the width before dividing: 300 wide with tiles of 90 and gaps
// of 6 gives 306 / 96, so 3 columns. A width too small for one tile still gives 1.
int IconPanel::columnsFor(int width) const {
    int most = perPage_ <= 4 ? 2 : perPage_ / 2;
    if (tiles_.isEmpty()) return most;
    int tile = layoutMinimumWidth(tiles_.first()) + grid_->horizontalSpacing();
    int fit = (width + grid_->horizontalSpacing()) / std::max(tile, 1);
    return std::clamp(fit, 1, most);
}

void IconPanel::placeTiles() {
    columns_ = columnsFor(pageWidget_->width());
    for (auto* t : tiles_) grid_->removeWidget(t);
    for (int k = 0; k < tiles_.size(); ++k) grid_->addWidget(tiles_[k], k / columns_, k % columns_);
    // QGridLayout does not drop columns once used, so those now empty get stretch 0; otherwise
    // they would keep taking a share of the width.
    for (int c = 0; c < grid_->columnCount(); ++c) grid_->setColumnStretch(c, c < columns_ ? 1 : 0);
    updateGeometry();
}

// Builds the tile for a slot and also appends its parts to parts_; the caller must append the
// returned tile to tiles_ to keep both lists in step.
QWidget* IconPanel::makeTile(int slot) {
    auto* tile = new HoldButton(pageWidget_);
    tile->setObjectName(QString("icon%1").arg(slot));
    auto* tv = new QVBoxLayout(tile);
    auto* led = new QLabel(tile);
    led->setObjectName("led");
    auto* text = new QLabel(tile);
    text->setObjectName("iconText");
    text->setWordWrap(true);
    // Seven-segment numbers, smaller on pages of many icons.
    const int digits = perPage_ < 9 ? 20 : 15;
    // No colour of their own: the digits follow the theme, also when it changes later.
    const QColor ink;
    auto* value = new DigitalNumber(0, digits, ink, tile);
    value->setObjectName("iconValue");
    // A button inside the tile's button: it accepts its own mouse events, so a double click here
    // resets the counter and does not also toggle the slot.
    auto* counterRow = new HoldButton(tile);
    counterRow->setObjectName("counterRow");
    auto* cr = new QHBoxLayout(counterRow);
    cr->setContentsMargins(0, 0, 0, 0);
    // Label and counter side by side while the tile is wide enough, else one above the other.
    auto* reflow = new ReflowBox(4, counterRow);
    reflow->addWidget(new QLabel(" Signal Counter  ", reflow));
    auto* counter = new DigitalNumber(0, digits, ink, reflow);
    counter->setObjectName("iconCounter");
    reflow->addWidget(counter);
    cr->addWidget(reflow);
    tv->addWidget(led);
    tv->addWidget(text);
    tv->addWidget(value);
    tv->addWidget(counterRow);
    parts_ << TileParts{slot, led, text, value, counter};
    connect(tile, &HoldButton::doubleClicked, this, [this, slot] { state_.requestToggle(slot); });
    connect(counterRow, &HoldButton::doubleClicked, this, [this, slot] {
        state_.resetCounter(slot);
        refresh();
    });
    connect(tile, &HoldButton::held, this, [this, slot] {
        forwardLongPress(this, state_.longPress(slot, hasModel_, variant_, channel_));
    });
    return tile;
}

void IconPanel::relayout() {
    perPage_ =
        viz::iconsPerPage(window()->width(), columnsMode_, viz::readIconsPerPage(store_));
    // More icons per page mean fewer pages, so the current page may no longer exist.
    page_ = std::clamp(page_, 0, viz::iconPageCount(perPage_) - 1);
    header_->setText(QString::fromStdString(viz::iconPanelHeader(page_)));
    for (auto* t : tiles_) {
        grid_->removeWidget(t);
        // Deferred, so that a relayout reached from a tile's own signal does not destroy the
        // sender while it is still running.
        t->deleteLater();
    }
    tiles_.clear();
    parts_.clear();
    // Page 2 with 6 icons per page starts at slot 12; the last page may hold fewer tiles.
    int first = page_ * perPage_;
    for (int k = 0; k < perPage_ && first + k < viz::kIconSlots; ++k)
        tiles_ << makeTile(first + k);
    placeTiles();
    dots_->setCount(viz::iconPageCount(perPage_));
    if (!dots_->moving()) dots_->moveTo(page_, false);
    refresh();
}

void IconPanel::refresh() {
    for (int k = 0; k < tiles_.size(); ++k) {
        const TileParts& p = parts_[k];
        const auto& s = state_.slot(p.slot);
        tiles_[k]->setToolTip(QString::fromStdString(state_.tooltip(p.slot)));
        p.led->setProperty("image", q(viz::ledImage(s.led)));
        p.led->setPixmap(QPixmap(":/" + q(viz::ledImage(s.led))));
        p.text->setText(QString::fromStdString(s.text));
        // Text that is not a whole number, the empty one included, is drawn as 0.
        p.value->setValue(QString::fromStdString(s.value).toLongLong());
        p.counter->setValue(s.counter);
    }
}

}  // namespace brenox::app
