#pragma once

// The signal assignments the frame dispatcher feeds (icons, gauges, charts, value grid, bottom
// bar), read once from their slots when the cards page is built.

#include <array>
#include <optional>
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
};

using FieldRef = std::pair<int, int>;  // message index, field index

// Icon slots 0 ... 29 by slot number (empty where unassigned or outside the model).
std::array<std::optional<FieldRef>, 30> iconSlots(const settings::SettingsStore& store,
                                                  const db::ParameterCanObj& model);

struct Assignments {
    std::vector<FieldRef> icons;   // icon slots 0..29 in slot order, empty ones skipped
    std::vector<FieldRef> gauges;  // gauge slots 0..5 in slot order, empty ones skipped
    std::vector<ChartAssignment> charts;
    std::array<std::optional<FieldRef>, 4> bottomBar;  // entries 1..4
    std::array<std::optional<FieldRef>, 6> grid;       // value grid cells 0..5

    // Slots of the current variant and channel; a slot naming a message or field outside the
    // model counts as empty.
    static Assignments fromSettings(const settings::SettingsStore& store,
                                    const db::ParameterCanObj& model);
};

}  // namespace brenox::live
