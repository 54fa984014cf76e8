#pragma once

// The dashboard inside the cards page: "DashBoard:" and a grid of gauge tiles, tile i fed by
// gauge slot i (speedometers in the first row, ring gauges in the second). Gauge events only store
// the value; the frame tick repaints the gauges whose value changed.

#include <QFrame>
#include <array>
#include <memory>

#include "brenox/db/view_model.h"
#include "brenox/live/decoding.h"
#include "brenox/live/dispatch_events.h"
#include "brenox/viz/dashboard_state.h"

class QGridLayout;
class QLabel;
class QTimer;

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::app {

class HoldButton;
class SpeedometerAppl;
class KdgaugeviewAppl;

class DashBoard : public QFrame {
    Q_OBJECT
public:
    // With `physical` (physical values on) gauges of one signal show its physical value.
    DashBoard(std::shared_ptr<const db::ParameterCanObj> model, settings::SettingsStore& store,
              const live::ValueTables& tables,
              std::shared_ptr<const db::PhysicalDatabase> physical = nullptr,
              QWidget* parent = nullptr);

    // A value straight into the state (the live session feeds the state itself).
    void onGauge(const live::GaugeEvent& e) { state_->onGauge(e); }

    const viz::DashboardState& state() const { return *state_; }
    // Shared with the live session, which feeds it per frame.
    const std::shared_ptr<viz::DashboardState>& sharedState() const { return state_; }
    // Tiles shown now (6 or 4).
    int shownTiles() const { return shown_; }
    HoldButton* tile(int i) const { return tiles_[std::size_t(i)]; }
    QLabel* tileHeader(int i) const { return headers_[std::size_t(i)]; }
    QLabel* tileFoot(int i) const { return feet_[std::size_t(i)]; }
    // Both exist per tile; the tile's row decides which one shows.
    SpeedometerAppl* speedometer(int i) const { return speedometers_[std::size_t(i)]; }
    KdgaugeviewAppl* ringGauge(int i) const { return rings_[std::size_t(i)]; }
    // Paint events of all gauges so far.
    quint64 gaugePaints() const;

Q_SIGNALS:
    void openAssignment(const QString& title, const QString& slotKey, const QString& listName);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void place();
    void onFrame();

    settings::SettingsStore& store_;
    std::shared_ptr<const db::PhysicalDatabase> physical_;  // what the state points into
    std::shared_ptr<viz::DashboardState> state_;
    QGridLayout* grid_;
    std::array<HoldButton*, viz::kGaugeTiles> tiles_{};
    std::array<QLabel*, viz::kGaugeTiles> headers_{};
    std::array<QLabel*, viz::kGaugeTiles> feet_{};
    std::array<SpeedometerAppl*, viz::kGaugeTiles> speedometers_{};
    std::array<KdgaugeviewAppl*, viz::kGaugeTiles> rings_{};
    int shown_ = 0;
    int columns_ = 0;
    QTimer* frame_;
};

}  // namespace brenox::app
