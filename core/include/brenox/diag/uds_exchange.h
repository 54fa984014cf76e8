#pragma once

// Bookkeeping of diagnostic requests and their answers: which answer belongs to which request,
// "response pending" waits and time-outs. Time comes in as a clock value from the caller, so
// nothing here sleeps or reads a clock.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::diag {

using UdsBytes = std::vector<std::uint8_t>;

// A request identifier and the identifier its answers come back on.
struct UdsPair {
    std::uint32_t requestId = 0;
    std::uint32_t responseId = 0;
    auto operator<=>(const UdsPair&) const = default;
};

struct UdsTimings {
    std::int64_t p2Ms = 1000;      // first answer
    std::int64_t p2StarMs = 5000;  // after each "response pending"
};
// From "UDS_P2_MS" and "UDS_P2_STAR_MS"; unset or not above zero: the defaults.
UdsTimings udsTimings(const settings::SettingsStore& store);

enum class UdsEventKind {
    Sent,              // the request goes on the bus now
    Queued,            // another request of the pair is in flight; this one waits
    Positive,          // final positive answer
    Negative,          // final negative answer (nrc set)
    Pending,           // 7F <service> 78: the request stays in flight, the wait is now P2*
    TimedOut,          // no answer in time; text says how long was waited
    NoAnswerExpected,  // final: P2 passed quietly after a request whose sub-function has bit 7
                       // set (positive answer suppressed)
    Unsolicited,       // an answer that belongs to nothing in flight (requestTag 0)
};

struct UdsEvent {
    UdsEventKind kind = UdsEventKind::Sent;
    UdsPair pair;
    std::uint64_t requestTag = 0;  // from send(); 0 for unsolicited answers
    UdsBytes request;
    UdsBytes answer;
    std::uint8_t nrc = 0;
    std::size_t queuePosition = 0;  // Queued: 1-based place in the pair's queue
    std::size_t queueCount = 0;     // Queued: requests waiting for the pair, this one included
    std::string text;               // answers: describeAnswer(); time-out: the message
};

class UdsExchange {
public:
    explicit UdsExchange(UdsTimings timings = {}) : timings_(timings) {}

    // An empty request cannot be matched and throws std::invalid_argument.
    std::vector<UdsEvent> send(const UdsPair& pair, UdsBytes request, std::int64_t nowMs);
    // Expired waits are settled first, so a late answer is unsolicited rather than attached.
    std::vector<UdsEvent> onAnswer(const UdsPair& pair, std::span<const std::uint8_t> answer,
                                   std::int64_t nowMs);
    std::vector<UdsEvent> tick(std::int64_t nowMs);

    // Tag of the request in flight for the pair, if any.
    std::optional<std::uint64_t> inFlight(const UdsPair& pair) const;
    std::size_t queuedCount(const UdsPair& pair) const;
    // 1-based place of a waiting request in its pair's queue.
    std::optional<std::size_t> queuePosition(std::uint64_t requestTag) const;

    const UdsTimings& timings() const { return timings_; }
    void setTimings(const UdsTimings& timings) { timings_ = timings; }

private:
    struct Request {
        std::uint64_t tag = 0;
        UdsBytes bytes;
    };
    struct Active {
        Request request;
        std::int64_t deadlineMs = 0;
        std::int64_t waitMs = 0;  // the wait the deadline was set from, for the message
        bool pendingSeen = false;
    };
    struct PairState {
        std::optional<Active> active;
        std::deque<Request> queue;
    };

    void start(const UdsPair& pair, PairState& state, Request request, std::int64_t nowMs,
               std::vector<UdsEvent>& out);
    void finish(const UdsPair& pair, PairState& state, std::int64_t nowMs,
                std::vector<UdsEvent>& out);
    void expire(std::int64_t nowMs, std::vector<UdsEvent>& out);

    UdsTimings timings_;
    std::map<UdsPair, PairState> pairs_;
    std::uint64_t nextTag_ = 1;
};

// Whether `answer` is the final positive answer to `request`: the service + 0x40 and, for the
// services addressed by identifier, the same identifier.
bool isPositiveAnswerTo(std::span<const std::uint8_t> request,
                        std::span<const std::uint8_t> answer);

// Names from the diagnostic services standard; empty when the code is not known.
std::string_view nrcName(std::uint8_t nrc);
std::string_view serviceName(std::uint8_t service);
// The answer as hex bytes, a negative one followed by the name of its code,
// e.g. "7F 22 31 requestOutOfRange".
std::string describeAnswer(std::span<const std::uint8_t> answer);

}  // namespace brenox::diag
