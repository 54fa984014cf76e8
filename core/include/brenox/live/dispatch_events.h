#pragma once

// Events of the frame dispatcher. The home stream carries one struct per kind number; each
// struct holds the fields of that kind's integer-list layout, and `toList()` gives the list
// itself for the screens that still forward lists. Byte payloads are held inline (no heap).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace brenox::live {

// Up to 64 bytes with their count.
struct Bytes64 {
    std::array<std::uint8_t, 64> bytes{};
    std::uint8_t size = 0;

    Bytes64() = default;
    explicit Bytes64(std::span<const std::uint8_t> data) { assign(data); }
    void assign(std::span<const std::uint8_t> data) {
        size = static_cast<std::uint8_t>(data.size() < 64 ? data.size() : 64);
        for (std::size_t i = 0; i < size; ++i) bytes[i] = data[i];
    }
    std::span<const std::uint8_t> span() const { return {bytes.data(), size}; }
    friend bool operator==(const Bytes64& a, const Bytes64& b) {
        if (a.size != b.size) return false;
        for (std::size_t i = 0; i < a.size; ++i)
            if (a.bytes[i] != b.bytes[i]) return false;
        return true;
    }
};

struct IconEvent {  // kind 0
    int messageIndex = -1;
    int fieldIndex = 0;
    std::uint64_t timestampMicros = 0;
    Bytes64 buffer;  // the decoding buffer
};
struct TraceFrameEvent {  // kind 1
    std::array<std::uint32_t, 6> lin{};
    std::uint64_t timestampMicros = 0;
    std::uint32_t identifier = 0;
    Bytes64 data;
    std::uint8_t flags = 0;
    int messageIndex = -1;
};
struct SubscribeTraceEvent {  // kind 3
    std::string timeText;
    std::uint32_t identifier = 0;
    Bytes64 data;
    int channel = 0;
    int messageIndex = -1;
};
struct BoxInfoEvent {  // kind 4: data bytes 18..63 of the greeting record
    Bytes64 block;
};
struct BottomBarEvent {  // kind 5
    int messageIndex = -1;
    Bytes64 buffer;
};
struct QevInfoEvent {  // kind 6
    Bytes64 data;
};
struct DiagnosticEvent {  // kind 8
    std::uint32_t identifier = 0;
    Bytes64 data;
};
struct LinkIdleEvent {};  // kind 10 (sent by the cards page's watchdog)
struct BusStateEvent {    // kind 11
    std::uint8_t channel = 0, state = 0, code = 0, counter = 0;
};
struct FlashEvent {  // kind 12
    std::uint32_t statusIdentifier = 0;
    Bytes64 data;
};
struct RestartEvent {};        // kind 14
struct RedrawEvent {};         // kind 15
struct ConfigRequestEvent {};  // kind 16

using HomeEvent =
    std::variant<IconEvent, TraceFrameEvent, SubscribeTraceEvent, BoxInfoEvent, BottomBarEvent,
                 QevInfoEvent, DiagnosticEvent, LinkIdleEvent, BusStateEvent, FlashEvent,
                 RestartEvent, RedrawEvent, ConfigRequestEvent>;

int kindOf(const HomeEvent& e);
// The event as the integer list of its kind.
std::vector<std::int64_t> toList(const HomeEvent& e);

// A signal's physical value in one frame and the raw bits it came from (for its value-table
// text).
struct PhysicalPoint {
    double value = 0;
    std::uint64_t bits = 0;
};

struct ChartPointEvent {  // [0, plot number, composite value]
    ChartPointEvent() = default;
    ChartPointEvent(int plot, std::uint64_t raw, std::optional<PhysicalPoint> point = {})
        : plotNumber(plot), value(raw), physical(point) {}

    int plotNumber = 0;
    std::uint64_t value = 0;
    // The frame's time stamp (box clock, microseconds): the point's place on the time axis.
    std::uint64_t timeMicros = 0;
    // Set when the plot shows its signal's physical value.
    std::optional<PhysicalPoint> physical;
    // What the plot draws.
    double shown() const { return physical ? physical->value : static_cast<double>(value); }
};
struct GaugeEvent {  // [1, gauge number, field value]
    GaugeEvent() = default;
    GaugeEvent(int number, std::uint64_t raw, std::optional<PhysicalPoint> point = {})
        : gauge(number), value(raw), physical(point) {}

    int gauge = 0;
    std::uint64_t value = 0;
    // Set when the gauge shows its signal's physical value.
    std::optional<PhysicalPoint> physical;
    // What the gauge shows.
    double shown() const { return physical ? physical->value : static_cast<double>(value); }
};
using ElementEvent = std::variant<ChartPointEvent, GaugeEvent>;
std::vector<std::int64_t> toList(const ElementEvent& e);

// Receivers of the dispatcher's output, called synchronously in the order things happen. The
// owner forwards them to its listeners (or drops them while nobody listens).
class DispatchSink {
public:
    virtual ~DispatchSink() = default;
    virtual void onHomeEvent(const HomeEvent&) {}
    virtual void onElementEvent(const ElementEvent&) {}
    // A command for the box ("RESET_COMMAND", "START_SENDING...", a toggled frame).
    virtual void onCommand(const std::string&) {}
    // Status 0xF5F55FAC: the box's settings block, for applyBoxSettings.
    virtual void onBoxSettings(std::span<const std::uint8_t, 64>) {}
    // Message m's decoding buffer for its card (after statistics, grid and charts).
    virtual void onCardFrame(int /*messageIndex*/, std::span<const std::uint8_t> /*buffer*/) {}
    // The statistics cells whose counts changed (a bit per cell).
    virtual void onStatisticsChanged(unsigned /*cells*/) {}
};

}  // namespace brenox::live
