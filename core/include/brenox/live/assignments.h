#pragma once

// The signal assignments the frame dispatcher feeds (icons, gauges, charts, value grid, bottom
// bar), read once from their slots when the cards page is built.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brenox::settings {
class SettingsStore;
}
namespace brenox::db {
struct ParameterCanObj;
}

namespace brenox::live {

struct SlotValue {
    int message = -1;
    std::vector<int> fields;  // as stored (ascending)
};
// "m/a;b;c". Empty when the text is empty, has no "/", or nothing before it; empty entries
// between separators are skipped; an entry that is not a number makes the slot empty.
std::optional<SlotValue> parseSlot(std::string_view text);

struct ChartAssignment {
    int plotNumber = 0;
    int message = -1;
    std::vector<int> fields;
    int slot = -1;  // chart slot number
};

// The chart slots that make plots, numbered in slot order: a slot counts when it names a
// message of the model and at least one signal (signals beyond the message are kept; the chart
// page labels them). The dispatcher and the chart page both number plots with this.
std::vector<ChartAssignment> chartSlots(const settings::SettingsStore& store,
                                        const db::ParameterCanObj& model);

using FieldRef = std::pair<int, int>;  // message index, field index

// Icon slots 0 ... 29 by slot number (empty where unassigned or outside the model).
std::array<std::optional<FieldRef>, 30> iconSlots(const settings::SettingsStore& store,
                                                  const db::ParameterCanObj& model);

struct Assignments {
    std::vector<FieldRef> icons;   // icon slots 0..29 in slot order, empty ones skipped
    std::array<std::optional<FieldRef>, 6> gauges;  // by gauge slot number
    std::vector<ChartAssignment> charts;
    std::array<std::optional<FieldRef>, 4> bottomBar;  // entries 1..4
    std::array<std::optional<FieldRef>, 6> grid;       // value grid cells 0..5

    // Slots of the current variant and channel; a slot naming a message or field outside the
    // model counts as empty.
    static Assignments fromSettings(const settings::SettingsStore& store,
                                    const db::ParameterCanObj& model);
};

// Fills the unset grid cells from the value tables no cell has taken yet (names in sorted
// order): per cell, the first message whose last signal has such a table gives that signal.
// Writes the slots it fills.
void assignGridCells(settings::SettingsStore& store, const db::ParameterCanObj& model,
                     const std::vector<std::string>& tableNames);

}  // namespace brenox::live
