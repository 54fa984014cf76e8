#pragma once

// What the application does when the link to the box is lost: it says so at once, and while
// "autoconnectBo" is on it tries again after growing pauses (1, 2, 4, 8, 16 s, then every 30 s),
// saying each attempt. The window and the headless mode share these rules and texts.

#include <chrono>
#include <string>
#include <string_view>

#include "brenox/util/backoff.h"

namespace brenox::link {

namespace texts {
inline constexpr std::string_view kLinkLost = "connection to ZurazaZur lost";
inline constexpr std::string_view kReconnectOff =
    "auto connect is off: press the connect icon to connect again";
}  // namespace texts

class ReconnectPlan {
public:
    // The link went down: attempts count from 1 again.
    void onLost() { backoff_.reset(); }
    // The pause before the next attempt; counts that attempt.
    std::chrono::milliseconds next();
    // The link is up again.
    void onConnected() { backoff_.reset(); }
    // The attempt counted by the last next(), from 1; 0 before any.
    int attempt() const { return backoff_.attempts(); }

    // "connection to ZurazaZur lost: attempt 2 in 4 s"
    std::string waitingText(std::chrono::milliseconds pause) const;
    // "reconnecting to ZurazaZur 192.168.5.1 (attempt 2)"
    std::string attemptText(std::string_view where) const;

private:
    util::ReconnectBackoff backoff_;
};

}  // namespace brenox::link
