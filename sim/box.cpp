/*
 * Simulates the device end of a link: bytes from an application are unwrapped into payloads, each
 * is handled as a firmware slice or a command, and answers and simulated bus traffic are queued in
 * out_. connect() starts a conversation over, receive() feeds it, and the caller drives time
 * through nextDue() and advance(), since nothing here reads a clock. Bus traffic passes through
 * emitFrame(), which applies the bus variant and the filter; status records bypass that gate.
 */
#include "box.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "brenox/link/record.h"
#include "command.h"
#include "hex_text.h"

namespace brenox::sim {
namespace {

constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

// Enhanced LIN checksum over the protected identifier and the data (classic for the diagnostic
// frames), as the box reports it with each LIN frame.
std::uint32_t linChecksum(int id, std::span<const std::uint8_t> data) {
    // Identifier 0x10 gives p0 = 1 and p1 = 0, so the sum starts at the protected identifier 0x50.
    // For 0x3C and 0x3D it starts at zero and covers the data alone.
    unsigned sum = 0;
    if (id != 0x3C && id != 0x3D) {
        unsigned b = static_cast<unsigned>(id) & 0x3F;
        unsigned p0 = (b ^ (b >> 1) ^ (b >> 2) ^ (b >> 4)) & 1;
        unsigned p1 = ~((b >> 1) ^ (b >> 3) ^ (b >> 4) ^ (b >> 5)) & 1;
        sum = b | p0 << 6 | p1 << 7;
    }
    for (auto d : data) {
        sum += d;
        // Folds the carry back in: 0x50 + 0xF0 = 0x140 becomes 0x41, and the inverted result is
        // 0xBE.
        if (sum > 0xFF) sum -= 0xFF;
    }
    return ~sum & 0xFF;
}

}  // namespace

Box::Box(BoxOptions options)
    : opts_(std::move(options)),
      settings_(opts_.settings),
      reader_(opts_.cipher),
      mode_(opts_.mode),
      ecu_(opts_.vin, opts_.firmwareVersion, opts_.codingSize, opts_.udsRefused) {
    ecu_.setStrictWriteLength(opts_.udsWrongLengthNrc);
    // The same flag of value 4 that LISTEN_ONLY_BUS writes into mode_, so a box can start in
    // listen-only mode.
    listenOnly_ = (mode_ & 4) != 0;
    if (opts_.syntheticRate >= 0) {
        std::vector<std::uint32_t> ids = opts_.syntheticIds;
        if (ids.empty())
            for (std::uint32_t id = 0x100; id < 0x108; ++id) ids.push_back(id);
        synthetic_.configure(std::move(ids), opts_.syntheticRate);
    }
    database_ = opts_.database;
    replay_.configure(opts_.replay, opts_.replayLoop);
}

void Box::connect(std::uint64_t nowUs) {
    now_ = nowUs;
    // A fresh reader drops a half-received envelope of the previous application. Its rejected
    // count starts again, so rejectedSeen_ must go back to zero with it, or receive() would
    // subtract the old count from the new one.
    reader_ = link::EnvelopeReader(opts_.cipher);
    rejectedSeen_ = 0;
    out_.clear();
    streaming_ = false;
    synthetic_.stop();
    replay_.stop();
    delayed_.clear();
    // An upload cut by the link's end is abandoned: the next application starts its own.
    if (otaActive_ && log_) {
        nlohmann::json e{{"seq", ++seq_},
                         {"t_us", nowUs},
                         {"cmd", "OTA_ABANDONED"},
                         {"received", otaReceived_},
                         {"total", otaTotal_}};
        log_(e.dump());
    }
    otaActive_ = false;
    otaTotal_ = 0;
    otaReceived_ = 0;
    otaAsked_ = 0;
    otaSum_ = 0;
    otaImage_.clear();
    otaImage_.shrink_to_fit();
    otaRefused_ = false;
}

void Box::receive(std::span<const std::uint8_t> bytes, std::uint64_t nowUs) {
    now_ = nowUs;
    for (const auto& payload : reader_.feed(bytes)) handlePayload(payload, nowUs);
    // The reader keeps a running total and the log reports its growth: 3 seen before and 5 now
    // logs a count of 2.
    if (reader_.rejectedFrames() != rejectedSeen_) {
        nlohmann::json e{{"seq", ++seq_},
                         {"t_us", nowUs},
                         {"cmd", "REJECTED_FRAME"},
                         {"count", reader_.rejectedFrames() - rejectedSeen_}};
        rejectedSeen_ = reader_.rejectedFrames();
        if (log_) log_(e.dump());
    }
}

namespace {

// Bytes that are not UTF-8 (a Latin-1 database name, a Wi-Fi name with an accent) as \xNN,
// so that every command still makes one JSON line.
std::string escapedText(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length, 0 for a byte that cannot start one. Latin-1
        // 0xE9 before a plain letter announces three bytes, fails the continuation test and comes
        // out as \xE9.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool valid = n > 0 && i + n <= s.size();
        for (std::size_t k = 1; valid && k < n; ++k)
            valid = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        if (valid && n == 2) valid = c >= 0xC2;  // overlong forms
        if (valid) {
            out.append(s, i, n);
            i += n;
        } else {
            static const char* hex = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
            ++i;
        }
    }
    return out;
}

void escapeStrings(nlohmann::json& j) {
    if (j.is_string()) {
        j = escapedText(j.get<std::string>());
    } else if (j.is_structured()) {
        for (auto& v : j) escapeStrings(v);
    }
}

}  // namespace

// Handlers add their fields and errors to the local entry through entry_, which is valid until
// dispatch() or onFirmwareSlice() returns. The entry is written only after that, so its line holds
// both the request and the outcome.
void Box::handlePayload(std::span<const std::uint8_t> payload, std::uint64_t t) {
    now_ = t;
    nlohmann::json entry{{"seq", ++seq_}, {"t_us", t}};
    entry_ = &entry;
    Command c = splitCommand(payload, opts_.applGreeting);
    bool text = isCommandText(payload);
    // While a block is asked for, a payload of its length is image data whatever its bytes
    // read as: an image may well hold the text of a command.
    const bool slice = otaActive_ && otaReceived_ < otaTotal_ &&
                       (payload.size() == otaAsked_ || c.word.empty() || !text);
    if (slice) {
        entry["cmd"] = "FIRMWARE_SLICE";
        onFirmwareSlice(payload, t);
    } else {
        entry["cmd"] = c.word.empty() ? "UNKNOWN" : c.word;
        entry["length"] = payload.size();
        // A Wi-Fi set-up carries the pass phrase: its handler logs the length only.
        if (text && c.word != "WIFI_MODE")
            entry["params"] = c.params;
        else if (c.word.empty())
            entry["hex"] = toHex(payload.first(std::min<std::size_t>(payload.size(), 64)));
        dispatch(c.word, c.params, payload, t);
    }
    entry_ = nullptr;
    if (log_) {
        escapeStrings(entry);
        // escapedText() does not catch every malformed longer sequence, E0 80 80 for one. With the
        // replace handler dump() substitutes those, where its default would throw.
        log_(entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
}

// Fixed layout: firmware version in bytes 2 to 6, mode in 7, address in 9 to 14, hardware version
// in 15 to 19, free storage in 20. Everything else stays zero, and put() cuts longer text to its
// width.
std::array<std::uint8_t, 64> Box::infoBlock() const {
    std::array<std::uint8_t, 64> info{};
    auto put = [&](std::size_t at, const std::string& s, std::size_t width) {
        for (std::size_t i = 0; i < width && i < s.size(); ++i)
            info[at + i] = static_cast<std::uint8_t>(s[i]);
    };
    put(2, opts_.firmwareVersion, 5);
    info[7] = mode_;
    std::copy(opts_.mac.begin(), opts_.mac.end(), info.begin() + 9);
    put(15, opts_.hardwareVersion, 5);
    info[20] = opts_.freeStorage;
    return info;
}

void Box::sendGreetingBlock() {
    std::vector<std::uint8_t> block(opts_.boxGreeting.begin(), opts_.boxGreeting.end());
    auto info = infoBlock();
    // The greeting and the 64-byte block alone, as the box sends them: 82 bytes, no padding.
    block.insert(block.end(), info.begin(), info.end());
    out_.insert(out_.end(), block.begin(), block.end());
}

// Shorter data is padded with zeros to 64 bytes and longer data is cut. The record skips the tests
// of emitFrame(), so it also goes out while streaming is off, and it does not count in
// busRecords_.
void Box::sendStatus(std::uint32_t id, std::span<const std::uint8_t> data, std::uint64_t t) {
    std::array<std::uint8_t, 64> area{};
    std::copy_n(data.begin(), std::min<std::size_t>(data.size(), 64), area.begin());
    auto rec = link::encodeRecord({id, t, area, 0, true, 15});
    out_.insert(out_.end(), rec.begin(), rec.end());
}

void Box::sendSettingsBlock(std::uint64_t t) {
    std::array<std::uint8_t, 64> b{};
    b[0] = settings_.variant;
    b[1] = settings_.canBaud;
    b[2] = settings_.canFdBaud;
    b[3] = settings_.canFdOn;
    b[4] = settings_.canFdPayload;
    // The four identifiers fill bytes 5 to 20, least significant byte first: 0x500 becomes 00 05
    // 00 00. The LIN rate follows at 21.
    for (int i = 0; i < 4; ++i) link::storeLe32(&b[5 + 4 * i], settings_.isoTp[i]);
    link::storeLe32(&b[21], settings_.linBaud);
    link::storeLe32(&b[25], settings_.uartConfig);
    b[29] = settings_.schedulerCode;
    b[30] = settings_.isoTpPayload;
    sendStatus(link::kStatusBoxSettings, b, t);
}

void Box::sendConfigRequest(std::uint64_t t) {
    sendStatus(link::kStatusConfigRequest, {}, t);
    if (opts_.repeatConfigRequest) sendStatus(link::kStatusConfigRequest, {}, t);
}

void Box::sendGreetingRecord(std::uint64_t t) {
    std::vector<std::uint8_t> g(opts_.boxGreeting.begin(), opts_.boxGreeting.end());
    g.resize(18, 0);
    auto info = infoBlock();
    // 18 bytes of greeting and 46 of information fill the 64-byte area exactly. The 18 information
    // bytes left out are zero, as infoBlock() writes nothing past byte 20.
    g.insert(g.end(), info.begin(), info.begin() + 46);
    sendStatus(link::kStatusGreeting, g, t);
}

// Forgets configurations, filter and tasks, while settings_ is kept apart from the schedule code
// that stopTasks() clears. No traffic flows afterwards until streaming is started anew; the
// greeting record is what the application sees of the restart.
void Box::reboot(std::uint64_t t) {
    stopTasks();
    canConfig_.reset();
    linConfig_.reset();
    filter_.reset();
    streaming_ = false;
    synthetic_.stop();
    replay_.stop();
    delayed_.clear();
    configTraffic_.clear();
    if (log_) log_(nlohmann::json{{"seq", ++seq_}, {"t_us", t}, {"event", "REBOOT"}}.dump());
    sendGreetingRecord(t);
}

void Box::startStreaming(int channel, std::uint64_t t) {
    streaming_ = true;
    channel_ = channel;
    sendConfigRequest(t);
    sendSettingsBlock(t);
    synthetic_.start(t);
    replay_.start(t);
    planConfigTraffic(t);
    nextBusStateUs_ = t + opts_.busStateEveryMs * 1000ull;
}

void Box::stopTasks() {
    commandCyclic_.clear();
    configTraffic_.clear();
    scheduler_.stop();
    settings_.schedulerCode = 0;
}

void Box::setDatabaseMessages(std::vector<DatabaseMessage> messages) {
    database_ = std::move(messages);
    planConfigTraffic(now_);
}

// Rebuilds the whole set from t, so it can run again after each change of configuration or
// database. Identifiers the application transmits are collected first and left out of the received
// traffic, so that one is not played in both directions.
void Box::planConfigTraffic(std::uint64_t t) {
    configTraffic_.clear();
    std::set<std::uint32_t> transmitted;
    int channel = channel_;
    if (canConfig_) {
        channel = canConfig_->channel;
        for (const auto& m : canConfig_->cyclic) {
            std::int32_t period = m.cycleTime > 0 ? m.cycleTime : m.fastCycleTime;
            if (period <= 0) continue;
            PeriodicFrame p;
            p.frame.id = m.id;
            p.frame.channel = channel;
            p.frame.length = m.dlc > 0 ? std::min<std::size_t>(m.dlc, 64) : 8;
            p.frame.data = m.payload;
            p.frame.received = false;
            p.periodUs = static_cast<std::uint64_t>(period) * 1000;
            p.nextUs = t + static_cast<std::uint64_t>(std::max(0, m.startDelayTime)) * 1000;
            configTraffic_.set({channel, m.id}, p);
            transmitted.insert(m.id);
        }
        transmitted.insert(canConfig_->transmitIds.begin(), canConfig_->transmitIds.end());
    }
    // LIN frames that a simulated node of the application publishes are not the bus's answers.
    if (linConfig_)
        for (std::size_t i = 0; i < linConfig_->frames.size(); ++i)
            if (auto id = linConfig_->frameId(i); id && linConfig_->frames[i].responseMode == 1)
                transmitted.insert(*id);
    std::vector<DatabaseMessage> rx = database_;
    // A database takes the place of the receive list; without one, the listed identifiers are
    // played as 8 bytes every 100 ms.
    if (rx.empty() && canConfig_)
        for (auto id : canConfig_->receiveIds) rx.push_back({id, 8, 100, {}});
    std::uint64_t stagger = 0;
    for (const auto& m : rx) {
        if (transmitted.count(m.id)) continue;
        PeriodicFrame p;
        p.frame.id = m.id;
        p.frame.channel = channel;
        p.frame.length = std::clamp<std::size_t>(m.length, 1, 64);
        p.frame.received = true;
        p.animated = true;
        p.fields = m.fields;
        p.seed = opts_.seed;
        p.periodUs = std::max<std::uint64_t>(m.cycleMs, 1) * 1000;
        // Starts are spread 2 ms apart so that messages of equal period do not all fall due at
        // once. The third message starts at t + 4000 us, and the 51st shares the slot of the
        // first.
        p.nextUs = t + (stagger++ % 50) * 2000;
        configTraffic_.set({channel, m.id}, p);
    }
}

void Box::emitFrame(const BusFrame& f, std::uint64_t t) {
    // rebootDue_ stays set until the end of advance(), so frames that follow the one that
    // triggered the reboot are dropped.
    if (!streaming_ || rebootDue_) return;
    // A box runs one bus at a time: in the LIN variant no CAN frame reaches the link, and the
    // other way round.
    const bool linFrame = f.linPid >= 0 || f.id <= 0x3F;
    if (settings_.variant == 1 && !linFrame) return;
    if (settings_.variant == 0 && f.linPid >= 0) return;
    // The filter concerns received frames only; one that is set but empty stops them all.
    if (f.received && filter_ && !filter_->count(f.id)) return;
    std::size_t len = std::min<std::size_t>(f.length, 64);
    auto rec = link::encodeRecord({f.id, t, std::span(f.data.data(), len),
                                   settings_.variant == 1 ? 0 : f.channel, f.received, -1});
    if (settings_.variant == 1) {
        std::uint32_t baud = std::max<std::uint32_t>(settings_.linBaud, 1);
        // At 19200 bit/s a bit is 520 tenths of a microsecond, or 52 us in whole units. 13 bits
        // then give 676 us, 34 give 1768 us, and 8 data bytes plus checksum at ten bits each give
        // 4680 us.
        std::uint32_t bitTenths = 10000000 / baud;
        std::uint32_t bitUs = 1000000 / baud;
        int pid = f.linPid >= 0 ? f.linPid : static_cast<int>(f.id & 0x3F);
        bool answered =
            std::string_view(reinterpret_cast<const char*>(f.data.data()), 8) != link::kNoAnswer;
        link::setLinValues(
            rec,
            {13 * bitUs, bitTenths, 34 * bitUs, static_cast<std::uint32_t>(len + 1) * 10 * bitUs,
             2 * bitUs,
             answered ? linChecksum(pid, std::span(f.data.data(), std::min<std::size_t>(len, 8)))
                      : link::kLinNoChecksum});
    }
    out_.insert(out_.end(), rec.begin(), rec.end());
    ++busRecords_;
    if (opts_.restartAfterRecords && !restartSent_ && busRecords_ >= opts_.restartAfterRecords) {
        restartSent_ = true;
        sendStatus(link::kStatusRestartRequest, {}, t);
    }
    if (opts_.rebootAfterRecords && !rebooted_ && busRecords_ >= opts_.rebootAfterRecords) {
        // Not here, inside the traffic's own loop: at the end of this advance().
        rebooted_ = true;
        rebootDue_ = true;
    }
}

std::size_t Box::advance(std::uint64_t now, std::size_t budget) {
    now_ = now;
    if (!streaming_) return 0;
    FrameSink sink = [this](const BusFrame& f, std::uint64_t t) { emitFrame(f, t); };
    std::size_t n = 0;
    while (!delayed_.empty() && delayed_.begin()->first <= now) {
        // Taken out of the map before it is sent, and stamped with its due time, not with now.
        auto node = delayed_.extract(delayed_.begin());
        emitFrame(node.mapped(), node.key());
        ++n;
    }
    if (!listenOnly_) n += commandCyclic_.run(now, budget, sink);
    if (!sleeping_) {
        // n can already exceed the budget, and the unsigned subtraction would then wrap: 12
        // records against a budget of 10 must leave 0.
        n += configTraffic_.run(now, budget - std::min(n, budget), sink);
        n += scheduler_.run(now, budget - std::min(n, budget), sink);
        bool fd = opts_.fdLengths || settings_.canFdOn;
        n += synthetic_.run(now, budget - std::min(n, budget), channel_, fd, sink);
        n += replay_.run(now, budget - std::min(n, budget), sink);
    }
    if (opts_.busStateEveryMs && now >= nextBusStateUs_) {
        static constexpr std::uint8_t kReports[][4] = {
            {0, 2, 0, 0}, {0, 0, 0, 0}, {1, 0, 0xAB, 6}, {1, 2, 0, 0}};
        sendStatus(link::kStatusBusState, kReports[busStateCount_++ % 4], now);
        // Counted from now, so a late call sends one report and does not catch up on missed ones.
        nextBusStateUs_ = now + opts_.busStateEveryMs * 1000ull;
    }
    // Last step, once no traffic loop is running over the sets that reboot() clears.
    if (std::exchange(rebootDue_, false)) reboot(now);
    return n;
}

// Follows the same gates as advance() for listen-only and sleep. A source counted here but skipped
// there would keep waking the caller for work that is not done.
std::uint64_t Box::nextDue() const {
    if (!streaming_) return kNever;
    std::uint64_t t = listenOnly_ ? kNever : commandCyclic_.nextDue();
    if (!sleeping_) {
        t = std::min({t, configTraffic_.nextDue(), scheduler_.nextDue(), synthetic_.nextDue(),
                      replay_.nextDue()});
    }
    if (opts_.busStateEveryMs) t = std::min(t, nextBusStateUs_);
    if (!delayed_.empty()) t = std::min(t, delayed_.begin()->first);
    return t;
}

}  // namespace brenox::sim
