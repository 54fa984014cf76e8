#pragma once

// Bus load, bus state notices and the link-idle decision of the home page. Fed by the frame
// dispatcher on the UI thread; the home page draws what these return.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace brenox::live {

// Every frame counts as 250 µs of bus time over windows of one second of box time.
class BusLoad {
public:
    // One bus frame (either channel, either direction) with its time stamp. Returns true when a
    // window closed and the load changed (the home page redraws).
    bool calcuBusLoad(std::uint64_t timeStampMicros);

    double percent() const { return percent_; }
    // A figure above 100 % is more than one bus can carry (a simulator sending as fast as it
    // can): it is shown capped and marked.
    bool aboveCapacity() const { return percent_ > 100.0; }
    // "busload " + two decimals + " %"; above capacity "busload 100.00 %" and the mark.
    std::string tooltip() const;

private:
    std::uint64_t count_ = 0;
    std::optional<std::uint64_t> windowStart_;
    double percent_ = 0.0;
};

inline constexpr std::uint8_t kBusStateRecovered = 0;
inline constexpr std::uint8_t kBusStateStopped = 2;
inline constexpr std::uint8_t kBusCodeFifoFull = 171;
inline constexpr int kBusNoticeSeconds = 6;
inline constexpr int kBusNoticePointSize = 15;

// The notice for a bus state report (channel, state, code, counter in bytes 0-3), or none.
// Only one notice is visible: a new one replaces the shown one.
std::optional<std::string> busStateText(std::span<const std::uint8_t> report);

// The load as the views show it: two decimals and " %", capped at 100 % and marked with the
// measured figure when above what the bus can carry.
std::string busLoadFigure(double percent);

// What the home page does when the link goes idle, and when the next icon event arrives. A quiet
// bus is normal: silence never restarts anything (a box that restarted says so by its greeting
// record and its next configuration request, which are answered as they come).
struct LinkIdleAction {
    bool sleepEntryOn = true;
};

class LinkIdleState {
public:
    LinkIdleAction onLinkIdle() {
        idle_ = true;
        return {true};
    }
    // Returns true when this switched the sleep entry off.
    bool onIconEvent() {
        bool was = idle_;
        idle_ = false;
        return was;
    }
    bool idle() const { return idle_; }

private:
    bool idle_ = false;
};

}  // namespace brenox::live
