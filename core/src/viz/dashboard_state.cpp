/*
 * Holds what the dashboard's gauge tiles show, with a few free functions that work out scales,
 * segments and digits for drawing. The constructor ties each tile to a field from the settings and
 * fixes its label, maximum and value table. onGauge passes an event to apply, which updates the
 * tile and tells whether the gauge or the tile's text changed, and gathers these flags per tile in
 * pending_. header and description turn the stored state into text.
 */
#include "brenox/viz/dashboard_state.h"

#include <algorithm>
#include <cmath>

#include "brenox/live/assignments.h"
#include "brenox/live/plot_signal.h"
#include "brenox/viz/viz_texts.h"

namespace brenox::viz {

live::ValueTable defaultGaugeTable() {
    return {{"0", std::string(texts::kValueNotSet)}, {"1", std::string(texts::kValueSet)}};
}

DashboardState::DashboardState(const db::ParameterCanObj* model,
                               const settings::SettingsStore& store,
                               const live::ValueTables& tables,
                               const db::PhysicalDatabase* physical) {
    // The loop below reads one slot per tile, so kGaugeTiles must not exceed the six slots here.
    std::array<std::optional<live::FieldRef>, 6> slots{};
    if (model) slots = live::Assignments::fromSettings(store, *model).gauges;
    for (std::size_t i = 0; i < kGaugeTiles; ++i) {
        GaugeTile& t = tiles_[i];
        t.label = texts::kPleaseAssign;
        if (slots[i]) {
            const auto [m, s] = *slots[i];
            const auto& plan = model->fieldPlans[static_cast<std::size_t>(m)];
            const auto width = plan[static_cast<std::size_t>(s)].width;
            // The largest raw value of the field: 8 bits give 255. Widths from 64 up share one
            // limit, which as a double rounds to 2^64.
            t.maximum = width >= 64 ? std::pow(2.0, 64) - 1 : std::pow(2.0, width) - 1;
            const auto names = live::fieldNames(*model, static_cast<std::size_t>(m));
            if (static_cast<std::size_t>(s) < names.size()) {
                t.assigned = true;
                t.label = names[static_cast<std::size_t>(s)];
                // Looked up before the unit is added to the label, because the tables are keyed by
                // the plain name.
                if (auto it = tables.find(t.label); it != tables.end() && !it->second.empty())
                    t.table = it->second;
                if (const auto signal = live::plotSignal(*model, physical, m, std::span(&s, 1));
                    signal.signal != nullptr) {
                    t.physical = signal.signal;
                    t.label = live::withUnit(t.label, *signal.signal);
                    // A physical signal replaces the raw maximum, since the gauge then shows
                    // physical values.
                    t.maximum = db::physicalMaximum(*signal.signal);
                }
            }
        }
        // Tiles without a table of their own, unassigned ones included, get the texts for 0 and 1.
        if (t.table.empty()) t.table = defaultGaugeTable();
    }
}

DashboardState::Change DashboardState::onGauge(const live::GaugeEvent& e) {
    const Change c = apply(e);
    if (c.gauge || c.tile) {
        // apply returns an unset Change for a gauge number out of range, so the index is valid in
        // this branch.
        Change& p = pending_[static_cast<std::size_t>(e.gauge)];
        // Flags add up over several events, so a later event without a change does not wipe out an
        // earlier one.
        p.gauge = p.gauge || c.gauge;
        p.tile = p.tile || c.tile;
    }
    return c;
}

DashboardState::Change DashboardState::apply(const live::GaugeEvent& e) {
    Change c;
    if (e.gauge < 0 || static_cast<std::size_t>(e.gauge) >= kGaugeTiles) return c;
    GaugeTile& t = tiles_[static_cast<std::size_t>(e.gauge)];
    const double v = e.shown();
    c.gauge = t.value != v;
    t.value = v;
    if (t.physical != nullptr && e.physical) {
        std::string text = db::physicalText(*t.physical, e.physical->bits);
        // Compared before the move below; different bits with the same text leave the tile as it
        // is.
        c.tile = text != t.physicalText;
        t.physicalText = std::move(text);
        t.lastValue = v;
        return c;
    }
    if (t.lastValue == v) return c;
    // The value's own entry (matching keys by substring would show the text of 12 for a value
    // of 2). A value without one counts as "set" in the default table; a signal's own table
    // has no text for it, and the tile shows the number rather than another value's text.
    const std::string key = std::to_string(e.value);
    // index is a position in the table's key order, which description() walks again. Keys sort as
    // text, so "10" comes before "2".
    int index = -1, k = 0;
    for (const auto& [raw, text] : t.table) {
        if (raw == key) {
            index = k;
            break;
        }
        ++k;
    }
    // Built once: comparing with a fresh table allocated a whole map per value.
    static const live::ValueTable kDefaultTable = defaultGaugeTable();
    // A value of 5 without an entry gives the "set" text in the default table, but the digits in a
    // signal's own table.
    if (index < 0 && e.value > 0) index = t.table == kDefaultTable ? 1 : kNumberShown;
    if (index != -1) {  // -1: a value of 0 without an entry leaves the foot as it is
        // With kNumberShown the index stays the same while the digits differ, so the tile counts
        // as changed each time.
        c.tile = index != t.description || index == kNumberShown;
        t.description = index;
    }
    t.lastValue = v;
    return c;
}

std::string DashboardState::header(std::size_t i) const { return tiles_[i].label + ":"; }

// A physical text wins over the number, and the number over the table entry. Without a valid entry
// the result is empty.
std::string DashboardState::description(std::size_t i) const {
    const GaugeTile& t = tiles_[i];
    if (!t.physicalText.empty()) return t.physicalText;
    if (t.description == kNumberShown) return std::to_string(static_cast<std::uint64_t>(t.value));
    if (t.description < 0 || static_cast<std::size_t>(t.description) >= t.table.size()) return {};
    return std::next(t.table.begin(), t.description)->second;
}

std::pair<int, int> dashboardGrid(double width) {
    return width > 500 ? std::pair{6, 3} : std::pair{4, 2};
}

// The limits are inclusive: a maximum of 200 takes the second row, and 255 from an 8-bit field
// takes the third.
SpeedometerScale speedometerScale(double m) {
    if (m <= 100) return {0.1, 1, 0.91};
    if (m <= 200) return {0.05, 2, 0.91};
    if (m <= 400) return {0.05, 4, 0.96};
    return {0.05, 32, 0.96};
}

// Expects ascending stops. With 10, 20, 30 a value of 10 gives -1, 20 gives 0 because a shared
// stop belongs to the lower range, 25 gives 1 and 35 gives 2.
int ringRange(double v, std::span<const double> stops) {
    if (stops.empty() || v <= stops[0]) return -1;
    for (std::size_t k = 0; k + 1 < stops.size(); ++k)
        if (v >= stops[k] && v <= stops[k + 1]) return static_cast<int>(k);
    return static_cast<int>(stops.size()) - 1;
}

std::uint8_t sevenSegments(int digit) {
    // a b c d e f g as bits 0 ... 6
    static constexpr std::uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                                   0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    // A digit outside 0 to 9 lights no segment.
    return digit >= 0 && digit <= 9 ? kSegments[digit] : 0;
}

std::string digitalDigits(std::int64_t n) {
    const bool negative = n < 0;
    // Negating the smallest int64 would overflow, so the magnitude is formed in unsigned
    // arithmetic, where ~n + 1 is defined for every n.
    const std::uint64_t magnitude =
        negative ? ~static_cast<std::uint64_t>(n) + 1 : static_cast<std::uint64_t>(n);
    std::string digits = std::to_string(magnitude);
    // Pads to two digits before the sign is added: 5 gives "05" and -5 gives "-05".
    if (digits.size() < 2) digits.insert(0, 1, '0');
    return negative ? "-" + digits : digits;
}

std::vector<std::pair<std::string, int>> donutSlices(
    const std::vector<std::pair<std::string, int>>& counts) {
    // Without counts the chart gets fixed sample slices instead of being empty.
    if (!counts.empty()) return counts;
    return {{"0", 100}, {"1", 75}, {"2", 25}, {"3", 5}};
}

}  // namespace brenox::viz
