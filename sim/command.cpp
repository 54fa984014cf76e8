/*
 * Splits the payloads sent to the box into a command word and its parameters, and decodes the
 * parameters of send, coding and settings commands. One table of words, sorted by length, serves
 * both splitCommand and splitSettingsSequence, which take the first word that matches. The
 * parameter parsers then cut fixed-width text fields and return either a complete request or
 * nullopt with an error text. They keep no state between calls.
 */
#include "command.h"

#include <algorithm>

#include "hex_text.h"

namespace brenox::sim {

const std::vector<std::string_view>& commandWords() {
    // The table is built once, on the first call. Its views point at string literals, so they stay
    // valid for the whole run.
    static const std::vector<std::string_view> words = [] {
        std::vector<std::string_view> w = {
            "START_SENDING",
            "SEND_BRENOX_CONFIG",
            "RESET_COMMAND",
            "STOP_ALL_TASKS",
            "CONFIG_CAN_ID",
            "CONFIG_LIN_ID",
            "SEND_MESSAGE",
            "SEND_LIN_MESSAGE",
            "BIG_SEND_MESSAGE",
            "SOCKET_SEND_BIG_LIN_MESSAGE",
            "RESET_ALL_DYNAMIC_MESSAGE",
            "SET_ZURAZAZUR_FILTER",
            "CONFIG_START_SCHEDULER",
            "INIT_NAD_CHAR",
            "SET_CHANNEL",
            "LISTEN_ONLY_BUS",
            "CONNECTION_TYPE",
            "ACTIONS_SELECTED",
            "ACTIONS_TASKS",
            "SLEEP_MESSAGE",
            "WIFI_MODE",
            "START_OTA",
            "FLASH_WAS_OK",
            "SET_VARIANT",
            "CAN_BAUDRATE",
            "CAN_FD_BAUDRATE",
            "CANFD_PREF_TAG",
            "CAN1_FD_payload",
            "isoTp_payload",
            "ISOTP_TAG",
            "LIN_BAUDRATE",
            "RESET_BOX_VARIANT",
            "WRITE_ALL_PARAMETERS",
            "READ_ALL",
            "WRITE_ALL",
        };
        std::stable_sort(w.begin(), w.end(), [](auto a, auto b) { return a.size() > b.size(); });
        return w;
    }();
    return words;
}

Command splitCommand(std::span<const std::uint8_t> payload, std::string_view applGreeting) {
    std::string_view text(reinterpret_cast<const char*>(payload.data()), payload.size());
    // An empty greeting has to be ruled out first, because every text starts with the empty
    // string.
    if (!applGreeting.empty() && text.starts_with(applGreeting))
        return {std::string(kGreetingWord), std::string(text.substr(applGreeting.size()))};
    for (auto w : commandWords())
        if (text.starts_with(w)) return {std::string(w), std::string(text.substr(w.size()))};
    // An unknown payload comes back whole as parameters, so the caller can still report it.
    return {"", std::string(text)};
}

std::optional<int> parseChannel(std::string_view text) {
    if (text == "channel0") return 0;
    if (text == "channel1") return 1;
    return std::nullopt;
}

// The channel is taken off the front and the cycle time off the back, which leaves fixed fields in
// between. "channel0", "0002", "00000123", "AABB" and "//100" in one string give channel 0, count
// 2, identifier 0x123, data AA BB and a cycle of 100 ms.
std::optional<SendRequest> parseSendRequest(std::string_view p, bool withChannel, bool allowCycle,
                                            std::string& error) {
    SendRequest r;
    if (withChannel) {
        auto ch = parseChannel(p.substr(0, 8));
        if (!ch) {
            error = "bad channel";
            return std::nullopt;
        }
        r.channel = *ch;
        p.remove_prefix(8);
    }
    if (auto cut = p.find("//"); cut != std::string_view::npos) {
        if (!allowCycle) {
            error = "cycle not allowed";
            return std::nullopt;
        }
        auto cycle = parseDecimal(p.substr(cut + 2));
        // The upper limit lets the value pass into 32 bits without loss.
        if (!cycle || *cycle < 0 || *cycle > 0x7FFFFFFF) {
            error = "bad cycle time";
            return std::nullopt;
        }
        r.cycleMs = static_cast<std::uint32_t>(*cycle);
        p = p.substr(0, cut);
    }
    if (p.size() < 12) {
        error = "too short";
        return std::nullopt;
    }
    auto count = parseHexNumber(p.substr(0, 4));
    auto id = parseHexNumber(p.substr(4, 8));
    auto data = parseHexBytes(p.substr(12));
    if (!count || !id || !data) {
        error = "bad hexadecimal field";
        return std::nullopt;
    }
    r.count = static_cast<std::size_t>(*count);
    r.id = static_cast<std::uint32_t>(*id);
    // This must be noted before the resize, which makes the sizes equal. With count 4, AA BB
    // becomes AA BB 00 00 and is marked short; with count 1 it is cut to AA.
    r.shortData = data->size() < r.count;
    data->resize(r.count, 0);
    r.data = std::move(*data);
    return r;
}

std::optional<CodingRequest> parseCodingRequest(std::string_view p, std::string& error) {
    if (p.size() < 16) {
        error = "too short";
        return std::nullopt;
    }
    CodingRequest r;
    r.action = std::string(p.substr(0, 4));
    auto count = parseHexNumber(p.substr(4, 4));
    auto id = parseHexNumber(p.substr(8, 8));
    auto req = parseHexBytes(p.substr(16));
    // Unlike a send request, a coding request needs at least one data byte. The count is not
    // applied here; onCoding cuts the request to it.
    if (!count || !id || !req || req->empty()) {
        error = "bad hexadecimal field";
        return std::nullopt;
    }
    r.count = static_cast<std::size_t>(*count);
    r.id = static_cast<std::uint32_t>(*id);
    r.request = std::move(*req);
    return r;
}

// A command word starts a new pair and other characters go to the value of the last one:
// "CAN_BAUDRATE500SET_CHANNEL1" gives (CAN_BAUDRATE, 500) and (SET_CHANNEL, 1). A value therefore
// must not contain a command word.
std::vector<std::pair<std::string, std::string>> splitSettingsSequence(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::string_view matched;
        for (auto w : commandWords())
            if (text.substr(i).starts_with(w)) {
                matched = w;
                break;
            }
        if (!matched.empty()) {
            out.emplace_back(std::string(matched), "");
            i += matched.size();
        } else {
            // Text before the first command word is kept under an empty word.
            if (out.empty()) out.emplace_back("", "");
            out.back().second.push_back(text[i]);
            ++i;
        }
    }
    return out;
}

}  // namespace brenox::sim
