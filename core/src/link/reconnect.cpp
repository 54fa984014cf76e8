#include "brenox/link/reconnect.h"

#include <algorithm>

namespace brenox::link {

std::chrono::milliseconds ReconnectPlan::next() {
    ++attempt_;
    const auto pause = pause_;
    pause_ = std::min(pause_ * 2, kLongestPause);
    return pause;
}

std::string ReconnectPlan::waitingText(std::chrono::milliseconds pause) const {
    const auto seconds = (pause.count() + 999) / 1000;
    return std::string(texts::kLinkLost) + ": attempt " + std::to_string(attempt_) + " in " +
           std::to_string(seconds) + " s";
}

std::string ReconnectPlan::attemptText(std::string_view where) const {
    std::string out = "reconnecting to ZurazaZur";
    if (!where.empty()) out += " " + std::string(where);
    return out + " (attempt " + std::to_string(attempt_) + ")";
}

}  // namespace brenox::link
