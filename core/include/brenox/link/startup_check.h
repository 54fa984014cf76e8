#pragma once

// The check on the first bytes a new receive path gets from the box: does the box greet us, and
// what must be sent in answer. It decides and reports; the caller sends and shows.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brenox/link/box_info.h"

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::link {

class RecordView;

// The channel text of "START_SENDING": the selected CAN channel, always "channel0" for LIN.
std::string startChannelText(const settings::SettingsStore& store);

struct StartupOutcome {
    bool finished = false;
    std::optional<BoxInfo> boxInfo;     // set when the box greeted
    std::vector<std::string> commands;  // to send, in order
    std::string toast;                  // to show once finished
    std::size_t consumed = 0;           // start-up bytes that were greeting and box information
};

// Hand-over contract of the record stream: called with all start-up bytes collected so far
// (at least one record's worth); the number of bytes the check used when done (the rest are
// records), nothing when more bytes are needed.
using StartupHandOver =
    std::function<std::optional<std::size_t>(std::span<const std::uint8_t> startupBytes)>;

class StartupCheck {
public:
    StartupCheck(std::string boxGreeting, std::string channelText);
    // Greeting and channel from the settings.
    explicit StartupCheck(const settings::SettingsStore& store);

    std::optional<std::size_t> operator()(std::span<const std::uint8_t> startupBytes);
    const StartupOutcome& outcome() const { return outcome_; }

    // A callable for the record stream that feeds this object; it must outlive the callable.
    StartupHandOver handOver() {
        return [this](std::span<const std::uint8_t> bytes) { return (*this)(bytes); };
    }

private:
    std::string greeting_;
    std::string channel_;
    StartupOutcome outcome_;
};

// A greeting record arriving later: the box information and "START_SENDING" to send again.
struct GreetingRecordReply {
    BoxInfo boxInfo;
    std::string command;
};
std::optional<GreetingRecordReply> onGreetingRecord(const RecordView& record,
                                                    std::string_view channelText);

}  // namespace brenox::link
