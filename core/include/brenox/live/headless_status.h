#pragma once

// The once-a-second status of the headless mode: counters fed from the receive path and the
// line printed from them.

#include <cstdint>
#include <string>

namespace brenox::live {

struct StatusLine {
    double recordsPerSecond = 0;
    double busLoadPercent = 0;
    std::size_t messagesSeen = 0;  // distinct identifiers of bus frames
    std::uint64_t records = 0;
    std::string firmwareVersion;  // empty until the box greeted
    std::string hardwareVersion;
    std::uint64_t resyncBytes = 0;
    bool connected = false;
    bool noAnswer = false;          // the greeting time-out passed without an answer
    std::uint64_t behindBytes = 0;  // received bytes waiting while we cannot keep up
    std::string notice;             // the last bus state notice
    bool quietBus = false;          // the link is open and nothing came for a while
    std::string link;               // the link was lost, or a reconnection is under way
    bool final = false;             // the line printed at exit, after the final flush
    // Subscribing: the subscription's state ("subscribed", "server closed, reconnecting"…),
    // said in place of the box's.
    std::string peerState;
};

// "connected | 812.0 rec/s | load 20.30 % | 8 messages | 4060 records | box SW 1.2.3 HW 0.0.1
// | resync 0 bytes", then " | no traffic on the bus", " | link: TEXT", " | behind: N bytes
// waiting" and " | notice: TEXT" when they apply; a load above what the bus can carry is capped
// and marked;
// the state word is "waiting", "connected", "receiving" (records without a greeting), "no
// answer" or "link lost", or the subscription's state when there is one; the line at exit starts
// with "final: ".
std::string formatStatusLine(const StatusLine& s);

}  // namespace brenox::live
