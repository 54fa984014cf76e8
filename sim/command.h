#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brenox::sim {

// One decoded payload: the command word it starts with and the rest. The application greeting is
// reported with the word "GREETING" and its date digits as parameters.
struct Command {
    std::string word;    // empty when no known word starts the payload
    std::string params;  // the bytes after the word, one character each
};

inline constexpr std::string_view kGreetingWord = "GREETING";

// Every command word the box understands, longest first so that a word that is a prefix of
// another (WRITE_ALL, WRITE_ALL_PARAMETERS) never shadows it.
const std::vector<std::string_view>& commandWords();

Command splitCommand(std::span<const std::uint8_t> payload, std::string_view applGreeting);

// SEND_MESSAGE / BIG_SEND_MESSAGE (channel text first) and their LIN forms (no channel).
struct SendRequest {
    int channel = 0;
    std::size_t count = 0;  // announced byte count
    std::uint32_t id = 0;
    std::vector<std::uint8_t> data;  // exactly `count` bytes (zero-filled when the text is short)
    bool shortData = false;          // the text carried fewer bytes than announced
    std::optional<std::uint32_t> cycleMs;
};
// nullopt and an error text when the parameters are malformed.
std::optional<SendRequest> parseSendRequest(std::string_view params, bool withChannel,
                                            bool allowCycle, std::string& error);

// READ_ALL / WRITE_ALL: 4-character action code, byte count, identifier, request bytes.
struct CodingRequest {
    std::string action;
    std::size_t count = 0;
    std::uint32_t id = 0;
    std::vector<std::uint8_t> request;
};
std::optional<CodingRequest> parseCodingRequest(std::string_view params, std::string& error);

// "channel0" / "channel1" to 0 / 1.
std::optional<int> parseChannel(std::string_view text);

// WRITE_ALL_PARAMETERS: the concatenated settings commands as (word, value) pairs.
std::vector<std::pair<std::string, std::string>> splitSettingsSequence(std::string_view text);

}  // namespace brenox::sim
