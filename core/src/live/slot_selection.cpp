/*
 * Edits which signals a display slot holds and filters the message list offered for it. A slot is
 * stored as text with one message and its signals; a tap parses that text, adds or removes a
 * signal and writes the text back. The overload with the store wraps the pure one, which can be
 * used without settings.
 */
#include "brenox/live/slot_selection.h"

#include <algorithm>
#include <cctype>

#include "brenox/live/assignments.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"

namespace brenox::live {
namespace {

// Message 3 with signals 1 and 4 becomes "3/1;4"; without signals it is "3/".
std::string slotText(int message, const std::vector<int>& signals) {
    std::string out = std::to_string(message) + "/";
    for (std::size_t i = 0; i < signals.size(); ++i) {
        if (i) out += ';';
        out += std::to_string(signals[i]);
    }
    return out;
}

}  // namespace

bool isChartSlot(std::string_view slotKey) {
    return slotKey.find(settings::keys::kSlotPlot) != std::string_view::npos;
}

std::vector<int> selectedSignals(std::string_view stored, int message) {
    auto v = parseSlot(stored);
    if (!v || v->message != message) return {};
    return v->fields;
}

// A chart slot collects signals: with "3/1;4" stored, tapping 2 of message 3 gives "3/1;2;4", and
// tapping 1 gives "3/4". Tapping another message starts the slot over. The flag tells whether the
// tapped signal was added.
TapResult tapSignal(std::string_view stored, int message, int signal, bool chart) {
    const auto slot = parseSlot(stored);
    const bool sameMessage = slot && slot->message == message;
    // Signals of another message never join the tapped one's: a slot holds one message.
    std::vector<int> s = sameMessage ? slot->fields : std::vector<int>{};
    const bool lineSelected = std::find(s.begin(), s.end(), signal) != s.end();
    // Other slots hold one signal, so an occupied one ignores further taps until its own signal is
    // tapped off.
    if (!chart && slot && !slot->fields.empty()) {
        if (!lineSelected) return {std::string(stored), false};
        std::erase(s, signal);
        return {slotText(message, s), false};
    }
    if (chart && lineSelected) {
        std::erase(s, signal);
        return {slotText(message, s), false};
    }
    s.push_back(signal);
    std::sort(s.begin(), s.end());
    return {slotText(message, s), true};
}

TapResult tapSignal(settings::SettingsStore& store, const std::string& slotKey, int message,
                    int signal) {
    std::string stored;
    if (auto t = store.getString(slotKey))
        stored = *t;
    else if (auto l = store.getStringList(slotKey); l && !l->empty())
        stored = l->front();
    TapResult r = tapSignal(stored, message, signal, isChartSlot(slotKey));
    store.setString(slotKey, r.stored);
    // Set after each tap, even one that left the slot as it was.
    store.setBool(settings::keys::kConfigChanger, true);
    return r;
}

// "1a" and "0X1a" both become "0x1A". Fewer than two characters give an empty result, which
// filterMessages treats as no filter.
std::string normaliseFilter(std::string_view text) {
    if (text.size() < 2) return {};
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    std::string out = "0x";
    for (char c : text) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::vector<int> filterMessages(const std::vector<std::string>& names, std::string_view text) {
    const std::string f = normaliseFilter(text);
    std::vector<int> all, hit;
    for (std::size_t i = 0; i < names.size(); ++i) {
        all.push_back(static_cast<int>(i));
        if (!f.empty() && names[i].find(f) != std::string::npos) hit.push_back(static_cast<int>(i));
    }
    // No match shows the full list, not an empty one.
    return hit.empty() ? all : hit;
}

}  // namespace brenox::live
