/*
 * Takes the pauses between reconnect attempts from a backoff object and words the status lines
 * that announce the pause and the attempt.
 */
#include "brenox/link/reconnect.h"

namespace brenox::link {

std::chrono::milliseconds ReconnectPlan::next() {
    return std::chrono::milliseconds(backoff_.nextDelayMs());
}

std::string ReconnectPlan::waitingText(std::chrono::milliseconds pause) const {
    // Rounds up to whole seconds, so 1500 ms shows as 2 s.
    const auto seconds = (pause.count() + 999) / 1000;
    return std::string(texts::kLinkLost) + ": attempt " + std::to_string(attempt()) + " in " +
           std::to_string(seconds) + " s";
}

std::string ReconnectPlan::attemptText(std::string_view where) const {
    std::string out = "reconnecting to ZurazaZur";
    if (!where.empty()) out += " " + std::string(where);
    return out + " (attempt " + std::to_string(attempt()) + ")";
}

}  // namespace brenox::link
