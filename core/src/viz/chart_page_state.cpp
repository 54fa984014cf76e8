/*
 * Holds the plots of a chart page and feeds them with live points. The constructor builds the
 * plots from the slots in the settings; onPoint then finds the plot by its index, renews the value
 * text in its label, appends the point and marks the plot dirty until takeDirty collects the mark.
 * A hero chart starts as a copy of one plot and gets its points through the page's onPoint.
 * addSlotKey and removeLast work on the settings side and leave the plots in memory as they are.
 */
#include "brenox/viz/chart_page_state.h"

#include <algorithm>

#include "brenox/live/assignments.h"
#include "brenox/live/plot_signal.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/viz/viz_texts.h"

namespace brenox::viz {

namespace keys = settings::keys;

// Time is stored in seconds since the plot's origin, which is the first point's time unless the
// caller set it before: origin 2000000 and time 3500000 give 1.5.
void ChartPlot::append(double value, int limit, std::uint64_t timeMicros) {
    ++counter;
    if (!originMicros) originMicros = timeMicros;
    // Both times become double before the subtraction, because an unsigned difference would wrap
    // to a huge number for a time before the origin.
    double seconds = (static_cast<double>(timeMicros) - static_cast<double>(*originMicros)) / 1e6;
    // A box that restarted counts its time from zero again: the line goes on, never back.
    if (!series.empty()) seconds = std::max(seconds, series.back().seconds);
    series.push({counter, value, seconds});
    // A negative limit would turn into a huge size_t, so it counts as 0, which empties the series.
    series.keepLast(static_cast<std::size_t>(std::max(limit, 0)));
}

live::ValueTables placeholderTables() {
    live::ValueTables t;
    for (int i = 0; i < 30; ++i)
        t["signal" + std::to_string(i)] = {{std::to_string(i), std::string(texts::kNoSignal)}};
    return t;
}

ChartPageState::ChartPageState(const db::ParameterCanObj* model,
                               const settings::SettingsStore& store, const live::ValueTables& given,
                               const db::PhysicalDatabase* physical) {
    const live::ValueTables tables = given.empty() ? placeholderTables() : given;
    if (!model || model->headers.empty()) {
        // Without a database the page still gets one default plot, so plots_ is not empty.
        plots_.emplace_back();
        return;
    }
    for (const live::ChartAssignment& a : live::chartSlots(store, *model)) {
        ChartPlot p;
        p.slot = a.slot;
        p.message = a.message;
        p.signals = a.fields;
        const auto names = live::fieldNames(*model, static_cast<std::size_t>(a.message));
        if (const auto signal = live::plotSignal(*model, physical, a.message, a.fields);
            signal.signal != nullptr) {
            p.physical = signal.signal;
            // The label is the name line, a newline, then ": " and the value's text. onPoint
            // relies on this newline to find where the value's text begins.
            p.label =
                live::withUnit(names[static_cast<std::size_t>(a.fields.front())], *signal.signal) +
                "\n";
            if (const std::string* zero = db::valueTableText(*p.physical, 0))
                p.label += ": " + *zero;
            plots_.push_back(std::move(p));
            // A plot with a physical signal takes its texts from that signal, so the raw value
            // tables below are skipped for it.
            continue;
        }
        const live::ValueTable* table = nullptr;
        for (int s : a.fields) {
            if (s < 0 || static_cast<std::size_t>(s) >= names.size()) {
                // An index outside the field names still gets its own line in the label, and the
                // remaining fields are handled as usual.
                p.label += texts::kSignalNotInList;
                p.label += '\n';
                continue;
            }
            const std::string& name = names[static_cast<std::size_t>(s)];
            p.label += name + "\n";
            // A plot holds one table, so with several fields the last one that has a table
            // decides.
            if (auto it = tables.find(name); it != tables.end()) table = &it->second;
        }
        if (table) {
            p.table = *table;
            // Until the first point arrives the label shows the text for 0, if the table has one.
            if (auto zero = p.table.find("0"); zero != p.table.end())
                p.label += ": " + zero->second;
        }
        plots_.push_back(std::move(p));
    }
}

int ChartPageState::slotPlots() const {
    return static_cast<int>(std::count_if(plots_.begin(), plots_.end(),
                                          [](const ChartPlot& p) { return p.slot >= 0; }));
}

bool ChartPageState::onPoint(const live::ChartPointEvent& e) {
    // The hero gets the event before the pause check, so it keeps running while the page is
    // paused. The return value speaks for the page's own plot alone.
    if (hero_) hero_->onPoint(e);
    if (paused_ || e.plotNumber < 0 || static_cast<std::size_t>(e.plotNumber) >= plots_.size())
        return false;
    ChartPlot& p = plots_[static_cast<std::size_t>(e.plotNumber)];
    const std::string* text = nullptr;
    if (p.physical != nullptr && e.physical) {
        // Physical texts are looked up by the raw bits, table texts by the value in decimal. If no
        // text is found, the label keeps the one it had.
        text = db::valueTableText(*p.physical, e.physical->bits);
    } else if (!p.table.empty()) {
        if (auto it = p.table.find(std::to_string(e.value)); it != p.table.end())
            text = &it->second;
    }
    if (text != nullptr) {
        // The value's text follows the names (a unit may hold a colon).
        const std::size_t head = p.physical != nullptr ? p.label.find('\n') + 1 : p.label.find(':');
        // A table plot's label may have no colon yet; find then gives npos, substr keeps the whole
        // label and the text is appended. Later values replace what follows the colon.
        p.label = p.label.substr(0, head) + ": " + *text;
    }
    // One time zero for all plots of the page, so that their axes compare.
    if (!origin_) origin_ = e.timeMicros;
    // Set before append, which would otherwise start this plot at its own first point. A plot
    // whose first point comes 2 s after the page's first one thus begins at 2 s.
    if (!p.originMicros) p.originMicros = origin_;
    p.append(e.shown(), p.pointLimit, e.timeMicros);
    p.dirty = true;
    return true;
}

// One slider step stands for five points: 50 gives zoom 0.5 and 250 points. Zoom stops at 0.1, so
// 5 gives zoom 0.1 with 25 points.
void ChartPageState::setSlider(int plot, int v) {
    if (plot < 0 || static_cast<std::size_t>(plot) >= plots_.size()) return;
    v = std::clamp(v, 0, 100);
    ChartPlot& p = plots_[static_cast<std::size_t>(plot)];
    p.zoom = std::max(v / 100.0, 0.1);
    p.pointLimit = 5 * v;
    // Surplus points go at once, not with the next append; raising the slider later does not bring
    // them back.
    p.series.keepLast(static_cast<std::size_t>(p.pointLimit));
}

// Adding 0.5 rounds to the nearest step: 0.29 * 100 is slightly below 29 in floating point and
// would be cut to 28. Slider values below 10 come back as 10, since zoom stops at 0.1.
int ChartPageState::sliderPosition(const ChartPlot& p) {
    return static_cast<int>(p.zoom * 100 + 0.5);
}

std::string ChartPageState::addSlotKey(const settings::SettingsStore& store) const {
    // Slots fill from 0 upward, so this is the number of plots; a hole left by a slot that
    // names no message of this database is filled first instead of overwriting a plot.
    int slot = 0;
    while (std::any_of(plots_.begin(), plots_.end(),
                       [slot](const ChartPlot& p) { return p.slot == slot; }))
        ++slot;
    return settings::slotKey(store, keys::kSlotPlot, slot);
}

// Searches from the back for a plot that has a slot; a placeholder without one is passed over.
// plots_ is unchanged, so a second call on the same state picks the same slot again.
bool ChartPageState::removeLast(settings::SettingsStore& store) const {
    auto last = std::find_if(plots_.rbegin(), plots_.rend(),
                             [](const ChartPlot& p) { return p.slot >= 0; });
    if (last == plots_.rend()) return false;
    // The key stays in the store with the message number and an empty field list, such as "3/".
    store.setString(settings::slotKey(store, keys::kSlotPlot, last->slot),
                    std::to_string(last->message) + "/");
    store.setBool(keys::kConfigChanger, true);
    return true;
}

// Copies the plot with its points, label and time origin, so the hero starts with the line already
// drawn and on the same time axis. From then on it has its own point limit.
HeroChartState::HeroChartState(int plotNumber, const ChartPlot& from)
    : plotNumber_(plotNumber), plot_(from) {
    plot_.pointLimit = kHeroPointLimit;
    plot_.series.keepLast(kHeroPointLimit);
}

bool HeroChartState::onPoint(const live::ChartPointEvent& e) {
    if (e.plotNumber != plotNumber_) return false;
    plot_.append(e.shown(), kHeroPointLimit, e.timeMicros);
    plot_.dirty = true;
    return true;
}

// Reads and clears the mark in one step, so one change is reported once.
bool ChartPageState::takeDirty(int plot) {
    if (plot < 0 || static_cast<std::size_t>(plot) >= plots_.size()) return false;
    return std::exchange(plots_[static_cast<std::size_t>(plot)].dirty, false);
}

void ChartPageState::markDirty(int plot) {
    if (plot >= 0 && static_cast<std::size_t>(plot) < plots_.size())
        plots_[static_cast<std::size_t>(plot)].dirty = true;
}

// The page shares ownership with the caller. Opening another hero replaces hero_, and a caller
// still holding the former one gets no more points through this page.
std::shared_ptr<HeroChartState> ChartPageState::openHero(int plot) {
    if (plot < 0 || static_cast<std::size_t>(plot) >= plots_.size()) return nullptr;
    hero_ = std::make_shared<HeroChartState>(plot, plots_[static_cast<std::size_t>(plot)]);
    return hero_;
}

}  // namespace brenox::viz
