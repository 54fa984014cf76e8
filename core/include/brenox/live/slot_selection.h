#pragma once

// Rules of the assignment page: which signals of a slot are selected, what a tap on a signal
// line stores, and how the message filter reads its text.

#include <string>
#include <string_view>
#include <vector>

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::live {

// Chart slots take several signals of one message; every other family takes one signal.
bool isChartSlot(std::string_view slotKey);

// Signals of message `message` selected by the stored slot text (ascending, as stored).
std::vector<int> selectedSignals(std::string_view stored, int message);

struct TapResult {
    std::string stored;  // the slot's new text
    bool selected;       // the tapped line is selected afterwards
};
// A tap on signal `signal` of message `message`. Chart slots toggle the line. A single-choice
// slot holding a signal must be cleared first: a tap then only unselects that signal and leaves
// every other tap without effect; an empty slot takes the tapped signal.
TapResult tapSignal(std::string_view stored, int message, int signal, bool chart);

// The same on the slot `slotKey` of the store; sets CONFIG_CHANGER.
TapResult tapSignal(settings::SettingsStore& store, const std::string& slotKey, int message,
                    int signal);

// The filter as the tiles are matched with: "" below 2 characters, else "0x" and the text
// upper-cased without a leading "0x".
std::string normaliseFilter(std::string_view text);
// Indices of the message names containing the normalised filter; all of them when the filter
// is "" or matches none.
std::vector<int> filterMessages(const std::vector<std::string>& names, std::string_view text);

}  // namespace brenox::live
