#pragma once

// The running line charts of the chart slots: one plot per filled slot, each with its ring of
// points, label, value table and point limit; and the full-screen view of one plot. UI thread
// only; the chart widgets draw this state on their own tick.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brenox/db/physical_values.h"
#include "brenox/db/view_model.h"
#include "brenox/live/decoding.h"
#include "brenox/live/dispatch_events.h"
#include "brenox/viz/chart_series.h"

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::viz {

inline constexpr int kInitialPointLimit = 400;
inline constexpr int kHeroPointLimit = 400;
inline constexpr int kMaxPointLimit = 500;  // slider at 100

// Series colours by plot number, repeating after five (Material 500 shades, 0xAARRGGBB).
inline constexpr std::array<std::uint32_t, 5> kSeriesColours = {0xFF00BCD4, 0xFF3F51B5, 0xFFF44336,
                                                                0xFF4CAF50, 0xFFCDDC39};
inline std::uint32_t seriesColour(int plot) {
    return kSeriesColours[static_cast<std::size_t>(plot < 0 ? 0 : plot) % kSeriesColours.size()];
}

struct ChartPlot {
    int slot = -1;     // chart slot number (-1: the placeholder plot of an empty database)
    int message = -1;  // message index in the model
    std::vector<int> signals;
    std::string label;
    live::ValueTable table;
    // The signal whose physical value the plot shows (null: raw values); its value table
    // names the points.
    const db::PhysicalSignal* physical = nullptr;
    double zoom = 1.0;
    int pointLimit = kInitialPointLimit;
    std::int64_t counter = 0;
    PointRing series{kMaxPointLimit};
    // Time of the first point of the page (microseconds): time zero of the x axis.
    std::optional<std::uint64_t> originMicros;
    // A point came since the chart last drew the plot.
    bool dirty = false;

    // Counts the event and appends its point; keeps at most `limit` points.
    void append(double value, int limit, std::uint64_t timeMicros = 0);
};

class HeroChartState;

// The plots of a database: one per chart slot holding a message of the model and at least one
// signal, in slot order. With a physical database (physical values on) a plot of one signal
// shows its physical value and unit; the caller keeps the database alive.
class ChartPageState {
public:
    ChartPageState(const db::ParameterCanObj* model, const settings::SettingsStore& store,
                   const live::ValueTables& tables, const db::PhysicalDatabase* physical = nullptr);

    const std::vector<ChartPlot>& plots() const { return plots_; }
    std::vector<ChartPlot>& plots() { return plots_; }
    // Plots backed by a slot (the placeholder plot of an empty database is not one).
    int slotPlots() const;

    // A chart event; false when it was dropped (paused or no such plot). The full-screen view,
    // while open, takes its plot's points even while the page is paused.
    bool onPoint(const live::ChartPointEvent& e);
    // Whether plot p changed since the last call (the chart redraws it).
    bool takeDirty(int plot);
    void markDirty(int plot);
    // The full-screen view of plot p, fed from here until closeHero().
    std::shared_ptr<HeroChartState> openHero(int plot);
    void closeHero() { hero_.reset(); }
    void setPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }

    // The slider of plot p moved to v (0 ... 100).
    void setSlider(int plot, int v);
    static int sliderPosition(const ChartPlot& p);

    // Slot key that "add" opens: the next free chart slot.
    std::string addSlotKey(const settings::SettingsStore& store) const;
    // Empties the last plot's slot ("m/") and marks the configuration changed; false without
    // a plot.
    bool removeLast(settings::SettingsStore& store) const;

    // Paging: previous shows with more than one plot, next with at least two.
    bool showsPrevious() const { return plots_.size() > 1; }
    bool showsNext() const { return plots_.size() >= 2; }

private:
    std::vector<ChartPlot> plots_;
    std::shared_ptr<HeroChartState> hero_;
    bool paused_ = false;
    std::optional<std::uint64_t> origin_;
};

// Tables for a database without value tables: "signal0" ... "signal29", table i mapping the
// decimal text of i to "no signal".
live::ValueTables placeholderTables();

// The full-screen view of one plot: its own subscription, counter and a fixed point limit.
class HeroChartState {
public:
    HeroChartState(int plotNumber, const ChartPlot& from);

    int plotNumber() const { return plotNumber_; }
    const ChartPlot& plot() const { return plot_; }
    // Events of other plots are ignored (false).
    bool onPoint(const live::ChartPointEvent& e);
    // Handed back to the chart page when the view closes.
    std::int64_t counter() const { return plot_.counter; }
    // Whether a point came since the last call.
    bool takeDirty() { return std::exchange(plot_.dirty, false); }

private:
    int plotNumber_;
    ChartPlot plot_;
};

}  // namespace brenox::viz
