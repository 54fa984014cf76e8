#pragma once

// The once-a-second status of the headless mode: counters fed from the receive path and the
// line printed from them.

#include <cstdint>
#include <optional>
#include <string>

namespace brenox::shell {

// Bus load over one-second windows of frame time stamps, each frame counted as 250 us of bus
// time.
class BusLoad {
public:
    // Returns true when the frame closed a window and the load changed.
    bool onFrame(std::uint64_t timestampMicros);
    double percent() const { return percent_; }

private:
    std::uint64_t count_ = 0;
    std::optional<std::uint64_t> windowStart_;
    double percent_ = 0.0;
};

struct StatusLine {
    double recordsPerSecond = 0;
    double busLoadPercent = 0;
    std::size_t messagesSeen = 0;  // distinct identifiers of bus frames
    std::uint64_t records = 0;
    std::string firmwareVersion;  // empty until the box greeted
    std::string hardwareVersion;
    std::uint64_t resyncBytes = 0;
    bool connected = false;
};

// "connected | 812.0 rec/s | load 20.30 % | 8 messages | 4060 records | box SW 1.2.3 HW 0.0.1
// | resync 0 bytes"
std::string formatStatusLine(const StatusLine& s);

}  // namespace brenox::shell
