/*
 * Turns incoming records and text lines into events and commands for a sink. onRecord first lets
 * status() consume the box's own messages; other records, like the lines buildmessage splits up
 * for onLine, update the cycle time, are reported as trace events and end in frame(). There the
 * payload is handed to the statistics, icons, gauges, charts, cards and bottom bar assigned to its
 * message. setAssignments prepares those lists per message, and setPhysical switches gauges and
 * charts between raw and physical values. A bottom bar press is only remembered and turns into a
 * command with the next frame of its message.
 */
#include "brenox/live/frame_dispatcher.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "brenox/link/startup_check.h"
#include "brenox/live/decoding.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/text.h"

namespace brenox::live {
namespace {

// The two LIN diagnostic identifiers: frame() reports them as diagnostic events whatever response
// identifier is configured.
constexpr std::uint32_t kLinMasterRequest = 0x3C;
constexpr std::uint32_t kLinSlaveResponse = 0x3D;

// "HH:MM[:SS[.fraction]]" as microseconds of the day.
std::optional<std::int64_t> parseTimeText(std::string_view t) {
    // Takes exactly the given number of digits off the front of t; on failure t keeps its length,
    // but out may already hold a partial number.
    auto num = [&](std::size_t digits, std::int64_t& out) {
        if (t.size() < digits) return false;
        out = 0;
        for (std::size_t i = 0; i < digits; ++i) {
            if (t[i] < '0' || t[i] > '9') return false;
            out = out * 10 + (t[i] - '0');
        }
        t.remove_prefix(digits);
        return true;
    };
    std::int64_t h = 0, m = 0, s = 0, frac = 0;
    if (!num(2, h) || t.empty() || t[0] != ':') return std::nullopt;
    t.remove_prefix(1);
    if (!num(2, m)) return std::nullopt;
    if (!t.empty() && t[0] == ':') {
        t.remove_prefix(1);
        if (!num(2, s)) return std::nullopt;
        if (!t.empty() && t[0] == '.') {
            t.remove_prefix(1);
            // Counts at most six fraction digits. A seventh stays in t and makes the final check
            // reject the whole text.
            std::size_t n = 0;
            while (n < t.size() && n < 6 && t[n] >= '0' && t[n] <= '9') ++n;
            if (n == 0 || !num(n, frac)) return std::nullopt;
            // Scales the fraction to microseconds: ".25" reads as 25 with n = 2, and four
            // multiplications make it 250000.
            for (std::size_t i = n; i < 6; ++i) frac *= 10;
        }
    }
    // Leftover characters are an error too. "12:30:15.5" passes and gives 45015 seconds and 500000
    // microseconds, that is 45015500000.
    if (!t.empty() || h > 23 || m > 59 || s > 59) return std::nullopt;
    return ((h * 60 + m) * 60 + s) * 1'000'000 + frac;
}

bool subscribeVariant(const settings::SettingsStore& store, std::string_view enableKey,
                      bool enableDefault, std::string_view variantKey) {
    // A missing variant counts as "Publish", so an enabled server without a stored variant does
    // not select subscribe mode.
    return store.boolOr(enableKey, enableDefault) &&
           store.stringOr(variantKey, "Publish") != "Publish";
}

}  // namespace

// Splits the tag at its slashes and reads the fourth part as hex for "channel1", the second for
// other channels. "a/7E8/b/7E9" gives 0x7E9 or 0x7E8. Fewer than four parts, or a part that is not
// hex, falls back to 0x501.
std::uint32_t diagnosticResponseId(std::string_view tag, std::string_view canChannel) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t slash = tag.find('/');
        parts.push_back(tag.substr(0, slash));
        if (slash == std::string_view::npos) break;
        tag.remove_prefix(slash + 1);
    }
    if (parts.size() < 4) return 0x501;
    auto id = util::parseHexU32(canChannel == "channel1" ? parts[3] : parts[1]);
    return id ? *id : 0x501;
}

DispatcherConfig DispatcherConfig::fromSettings(const settings::SettingsStore& store,
                                                std::size_t messageCount) {
    namespace keys = settings::keys;
    DispatcherConfig c;
    c.linVariant = store.stringOr(keys::kCanLin, settings::defaults::kVariantCan) ==
                   settings::defaults::kVariantLin;
    // Either server is enough. With nothing stored, the first counts as disabled and the local one
    // as enabled.
    c.subscribeMode =
        subscribeVariant(store, keys::kMqttServerEnable, false, keys::kMqttServerVariant) ||
        subscribeVariant(store, keys::kLocalServerEnable, true, keys::kLocalServerVariant);
    // The LIN variant is tied to channel 0 whatever is stored. The next two uses of canChannel,
    // for selectedChannel and diagnosticId, depend on this being set first.
    c.canChannel = c.linVariant ? std::string(settings::defaults::kChannel0)
                                : store.stringOr(keys::kCanChannel, settings::defaults::kChannel0);
    c.selectedChannel = (!c.linVariant && !c.canChannel.empty() && c.canChannel.back() == '1');
    c.startChannelText = link::startChannelText(store);
    c.diagnosticId = diagnosticResponseId(store.stringOr(keys::kIsoTpTag, ""), c.canChannel);
    const std::int64_t n = store.intOr(keys::kPrefCanNumber, 0);
    // Zero or a negative stored number means 1000 entries; the dispatcher raises a count that is
    // too small for its model.
    c.cycleEntries = c.linVariant ? messageCount : (n > 0 ? static_cast<std::size_t>(n) : 1000);
    return c;
}

FrameDispatcher::FrameDispatcher(std::shared_ptr<const db::ParameterCanObj> model,
                                 DispatcherConfig config, const Assignments& a, DispatchSink& sink)
    : model_(std::move(model)), config_(std::move(config)), sink_(sink) {
    // Without a model the per-message lists stay empty, and frames can then only yield trace and
    // diagnostic events.
    const std::size_t n = model_ ? model_->headers.size() : 0;
    widths_.resize(n);
    // A message without a field plan keeps an empty width list, so widths_ can still be indexed by
    // each message of the model.
    for (std::size_t m = 0; m < n && m < model_->fieldPlans.size(); ++m)
        for (const db::FieldSpan& f : model_->fieldPlans[m])
            widths_[m].push_back(static_cast<int>(f.width));
    setAssignments(a);
    // A list shorter than the model would be indexed past its end by the later messages.
    const std::size_t entries = std::max(config_.cycleEntries, n);
    cycles_[0].assign(entries, Cycle{});
    cycles_[1].assign(entries, Cycle{});
}

// Replaces the whole assignment and inverts it: the input says which message each display slot
// wants, feeds_ says which slots each message serves, so frame() visits only those. Pending
// toggles and the remembered gauge values are dropped.
void FrameDispatcher::setAssignments(const Assignments& a) {
    const std::size_t n = model_ ? model_->headers.size() : 0;
    feeds_.assign(n, Feeds{});
    charts_ = a.charts;
    // Returns null for a message index outside the model, which quietly leaves that assignment
    // without a feed.
    auto feed = [&](int m) -> Feeds* {
        return m >= 0 && static_cast<std::size_t>(m) < n ? &feeds_[static_cast<std::size_t>(m)]
                                                         : nullptr;
    };
    for (const FieldRef& icon : a.icons)
        if (Feeds* f = feed(icon.first)) f->iconFields.push_back(icon.second);
    // Gauge events carry the slot number: tile g shows slot g even when an earlier slot is empty.
    for (std::size_t g = 0; g < a.gauges.size(); ++g)
        if (a.gauges[g])
            if (Feeds* f = feed(a.gauges[g]->first))
                f->gauges.emplace_back(static_cast<int>(g), a.gauges[g]->second);
    // -1 marks a gauge that has had no raw value sent since the last reset.
    gaugeLast_.assign(a.gauges.size(), -1);
    gauges_ = a.gauges;
    for (std::size_t c = 0; c < charts_.size(); ++c)
        if (Feeds* f = feed(charts_[c].message)) f->charts.push_back(static_cast<int>(c));
    for (std::size_t e = 0; e < 4; ++e) {
        bottomBar_[e] = FieldRef{};
        togglePending_[e] = false;
        if (!a.bottomBar[e]) continue;
        bottomBar_[e] = *a.bottomBar[e];
        if (Feeds* f = feed(bottomBar_[e].first)) f->bottomBar.push_back(static_cast<int>(e));
    }
    for (std::size_t c = 0; c < kStatisticCells; ++c) {
        // Clearing first keeps a cell at one message and field at most; otherwise the old message
        // would stay beside the new one.
        statistics_.cells()[c].assignment.clear();
        if (a.grid[c]) statistics_.cells()[c].assignment[a.grid[c]->first] = a.grid[c]->second;
    }
    // Has to come last, because it resolves from the charts_ and gauges_ stored above.
    resolvePlotSignals();
}

void FrameDispatcher::setPhysical(std::shared_ptr<const db::PhysicalDatabase> physical) {
    // The resolved signals are plain pointers into the database, so they must be resolved again
    // right after the swap, before another frame uses them.
    physical_ = std::move(physical);
    resolvePlotSignals();
    // The views start over with the other kind of value: every gauge gets its next one.
    std::fill(gaugeLast_.begin(), gaugeLast_.end(), -1);
}

void FrameDispatcher::resolvePlotSignals() {
    chartSignals_.assign(charts_.size(), PlotSignal{});
    gaugeSignals_.fill(PlotSignal{});
    // NaN compares unequal to every number, so the first physical value of a gauge is sent
    // whatever it is.
    gaugeShown_.fill(std::numeric_limits<double>::quiet_NaN());
    // Signals left empty here make frame() fall back to raw gauge and chart values.
    if (!model_ || !physical_) return;
    for (std::size_t c = 0; c < charts_.size(); ++c)
        chartSignals_[c] =
            plotSignal(*model_, physical_.get(), charts_[c].message, charts_[c].fields);
    for (std::size_t g = 0; g < gauges_.size(); ++g)
        if (gauges_[g]) {
            // A gauge shows one field; the local copy gives the one-element span something to
            // point at during the call.
            const int field = gauges_[g]->second;
            gaugeSignals_[g] = plotSignal(*model_, physical_.get(), gauges_[g]->first,
                                          std::span<const int>(&field, 1));
        }
}

// Returns true when the identifier belongs to a status message, even one that is ignored. onRecord
// then stops, so such records reach neither the trace nor the cycle times.
bool FrameDispatcher::status(const link::RecordView& r) {
    const std::uint32_t id = r.identifier();
    switch (id) {
        case link::kStatusIgnored:
            return true;
        case link::kStatusConfigRequest:
            // Only the first request since the last greeting is passed on; repeats are consumed
            // silently.
            if (!configRequestSeen_) {
                configRequestSeen_ = true;
                sink_.onHomeEvent(ConfigRequestEvent{});
            }
            return true;
        case link::kStatusRestartRequest:
            sink_.onCommand("RESET_COMMAND");
            sink_.onHomeEvent(RestartEvent{});
            return true;
        case link::kStatusFlashProgress:
        case link::kStatusFlashNextBlock:
        case link::kStatusFlashChecksum:
            sink_.onHomeEvent(FlashEvent{id, Bytes64(r.dataArea())});
            return true;
        case link::kStatusQevDeviceInfo:
            sink_.onHomeEvent(QevInfoEvent{Bytes64(r.dataArea())});
            return true;
        case link::kStatusBusState: {
            // Reads four bytes without a length check, so the data area must hold at least that
            // many.
            const auto d = r.dataArea();
            sink_.onHomeEvent(BusStateEvent{d[0], d[1], d[2], d[3]});
            return true;
        }
        case link::kStatusBoxSettings:
            sink_.onBoxSettings(r.dataArea());
            return true;
        case link::kStatusGreeting:
            // A box that greets again has restarted and lost its configuration: its next
            // request is answered like the first.
            configRequestSeen_ = false;
            sink_.onCommand("START_SENDING" + config_.startChannelText);
            sink_.onHomeEvent(BoxInfoEvent{Bytes64(r.dataArea().subspan(18))});
            // The event carries what follows the first 18 bytes; subspan requires the area to be
            // at least that long.
            return true;
        default:
            return false;
    }
}

void FrameDispatcher::onRecord(const link::RecordView& r, int messageIndex) {
    if (status(r)) return;
    // Subscribe mode keeps all cycle times in the list of channel 0, as onLine does.
    const int channel = config_.subscribeMode ? 0 : r.channel();
    const std::uint64_t t = r.timestampMicros();
    // Done before the event goes out, so a sink that asks for cycleText while handling it gets the
    // current cycle.
    updateTimestampe(messageIndex, t, channel);

    // Built in place: handing a TraceFrameEvent to onHomeEvent would copy it into a variant.
    HomeEvent home(std::in_place_type<TraceFrameEvent>);
    TraceFrameEvent& ev = *std::get_if<TraceFrameEvent>(&home);
    if (config_.linVariant)
        for (int i = 0; i < 6; ++i) ev.lin[static_cast<std::size_t>(i)] = r.linValue(i);
    ev.timestampMicros = t;
    // Checked against feeds_, which has one entry per model message. An unknown message still gets
    // its trace event, but frame() receives -1 and stops after the diagnostic check.
    const bool known =
        model_ && messageIndex >= 0 && static_cast<std::size_t>(messageIndex) < feeds_.size();
    ev.identifier = r.identifier();
    ev.data.assign(r.data());
    ev.flags = r.flags();
    ev.messageIndex = messageIndex;
    sink_.onHomeEvent(home);
    // ev still refers into home, which lives until the end of this method, so the payload span
    // stays valid during the call.
    frame(known ? messageIndex : -1, ev.identifier, ev.data.span(), t, channel);
}

// Returns false only when the time cannot be parsed, and then nothing is updated or sent. A line
// for an unknown message still returns true.
bool FrameDispatcher::onLine(int messageIndex, std::span<const std::uint8_t> data,
                             std::string_view timeText, std::string_view channelText,
                             std::int64_t midnightMicros) {
    const auto ofDay = parseTimeText(timeText);
    if (!ofDay) return false;
    // The text holds only the time of day, so the caller supplies the midnight it counts from.
    const auto t = static_cast<std::uint64_t>(midnightMicros + *ofDay);
    updateTimestampe(messageIndex, t, 0);

    const bool known =
        model_ && messageIndex >= 0 && static_cast<std::size_t>(messageIndex) < feeds_.size();
    SubscribeTraceEvent ev;
    ev.timeText = std::string(timeText);
    if (known) {
        if (auto id = util::parseHexU32(model_->hexIds[static_cast<std::size_t>(messageIndex)]))
            ev.identifier = *id;
    }
    ev.data.assign(data);
    // A '0' anywhere in the channel text means channel 0; other text, including an empty one,
    // means channel 1.
    ev.channel = channelText.find('0') != std::string_view::npos ? 0 : 1;
    ev.messageIndex = messageIndex;
    // Copied out because ev is moved into the sink before frame() needs the identifier.
    const std::uint32_t id = ev.identifier;
    sink_.onHomeEvent(std::move(ev));
    // Cuts the payload to 64 bytes at most; first() would be undefined with a count beyond the
    // span's size.
    frame(known ? messageIndex : -1, id, data.first(std::min<std::size_t>(data.size(), 64)), t, 0);
    return true;
}

// Distributes one payload to the displays fed by message m. The caller passes -1 for a message
// outside the model, since m indexes the model and feeds_ unchecked from here on.
void FrameDispatcher::frame(int m, std::uint32_t identifier, std::span<const std::uint8_t> data,
                            std::uint64_t timestamp, int /*channel*/) {
    const bool noAnswer = startsWithNoAnswer(data);
    // Comes before the test of m, so diagnostic answers are reported even when their identifier is
    // not part of the model.
    if ((identifier == config_.diagnosticId || identifier == kLinMasterRequest ||
         identifier == kLinSlaveResponse) &&
        !noAnswer)
        sink_.onHomeEvent(DiagnosticEvent{identifier, Bytes64(data)});
    if (m < 0) return;
    const auto mi = static_cast<std::size_t>(m);
    const DecodingBuffer buf = makeDecodingBuffer(data, model_->dlcs[mi]);
    // A message without an answer has no bytes to decode, so every display keeps what it last
    // showed.
    if (buf.noAnswer) return;
    const std::span<const std::uint8_t> bytes = buf.span();
    const auto& plan = model_->fieldPlans[mi];
    const Feeds& feeds = feeds_[mi];

    if (unsigned changed = statistics_.sendDatatoStatistic(m, bytes, widths_[mi]))
        sink_.onStatisticsChanged(changed);
    for (int field : feeds.iconFields)
        sink_.onHomeEvent(IconEvent{m, field, timestamp, Bytes64(bytes)});
    for (const auto& [gauge, field] : feeds.gauges) {
        // The cast turns a negative field into a huge index, so this one test rejects both ends of
        // the range.
        if (static_cast<std::size_t>(field) >= plan.size()) continue;
        const db::FieldSpan f = plan[static_cast<std::size_t>(field)];
        const auto value = static_cast<std::int64_t>(extractField(bytes, f) &
                                                     buildmask(static_cast<int>(f.width)));
        const auto gi = static_cast<std::size_t>(gauge);
        if (gaugeSignals_[gi].signal != nullptr) {
            // The gauge shows the physical value: a new one (not a new raw field) redraws it.
            const auto point = physicalPoint(gaugeSignals_[gi], bytes);
            // A signal that is absent from this frame, as with another multiplexer value, leaves
            // the gauge at its last value.
            if (!point || point->value == gaugeShown_[gi]) continue;
            gaugeShown_[gi] = point->value;
            sink_.onElementEvent(GaugeEvent{gauge, static_cast<std::uint64_t>(value), point});
            continue;
        }
        std::int64_t& last = gaugeLast_[gi];
        // Gauges are sent on change only, unlike the chart points below, which are sent for each
        // frame so that the curve keeps its time steps.
        if (value == last) continue;
        last = value;
        sink_.onElementEvent(GaugeEvent{gauge, static_cast<std::uint64_t>(value)});
    }
    for (int c : feeds.charts) {
        const ChartAssignment& chart = charts_[static_cast<std::size_t>(c)];
        const PlotSignal& signal = chartSignals_[static_cast<std::size_t>(c)];
        std::optional<PhysicalPoint> point;
        if (signal.signal != nullptr) {
            point = physicalPoint(signal, bytes);
            if (!point) continue;  // not in this frame: no point rather than a wrong one
        }
        ChartPointEvent ev{chart.plotNumber, compositeValue(plan, chart.fields, bytes), point};
        ev.timeMicros = timestamp;
        sink_.onElementEvent(ev);
    }
    sink_.onCardFrame(m, bytes);
    for (int e : feeds.bottomBar) {
        // Sent once per assigned entry, whether or not a toggle is waiting.
        sink_.onHomeEvent(BottomBarEvent{m, Bytes64(bytes)});
        const auto ei = static_cast<std::size_t>(e);
        if (!togglePending_[ei]) continue;
        // Cleared before the field check, so a press is used up even if its field is not in the
        // plan and no command results.
        togglePending_[ei] = false;
        const int field = bottomBar_[ei].second;
        if (static_cast<std::size_t>(field) >= plan.size()) continue;
        // Works on a copy, because bytes still views buf and later entries of this loop must see
        // the received payload.
        DecodingBuffer toggled = buf;
        // Toggle value 1 turns the field on (all bits set), 0 turns it off.
        toggleField(toggled.span(), plan[static_cast<std::size_t>(field)],
                    toggleValue_[ei] == 1 ? 0 : 1);
        sink_.onCommand(resendCommand(*model_, mi, toggled.span(),
                                      SendTarget{config_.linVariant, config_.canChannel}));
    }
}

// Entries count from 1, so 1 to 4 map to the indices 0 to 3 and others are ignored. A last value
// of 5 stores 0 (turn off), a last value of 0 stores 1 (turn on). Pressing again before the frame
// arrives overwrites the stored value, so a single command goes out.
void FrameDispatcher::onBottomBarPress(int entry, std::int64_t lastValue) {
    if (entry < 1 || entry > 4) return;
    const auto e = static_cast<std::size_t>(entry - 1);
    // The frame goes out with the entry's next frame; the stored value picks set or clear.
    toggleValue_[e] = lastValue > 0 ? 0 : 1;
    togglePending_[e] = true;
}

// Keeps the gap between the last two frames of a message, separately for each channel. The lowest
// channel bit picks the list, which holds the index to 0 or 1.
void FrameDispatcher::updateTimestampe(int m, std::uint64_t timestamp, int channel) {
    if (m < 0) return;
    auto& list = cycles_[static_cast<std::size_t>(channel & 1)];
    if (static_cast<std::size_t>(m) >= list.size()) return;
    Cycle& c = list[static_cast<std::size_t>(m)];
    const auto now = static_cast<std::int64_t>(timestamp);
    // With no earlier frame the gap is taken from the frame itself, so the first cycle is 0 ms.
    if (c.last == -1) c.last = now;
    // Whole milliseconds, with the rest cut off: frames at 1000000 and 1010500 microseconds give
    // 10.
    c.ms = (now - c.last) / 1000;
    c.last = now;
}

std::string FrameDispatcher::cycleText(int messageIndex) const {
    return cycleText(config_.selectedChannel, messageIndex);
}

std::string FrameDispatcher::cycleText(int channel, int m) const {
    const auto& list = cycles_[static_cast<std::size_t>(channel & 1)];
    // The text stays without a number for an index outside the list and for a negative cycle,
    // which results when timestamps step back by a millisecond or more.
    if (m < 0 || static_cast<std::size_t>(m) >= list.size() ||
        list[static_cast<std::size_t>(m)].ms < 0)
        return "Cycle:  ms ";
    return "Cycle: " + std::to_string(list[static_cast<std::size_t>(m)].ms) + " ms ";
}

// Reads one message per line, with parts split at slashes: identifier and channel first, time
// second, data last, as in "0x1A0(0)/12:30:15.5/01 02". Parts in between are ignored. A line that
// does not fit is skipped and the rest of the text is still read.
void FrameDispatcher::buildmessage(std::string_view text, std::int64_t midnightMicros) {
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        std::vector<std::string_view> parts;
        for (std::string_view rest = line;;) {
            const std::size_t slash = rest.find('/');
            parts.push_back(rest.substr(0, slash));
            if (slash == std::string_view::npos) break;
            rest.remove_prefix(slash + 1);
        }
        if (parts.size() < 3 || !model_) continue;
        const std::string_view first = parts[0];
        const std::string_view idPart = first.substr(0, first.find('('));
        const std::size_t ox = idPart.find("0x");
        if (ox == std::string_view::npos) continue;
        auto id = util::parseHexU32(idPart.substr(ox + 2));
        if (!id) continue;
        int m = -1;
        for (std::size_t k = 0; k < model_->hexIds.size(); ++k) {
            // Compares numbers, not text, so leading zeros and letter case do not matter. id is
            // known to hold a value here, so an unreadable model entry cannot match. The first
            // match wins.
            if (util::parseHexU32(model_->hexIds[k]) == id) {
                m = static_cast<int>(k);
                break;
            }
        }
        if (m < 0) continue;
        std::string channel;
        if (const std::size_t open = first.find('('); open != std::string_view::npos) {
            for (char ch : first.substr(open + 1))
                if (ch != ')') channel.push_back(ch);
        }
        std::vector<std::uint8_t> data;
        std::string_view dataText = parts.back();
        while (!dataText.empty() && (dataText.back() == '\r' || dataText.back() == ' '))
            dataText.remove_suffix(1);
        if (dataText.empty()) {
            // An empty data part is passed on as the no-answer pattern, not as a payload of length
            // zero.
            data.assign(link::kNoAnswer.begin(), link::kNoAnswer.end());
        } else {
            bool bad = false;
            for (std::string_view rest = dataText; !rest.empty();) {
                const std::size_t blank = rest.find(' ');
                const std::string_view item = rest.substr(0, blank);
                rest =
                    blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
                if (item.empty()) continue;
                std::uint32_t b = 0;
                auto r = std::from_chars(item.data(), item.data() + item.size(), b, 16);
                // from_chars stops quietly at the first character that is not hex, so the end
                // pointer must be checked to reject "1G"; the range check rejects "1FF".
                if (r.ec != std::errc() || r.ptr != item.data() + item.size() || b > 255) {
                    // A bad first item drops the line, while a later one only ends the data: "01
                    // 02 zz 04" is kept as 01 02.
                    if (data.empty()) bad = true;
                    break;
                }
                data.push_back(static_cast<std::uint8_t>(b));
            }
            if (bad) continue;
        }
        const std::string_view timeText = parts[1].substr(0, parts[1].find('('));
        // The result is not needed: a line with an unreadable time has no effect and the loop goes
        // on.
        onLine(m, data, timeText, channel, midnightMicros);
    }
}

}  // namespace brenox::live
