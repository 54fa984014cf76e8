/*
 * Pairs ECU answers with requests, allowing one request in flight per pair while later ones wait
 * in order. Sending, answering and ticking all take the caller's clock, first expire what is
 * overdue and return the resulting events. Nothing is transmitted here: a Sent event reports the
 * request whose turn has come. Whenever a request ends, by answer or by timeout, the next in its
 * queue starts at once. No timer runs inside, so without traffic a timeout shows up only when tick
 * is called.
 */
#include "brenox/diag/uds_exchange.h"

#include <stdexcept>
#include <utility>

#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"

namespace brenox::diag {

namespace {

// A negative answer is 7F, the refused service and a response code, as in 7F 22 31.
constexpr std::uint8_t kNegative = 0x7F;
// With this code the ECU has accepted the request but needs more time, so the exchange is not
// over.
constexpr std::uint8_t kPendingNrc = 0x78;
// A positive answer starts with the service plus this offset: 22 is answered by 62.
constexpr std::uint8_t kPositiveOffset = 0x40;

// How many bytes after the service byte a positive answer echoes and must match.
std::size_t echoedBytes(std::uint8_t service) {
    switch (service) {
        case 0x22:  // data identifier
        case 0x2E:
        case 0x2F:
            return 2;
        case 0x31:  // routine control type, then the routine identifier
            return 3;
        default:
            return 0;
    }
}

// Services whose first parameter is a sub-function; bit 7 of it asks the ECU to keep its
// positive answer to itself.
bool hasSubFunction(std::uint8_t service) {
    switch (service) {
        case 0x10:
        case 0x11:
        case 0x27:
        case 0x28:
        case 0x31:
        case 0x3E:
        case 0x85:
        case 0x87:
            return true;
        default:
            return false;
    }
}

constexpr std::uint8_t kSuppressPositive = 0x80;

// 3E 80 is suppressed and 3E 00 is not. 22 F1 90 is not either, although F1 has bit 7 set, because
// that byte belongs to an identifier.
bool positiveSuppressed(const UdsBytes& request) {
    return request.size() >= 2 && hasSubFunction(request[0]) &&
           (request[1] & kSuppressPositive) != 0;
}

// Guards the waits: with zero or less, a request would already be overdue a millisecond after it
// was sent.
std::int64_t positiveOr(std::int64_t value, std::int64_t fallback) {
    return value > 0 ? value : fallback;
}

}  // namespace

UdsTimings udsTimings(const settings::SettingsStore& store) {
    UdsTimings defaults;
    UdsTimings t;
    t.p2Ms = positiveOr(store.intOr(settings::keys::kUdsP2Ms, defaults.p2Ms), defaults.p2Ms);
    t.p2StarMs =
        positiveOr(store.intOr(settings::keys::kUdsP2StarMs, defaults.p2StarMs), defaults.p2StarMs);
    return t;
}

// For 22 F1 90 the answer 62 F1 90 matches and 62 F1 91 does not. For services that echo nothing
// here, the first byte alone decides, so 10 03 accepts any answer starting with 50.
bool isPositiveAnswerTo(std::span<const std::uint8_t> request,
                        std::span<const std::uint8_t> answer) {
    if (request.empty() || answer.empty()) return false;
    // The sum is computed as int, so the cast brings it back to one byte before comparing.
    if (answer[0] != static_cast<std::uint8_t>(request[0] + kPositiveOffset)) return false;
    std::size_t n = echoedBytes(request[0]);
    // A request shorter than its echo is compared only as far as it goes: 31 01 checks one byte,
    // not three. The subtraction cannot wrap because an empty request was turned away above.
    if (n > request.size() - 1) n = request.size() - 1;
    if (answer.size() < 1 + n) return false;
    for (std::size_t i = 1; i <= n; ++i) {
        // 31 81 02 03 therefore expects 71 01 02 03.
        std::uint8_t want = request[i];
        // The echoed sub-function never carries the suppress bit.
        if (i == 1 && hasSubFunction(request[0])) want &= ~kSuppressPositive;
        if (answer[i] != want) return false;
    }
    return true;
}

std::vector<UdsEvent> UdsExchange::send(const UdsPair& pair, UdsBytes request, std::int64_t nowMs) {
    // Checked before any state changes, since the matching code later reads the first request byte
    // without a test.
    if (request.empty()) throw std::invalid_argument("diagnostic request without bytes");
    std::vector<UdsEvent> out;
    // Done first so that an overdue request does not hold up the new one. If others were waiting,
    // the oldest of them starts now and the new request still queues behind.
    expire(nowMs, out);
    PairState& state = pairs_[pair];
    // Tags come from one counter shared by all pairs, so a tag alone identifies a request.
    Request r{nextTag_++, std::move(request)};
    if (!state.active) {
        start(pair, state, std::move(r), nowMs, out);
        return out;
    }
    UdsEvent e;
    e.kind = UdsEventKind::Queued;
    e.pair = pair;
    e.requestTag = r.tag;
    e.request = r.bytes;
    state.queue.push_back(std::move(r));
    // Read after the push, so the first waiting request has position 1, and a new one is always
    // last.
    e.queuePosition = state.queue.size();
    e.queueCount = state.queue.size();
    out.push_back(std::move(e));
    return out;
}

std::vector<UdsEvent> UdsExchange::onAnswer(const UdsPair& pair,
                                            std::span<const std::uint8_t> answer,
                                            std::int64_t nowMs) {
    std::vector<UdsEvent> out;
    // An answer later than the deadline no longer finds its request. It is compared with the one
    // that expire may just have started, and otherwise counts as unsolicited.
    expire(nowMs, out);

    UdsEvent e;
    e.pair = pair;
    e.answer.assign(answer.begin(), answer.end());
    e.text = describeAnswer(answer);

    auto it = pairs_.find(pair);
    if (it != pairs_.end() && it->second.active) {
        PairState& state = it->second;
        Active& active = *state.active;
        const UdsBytes& req = active.request.bytes;
        // Three bytes are required because the code is read from answer[2]. The service must match
        // too, so a refusal of another service does not end this request.
        const bool negative = answer.size() >= 3 && answer[0] == kNegative && answer[1] == req[0];
        if (negative || isPositiveAnswerTo(req, answer)) {
            e.requestTag = active.request.tag;
            e.request = req;
            if (negative) {
                e.nrc = answer[2];
                if (e.nrc == kPendingNrc) {
                    e.kind = UdsEventKind::Pending;
                    active.waitMs = timings_.p2StarMs;
                    active.pendingSeen = true;
                    // The longer wait counts from this answer, not from the old deadline, and each
                    // further pending answer restarts it. With p2StarMs at 5000, one arriving at
                    // 40 moves the deadline to 5040. The request stays active, so its queue keeps
                    // waiting.
                    active.deadlineMs = nowMs + active.waitMs;
                    out.push_back(std::move(e));
                    return out;
                }
                e.kind = UdsEventKind::Negative;
            } else {
                e.kind = UdsEventKind::Positive;
            }
            // Pushed before finish so that the caller sees the result ahead of the next Sent
            // event. The event holds copies, because finish destroys the active request that req
            // refers to.
            out.push_back(std::move(e));
            finish(pair, state, nowMs, out);
            return out;
        }
    }
    // Reached when the pair is unknown or idle, or the answer does not fit. A request in flight
    // goes on with its deadline unchanged.
    e.kind = UdsEventKind::Unsolicited;
    out.push_back(std::move(e));
    return out;
}

std::vector<UdsEvent> UdsExchange::tick(std::int64_t nowMs) {
    std::vector<UdsEvent> out;
    expire(nowMs, out);
    return out;
}

std::optional<std::uint64_t> UdsExchange::inFlight(const UdsPair& pair) const {
    auto it = pairs_.find(pair);
    if (it == pairs_.end() || !it->second.active) return std::nullopt;
    return it->second.active->request.tag;
}

std::size_t UdsExchange::queuedCount(const UdsPair& pair) const {
    auto it = pairs_.find(pair);
    return it == pairs_.end() ? 0 : it->second.queue.size();
}

// Looks through the queues of all pairs and counts from 1. A request in flight is no longer queued
// and gives nullopt, just like an unknown tag.
std::optional<std::size_t> UdsExchange::queuePosition(std::uint64_t requestTag) const {
    for (const auto& [pair, state] : pairs_) {
        for (std::size_t i = 0; i < state.queue.size(); ++i) {
            if (state.queue[i].tag == requestTag) return i + 1;
        }
    }
    return std::nullopt;
}

void UdsExchange::start(const UdsPair& pair, PairState& state, Request request, std::int64_t nowMs,
                        std::vector<UdsEvent>& out) {
    UdsEvent e;
    e.kind = UdsEventKind::Sent;
    e.pair = pair;
    e.requestTag = request.tag;
    // Copied before the request is moved into the active state below.
    e.request = request.bytes;
    state.active = Active{std::move(request), nowMs + timings_.p2Ms, timings_.p2Ms};
    out.push_back(std::move(e));
}

void UdsExchange::finish(const UdsPair& pair, PairState& state, std::int64_t nowMs,
                         std::vector<UdsEvent>& out) {
    state.active.reset();
    if (state.queue.empty()) return;
    // Moved out first, because pop_front destroys the element. Its wait starts now, so time spent
    // in the queue does not count against it.
    Request next = std::move(state.queue.front());
    state.queue.pop_front();
    start(pair, state, std::move(next), nowMs, out);
}

void UdsExchange::expire(std::int64_t nowMs, std::vector<UdsEvent>& out) {
    // A pass ends at most one request per pair, since a successor started by finish gets a fresh
    // deadline from nowMs. The map gains and loses no entries meanwhile, so the iteration stays
    // valid.
    for (auto& [pair, state] : pairs_) {
        // An answer at the deadline itself still counts as in time.
        if (!state.active || nowMs <= state.active->deadlineMs) continue;
        UdsEvent e;
        e.pair = pair;
        e.requestTag = state.active->request.tag;
        e.request = state.active->request.bytes;
        // Silence is the expected outcome of a suppressed positive answer, unless the ECU
        // announced one with "response pending".
        if (positiveSuppressed(state.active->request.bytes) && !state.active->pendingSeen) {
            e.kind = UdsEventKind::NoAnswerExpected;
        } else {
            e.kind = UdsEventKind::TimedOut;
            // Names the wait last in force, which after a pending answer is the longer one.
            e.text =
                "no answer from the ECU within " + std::to_string(state.active->waitMs) + " ms";
        }
        out.push_back(std::move(e));
        finish(pair, state, nowMs, out);
    }
}

// Unknown codes give an empty view, which describeAnswer takes as a sign to show the hex alone.
// The views point at literals and stay valid.
std::string_view nrcName(std::uint8_t nrc) {
    switch (nrc) {
        case 0x10:
            return "generalReject";
        case 0x11:
            return "serviceNotSupported";
        case 0x12:
            return "subFunctionNotSupported";
        case 0x13:
            return "incorrectMessageLengthOrInvalidFormat";
        case 0x14:
            return "responseTooLong";
        case 0x21:
            return "busyRepeatRequest";
        case 0x22:
            return "conditionsNotCorrect";
        case 0x24:
            return "requestSequenceError";
        case 0x25:
            return "noResponseFromSubnetComponent";
        case 0x26:
            return "failurePreventsExecutionOfRequestedAction";
        case 0x31:
            return "requestOutOfRange";
        case 0x33:
            return "securityAccessDenied";
        case 0x35:
            return "invalidKey";
        case 0x36:
            return "exceedNumberOfAttempts";
        case 0x37:
            return "requiredTimeDelayNotExpired";
        case 0x70:
            return "uploadDownloadNotAccepted";
        case 0x71:
            return "transferDataSuspended";
        case 0x72:
            return "generalProgrammingFailure";
        case 0x73:
            return "wrongBlockSequenceCounter";
        case 0x78:
            return "requestCorrectlyReceived-ResponsePending";
        case 0x7E:
            return "subFunctionNotSupportedInActiveSession";
        case 0x7F:
            return "serviceNotSupportedInActiveSession";
        case 0x81:
            return "rpmTooHigh";
        case 0x82:
            return "rpmTooLow";
        case 0x83:
            return "engineIsRunning";
        case 0x84:
            return "engineIsNotRunning";
        case 0x85:
            return "engineRunTimeTooLow";
        case 0x86:
            return "temperatureTooHigh";
        case 0x87:
            return "temperatureTooLow";
        case 0x88:
            return "vehicleSpeedTooHigh";
        case 0x89:
            return "vehicleSpeedTooLow";
        case 0x8A:
            return "throttle/PedalTooHigh";
        case 0x8B:
            return "throttle/PedalTooLow";
        case 0x8C:
            return "transmissionRangeNotInNeutral";
        case 0x8D:
            return "transmissionRangeNotInGear";
        case 0x8F:
            return "brakeSwitch(es)NotClosed";
        case 0x90:
            return "shifterLeverNotInPark";
        case 0x91:
            return "torqueConverterClutchLocked";
        case 0x92:
            return "voltageTooHigh";
        case 0x93:
            return "voltageTooLow";
        default:
            return {};
    }
}

// Expects the service byte of a request: 22 has a name, while its answer byte 62 gives an empty
// view. The numbers are separate from the response codes, where 22 means conditionsNotCorrect.
std::string_view serviceName(std::uint8_t service) {
    switch (service) {
        case 0x10:
            return "DiagnosticSessionControl";
        case 0x11:
            return "ECUReset";
        case 0x14:
            return "ClearDiagnosticInformation";
        case 0x19:
            return "ReadDTCInformation";
        case 0x22:
            return "ReadDataByIdentifier";
        case 0x23:
            return "ReadMemoryByAddress";
        case 0x24:
            return "ReadScalingDataByIdentifier";
        case 0x27:
            return "SecurityAccess";
        case 0x28:
            return "CommunicationControl";
        case 0x29:
            return "Authentication";
        case 0x2A:
            return "ReadDataByPeriodicIdentifier";
        case 0x2C:
            return "DynamicallyDefineDataIdentifier";
        case 0x2E:
            return "WriteDataByIdentifier";
        case 0x2F:
            return "InputOutputControlByIdentifier";
        case 0x31:
            return "RoutineControl";
        case 0x34:
            return "RequestDownload";
        case 0x35:
            return "RequestUpload";
        case 0x36:
            return "TransferData";
        case 0x37:
            return "RequestTransferExit";
        case 0x38:
            return "RequestFileTransfer";
        case 0x3D:
            return "WriteMemoryByAddress";
        case 0x3E:
            return "TesterPresent";
        case 0x83:
            return "AccessTimingParameter";
        case 0x84:
            return "SecuredDataTransmission";
        case 0x85:
            return "ControlDTCSetting";
        case 0x86:
            return "ResponseOnEvent";
        case 0x87:
            return "LinkControl";
        default:
            return {};
    }
}

std::string describeAnswer(std::span<const std::uint8_t> answer) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    // Two digits and a space per byte, plus room for a name. It only saves reallocations; a longer
    // text still fits.
    text.reserve(answer.size() * 3 + 48);
    for (std::size_t i = 0; i < answer.size(); ++i) {
        if (i) text += ' ';
        text += kHex[answer[i] >> 4];
        text += kHex[answer[i] & 0x0F];
    }
    // 7F 22 31 becomes "7F 22 31 requestOutOfRange". No request is known here, so the name appears
    // even for an answer that matches nothing.
    if (answer.size() >= 3 && answer[0] == kNegative) {
        std::string_view name = nrcName(answer[2]);
        if (!name.empty()) {
            text += ' ';
            text += name;
        }
    }
    return text;
}

}  // namespace brenox::diag
