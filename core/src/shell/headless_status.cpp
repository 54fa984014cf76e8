/*
 * Formats a StatusLine as one line of text, with rates, counts, box versions and optional remarks.
 */
#include "brenox/shell/headless_status.h"

#include <cstdio>

namespace brenox::shell {

std::string formatStatusLine(const StatusLine& s) {
    char buf[512];
    // The first match wins: a peer state hides the others, and "no answer" appears only while
    // unconnected and without records.
    const char* state = !s.peerState.empty() ? s.peerState.c_str()
                        : s.connected        ? "connected"
                        : s.records > 0      ? "receiving"
                        : s.noAnswer         ? "no answer"
                                             : "waiting";
    std::string box = s.firmwareVersion.empty() && s.hardwareVersion.empty()
                          ? std::string("box -")
                          : "box SW " + s.firmwareVersion + " HW " + s.hardwareVersion;
    std::snprintf(buf, sizeof buf,
                  "%s | %.1f rec/s | load %.2f %% | %zu messages | %llu records | %s | resync %llu "
                  "bytes",
                  state, s.recordsPerSecond, s.busLoadPercent, s.messagesSeen,
                  static_cast<unsigned long long>(s.records), box.c_str(),
                  static_cast<unsigned long long>(s.resyncBytes));
    std::string line = s.final ? std::string("final: ") + buf : std::string(buf);
    // Appended to the string, not to buf, so a long notice is not cut at the buffer's 511
    // characters.
    if (s.behindBytes > 0) line += " | behind: " + std::to_string(s.behindBytes) + " bytes waiting";
    if (!s.notice.empty()) line += " | notice: " + s.notice;
    return line;
}

}  // namespace brenox::shell
