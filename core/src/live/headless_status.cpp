/*
 * Formats a status snapshot as one line of text, with the state, rates, totals and box versions in
 * a fixed order and optional parts appended behind them.
 */
#include "brenox/live/headless_status.h"

#include <cstdio>

#include "brenox/live/bus_statistics.h"
#include "brenox/live/statistics_texts.h"

namespace brenox::live {

std::string formatStatusLine(const StatusLine& s) {
    char buf[512];
    // The first condition that holds wins, so a link text shows "link lost" even while connected
    // is set, and received records hide a missing answer.
    const char* state = !s.peerState.empty() ? s.peerState.c_str()
                        : !s.link.empty()    ? "link lost"
                        : s.connected        ? "connected"
                        : s.records > 0      ? "receiving"
                        : s.noAnswer         ? "no answer"
                                             : "waiting";
    // One known version is enough to print both labels, leaving the other blank.
    std::string box = s.firmwareVersion.empty() && s.hardwareVersion.empty()
                          ? std::string("box -")
                          : "box SW " + s.firmwareVersion + " HW " + s.hardwareVersion;
    // snprintf cuts this part at 511 characters; the parts appended below are not limited by the
    // buffer.
    std::snprintf(buf, sizeof buf,
                  "%s | %.1f rec/s | load %s | %zu messages | %llu records | %s | resync %llu "
                  "bytes",
                  state, s.recordsPerSecond, busLoadFigure(s.busLoadPercent).c_str(),
                  s.messagesSeen, static_cast<unsigned long long>(s.records), box.c_str(),
                  static_cast<unsigned long long>(s.resyncBytes));
    std::string line = s.final ? std::string("final: ") + buf : std::string(buf);
    if (s.quietBus) line += " | " + std::string(texts::kNoTraffic);
    if (!s.link.empty()) line += " | link: " + s.link;
    if (s.behindBytes > 0) line += " | behind: " + std::to_string(s.behindBytes) + " bytes waiting";
    if (!s.notice.empty()) line += " | notice: " + s.notice;
    return line;
}

}  // namespace brenox::live
