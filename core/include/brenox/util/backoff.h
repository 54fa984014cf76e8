#pragma once

// Waits between attempts to reach a peer again (the box, the local server): 1, 2, 4, 8 and
// 16 s, then 30 s each, so that a peer away for long is not hammered and one back soon is found
// soon. From the start again once connected.

namespace brenox::util {

class ReconnectBackoff {
public:
    static constexpr int kFirstMs = 1000;
    static constexpr int kLongestMs = 30000;
    // The wait before the next attempt; counts that attempt.
    int nextDelayMs() {
        const int doublings = attempts_ < 5 ? attempts_ : 5;
        ++attempts_;
        const int ms = kFirstMs << doublings;
        return ms < kLongestMs ? ms : kLongestMs;
    }
    // Attempts counted since the last reset.
    int attempts() const { return attempts_; }
    void reset() { attempts_ = 0; }

private:
    int attempts_ = 0;
};

}  // namespace brenox::util
