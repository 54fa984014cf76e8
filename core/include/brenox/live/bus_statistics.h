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
    // "busload " + two decimals + " %".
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

// What the home page does when the link goes idle, and when the next icon event arrives.
struct LinkIdleAction {
    bool sleepEntryOn = true;
    bool restart = false;  // "CONFIG_CHANGER" set: the application restarts
};

class LinkIdleState {
public:
    LinkIdleAction onLinkIdle(bool configChanger) {
        idle_ = true;
        return {true, configChanger};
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
