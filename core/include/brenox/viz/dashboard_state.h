#pragma once

// The dashboard's six gauge tiles, fed by gauge events, and the rules of the drawn display
// elements (speedometer scale, ring gauge colours, seven-segment digits, value chart slices).
// UI thread only.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "brenox/db/physical_values.h"
#include "brenox/db/view_model.h"
#include "brenox/live/decoding.h"
#include "brenox/live/dispatch_events.h"

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::viz {

inline constexpr std::size_t kGaugeTiles = 6;
// The tile's foot shows the value's number: its table has no text for it.
inline constexpr int kNumberShown = -2;

struct GaugeTile {
    double value = 0.0;      // the value holder: what the gauge shows
    double lastValue = 0.0;  // value at the last tile redraw
    std::string label;
    live::ValueTable table;
    int description = 0;  // index into table, or kNumberShown
    double maximum = 250;
    bool assigned = false;
    // The signal whose physical value the gauge shows (null: raw values), and the foot's text
    // of the last one: its value-table text, else the number with the unit.
    const db::PhysicalSignal* physical = nullptr;
    std::string physicalText;
};

// {"0": "value is not set", "1": "value is set"}
live::ValueTable defaultGaugeTable();

// With a physical database (physical values on) a gauge of a signal the database knows shows
// its physical value, its unit and its range; the caller keeps the database alive.
class DashboardState {
public:
    DashboardState(const db::ParameterCanObj* model, const settings::SettingsStore& store,
                   const live::ValueTables& tables, const db::PhysicalDatabase* physical = nullptr);

    const GaugeTile& tile(std::size_t i) const { return tiles_[i]; }

    struct Change {
        bool gauge = false;  // the gauge's value changed
        bool tile = false;   // the tile's description changed
    };
    Change onGauge(const live::GaugeEvent& e);
    // What changed on tile i since the last call (the dashboard redraws it).
    Change takeChange(std::size_t i) { return std::exchange(pending_[i], Change{}); }

    // label + ":"
    std::string header(std::size_t i) const;
    // The description the tile's foot shows.
    std::string description(std::size_t i) const;

private:
    Change apply(const live::GaugeEvent& e);

    std::array<GaugeTile, kGaugeTiles> tiles_;
    std::array<Change, kGaugeTiles> pending_{};
};

// Tiles shown and their columns by the dashboard's width: 6 in 3 columns above 500, else 4 in 2.
std::pair<int, int> dashboardGrid(double width);

// The speedometer's scale for maximum M; angles in turns clockwise from straight down.
struct SpeedometerScale {
    double start = 0.1;
    double factor = 1;
    double end = 0.91;
    double angleOf(double v) const { return v / (factor * 100) + start; }
};
SpeedometerScale speedometerScale(double maximum);

// The ring gauge's range containing v: -1 up to and including the first stop (green), else the
// index k of the colour of the range (stop k-1, stop k]; the last colour above the last stop.
int ringRange(double v, std::span<const double> stops);

// Seven-segment digits: bits a (top), b (upper right), c (lower right), d (bottom),
// e (lower left), f (upper left), g (middle), bit 0 = a.
std::uint8_t sevenSegments(int digit);
// The decimal digits of n, at least two (leading zero); negative numbers keep their sign.
std::string digitalDigits(std::int64_t n);

// The slices of a value chart: the counts in order, or the placeholder slices of an empty map.
std::vector<std::pair<std::string, int>> donutSlices(
    const std::vector<std::pair<std::string, int>>& counts);

}  // namespace brenox::viz
