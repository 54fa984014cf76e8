/*
 * Turns slot texts from the settings into references to message fields for icons, gauges, grid
 * cells, the bottom bar and charts, and picks defaults for unset grid cells. A slot text names a
 * message index and field indexes; parseSlot reads it, and the callers compare it with the model,
 * so a malformed slot or one for a message the model lacks is left out. Only assignGridCells
 * writes to the store, so it has to run before fromSettings if its defaults are to show up there.
 */
#include "brenox/live/assignments.h"

#include <algorithm>
#include <charconv>

#include "brenox/db/view_model.h"
#include "brenox/live/decoding.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"

namespace brenox::live {
namespace {

// The whole text must be a number: "12a", " 12", an empty text and an overflowing value all give
// nullopt. "-1" does parse, so callers check for negative indexes.
std::optional<int> parseInt(std::string_view s) {
    int v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

// Older settings files stored some slots as a list of texts: its first element counts.
std::string slotText(const settings::SettingsStore& store, std::string_view family, int slot) {
    const std::string key = settings::slotKey(store, family, slot);
    if (auto s = store.getString(key)) return *s;
    if (auto l = store.getStringList(key); l && !l->empty()) return l->front();
    // An empty text has no slash, so parseSlot turns it into nullopt.
    return {};
}

// The message test has to come first, because the field test indexes fieldPlans with m.
bool fieldExists(const db::ParameterCanObj& model, int m, int f) {
    return m >= 0 && static_cast<std::size_t>(m) < model.fieldPlans.size() && f >= 0 &&
           static_cast<std::size_t>(f) < model.fieldPlans[static_cast<std::size_t>(m)].size();
}

// Only the first field of a slot counts here: "3/5;7" gives message 3, field 5.
std::optional<FieldRef> singleField(const settings::SettingsStore& store,
                                    const db::ParameterCanObj& model, std::string_view family,
                                    int slot) {
    auto v = parseSlot(slotText(store, family, slot));
    if (!v || v->fields.empty() || !fieldExists(model, v->message, v->fields.front()))
        return std::nullopt;
    return FieldRef{v->message, v->fields.front()};
}

}  // namespace

// Reads "message/field;field": "3/5;7" gives message 3 with fields 5 and 7. Empty items are
// skipped, so "3/" is valid but has no fields, while one unreadable item rejects the whole text.
// The indexes are not compared with a model here.
std::optional<SlotValue> parseSlot(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos || slash == 0) return std::nullopt;
    auto m = parseInt(text.substr(0, slash));
    if (!m) return std::nullopt;
    SlotValue v;
    v.message = *m;
    std::string_view rest = text.substr(slash + 1);
    while (!rest.empty()) {
        const std::size_t semi = rest.find(';');
        std::string_view item = rest.substr(0, semi);
        if (!item.empty()) {
            auto f = parseInt(item);
            if (!f) return std::nullopt;
            v.fields.push_back(*f);
        }
        if (semi == std::string_view::npos) break;
        rest.remove_prefix(semi + 1);
    }
    return v;
}

// The array index is the slot number, so an unusable slot stays as a gap.
std::array<std::optional<FieldRef>, 30> iconSlots(const settings::SettingsStore& store,
                                                  const db::ParameterCanObj& model) {
    std::array<std::optional<FieldRef>, 30> out;
    for (int i = 0; i < 30; ++i)
        out[static_cast<std::size_t>(i)] = singleField(store, model, settings::keys::kSlotIcon, i);
    return out;
}

Assignments Assignments::fromSettings(const settings::SettingsStore& store,
                                      const db::ParameterCanObj& model) {
    namespace keys = settings::keys;
    Assignments a;
    // Icons are packed without gaps and lose their slot number, whereas gauges, grid and bottom
    // bar keep theirs as the array index.
    for (const auto& f : iconSlots(store, model))
        if (f) a.icons.push_back(*f);
    for (int i = 0; i < 6; ++i)
        a.gauges[static_cast<std::size_t>(i)] = singleField(store, model, keys::kSlotGauge, i);
    for (int i = 0; i < 6; ++i) a.grid[static_cast<std::size_t>(i)] =
        singleField(store, model, keys::kSlotGridStat, i);
    // Bottom bar slots are numbered from 1 in the settings, so index 0 comes from slot 1.
    for (int i = 0; i < 4; ++i) a.bottomBar[static_cast<std::size_t>(i)] =
        singleField(store, model, keys::kSlotBottomBar, i + 1);
    a.charts = chartSlots(store, model);
    return a;
}

// Reads one plot slot for each message header. Only the message index is checked against the
// model; the field indexes are passed on as stored, unlike in singleField.
std::vector<ChartAssignment> chartSlots(const settings::SettingsStore& store,
                                        const db::ParameterCanObj& model) {
    std::vector<ChartAssignment> out;
    for (std::size_t j = 0; j < model.headers.size(); ++j) {
        auto v = parseSlot(slotText(store, settings::keys::kSlotPlot, static_cast<int>(j)));
        if (!v || v->fields.empty() || v->message < 0 ||
            static_cast<std::size_t>(v->message) >= model.headers.size())
            continue;
        // Plots are numbered without gaps, while the last member keeps the slot: if only slots 2
        // and 5 are filled, they become plots 0 and 1.
        const int plot = static_cast<int>(out.size());
        out.push_back(ChartAssignment{plot, v->message, std::move(v->fields), static_cast<int>(j)});
    }
    return out;
}

// Gives grid cells without a stored value a default from a pool of table names. Each unset cell
// walks the messages in order and takes the first one whose last field name is still in the pool.
// A cell for which nothing is left stays unset.
void assignGridCells(settings::SettingsStore& store, const db::ParameterCanObj& model,
                     const std::vector<std::string>& tableNames) {
    namespace keys = settings::keys;
    if (tableNames.empty()) return;
    std::vector<std::string> available = tableNames;
    std::sort(available.begin(), available.end());
    // Removes a single occurrence, so a name listed twice can serve two cells.
    auto take = [&](const std::string& name) {
        auto it = std::find(available.begin(), available.end(), name);
        if (it == available.end()) return false;
        available.erase(it);
        return true;
    };
    // Unset cells wait until the assigned cells have claimed their tables; otherwise cell 0 could
    // take the table that cell 5 already shows.
    std::vector<int> unset;
    for (int cell = 0; cell < 6; ++cell) {
        const std::string key = settings::slotKey(store, keys::kSlotGridStat, cell);
        if (!store.get(key)) {
            unset.push_back(cell);
            continue;
        }
        // A cell assigned by the user keeps its table for itself.
        if (auto v = parseSlot(slotText(store, keys::kSlotGridStat, cell));
            v && !v->fields.empty() && fieldExists(model, v->message, v->fields.front())) {
            const auto names = fieldNames(model, static_cast<std::size_t>(v->message));
            // The name list needs its own range check, because fieldExists only looked at the
            // field plan.
            if (static_cast<std::size_t>(v->fields.front()) < names.size())
                take(names[static_cast<std::size_t>(v->fields.front())]);
        }
    }
    for (int cell : unset) {
        for (std::size_t m = 0; m < model.headers.size(); ++m) {
            const auto names = fieldNames(model, m);
            if (names.empty()) continue;
            // Names are compared whole: a table named "Mode" is not the table of "ModeLimit".
            const auto it = std::find(available.begin(), available.end(), names.back());
            if (it == available.end()) continue;
            // A copy, because take erases the element that `it` points to.
            const std::string name = *it;
            // The slot stores the first field with that name, which may come before the last:
            // names A, B, A in message 2 give "2/0".
            const auto first = std::find(names.begin(), names.end(), name);
            store.setString(settings::slotKey(store, keys::kSlotGridStat, cell),
                            std::to_string(m) + "/" + std::to_string(first - names.begin()));
            take(name);
            break;
        }
    }
}

}  // namespace brenox::live
