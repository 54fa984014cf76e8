/*
 * Holds the state behind the signal icons and the bottom bar. assign ties slots to message and
 * field pairs, read from the settings by readAssignments; onIconEvent and updateBottomNav then
 * match incoming frames against these pairs and change a slot when its decoded value differs from
 * the last one. User actions go the other way: a toggle request waits until the next frame of its
 * signal and becomes a resend command, while a tap on the bar returns what the caller should send
 * or show. The functions for icons per page keep their number in the settings.
 */
#include "brenox/viz/indicators.h"

#include <algorithm>
#include <cstdio>

#include "brenox/db/view_model.h"
#include "brenox/link/commands.h"
#include "brenox/live/assignments.h"
#include "brenox/live/decoding.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/viz/viz_texts.h"

namespace brenox::viz {

namespace keys = settings::keys;

namespace {

// The name is the part before the first colon without blanks around it: " Speed : 16" gives
// "Speed". Without a colon the whole line counts, and a blank line gives an empty name.
std::string lineName(const std::string& line) {
    auto colon = line.find(':');
    std::string name = line.substr(0, colon);
    auto b = name.find_first_not_of(" \t");
    auto e = name.find_last_not_of(" \t");
    return b == std::string::npos ? "" : name.substr(b, e - b + 1);
}

// The result points into the model, so it lasts no longer than the model's own entry. An index out
// of range or a header without a layout gives null, which callers must check.
const std::vector<std::string>* layoutOf(const db::ParameterCanObj& model, int m) {
    if (m < 0 || m >= static_cast<int>(model.headers.size())) return nullptr;
    auto it = model.layoutByHeader.find(model.headers[static_cast<std::size_t>(m)]);
    return it == model.layoutByHeader.end() ? nullptr : &it->second;
}

}  // namespace

int iconsPerPage(int windowWidth, int columnsMode, int numberOfIconBar) {
    // A narrow window decides first, then the six-column mode; the stored number counts in the
    // remaining case.
    if (windowWidth < 600) return 4;
    if (columnsMode == 6) return 12;
    return std::clamp(numberOfIconBar, kMinIconsPerPage, kMaxIconsPerPage);
}

int iconPageCount(int perPage) {
    perPage = std::max(perPage, 1);
    // Rounds up, so a partly filled last page is counted too. The minimum of 1 above keeps the
    // division from failing on 0.
    return (kIconSlots + perPage - 1) / perPage;
}

int columnsModeFor(double splitWeight) { return splitWeight > 0.5 ? 6 : 4; }

std::string iconPanelHeader(int page) { return "Signal Groups" + std::to_string(page + 1) + " :"; }

int readIconsPerPage(const settings::SettingsStore& store) {
    auto v = store.intOr(keys::kNumberOfIconBar, 6);
    // Clamped while still 64 bits wide; narrowing first could wrap a large stored number into the
    // valid range.
    return static_cast<int>(std::clamp<std::int64_t>(v, kMinIconsPerPage, kMaxIconsPerPage));
}

int setIconsPerPage(settings::SettingsStore& store, int value) {
    value = std::clamp(value, kMinIconsPerPage, kMaxIconsPerPage);
    store.setInt(keys::kNumberOfIconBar, value);
    return value;
}

// Goes down by two. setIconsPerPage clamps and stores the result, so at the minimum the number
// stays where it is.
int zoomOut(settings::SettingsStore& store) {
    return setIconsPerPage(store, readIconsPerPage(store) - 2);
}

int zoomIn(settings::SettingsStore& store) {
    return setIconsPerPage(store, readIconsPerPage(store) + 2);
}

std::string_view ledImage(int state) {
    static constexpr std::string_view kImages[] = {
        "images/led_white.png",  "images/led_green_light.png", "images/led_green.png",
        "images/led_yellow.png", "images/led_braun.png",       "images/led_red.png",
        "images/led_blue.png",   "images/led_amber.png"};
    // A state outside 0 to 7 falls back to the white image.
    return state >= 0 && state < 8 ? kImages[state] : kImages[0];
}

// Maps a signal value to an index into ledImage's list: 0 to 7 stand for themselves, -1 gives
// yellow and other values give light green.
int ledStateOf(std::int64_t value) {
    if (value == -1) return 3;
    if (value >= 0 && value <= 7) return static_cast<int>(value);
    return 1;
}

std::string iconValueText(std::uint64_t value) {
    if (value == 0) return "value is not set";
    if (value == 1) return "value is set";
    return "signal value";
}

std::map<std::string, std::string> defaultIconValueTable() {
    return {{"0", "value is not set"}, {"1", "value is set"}};
}

// Each slot first gets its waiting text and the default table; every check that fails afterwards
// leaves the slot with what it has so far. An unknown field thus has no name, and one without a
// table keeps the default texts.
void IconPanelState::assign(const std::array<std::optional<FieldRef>, kIconSlots>& refs,
                            const db::ParameterCanObj& model, const ValueTables* tables) {
    refs_ = refs;
    for (std::size_t i = 0; i < kIconSlots; ++i) {
        // With no last value, the next event counts as the first one and adds nothing to the
        // counter or the history.
        last_[i].reset();
        auto& s = slots_[i];
        s.text = "waiting for signal";
        s.name.clear();
        s.valueTable = defaultIconValueTable();
        if (!refs[i]) continue;
        const auto* layout = layoutOf(model, refs[i]->first);
        // A negative field number becomes a huge index here and fails the size check below.
        const auto j = static_cast<std::size_t>(refs[i]->second);
        if (!layout || j >= layout->size()) continue;
        s.name = lineName((*layout)[j]);
        if (!tables) continue;
        auto t = tables->find(s.name);
        if (t == tables->end() || t->second.empty()) continue;
        s.valueTable = t->second;
        // The first entry in key order stands in until a value arrives.
        s.text = s.valueTable.begin()->second;
    }
}

void IconPanelState::readAssignments(const settings::SettingsStore& store,
                                     const db::ParameterCanObj& model, const ValueTables* tables) {
    assign(live::iconSlots(store, model), model, tables);
}

// Handles one field of one received frame for each slot that shows it, since several slots may
// share a field. A message or field number out of range returns an empty update.
IconUpdate IconPanelState::onIconEvent(const db::ParameterCanObj& model, int message, int field,
                                       std::span<const std::uint8_t> buffer,
                                       const live::SendTarget& target) {
    IconUpdate out;
    if (message < 0 || static_cast<std::size_t>(message) >= model.fieldPlans.size()) return out;
    const auto m = static_cast<std::size_t>(message);
    const auto& plan = model.fieldPlans[m];
    if (field < 0 || static_cast<std::size_t>(field) >= plan.size()) return out;
    const std::uint64_t value = live::fieldValue(model, m, static_cast<std::size_t>(field), buffer);
    for (std::size_t i = 0; i < kIconSlots; ++i) {
        if (!refs_[i] || refs_[i]->first != message || refs_[i]->second != field) continue;
        auto& s = slots_[i];
        // An empty last_ equals no value, so the first event after assign always gets in here.
        if (last_[i] != value) {
            auto named = s.valueTable.find(std::to_string(value));
            const bool described = named != s.valueTable.end();
            // Without a description the signal's name says what the digits are.
            const std::string text = described         ? named->second
                                     : s.name.empty()  ? std::string("signal value")
                                                       : s.name;
            // The first value just fills the slot; counter and history record changes from one
            // value to the next.
            if (last_[i]) {
                ++s.counter;
                // A described value is kept with its text, such as "2 open". When the text is
                // merely the signal's name, the digits stand alone, because the tooltip already
                // begins with that name.
                s.history.push_back(described || s.name.empty()
                                        ? std::to_string(value) + " " + text
                                        : std::to_string(value));
                // The oldest entry makes room, so the history stays at kIconHistory entries.
                if (s.history.size() > kIconHistory) s.history.erase(s.history.begin());
            }
            last_[i] = value;
            s.value = std::to_string(value);
            // The cast turns a 64-bit field with all bits set into -1, which ledStateOf shows as
            // yellow.
            s.led = ledStateOf(static_cast<std::int64_t>(value));
            s.text = text;
            out.changed = true;
        }
        // The request is taken before out.resend is tested, so it is used up even when another
        // slot of the same field has already built the command. Two requests then give one resend
        // rather than a second one later.
        if (takeToggleRequest(static_cast<int>(i)) && !out.resend) {
            // The change is made in a copy of the whole frame, so the received buffer stays as it
            // came and the other fields are sent back with their received values.
            std::vector<std::uint8_t> copy(buffer.begin(), buffer.end());
            live::invertField(copy, plan[static_cast<std::size_t>(field)]);
            out.resend = live::resendCommand(model, m, copy, target);
        }
    }
    return out;
}

// The name comes first, followed by the history from oldest to newest, one entry per line.
std::string IconPanelState::tooltip(int i) const {
    const auto& s = slot(i);
    std::string out = s.name + "  ";
    for (std::size_t k = 0; k < s.history.size(); ++k) {
        if (k > 0) out += '\n';
        out += s.history[k];
    }
    return out;
}

void IconPanelState::resetCounter(int i) {
    slot(i).history.clear();
    slot(i).counter = 0;
}

bool IconPanelState::takeToggleRequest(int i) {
    // at() throws for an icon number out of range, negative ones included.
    auto& flag = toggle_.at(static_cast<std::size_t>(i));
    bool was = flag;
    flag = false;
    return was;
}

// Without a database there is nothing to choose from, so the result has no target but a text
// asking for an import.
LongPress IconPanelState::longPress(int i, bool hasModel, std::string_view variant,
                                    std::string_view channel) const {
    if (!hasModel) return {std::nullopt, std::string(texts::kImportFirst)};
    return {AssignmentTarget{
                "Select Icons Element :", settings::slotKey(variant, channel, keys::kSlotIcon, i),
                "SET_ICON_ELEMENTS_NAME"},
            ""};
}

std::optional<QevInfo> updateAppBarIconState(const db::ParameterCanObj& model, std::uint64_t v,
                                             IconPanelState& icons, std::string_view timeOfDay) {
    const auto* layout = layoutOf(model, 0);
    // Bits 0 and 1 of v drive the two icons just for a database whose first message has this name
    // in its 17th line; with others the icons are left alone.
    if (layout && layout->size() > 16 && lineName((*layout)[16]) == "StatusTageDRLIN") {
        icons.slot(1).led = (v & 1) ? 2 : 0;
        icons.slot(0).led = (v & 2) ? 2 : 0;
    }
    // Icon 4 must be in state 2 for the rest of v to be read as an identifier.
    if (icons.slot(4).led != 2) return std::nullopt;
    QevInfo info{std::string(timeOfDay), ""};
    for (int k = 3; k <= 6; ++k) {
        // Room for two hex digits and the terminator; the mask below keeps the number to two
        // digits.
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>((v >> (8 * k)) & 0xFF));
        if (k > 3) info.uid += '.';
        info.uid += buf;
    }
    return info;
}

// Entry 0 has a fixed title and no assignment. The entries after it start unassigned in state 1,
// the same state updateBottomNav gives for a value of 0.
BottomBarState::BottomBarState() {
    titles_[0] = "NM Sleep";
    for (int e = 1; e < kEntries; ++e) {
        titles_[static_cast<std::size_t>(e)] = "not assigned";
        states_[static_cast<std::size_t>(e)] = 1;
    }
}

void BottomBarState::assign(const std::array<std::optional<FieldRef>, 4>& refs,
                            const db::ParameterCanObj* model) {
    refs_ = refs;
    for (std::size_t i = 0; i < 4; ++i) {
        last_[i].reset();
        // The four assignments belong to entries 1 to 4, so titles_ and states_ are shifted by one
        // against refs_ and last_.
        states_[i + 1] = 1;
        std::string title = "not assigned";
        if (refs[i] && model) {
            const auto* layout = layoutOf(*model, refs[i]->first);
            int j = refs[i]->second;
            if (layout && j >= 0 && j < static_cast<int>(layout->size()))
                title = lineName((*layout)[static_cast<std::size_t>(j)]);
        }
        titles_[i + 1] = title;
    }
}

void BottomBarState::readAssignments(const settings::SettingsStore& store,
                                     const db::ParameterCanObj* model) {
    if (!model) {
        // Empty references clear the assignments left from a former database.
        assign({}, nullptr);
        return;
    }
    assign(live::Assignments::fromSettings(store, *model).bottomBar, model);
}

bool BottomBarState::anyAssigned() const {
    return std::any_of(refs_.begin(), refs_.end(), [](const auto& r) { return r.has_value(); });
}

// Flips the entry between 0 and 1 and works with the new state: entry 0 going from 0 to 1 asks for
// sleepMessage(true). The other entries pass their number and new state on for the cards. An entry
// out of range changes nothing.
BottomTap BottomBarState::tap(int entry, bool hasPort) {
    BottomTap out;
    if (entry < 0 || entry >= kEntries) return out;
    auto& st = states_[static_cast<std::size_t>(entry)];
    st = st == 0 ? 1 : 0;
    if (!hasPort) {
        out.message = std::string(texts::kNotConnected);
        return out;
    }
    if (entry == 0)
        out.command = link::cmd::sleepMessage(st == 1);
    else if (anyAssigned())
        out.toCards = std::array<int, 3>{0, entry, st};
    return out;
}

LongPress BottomBarState::longPress(int entry, bool hasModel, std::string_view variant,
                                    std::string_view channel) const {
    // Entry 0 is fixed, so a long press on it offers no assignment.
    if (entry < 1 || entry >= kEntries) return {};
    if (!hasModel) return {std::nullopt, std::string(texts::kImportFirst)};
    return {AssignmentTarget{"Select Bottom BAR Element :",
                             settings::slotKey(variant, channel, keys::kSlotBottomBar, entry),
                             "SET_BottomNavigationBar"},
            ""};
}

// The state is the reverse of the signal: 0 gives state 1, and a value from 1 up gives state 0.
// The result is true when a state changed, so going from 3 to 5 returns false.
bool BottomBarState::updateBottomNav(const db::ParameterCanObj& model, int messageIndex,
                                     std::span<const std::uint8_t> frame) {
    bool changed = false;
    for (std::size_t i = 0; i < 4; ++i) {
        if (!refs_[i] || refs_[i]->first != messageIndex || messageIndex < 0) continue;
        auto value = live::fieldValue(model, static_cast<std::size_t>(messageIndex),
                                      static_cast<std::size_t>(refs_[i]->second), frame);
        // A repeated value is skipped, so a state flipped by tap lasts until the signal itself
        // changes instead of being undone by the next frame.
        if (last_[i] == value) continue;
        last_[i] = value;
        int next = value < 1 ? 1 : 0;
        if (states_[i + 1] != next) changed = true;
        states_[i + 1] = next;
    }
    return changed;
}

}  // namespace brenox::viz
