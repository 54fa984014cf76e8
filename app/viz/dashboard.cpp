/*
 * Shows the gauge slots as a grid of tiles, refreshed on a timer rather than on each arriving
 * value. The constructor builds every tile once with both gauge kinds inside, and later only their
 * visibility changes. Values go into the shared state; the frame tick asks that state, tile by
 * tile, what changed and passes it to the gauges and the foot label. The widget's width decides
 * how many tiles show and in how many columns, and a tile's row decides which of its two gauges is
 * visible.
 */
#include "viz/dashboard.h"

#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/viz/viz_texts.h"
#include "viz/chart_page.h"
#include "viz/gauges.h"
#include "viz/home_bars.h"

namespace brenox::app {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QColor speedometerColour(std::size_t tile) {
    if (tile == 0) return QColor(0xFF9E9E9E);  // grey
    if (tile == 1) return QColor(0xFFFF5252);  // red accent
    return QColor(0xFF52C8FF);
}

}  // namespace

// The state is built from physical_, not from the parameter, which is already moved from and empty
// by then. This relies on physical_ being declared before state_ in the class.
DashBoard::DashBoard(std::shared_ptr<const db::ParameterCanObj> model,
                     settings::SettingsStore& store, const live::ValueTables& tables,
                     std::shared_ptr<const db::PhysicalDatabase> physical, QWidget* parent)
    : QFrame(parent),
      store_(store),
      physical_(std::move(physical)),
      state_(std::make_shared<viz::DashboardState>(model.get(), store, tables, physical_.get())) {
    setObjectName("dashBoard");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(14, 10, 14, 10);
    auto* title = new QLabel(QString::fromUtf8(viz::texts::kDashboardTitle.data()), this);
    title->setObjectName("cardTitle");
    v->addWidget(title);
    grid_ = new QGridLayout;
    grid_->setSpacing(8);
    v->addLayout(grid_);

    QFont small;
    small.setPixelSize(12);
    for (std::size_t i = 0; i < viz::kGaugeTiles; ++i) {
        auto* tile = new HoldButton(this);
        tile->setObjectName(QStringLiteral("gaugeTile%1").arg(i));
        auto* tl = new QVBoxLayout(tile);
        tl->setContentsMargins(6, 4, 6, 4);
        auto* header = new QLabel(q(state_->header(i)), tile);
        header->setFont(small);
        header->setAlignment(Qt::AlignCenter);
        header->setWordWrap(true);
        auto* foot = new QLabel(q(state_->description(i)), tile);
        foot->setFont(small);
        foot->setAlignment(Qt::AlignCenter);
        foot->setObjectName("muted");
        const viz::GaugeTile& t = state_->tile(i);
        // The row decides which of the two a tile shows (first row: speedometer).
        speedometers_[i] = new SpeedometerAppl(speedometerColour(i), t.maximum, tile);
        rings_[i] = new KdgaugeviewAppl(t.maximum, tile);
        tl->addWidget(header);
        // Both gauges have stretch 1, but a hidden widget takes no room in a layout, so the
        // visible one gets all the height between header and foot.
        tl->addWidget(speedometers_[i], 1);
        tl->addWidget(rings_[i], 1);
        tl->addWidget(foot);
        tile->setMinimumHeight(200);
        tiles_[i] = tile;
        headers_[i] = header;
        feet_[i] = foot;
        // The tile index is captured by value, and the slot key is looked up when the tile is
        // held, not when it is built.
        connect(tile, &HoldButton::held, this, [this, i] {
            Q_EMIT openAssignment(QStringLiteral("Select Gauge Element :"),
                                  q(settings::slotKey(store_, settings::keys::kSlotGauge, int(i))),
                                  QStringLiteral("SET_GAUGE_ELEMENTS_NAME"));
        });
    }
    frame_ = new QTimer(this);
    frame_->setTimerType(Qt::PreciseTimer);
    connect(frame_, &QTimer::timeout, this, &DashBoard::onFrame);
    frame_->start(kChartFrameMs);
    // Must come after the loop, since it walks all the tiles and gauges.
    place();
}

void DashBoard::onFrame() {
    for (std::size_t i = 0; i < viz::kGaugeTiles; ++i) {
        const viz::DashboardState::Change c = state_->takeChange(i);
        if (c.gauge) {
            const double v = state_->tile(i).value;
            // Both gauges get the value, the hidden one too, so it is already right when a resize
            // moves the tile to another row.
            speedometers_[i]->setValue(v);
            rings_[i]->setValue(v);
        }
        if (c.tile) {
            feet_[i]->setText(q(state_->description(i)));
        }
    }
}

void DashBoard::place() {
    const auto [count, columns] = viz::dashboardGrid(width());
    // Most resizes change neither number, so the grid is left alone. Both start at 0, which lets
    // the first call through.
    if (count == shown_ && columns == columns_) return;
    shown_ = count;
    columns_ = columns;
    // Every tile leaves the grid first, so one that gets hidden keeps no cell from the previous
    // arrangement.
    for (auto* t : tiles_) grid_->removeWidget(t);
    for (std::size_t i = 0; i < viz::kGaugeTiles; ++i) {
        const int k = int(i);
        tiles_[i]->setVisible(k < count);
        if (k >= count) continue;
        // Tiles fill row by row: with 3 columns, tile 4 goes to row 1, column 1, and so shows its
        // ring gauge.
        grid_->addWidget(tiles_[i], k / columns, k % columns);
        speedometers_[i]->setVisible(k / columns == 0);
        rings_[i]->setVisible(k / columns != 0);
    }
}

void DashBoard::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    place();
}

quint64 DashBoard::gaugePaints() const {
    quint64 n = 0;
    for (std::size_t i = 0; i < viz::kGaugeTiles; ++i)
        n += speedometers_[i]->paints() + rings_[i]->paints();
    return n;
}

}  // namespace brenox::app
