/*
 * Carries out the application's text commands on the box's state. dispatch() picks a branch by the
 * command word; words without a branch of their own are tried as settings in applySetting(), and
 * the send commands go to onSend(), which separates diagnostic requests from plain frames.
 * Configurations, the filter and each single setting are parsed in full before the old value is
 * replaced, so a refused one changes nothing. Results and errors go into the log entry behind
 * entry_, which handlePayload() must have set.
 */
#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "box.h"
#include "brenox/link/record.h"
#include "command.h"
#include "hex_text.h"

namespace brenox::sim {
namespace {

// all_of is true for an empty range, hence the separate test.
bool allDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void Box::dispatch(const std::string& word, const std::string& params,
                   std::span<const std::uint8_t> payload, std::uint64_t t) {
    nlohmann::json& e = *entry_;
    auto reject = [&](const std::string& why) { e["error"] = why; };

    if (word == kGreetingWord) {
        e["date"] = params;
        if (params.size() != 8 || !allDigits(params)) reject("date is not 8 digits");
        // A greeting opens a new conversation, also on a serial link without a connection.
        streaming_ = false;
        synthetic_.stop();
        sendGreetingBlock();
    } else if (word == "START_SENDING" || word == "SET_CHANNEL") {
        auto ch = parseChannel(params);
        if (!ch) return reject("bad channel");
        e["channel"] = params;
        // SET_CHANNEL stores the number alone. Synthetic traffic follows at the next advance(),
        // while configured traffic keeps the channel it was planned with.
        if (word == "START_SENDING")
            startStreaming(*ch, t);
        else
            channel_ = *ch;
    } else if (word == "SEND_BRENOX_CONFIG") {
        if (streaming_) {
            sendConfigRequest(t);
            sendSettingsBlock(t);
        } else {
            startStreaming(channel_, t);
        }
    } else if (word == "RESET_COMMAND") {
        // The box restarts: tasks end and it announces itself with a greeting record.
        stopTasks();
        // Lighter than reboot(): the CAN and LIN configurations and the filter stay, so the next
        // start can plan the configured traffic again.
        streaming_ = false;
        synthetic_.stop();
        sendGreetingRecord(t);
    } else if (word == "STOP_ALL_TASKS") {
        stopTasks();
    } else if (word == "CONFIG_CAN_ID") {
        std::string error;
        bool mismatch = false;
        auto cfg = readCanConfig(payload, error, mismatch);
        if (!cfg) return reject(error);
        e["channel"] = cfg->channel;
        e["fd"] = cfg->fd;
        e["bit_rate"] = cfg->bitRate;
        e["receive"] = cfg->receiveIds.size();
        e["transmit"] = cfg->transmitIds.size();
        e["cyclic"] = cfg->cyclic.size();
        e["file"] = cfg->fileName;
        if (mismatch) e["length_mismatch"] = cfg->totalLength;
        // Moved in last, since the log fields above read cfg. Traffic is replanned here only under
        // a running stream, as startStreaming() plans it anyway.
        canConfig_ = std::move(cfg);
        if (streaming_) planConfigTraffic(t);
    } else if (word == "CONFIG_LIN_ID") {
        std::string error;
        bool mismatch = false;
        auto cfg = readLinConfig(payload, error, mismatch);
        if (!cfg) return reject(error);
        e["entries"] = cfg->entries.size();
        e["tables"] = cfg->tables.size();
        e["frames"] = cfg->frames.size();
        e["bus_speed"] = cfg->busSpeed;
        e["nad"] = cfg->nad;
        e["schedules"] = cfg->scheduleNames;
        e["file"] = cfg->fileName;
        if (mismatch) e["length_mismatch"] = cfg->totalLength;
        if (cfg->busSpeed > 0) settings_.linBaud = static_cast<std::uint32_t>(cfg->busSpeed);
        if (cfg->nad) nad_ = cfg->nad;
        // Schedule codes count the tables of the old configuration, so a running one ends before
        // linConfig_ is replaced.
        scheduler_.stop();
        settings_.schedulerCode = 0;
        linConfig_ = std::move(cfg);
        if (streaming_) planConfigTraffic(t);
    } else if (word == "SEND_MESSAGE" || word == "SEND_LIN_MESSAGE" || word == "BIG_SEND_MESSAGE" ||
               word == "SOCKET_SEND_BIG_LIN_MESSAGE") {
        onSend(word, params, t);
    } else if (word == "RESET_ALL_DYNAMIC_MESSAGE") {
        e["stopped"] = commandCyclic_.size();
        commandCyclic_.clear();
    } else if (word == "SET_ZURAZAZUR_FILTER") {
        // Identifiers come one per line, with empty lines and lone tabs skipped: "123", "" and
        // "7DF" give two. They gather in a local set, so one bad item leaves the present filter.
        // An empty list sets an empty filter, with which emitFrame() drops every received frame.
        std::set<std::uint32_t> ids;
        std::vector<std::string> shown;
        std::size_t start = 0;
        while (start < params.size()) {
            std::size_t nl = params.find('\n', start);
            if (nl == std::string::npos) nl = params.size();
            std::string item = params.substr(start, nl - start);
            start = nl + 1;
            if (item.empty() || item == "\t") continue;
            auto id = parseHexNumber(item);
            if (!id) return reject("bad identifier " + item);
            ids.insert(static_cast<std::uint32_t>(*id));
            shown.push_back(hexNumber(*id, 1));
        }
        e["ids"] = shown;
        filter_ = std::move(ids);
    } else if (word == "CONFIG_START_SCHEDULER") {
        auto code = parseHexNumber(params);
        // Two hex characters: 00 stops the scheduler, and with five tables 01 to 04 can start. A
        // code beyond them is refused without touching the running table.
        if (!code || params.size() != 2) return reject("bad schedule code");
        e["code"] = *code;
        if (*code == 0 || !linConfig_) {
            scheduler_.stop();
            settings_.schedulerCode = 0;
            if (*code != 0) reject("no LIN configuration");
        } else if (*code >= linConfig_->tables.size()) {
            reject("no such schedule table");
        } else {
            scheduler_.start(*linConfig_, static_cast<std::size_t>(*code), t);
            settings_.schedulerCode = static_cast<std::uint8_t>(*code);
        }
    } else if (word == "INIT_NAD_CHAR") {
        auto nad = parseHexNumber(params);
        if (!nad || *nad > 0xFF) return reject("bad node address");
        nad_ = static_cast<std::uint8_t>(*nad);
        e["nad"] = nad_;
    } else if (word == "LISTEN_ONLY_BUS") {
        if (params.size() < 2 || (params.back() != '0' && params.back() != '1'))
            return reject("bad mode");
        // All but the last character is the position, and the last one is the standalone flag:
        // "11" gives 1 * 4 + 2 = 6, "10" gives 4 and "01" gives 2. infoBlock() reports this byte
        // to the application.
        auto pos = parseHexNumber(std::string_view(params).substr(0, params.size() - 1));
        if (!pos || *pos > 1) return reject("bad mode position");
        bool standalone = params.back() == '1';
        mode_ = static_cast<std::uint8_t>(*pos * 4 + (standalone ? 2 : 0));
        listenOnly_ = *pos == 1;
        e["listen_only"] = listenOnly_;
        e["standalone"] = standalone;
    } else if (word == "CONNECTION_TYPE" || word == "ACTIONS_SELECTED") {
        auto v = parseHexNumber(params);
        if (!v) return reject("bad number");
        e["value"] = *v;
        if (word == "CONNECTION_TYPE") settings_.connectionType = static_cast<std::uint8_t>(*v);
    } else if (word == "ACTIONS_TASKS") {
        std::string body = params;
        // One closing '0' is cut off before the split, so the lines "A", "B" and "0" log the tasks
        // A and B.
        if (!body.empty() && body.back() == '0') body.pop_back();
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < body.size()) {
            std::size_t nl = body.find('\n', start);
            if (nl == std::string::npos) nl = body.size();
            lines.push_back(body.substr(start, nl - start));
            start = nl + 1;
        }
        e["tasks"] = lines;
    } else if (word == "SLEEP_MESSAGE") {
        if (params != "0" && params != "1") return reject("bad sleep state");
        // Silences configured, scheduled, synthetic and replayed traffic in advance(); frames the
        // application sends go on, cyclic ones included.
        sleeping_ = params == "1";
        e["sleep"] = sleeping_;
    } else if (word == "WIFI_MODE") {
        std::size_t station = params.find("CONFIG_STATION");
        // Searched from the marker on, so a // in the mode part does not count. The marker is 14
        // characters long: with it at 1 and the // at 19, the network name is the 4 characters
        // from 15.
        std::size_t slash = params.find("//", station == std::string::npos ? 0 : station);
        if (params.empty() || station == std::string::npos || slash == std::string::npos)
            return reject("bad wifi set-up");
        e["mode"] = params.substr(0, station);
        e["network"] = params.substr(station + 14, slash - station - 14);
        // The password is not written to the log.
        e["password_length"] = params.size() - slash - 2;
    } else if (word == "START_OTA") {
        onStartOta(payload, t);
    } else if (word == "FLASH_WAS_OK") {
        onFlashOk(t);
    } else if (word == "READ_ALL" || word == "WRITE_ALL") {
        onCoding(word == "WRITE_ALL", params, t);
    } else if (word == "RESET_BOX_VARIANT") {
        settings_ = opts_.settings;
        scheduler_.stop();
        sendSettingsBlock(t);
    } else if (word == "WRITE_ALL_PARAMETERS") {
        nlohmann::json applied = nlohmann::json::array();
        // Settings are applied one by one: a refused one is logged with its note and the rest
        // still count. One settings block then answers for the whole sequence.
        for (const auto& [w, v] : splitSettingsSequence(params)) {
            std::string note;
            bool ok = applySetting(w, v, note);
            applied.push_back({{"cmd", w}, {"value", v}, {"ok", ok}});
            if (!ok) applied.back()["error"] = note;
        }
        e["settings"] = applied;
        sendSettingsBlock(t);
    } else if (!word.empty()) {
        // Any other word ends here, and applySetting() refuses the unknown ones. An empty word,
        // from a payload that is no command, changes nothing.
        std::string note;
        if (!applySetting(word, params, note)) return reject(note);
        if (word == "SET_VARIANT") sendSettingsBlock(t);
    }
}

bool Box::applySetting(const std::string& word, const std::string& v, std::string& note) {
    // Takes a decimal position in a table: with size 8 the values 0 to 7 pass. A refused value
    // leaves the field as it was.
    auto index = [&](int tableSize, std::uint8_t& field) {
        auto n = parseDecimal(v);
        if (!n || *n < 0 || *n >= tableSize) {
            note = "position out of table";
            return false;
        }
        field = static_cast<std::uint8_t>(*n);
        return true;
    };
    if (word == "SET_VARIANT") {
        if (v != "C" && v != "L") {
            note = "variant is not C or L";
            return false;
        }
        std::uint8_t variant = v == "L" ? 1 : 0;
        if (variant != settings_.variant) {
            scheduler_.stop();
            settings_.schedulerCode = 0;
        }
        settings_.variant = variant;
        return true;
    }
    if (word == "CAN_BAUDRATE") return index(8, settings_.canBaud);
    if (word == "CAN_FD_BAUDRATE") return index(21, settings_.canFdBaud);
    if (word == "CAN1_FD_payload") return index(8, settings_.canFdPayload);
    if (word == "isoTp_payload") return index(8, settings_.isoTpPayload);
    if (word == "CANFD_PREF_TAG") {
        if (v != "0" && v != "1") {
            note = "flag is not 0 or 1";
            return false;
        }
        settings_.canFdOn = v == "1";
        return true;
    }
    if (word == "ISOTP_TAG") {
        if (v.size() != 32) {
            note = "expected four 8-digit identifiers";
            return false;
        }
        // Four groups of 8 hex digits, so characters 8 to 15 are the second identifier. They
        // collect in ids first, so a bad fourth group does not leave a mix of old and new.
        std::array<std::uint32_t, 4> ids{};
        for (int i = 0; i < 4; ++i) {
            auto id = parseHexNumber(std::string_view(v).substr(8 * i, 8));
            if (!id) {
                note = "bad identifier";
                return false;
            }
            ids[i] = static_cast<std::uint32_t>(*id);
        }
        settings_.isoTp = ids;
        return true;
    }
    if (word == "LIN_BAUDRATE") {
        auto n = parseDecimal(v);
        // The value must fill 8 characters, as in 00019200 for 19200.
        if (v.size() != 8 || !n || *n < 2400 || *n > 20000) {
            note = "LIN bit rate outside 2400..20000";
            return false;
        }
        settings_.linBaud = static_cast<std::uint32_t>(*n);
        return true;
    }
    if (word == "CONNECTION_TYPE") {
        auto n = parseHexNumber(v);
        if (!n) {
            note = "bad connection type";
            return false;
        }
        settings_.connectionType = static_cast<std::uint8_t>(*n);
        return true;
    }
    note = "not a setting";
    return false;
}

void Box::onSend(const std::string& word, const std::string& params, std::uint64_t t) {
    nlohmann::json& e = *entry_;
    bool lin = word == "SEND_LIN_MESSAGE" || word == "SOCKET_SEND_BIG_LIN_MESSAGE";
    bool big = word == "BIG_SEND_MESSAGE" || word == "SOCKET_SEND_BIG_LIN_MESSAGE";
    std::string error;
    auto r = parseSendRequest(params, !lin, !big, error);
    if (!r) {
        e["error"] = error;
        return;
    }
    if (!lin) e["channel"] = r->channel == 1 ? "channel1" : "channel0";
    e["count"] = r->count;
    e["id"] = hexNumber(r->id, 8);
    e["data"] = toHex(r->data);
    if (r->shortData) e["short_data"] = true;
    if (r->cycleMs) e["cycle_ms"] = *r->cycleMs;
    // Refused after the request is logged, but before the ECU or the cyclic set can change.
    if (listenOnly_) {
        e["error"] = "listen-only mode";
        return;
    }
    // Goes before the length test, because a diagnostic request may be longer than one frame and
    // is segmented by runDiagnostic(). Returning here also means that a cycle time given with it
    // starts no repetition.
    if (isDiagRequest(r->channel, r->id, lin)) {
        e["diagnostic"] = true;
        runDiagnostic(r->channel, lin, r->data,
                      {ecu_.handle(r->data, isoTpMaxAnswer(r->channel, lin))}, t);
        return;
    }
    if (r->count > 64 || (lin && r->count > 8)) {
        e["error"] = "frame too long";
        return;
    }
    BusFrame f;
    f.id = r->id;
    f.channel = lin ? 0 : r->channel;
    f.length = r->count;
    f.received = false;
    // The low six bits are the LIN identifier, 0x50 giving 0x10. Setting linPid makes emitFrame()
    // drop the frame in the CAN variant.
    if (lin) f.linPid = static_cast<int>(r->id & 0x3F);
    std::copy(r->data.begin(), r->data.end(), f.data.begin());
    PeriodicSet::Key key{f.channel, f.id};
    // No cycle sends once, zero stops the cyclic frame of this channel and identifier without
    // sending, and any other value sends now and repeats.
    if (r->cycleMs && *r->cycleMs == 0) {
        e["stopped"] = commandCyclic_.erase(key);
        return;
    }
    emitFrame(f, t);
    if (r->cycleMs) {
        PeriodicFrame p;
        p.frame = f;
        p.periodUs = std::uint64_t{*r->cycleMs} * 1000;
        // The first copy has just been emitted, so a 100 ms cycle begun at 5000000 us continues at
        // 5100000 us.
        p.nextUs = t + p.periodUs;
        commandCyclic_.set(key, p);
    }
}

}  // namespace brenox::sim
