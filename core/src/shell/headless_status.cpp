#include "brenox/shell/headless_status.h"

#include <cstdio>

namespace brenox::shell {

bool BusLoad::onFrame(std::uint64_t t) {
    ++count_;
    if (!windowStart_) windowStart_ = t;
    if (t > *windowStart_ + 1000000u) {
        windowStart_ = t;
        percent_ = static_cast<double>(count_) * 250.0 / 1e6 * 100.0;
        count_ = 0;
        return true;
    }
    return false;
}

std::string formatStatusLine(const StatusLine& s) {
    char buf[512];
    std::string box = s.firmwareVersion.empty() && s.hardwareVersion.empty()
                          ? std::string("box -")
                          : "box SW " + s.firmwareVersion + " HW " + s.hardwareVersion;
    std::snprintf(buf, sizeof buf,
                  "%s | %.1f rec/s | load %.2f %% | %zu messages | %llu records | %s | resync %llu "
                  "bytes",
                  s.connected ? "connected" : "waiting", s.recordsPerSecond, s.busLoadPercent,
                  s.messagesSeen, static_cast<unsigned long long>(s.records), box.c_str(),
                  static_cast<unsigned long long>(s.resyncBytes));
    return buf;
}

}  // namespace brenox::shell
