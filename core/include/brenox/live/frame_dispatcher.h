#pragma once

// updateGuiWithNewFrame of the message cards page: one call per record of the record stream and
// per frame line in subscribe mode. Separates status records from bus frames and fans each
// frame out as typed events. Owned by one cards page, UI thread only; holds no clock (time
// comes with the frames, "today" with the caller).

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brenox/db/view_model.h"
#include "brenox/link/record_stream.h"
#include "brenox/live/assignments.h"
#include "brenox/live/dispatch_events.h"
#include "brenox/live/plot_signal.h"
#include "brenox/live/value_statistics.h"

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::live {

struct DispatcherConfig {
    bool linVariant = false;
    bool subscribeMode = false;  // MQTT or local server enabled with a variant other than Publish
    int selectedChannel = 0;     // cycle list shown on the cards ("CAN_CHANNEL"; LIN: 0)
    std::string startChannelText = "channel0";  // for "START_SENDING"
    std::string canChannel = "channel0";
    std::uint32_t diagnosticId = 0x501;
    std::size_t cycleEntries = 1000;  // "PREF_CAN_NUMBER" (0/unset: 1000); LIN: messages

    static DispatcherConfig fromSettings(const settings::SettingsStore& store,
                                         std::size_t messageCount);
};

// The diagnostic response identifier from "ISOTP_TAG" (second entry for "channel0", fourth for
// "channel1"); 0x501 when unset, short or unreadable.
std::uint32_t diagnosticResponseId(std::string_view isoTpTag, std::string_view canChannel);

class FrameDispatcher {
public:
    FrameDispatcher(std::shared_ptr<const db::ParameterCanObj> model, DispatcherConfig config,
                    const Assignments& assignments, DispatchSink& sink);

    // A record found by the record stream.
    void onRecord(const link::FoundRecord& found) { onRecord(found.view(), found.messageIndex); }
    void onRecord(const link::RecordView& record, int messageIndex);

    // One frame line of subscribe mode. `midnightMicros`: today's local midnight in epoch
    // microseconds; the line's time text counts from it. Returns false when the time text does
    // not read (the frame is dropped).
    bool onLine(int messageIndex, std::span<const std::uint8_t> data, std::string_view timeText,
                std::string_view channelText, std::int64_t midnightMicros);
    // buildmessage: the text of a network peer, one frame per line.
    void buildmessage(std::string_view text, std::int64_t midnightMicros);

    // Takes new slot assignments (after the assignment page changed one); the cycle times and
    // counts stay.
    void setAssignments(const Assignments& assignments);
    // Chart plots and gauges of one signal show its physical value (null: every one shows raw
    // values, as the box's configuration has them).
    void setPhysical(std::shared_ptr<const db::PhysicalDatabase> physical);

    // [0, entry (1..4), last value] from the home page's bottom bar.
    void onBottomBarPress(int entry, std::int64_t lastValue);

    // "Cycle: N ms " of message m on the selected channel (or a given one).
    std::string cycleText(int messageIndex) const;
    std::string cycleText(int channel, int messageIndex) const;
    ValueStatistics& statistics() { return statistics_; }
    bool configRequestSeen() const { return configRequestSeen_; }

private:
    struct Feeds {
        std::vector<int> iconFields;
        std::vector<std::pair<int, int>> gauges;  // gauge number, field
        std::vector<int> charts;                  // index into charts_
        std::vector<int> bottomBar;               // entry 0..3
    };
    struct Cycle {
        std::int64_t last = -1;
        std::int64_t ms = -1;  // -1: no frame yet
    };

    bool status(const link::RecordView& record);
    void frame(int messageIndex, std::uint32_t identifier, std::span<const std::uint8_t> data,
               std::uint64_t timestamp, int channel);
    void updateTimestampe(int messageIndex, std::uint64_t timestamp, int channel);
    // The signals of the chart and gauge slots in the physical database.
    void resolvePlotSignals();

    std::shared_ptr<const db::ParameterCanObj> model_;
    DispatcherConfig config_;
    DispatchSink& sink_;
    ValueStatistics statistics_;
    std::vector<std::vector<int>> widths_;  // per message, for the statistics
    std::vector<Feeds> feeds_;
    std::vector<ChartAssignment> charts_;
    std::array<std::optional<FieldRef>, 6> gauges_;
    std::shared_ptr<const db::PhysicalDatabase> physical_;
    std::vector<PlotSignal> chartSignals_;  // per chart
    std::array<PlotSignal, 6> gaugeSignals_;
    std::array<FieldRef, 4> bottomBar_{};
    std::array<std::int64_t, 4> toggleValue_{};
    std::array<bool, 4> togglePending_{};
    std::vector<std::int64_t> gaugeLast_;
    std::array<double, 6> gaugeShown_{};  // last physical value per gauge (NaN: none yet)
    std::array<std::vector<Cycle>, 2> cycles_;
    bool configRequestSeen_ = false;
};

}  // namespace brenox::live
