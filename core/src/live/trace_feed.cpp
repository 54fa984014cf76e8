/*
 * Turns incoming bus events into trace entries plus their side products: a notification, a
 * one-time error notice and a text mirror sent out in batches. A config is drawn from the settings
 * and the parameter model, and onTraceFrame then carries the last timestamp per identifier, the
 * notification count and the unsent mirror text from one call to the next. Mirror text that a
 * frame leaves behind goes out with a later frame or through flushMirror; both use the same flush
 * clock. Subscribe lines and the info row are built without touching that state.
 */
#include "brenox/live/trace_feed.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "brenox/db/view_model.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/text.h"

namespace brenox::live {
namespace {

constexpr std::uint32_t kReceiveErrorId = 47;

}  // namespace

TraceFeedConfig TraceFeedConfig::fromSettings(const settings::SettingsStore& store,
                                              const db::ParameterCanObj* model, bool desktop) {
    namespace keys = settings::keys;
    TraceFeedConfig c;
    c.row.lin = store.stringOr(keys::kCanLin, settings::defaults::kVariantCan) ==
                settings::defaults::kVariantLin;
    c.row.linBaud = static_cast<int>(store.intOr(keys::kLinBaudrate, trace::kDefaultLinBaud));
    const std::string ch = store.stringOr(keys::kCanChannel, settings::defaults::kChannel0);
    // Frames are matched by the last character of the stored channel name, so a name ending in 1
    // selects channel 1; an empty name selects channel 0.
    c.channelDigit = ch.empty() ? '0' : ch.back();
    c.notify = desktop && store.boolOr(keys::kNotificationPrefTag, false);
    // The text is kept as typed for the message, while frames are compared with the parsed number.
    c.notifyIdText = store.stringOr(keys::kNotificationId, "");
    c.notifyId = util::parseHexU32(c.notifyIdText);
    // A server counts when it is enabled and its variant is Publish; a variant that was not stored
    // counts as Publish too.
    const auto publishes = [&](std::string_view enable, bool def, std::string_view variant) {
        return store.boolOr(enable, def) && store.stringOr(variant, "Publish") == "Publish";
    };
    c.mirror = publishes(keys::kLocalServerEnable, true, keys::kLocalServerVariant) ||
               publishes(keys::kMqttServerEnable, false, keys::kMqttServerVariant);
    // Without a model both tables stay empty, and the bounds checks on messageIndex then switch
    // off the rules that depend on them.
    if (model) {
        c.modelLengths = model->dlcs;
        c.modelHeaders = model->headers;
    }
    return c;
}

TraceFeedResult TraceRowFeed::onTraceFrame(const TraceFrameEvent& ev, std::int64_t nowMillis) {
    TraceFeedResult out;
    // Built where the result holds it; dropped at the end when the trace list does not take it.
    TraceEntry& e = out.entry.emplace();
    trace::TraceFrame& f = e.frame;
    f.timestampMicros = ev.timestampMicros;
    f.identifier = ev.identifier;
    f.messageIndex = ev.messageIndex;
    f.lin = ev.lin;
    f.flags = ev.flags & (trace::kFrameChannel1 | trace::kFrameRx);
    f.length = ev.data.size;
    if (ev.data.size == 8) {
        std::memcpy(f.data.data(), ev.data.bytes.data(), 8);
    } else {
        std::memcpy(f.data.data(), ev.data.bytes.data(), ev.data.size);
    }

    out.busLoadChanged = busLoad_.calcuBusLoad(ev.timestampMicros);
    std::uint64_t* last = nullptr;
    // A stored stamp of 0 could be a real time, so whether an identifier was seen before is
    // tracked apart from the stamp: by a bit for small identifiers, by the insertion result for
    // the rest.
    bool first = false;
    if (ev.identifier < kSmallIds) {
        if (smallStamp_.empty()) smallStamp_.resize(kSmallIds);
        last = &smallStamp_[ev.identifier];
        first = !smallSeen_[ev.identifier];
        smallSeen_.set(ev.identifier);
    } else {
        auto [it, fresh] = lastStamp_.try_emplace(ev.identifier, ev.timestampMicros);
        last = &it->second;
        first = fresh;
    }
    // The first frame of an identifier gets its own timestamp as delta. The unsigned difference is
    // cast to signed, so a clock that steps back from 500 to 300 gives -200 and not a huge number.
    f.deltaMicros = first ? static_cast<std::int64_t>(ev.timestampMicros)
                          : static_cast<std::int64_t>(ev.timestampMicros - *last);
    *last = ev.timestampMicros;

    if (config_.notify && config_.notifyId && *config_.notifyId == ev.identifier) {
        // Every match is counted, but the texts are made for the first one alone.
        if (notified_++ == 0) {
            const std::string time = trace::formatTimeOfDay(static_cast<std::int64_t>(f.timestampMicros));
            out.notification = "Message with the ID " + config_.notifyIdText + " is received\n" +
                               "TimeStamp: " + time;
            out.copyText = time;
        }
    }

    // With a model length of 8, a frame of this identifier carrying 3 bytes is treated like one
    // without an answer. The index is checked for sign and size before it reads the table.
    const bool shortOf47 =
        ev.identifier == kReceiveErrorId && ev.messageIndex >= 0 &&
        static_cast<std::size_t>(ev.messageIndex) < config_.modelLengths.size() &&
        ev.data.size < config_.modelLengths[static_cast<std::size_t>(ev.messageIndex)];
    if (f.isNoAnswer() || shortOf47) {
        e.hexBlanked = true;
        if (!errorShown_) {
            errorShown_ = true;
            std::string id = "0x";
            trace::appendIdentifierHex(id, f.identifier);
            id += f.received() ? "(RX" : "(TX";
            id.push_back(f.channel() ? '1' : '0');
            id.push_back(')');
            out.receiveErrorNotice = " " + id + " receive error on " +
                                     trace::formatTimeOfDay(static_cast<std::int64_t>(f.timestampMicros));
        }
    }

    if (config_.mirror) {
        // Marks where this frame's line begins, so the dash replacement below leaves lines already
        // waiting in the buffer alone.
        const std::size_t from = mirror_.size();
        mirror_ += "0x";
        trace::appendIdentifierHex(mirror_, f.identifier);
        mirror_ += f.received() ? "(RX" : "(TX";
        mirror_.push_back(f.channel() ? '1' : '0');
        mirror_ += ")/";
        trace::appendTimeOfDay(mirror_, static_cast<std::int64_t>(f.timestampMicros));
        mirror_.push_back('/');
        if (!e.hexBlanked) trace::appendHexData(mirror_, f.bytes());
        for (std::size_t i = from; i < mirror_.size(); ++i)
            if (mirror_[i] == '-') mirror_[i] = ' ';
        mirror_.push_back('\n');
        // With the last flush at 1000, a frame at 1199 leaves its line in the buffer and one at
        // 1200 sends the whole batch.
        if (nowMillis - lastFlush_ > 199) {
            lastFlush_ = nowMillis;
            out.mirrorFlush = std::move(mirror_);
            // A moved-from string has an unspecified value, so it is emptied explicitly before the
            // next line is appended.
            mirror_.clear();
        }
    }

    // Dropped last on purpose: a CAN frame of the other channel has by now counted for bus load,
    // deltas, notification and mirror. On LIN both channels are kept.
    if (!config_.row.lin && config_.channelDigit != (f.channel() ? '1' : '0')) out.entry.reset();
    return out;
}

// Hands out what onTraceFrame left in the buffer, under the same 200 ms rule unless forced. An
// empty buffer gives nullopt and leaves the flush clock as it was.
std::optional<std::string> TraceRowFeed::flushMirror(std::int64_t nowMillis, bool force) {
    if (mirror_.empty() || (!force && nowMillis - lastFlush_ <= 199)) return std::nullopt;
    lastFlush_ = nowMillis;
    std::optional<std::string> out = std::move(mirror_);
    mirror_.clear();
    return out;
}

// Builds a ready-made text row next to the frame, because the time arrives as text and the
// direction has to come from the model header. Bus load, deltas and mirror are not involved.
TraceFeedResult TraceRowFeed::onSubscribeLine(const SubscribeTraceEvent& ev) {
    TraceFeedResult out;
    TraceEntry e;
    trace::TraceFrame& f = e.frame;
    f.identifier = ev.identifier;
    f.messageIndex = ev.messageIndex;
    f.length = ev.data.size;
    std::memcpy(f.data.data(), ev.data.bytes.data(), ev.data.size);
    // Direction is TX unless the index is valid and the header text starts with "RX ".
    bool rx = false;
    if (ev.messageIndex >= 0 &&
        static_cast<std::size_t>(ev.messageIndex) < config_.modelHeaders.size())
        rx = config_.modelHeaders[static_cast<std::size_t>(ev.messageIndex)].rfind("RX ", 0) == 0;
    f.flags = static_cast<std::uint8_t>((rx ? trace::kFrameRx : 0) | (ev.channel ? trace::kFrameChannel1 : 0));

    auto row = std::make_shared<trace::TraceRow>(trace::kFrameRowFields);
    trace::TraceRow& r = *row;
    r[trace::field::kTag] = trace::kTagLive;
    r[trace::field::kTime] = ev.timeText;
    r[trace::field::kIdentifier] = "0x";
    trace::appendIdentifierHex(r[trace::field::kIdentifier], ev.identifier);
    r[trace::field::kIdentifier] += rx ? "(RX" : "(TX";
    r[trace::field::kIdentifier] += ev.channel ? "1)" : "0)";
    trace::appendCharData(r[trace::field::kDataChars], ev.data.span());
    // The no-answer text is cleared first, and the empty field then keeps the hex column empty as
    // well.
    if (r[trace::field::kDataChars] == "N-O-A-N-S-W-E-R") r[trace::field::kDataChars].clear();
    if (!r[trace::field::kDataChars].empty()) trace::appendHexData(r[trace::field::kDataHex], ev.data.span());
    r[trace::field::kMessageIndex] = std::to_string(ev.messageIndex);
    r[trace::field::kLength] = std::to_string(ev.data.size);
    e.verbatim = std::move(row);
    out.entry = std::move(e);
    return out;
}

trace::TraceRow qevInfoRow(std::span<const std::uint8_t> d) {
    // Bytes past the end of a short answer read as 0, so every field below can be filled whatever
    // the length.
    auto byte = [&](std::size_t i) -> unsigned { return i < d.size() ? d[i] : 0u; };
    char buf[32];
    trace::TraceRow row(9);
    row[0] = "QEVINFODATA";
    row[1] = "0";
    row[2] = "0";
    // Bytes 1 to 3 are split into their two halves: 0x12 becomes "01.02".
    for (std::size_t i = 1; i <= 3; ++i) {
        std::snprintf(buf, sizeof buf, "%02X.%02X", byte(i) >> 4, byte(i) & 0x0F);
        row[2 + i] = buf;
    }
    std::snprintf(buf, sizeof buf, "%02X.%02X.%02X.%02X", byte(4), byte(5), byte(6), byte(7));
    row[6] = buf;
    // Byte 8 extends the field when byte 9 is 0; otherwise it is left out.
    if (byte(9) == 0) {
        std::snprintf(buf, sizeof buf, ".%02X", byte(8));
        row[6] += buf;
    }
    row[7] = std::to_string(byte(9));
    // The three lowest bits of byte 0 are shown one by one: 0x05 gives 01, 00 and 01. The text
    // takes 30 characters, which fits the buffer with its terminator.
    std::snprintf(buf, sizeof buf, "EEprErr:%02X/ROMErr:%02X/RAMErr:%02X", byte(0) & 1u,
                  (byte(0) >> 1) & 1u, (byte(0) >> 2) & 1u);
    row[8] = buf;
    return row;
}

}  // namespace brenox::live
