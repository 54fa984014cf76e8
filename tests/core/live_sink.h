/*
 * Collects what a dispatcher emits into plain lists that a test compares after the run. Order is
 * kept within each list, but not between them: nothing tells whether a card frame came before a
 * given home event.
 */
#pragma once

#include <string>
#include <vector>

#include "brenox/live/dispatch_events.h"

namespace brenox::test {

// Records everything the dispatcher emits, in order.
struct RecordingSink : live::DispatchSink {
    std::vector<live::HomeEvent> home;
    std::vector<std::vector<std::int64_t>> elements;
    std::vector<live::ElementEvent> elementEvents;  // the same, as they came
    std::vector<std::string> commands;
    std::vector<int> cards;

    void onHomeEvent(const live::HomeEvent& e) override { home.push_back(e); }
    void onElementEvent(const live::ElementEvent& e) override {
        elements.push_back(live::toList(e));
        elementEvents.push_back(e);
    }
    void onCommand(const std::string& c) override { commands.push_back(c); }
    // Only the message index is kept; the bytes are a view and are not stored.
    void onCardFrame(int m, std::span<const std::uint8_t>) override { cards.push_back(m); }

    // Reduces the home events to their kind numbers, so a whole run can be compared with one list.
    std::vector<int> kinds() const {
        std::vector<int> k;
        for (const auto& e : home) k.push_back(live::kindOf(e));
        return k;
    }
};

}  // namespace brenox::test
