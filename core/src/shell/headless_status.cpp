#include "brenox/shell/headless_status.h"

#include <cstdio>

namespace brenox::shell {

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
