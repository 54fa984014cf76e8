/*
 * Flattens live events into lists of 64-bit integers, each led by a number for the kind of event.
 * A home event goes through std::visit to a visitor that fills its list with that number, the
 * scalar fields and the payload bytes, one entry per byte. Element events take a shorter path with
 * two kinds of their own. kindOf yields the leading number alone, so its table and the literals in
 * the visitor have to change together.
 */
#include "brenox/live/dispatch_events.h"

namespace brenox::live {
namespace {

void append(std::vector<std::int64_t>& l, const Bytes64& b) {
    for (std::uint8_t v : b.span()) l.push_back(v);
}

struct ListOf {
    std::vector<std::int64_t> l;
    void operator()(const IconEvent& e) {
        l = {0, e.messageIndex, e.fieldIndex, static_cast<std::int64_t>(e.timestampMicros)};
        append(l, e.buffer);
    }
    void operator()(const TraceFrameEvent& e) {
        l = {1};
        for (auto v : e.lin) l.push_back(v);
        l.push_back(static_cast<std::int64_t>(e.timestampMicros));
        l.push_back(e.identifier);
        l.push_back(e.data.size);
        append(l, e.data);
        l.push_back(e.flags);
        l.push_back(e.messageIndex);
    }
    void operator()(const SubscribeTraceEvent& e) {
        // Text length and data size precede their contents, so a reader can tell where each part
        // ends: "12:30" starts the list with 3, 5, 49, 50, 58.
        l = {3, static_cast<std::int64_t>(e.timeText.size())};
        for (char c : e.timeText) l.push_back(static_cast<unsigned char>(c));
        l.push_back(e.identifier);
        l.push_back(e.data.size);
        append(l, e.data);
        l.push_back(e.channel);
        l.push_back(e.messageIndex);
    }
    void operator()(const BoxInfoEvent& e) {
        l = {4};
        append(l, e.block);
    }
    void operator()(const BottomBarEvent& e) {
        l = {5, e.messageIndex};
        append(l, e.buffer);
    }
    void operator()(const QevInfoEvent& e) {
        l = {6};
        append(l, e.data);
    }
    void operator()(const DiagnosticEvent& e) {
        l = {8, e.identifier, e.data.size};
        append(l, e.data);
    }
    void operator()(const LinkIdleEvent&) { l = {10}; }
    void operator()(const BusStateEvent& e) { l = {11, e.channel, e.state, e.code, e.counter}; }
    void operator()(const FlashEvent& e) {
        l = {12, e.statusIdentifier};
        append(l, e.data);
    }
    void operator()(const RestartEvent&) { l = {14}; }
    void operator()(const RedrawEvent&) { l = {15, 1}; }
    void operator()(const ConfigRequestEvent&) { l = {16}; }
};

}  // namespace

int kindOf(const HomeEvent& e) {
    // Indexed by the position of the alternative in the variant; reordering the variant means
    // reordering this table.
    static constexpr int kKinds[] = {0, 1, 3, 4, 5, 6, 8, 10, 11, 12, 14, 15, 16};
    return kKinds[e.index()];
}

std::vector<std::int64_t> toList(const HomeEvent& e) {
    ListOf v;
    std::visit(v, e);
    return std::move(v.l);
}

std::vector<std::int64_t> toList(const ElementEvent& e) {
    if (const auto* c = std::get_if<ChartPointEvent>(&e))
        return {0, c->plotNumber, static_cast<std::int64_t>(c->value)};
    // Whatever is not a chart point must be a gauge; std::get throws otherwise.
    const auto& g = std::get<GaugeEvent>(e);
    return {1, g.gauge, static_cast<std::int64_t>(g.value)};
}

}  // namespace brenox::live
