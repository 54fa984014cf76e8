#pragma once

// The once-a-second status of the headless mode: counters fed from the receive path and the
// line printed from them.

#include <cstdint>
#include <string>

namespace brenox::shell {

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
