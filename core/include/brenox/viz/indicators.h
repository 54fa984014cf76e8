#pragma once

// State of the home page's two indicator bars: the paged icon panel and the bottom information
// bar, with the rules for taps, long presses and incoming frame data.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brenox::settings {
class SettingsStore;
}
namespace brenox::db {
struct ParameterCanObj;
}
namespace brenox::live {
struct SendTarget;
}

namespace brenox::viz {

inline constexpr int kIconSlots = 30;
inline constexpr int kMinIconsPerPage = 4;
inline constexpr int kMaxIconsPerPage = 12;
inline constexpr int kPageMoveMs = 500;
inline constexpr std::size_t kIconHistory = 20;  // newest values kept for the tooltip

// 4 under 600 wide; else 12 when columnsMode is 6, else numberOfIconBar.
int iconsPerPage(int windowWidth, int columnsMode, int numberOfIconBar);
int iconPageCount(int perPage);
int columnsModeFor(double splitWeight);
std::string iconPanelHeader(int page);

// numberOfIconBar (default 6), kept within 4 ... 12.
int readIconsPerPage(const settings::SettingsStore& store);
// Zoom steps of 2 within the bounds; the result is stored.
int zoomOut(settings::SettingsStore& store);
int zoomIn(settings::SettingsStore& store);
// The slider: any value within the bounds, stored.
int setIconsPerPage(settings::SettingsStore& store, int value);

// LED image of a state index 0 ... 7 (white outside).
std::string_view ledImage(int state);
// LED state of a signal value: 0 ... 7 as is, above 7 state 1, -1 state 3.
int ledStateOf(std::int64_t value);
// An icon's text without a value table of its own: "value is not set" (0), "value is set" (1),
// else "signal value". (An assigned icon shows its signal's name for a value without a text.)
std::string iconValueText(std::uint64_t value);

struct IconSlot {
    std::string text;
    std::string value;
    int led = 0;
    int counter = 0;
    std::vector<std::string> history;
    std::string name;
    std::map<std::string, std::string> valueTable;  // raw value in decimal -> text
};

// The table of an icon whose signal has none of its own.
std::map<std::string, std::string> defaultIconValueTable();

struct AssignmentTarget {  // what a long press opens
    std::string title;
    std::string slotKey;
    std::string listName;
};

// What an icon event did: whether a slot changed, and the frame to send back when a slot had a
// toggle request (its field inverted).
struct IconUpdate {
    bool changed = false;
    std::optional<std::string> resend;
};

// A long press on a slot without a model gives the message instead.
struct LongPress {
    std::optional<AssignmentTarget> open;
    std::string message;
};

class IconPanelState {
public:
    IconSlot& slot(int i) { return slots_.at(static_cast<std::size_t>(i)); }
    const IconSlot& slot(int i) const { return slots_.at(static_cast<std::size_t>(i)); }
    std::string tooltip(int i) const;  // name, two blanks, history
    void resetCounter(int i);          // double tap on the counter row
    void requestToggle(int i) { toggle_.at(static_cast<std::size_t>(i)) = true; }
    // The flag is one-shot: reading it clears it.
    bool takeToggleRequest(int i);
    LongPress longPress(int i, bool hasModel, std::string_view variant,
                        std::string_view channel) const;

    // Reads the icon slots: every slot starts "waiting for signal"; an assigned one is named
    // after its signal. A signal with a value table (by signal name) shows the table's first
    // text and names its values from it; every other slot uses defaultIconValueTable().
    using FieldRef = std::pair<int, int>;
    using ValueTables = std::unordered_map<std::string, std::map<std::string, std::string>>;
    void assign(const std::array<std::optional<FieldRef>, kIconSlots>& refs,
                const db::ParameterCanObj& model, const ValueTables* tables = nullptr);
    void readAssignments(const settings::SettingsStore& store, const db::ParameterCanObj& model,
                         const ValueTables* tables = nullptr);
    // Kind 0 of the frame dispatcher: field `field` of message `message` in its decoding buffer.
    // Every slot assigned to that field shows the value (LED, text, display); a new value counts
    // and goes to the history.
    IconUpdate onIconEvent(const db::ParameterCanObj& model, int message, int field,
                           std::span<const std::uint8_t> buffer, const live::SendTarget& target);

private:
    std::array<IconSlot, kIconSlots> slots_{};
    std::array<std::optional<FieldRef>, kIconSlots> refs_{};
    std::array<std::optional<std::uint64_t>, kIconSlots> last_{};
    std::array<bool, kIconSlots> toggle_{};
};

// What updateAppBarIconState hands to the trace sheet's information channel.
struct QevInfo {
    std::string time;
    std::string uid;  // bytes 3 ... 6, "AA.BB.CC.DD"
    std::vector<std::string> list() const { return {"QEVINFODATANFCUID", time, uid}; }
};
// Sets icons 0 and 1 from bits 1 and 0 of v when the first message's 17th layout line is
// "StatusTageDRLIN"; then, while icon 4 shows state 2, gives the information record.
std::optional<QevInfo> updateAppBarIconState(const db::ParameterCanObj& model, std::uint64_t v,
                                             IconPanelState& icons, std::string_view timeOfDay);

struct BottomTap {
    std::optional<std::string> command;         // for the box
    std::optional<std::array<int, 3>> toCards;  // [0, entry, state]
    std::string message;
};

class BottomBarState {
public:
    static constexpr int kEntries = 5;  // "NM Sleep" and 1 ... 4
    using FieldRef = std::pair<int, int>;

    BottomBarState();
    // Reads the four assignments; entries 1 ... 4 restart at 1.
    void assign(const std::array<std::optional<FieldRef>, 4>& refs,
                const db::ParameterCanObj* model);
    void readAssignments(const settings::SettingsStore& store, const db::ParameterCanObj* model);

    const std::string& title(int entry) const {
        return titles_.at(static_cast<std::size_t>(entry));
    }
    int state(int entry) const { return states_.at(static_cast<std::size_t>(entry)); }
    bool marked(int entry) const { return state(entry) == 0; }
    bool anyAssigned() const;
    // The link went idle (on) or the next icon event came (off).
    void setSleep(bool on) { states_[0] = on ? 1 : 0; }

    BottomTap tap(int entry, bool hasPort);
    LongPress longPress(int entry, bool hasModel, std::string_view variant,
                        std::string_view channel) const;
    // Frame data of message `messageIndex`; true when an entry changed its state.
    bool updateBottomNav(const db::ParameterCanObj& model, int messageIndex,
                         std::span<const std::uint8_t> frame);

private:
    std::array<std::string, kEntries> titles_;
    std::array<int, kEntries> states_{};
    std::array<std::optional<FieldRef>, 4> refs_;
    std::array<std::optional<std::uint64_t>, 4> last_;
};

}  // namespace brenox::viz
