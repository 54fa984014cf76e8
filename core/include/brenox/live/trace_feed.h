#pragma once

// The home page's side of the trace events: kind 1 (live frame), kind 3 (subscribe-mode line)
// and kind 6 (device information) become trace entries, with the bus load, the notification
// match, the once-per-page receive error notice and the network mirror buffer. UI thread; time
// of day comes in with the calls.

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "brenox/live/bus_statistics.h"
#include "brenox/live/dispatch_events.h"
#include "brenox/live/trace_entry.h"

namespace brenox::settings {
class SettingsStore;
}
namespace brenox::db {
struct ParameterCanObj;
}

namespace brenox::live {

struct TraceFeedConfig {
    trace::RowOptions row;              // LIN variant and "LIN_BAUDRATE"
    char channelDigit = '0';     // last character of "CAN_CHANNEL"
    bool notify = false;         // "NOTIFICATION_PREF_TAG" on a desktop
    std::string notifyIdText;    // "NOTIFICATION_ID" as stored
    std::optional<std::uint32_t> notifyId;
    bool mirror = false;         // a local server or MQTT bridge publishes
    std::vector<std::int64_t> modelLengths;  // "dlcs" of the model
    std::vector<std::string> modelHeaders;   // for the direction of subscribe-mode rows

    static TraceFeedConfig fromSettings(const settings::SettingsStore& store,
                                        const db::ParameterCanObj* model, bool desktop);
};

struct TraceFeedResult {
    std::optional<TraceEntry> entry;     // the row for the trace list (routed to it)
    std::optional<std::string> notification;  // desktop notification body (first match only)
    std::optional<std::string> copyText;      // what its "copy" button puts on the clipboard
    std::optional<std::string> receiveErrorNotice;  // floating notice, once per home page
    std::optional<std::string> mirrorFlush;  // text for the local server and MQTT
    bool busLoadChanged = false;
};

class TraceRowFeed {
public:
    explicit TraceRowFeed(TraceFeedConfig config) : config_(std::move(config)) {}

    // nowMillis: the home page's clock, for the 200 ms mirror flush.
    TraceFeedResult onTraceFrame(const TraceFrameEvent& ev, std::int64_t nowMillis);
    TraceFeedResult onSubscribeLine(const SubscribeTraceEvent& ev);

    const BusLoad& busLoad() const { return busLoad_; }
    std::size_t notificationCount() const { return notified_; }
    const std::string& mirrorBuffer() const { return mirror_; }
    // Lines still waiting when traffic paused: handed out once 200 ms passed since the last
    // flush (or at once with `force`), so the last frames of a burst are not held back until
    // the next frame arrives.
    std::optional<std::string> flushMirror(std::int64_t nowMillis, bool force = false);

private:
    TraceFeedConfig config_;
    std::unordered_map<std::uint32_t, std::uint64_t> lastStamp_;
    // 11-bit identifiers without hashing.
    static constexpr std::uint32_t kSmallIds = 0x800;
    std::vector<std::uint64_t> smallStamp_;
    std::bitset<kSmallIds> smallSeen_;
    BusLoad busLoad_;
    std::size_t notified_ = 0;
    bool errorShown_ = false;
    std::string mirror_;
    std::int64_t lastFlush_ = 0;
};

// The 9-field device information row of kind 6, and fields 3..7 for the shared record.
trace::TraceRow qevInfoRow(std::span<const std::uint8_t> data);

}  // namespace brenox::live
