/*
 * Drives the tracker of UDS requests and answers with explicit clock values in milliseconds, so no
 * test has to wait. send, onAnswer and tick return the events they caused, in order, and
 * requestTag links an event to its request. Each pair has one request in flight at a time and its
 * own queue behind it. The tests cover which answers match, when a wait ends, how the queue moves
 * on, requests that suppress the positive answer, and the texts for codes.
 */
#include "brenox/diag/uds_exchange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brenox/settings/keys.h"
#include "protocol_test_util.h"

using namespace brenox::diag;
namespace keys = brenox::settings::keys;
using K = UdsEventKind;

namespace {

// The exchange keeps its state per pair, so two different pairs can show that neither the queue
// nor the answers of one touch the other.
const UdsPair kEngine{0x7E0, 0x7E8};
const UdsPair kGearbox{0x7E1, 0x7E9};

// Kinds of the events in order, for compact expectations.
std::vector<K> kinds(const std::vector<UdsEvent>& events) {
    std::vector<K> out;
    for (const auto& e : events) out.push_back(e.kind);
    return out;
}

}  // namespace

TEST(UdsExchange, MatchingRules) {
    struct Case {
        const char* name;
        UdsBytes request;
        UdsBytes answer;
        K kind;
        // The third byte of a matching 7F answer; 0 for positive answers and also for a 7F that
        // fits no request.
        std::uint8_t nrc;
    } cases[] = {
        {"read by identifier", {0x22, 0xF1, 0x90}, {0x62, 0xF1, 0x90, 0x41}, K::Positive, 0},
        {"other identifier", {0x22, 0xF1, 0x90}, {0x62, 0xF1, 0x87, 0x41}, K::Unsolicited, 0},
        {"identifier cut short", {0x22, 0xF1, 0x90}, {0x62, 0xF1}, K::Unsolicited, 0},
        {"write by identifier", {0x2E, 0x01, 0x02, 0xAA}, {0x6E, 0x01, 0x02}, K::Positive, 0},
        {"io control other id",
         {0x2F, 0x01, 0x02, 0x03},
         {0x6F, 0x01, 0x03, 0x03},
         K::Unsolicited,
         0},
        {"routine", {0x31, 0x01, 0xFF, 0x00}, {0x71, 0x01, 0xFF, 0x00, 0x00}, K::Positive, 0},
        {"other routine", {0x31, 0x01, 0xFF, 0x00}, {0x71, 0x01, 0xFF, 0x01}, K::Unsolicited, 0},
        {"other routine control type",
         {0x31, 0x01, 0xFF, 0x00},
         {0x71, 0x03, 0xFF, 0x00},
         K::Unsolicited,
         0},
        {"session, no identifier",
         {0x10, 0x03},
         {0x50, 0x03, 0x00, 0x32, 0x01, 0xF4},
         K::Positive,
         0},
        {"other service", {0x10, 0x03}, {0x62, 0xF1, 0x90}, K::Unsolicited, 0},
        {"negative", {0x22, 0xF1, 0x90}, {0x7F, 0x22, 0x31}, K::Negative, 0x31},
        {"busy is final", {0x22, 0xF1, 0x90}, {0x7F, 0x22, 0x21}, K::Negative, 0x21},
        {"negative for another service", {0x22, 0xF1, 0x90}, {0x7F, 0x2E, 0x31}, K::Unsolicited, 0},
        {"negative cut short", {0x22, 0xF1, 0x90}, {0x7F, 0x22}, K::Unsolicited, 0},
        {"pending", {0x31, 0x01, 0xFF, 0x00}, {0x7F, 0x31, 0x78}, K::Pending, 0x78},
    };
    // A positive answer starts with the service plus 0x40 (22 becomes 62) and must echo the
    // identifier in full: F1 87 or a lone F1 does not fit F1 90. For a routine the control type
    // has to match as well. A negative answer needs all three bytes, 7F, the requested service and
    // the code.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UdsExchange x;
        auto sent = x.send(kEngine, c.request, 0);
        ASSERT_EQ(kinds(sent), std::vector<K>{K::Sent});
        auto events = x.onAnswer(kEngine, c.answer, 10);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, c.kind);
        EXPECT_EQ(events[0].nrc, c.nrc);
        EXPECT_EQ(events[0].answer, c.answer);
        const bool attached = c.kind != K::Unsolicited;
        // Tag 0 stands for no request, so an unsolicited answer cannot be mistaken for the outcome
        // of the one in flight.
        EXPECT_EQ(events[0].requestTag, attached ? sent[0].requestTag : 0u);
        // Only a final answer frees the pair.
        const bool stillInFlight = c.kind == K::Pending || c.kind == K::Unsolicited;
        EXPECT_EQ(x.inFlight(kEngine).has_value(), stillInFlight);
    }
}

TEST(UdsExchange, AnswerOnAnotherPairIsUnsolicited) {
    UdsExchange x;
    x.send(kEngine, {0x22, 0xF1, 0x90}, 0);
    // The content would fit the engine request exactly; only the pair differs, and that alone
    // keeps the request waiting.
    auto events = x.onAnswer(kGearbox, UdsBytes{0x62, 0xF1, 0x90, 0x00}, 5);
    EXPECT_EQ(kinds(events), std::vector<K>{K::Unsolicited});
    EXPECT_EQ(events[0].requestTag, 0u);
    EXPECT_TRUE(x.inFlight(kEngine));
}

TEST(UdsExchange, PendingWaitsAndTimeOuts) {
    // Each step: a clock value and either an answer or a tick; then the kinds expected.
    struct Step {
        // Counted from the send, which happens at 0 in each case.
        std::int64_t at;
        UdsBytes answer;  // empty: tick
        std::vector<K> expect;
        // Compared only when the first event of the step is a time-out.
        const char* text = "";
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"pending twice then final",
         {{900, {0x7F, 0x31, 0x78}, {K::Pending}},
          {5800, {}, {}},  // within P2* of the first pending
          {5900, {0x7F, 0x31, 0x78}, {K::Pending}},
          {10800, {}, {}},  // the second pending restarted the wait
          {10850, {0x71, 0x01, 0xFF, 0x00}, {K::Positive}}}},
        {"pending then time-out after P2*",
         {{500, {0x7F, 0x31, 0x78}, {K::Pending}},
          {5500, {}, {}},  // the deadline itself is still in time
          {5501, {}, {K::TimedOut}, "no answer from the ECU within 5000 ms"}}},
        {"silent then time-out after P2",
         {{1000, {}, {}}, {1001, {}, {K::TimedOut}, "no answer from the ECU within 1000 ms"}}},
        {"late answer after the time-out",
         {{1200,
           {0x71, 0x01, 0xFF, 0x00},
           {K::TimedOut, K::Unsolicited},
           "no answer from the ECU within 1000 ms"}}},
    };
    // In the first case the pending answer at 900 moves the deadline to 900 + 5000 = 5900. The
    // next one arrives exactly then, still counts, and moves it to 10900, so the final answer at
    // 10850 is in time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UdsExchange x;
        x.send(kEngine, {0x31, 0x01, 0xFF, 0x00}, 0);
        for (const auto& s : c.steps) {
            SCOPED_TRACE(s.at);
            // An answer also checks the clock before it is matched. At 1200 the request has passed
            // its deadline of 1000, so it times out first, and the answer then finds nothing in
            // flight and is unsolicited.
            auto events = s.answer.empty() ? x.tick(s.at) : x.onAnswer(kEngine, s.answer, s.at);
            EXPECT_EQ(kinds(events), s.expect);
            if (!events.empty() && events[0].kind == K::TimedOut) {
                EXPECT_EQ(events[0].text, s.text);
            }
        }
        // Every case ends in a final answer or a time-out, and both must free the pair.
        EXPECT_FALSE(x.inFlight(kEngine));
    }
}

TEST(UdsExchange, WaitsFollowTheSettings) {
    brenox::test::ScratchStore s;
    // Without stored values the waits are 1000 ms for the first answer and 5000 ms after a pending
    // one.
    EXPECT_EQ(udsTimings(s.store).p2Ms, 1000);
    EXPECT_EQ(udsTimings(s.store).p2StarMs, 5000);
    s.store.setInt(keys::kUdsP2Ms, 250);
    s.store.setInt(keys::kUdsP2StarMs, 2000);
    UdsExchange x(udsTimings(s.store));
    x.send(kEngine, {0x22, 0xF1, 0x90}, 0);
    // The deadline is inclusive: at 250 the request is still waiting, at 251 it has timed out.
    EXPECT_TRUE(x.tick(250).empty());
    auto events = x.tick(251);
    ASSERT_EQ(kinds(events), std::vector<K>{K::TimedOut});
    EXPECT_EQ(events[0].text, "no answer from the ECU within 250 ms");

    x.send(kEngine, {0x22, 0xF1, 0x90}, 1000);
    x.onAnswer(kEngine, UdsBytes{0x7F, 0x22, 0x78}, 1100);
    // The longer wait counts from the pending answer, 1100 + 2000 = 3100. Counted from the send at
    // 1000 it would already have ended at 3000.
    EXPECT_TRUE(x.tick(3100).empty());
    EXPECT_EQ(x.tick(3101)[0].text, "no answer from the ECU within 2000 ms");

    // A value that cannot be a wait falls back to the default.
    s.store.setInt(keys::kUdsP2Ms, 0);
    EXPECT_EQ(udsTimings(s.store).p2Ms, 1000);
}

TEST(UdsExchange, QueuePerPair) {
    UdsExchange x;
    auto a = x.send(kEngine, {0x22, 0x00, 0x01}, 0);
    auto b = x.send(kEngine, {0x22, 0x00, 0x02}, 0);
    auto c = x.send(kEngine, {0x22, 0x00, 0x03}, 0);
    auto g = x.send(kGearbox, {0x22, 0x00, 0x01}, 0);  // another pair does not wait
    EXPECT_EQ(kinds(a), std::vector<K>{K::Sent});
    EXPECT_EQ(kinds(b), std::vector<K>{K::Queued});
    EXPECT_EQ(kinds(c), std::vector<K>{K::Queued});
    EXPECT_EQ(kinds(g), std::vector<K>{K::Sent});
    // Positions start at 1 and leave out the request in flight, so the second request sent is
    // first in the queue.
    EXPECT_EQ(b[0].queuePosition, 1u);
    EXPECT_EQ(c[0].queuePosition, 2u);
    EXPECT_EQ(c[0].queueCount, 2u);
    EXPECT_EQ(x.queuedCount(kEngine), 2u);
    EXPECT_EQ(x.queuedCount(kGearbox), 0u);
    EXPECT_EQ(x.queuePosition(c[0].requestTag), 2u);

    // A final answer sends the next of the same pair at once.
    auto events = x.onAnswer(kEngine, UdsBytes{0x62, 0x00, 0x01, 0x11}, 100);
    // The outcome of the finished request comes before the Sent event of its successor; callers
    // that read the events in order see the pair freed before it is used again.
    ASSERT_EQ(kinds(events), (std::vector<K>{K::Positive, K::Sent}));
    EXPECT_EQ(events[0].requestTag, a[0].requestTag);
    EXPECT_EQ(events[1].requestTag, b[0].requestTag);
    EXPECT_EQ(events[1].request, (UdsBytes{0x22, 0x00, 0x02}));
    EXPECT_EQ(x.queuePosition(c[0].requestTag), 1u);
    // A request that has left the queue has no position any more, which differs from being first.
    EXPECT_EQ(x.queuePosition(b[0].requestTag), std::nullopt);

    // So does a time-out; the next one's wait starts when it is sent. The gearbox request
    // (sent at 0) times out in the same tick, independently.
    events = x.tick(1101);
    // The second engine request went out at 100, so its deadline is 1100 and this tick ends it and
    // sends the third. The events of one pair stay together, engine first, although the gearbox
    // request was due earlier, at 1000.
    ASSERT_EQ(kinds(events), (std::vector<K>{K::TimedOut, K::Sent, K::TimedOut}));
    EXPECT_EQ(events[0].requestTag, b[0].requestTag);
    EXPECT_EQ(events[1].requestTag, c[0].requestTag);
    EXPECT_EQ(events[2].pair, kGearbox);
    // The third request was sent at 1101, so 2101 is its last moment in time and the negative
    // answer below still matches it.
    EXPECT_TRUE(x.tick(2101).empty());
    EXPECT_EQ(kinds(x.onAnswer(kEngine, UdsBytes{0x7F, 0x22, 0x31}, 2101)),
              std::vector<K>{K::Negative});
    EXPECT_FALSE(x.inFlight(kEngine));
    EXPECT_FALSE(x.inFlight(kGearbox));
}

// Bit 7 of the sub-function asks the ECU to leave out a positive answer, so silence until the
// deadline ends the request as NoAnswerExpected instead of TimedOut. The bit is ignored when the
// echo is compared: 31 81 is answered by 71 01. Service 22 has no sub-function, so the 0x80 there
// belongs to the identifier and silence remains a time-out.
TEST(UdsExchange, SuppressedPositiveAnswer) {
    struct Case {
        const char* name;
        UdsBytes request;
        UdsBytes answer;  // at 100; empty: none
        std::vector<K> atAnswer;
        std::vector<K> afterP2;  // tick at 1101 and, after a pending, at 5101
    } cases[] = {
        {"tester present stays quiet", {0x3E, 0x80}, {}, {}, {K::NoAnswerExpected}},
        {"negative still ends it", {0x10, 0x83}, {0x7F, 0x10, 0x22}, {K::Negative}, {}},
        {"echo without the bit",
         {0x31, 0x81, 0xFF, 0x00},
         {0x71, 0x01, 0xFF, 0x00},
         {K::Positive},
         {}},
        {"pending promises an answer",
         {0x31, 0x81, 0xFF, 0x00},
         {0x7F, 0x31, 0x78},
         {K::Pending},
         {K::TimedOut}},
        {"bit 7 of an identifier is not a sub-function", {0x22, 0x80, 0x01}, {}, {}, {K::TimedOut}},
        {"asked for an answer", {0x3E, 0x00}, {}, {}, {K::TimedOut}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UdsExchange x;
        x.send(kEngine, c.request, 0);
        if (!c.answer.empty()) {
            EXPECT_EQ(kinds(x.onAnswer(kEngine, c.answer, 100)), c.atAnswer);
        }
        auto events = x.tick(1101);
        // The pending answer at 100 moves the deadline to 5100, so the tick at 1101 must stay
        // quiet. It also cancels the suppression: silence after it is a real time-out, seen at
        // 5101.
        if (!c.afterP2.empty() && c.atAnswer == std::vector<K>{K::Pending}) {
            EXPECT_TRUE(events.empty());
            events = x.tick(5101);
        }
        EXPECT_EQ(kinds(events), c.afterP2);
        EXPECT_FALSE(x.inFlight(kEngine));
    }
}

TEST(UdsExchange, EmptyRequestIsRefused) {
    UdsExchange x;
    // The refusal must leave no trace, or the pair would stay occupied by a request that was never
    // sent.
    EXPECT_THROW(x.send(kEngine, {}, 0), std::invalid_argument);
    EXPECT_FALSE(x.inFlight(kEngine));
}

TEST(UdsExchange, Names) {
    struct NameCase {
        std::uint8_t code;
        const char* nrc;
        const char* service;
    } cases[] = {
        {0x10, "generalReject", "DiagnosticSessionControl"},
        {0x11, "serviceNotSupported", "ECUReset"},
        {0x14, "responseTooLong", "ClearDiagnosticInformation"},
        {0x22, "conditionsNotCorrect", "ReadDataByIdentifier"},
        {0x31, "requestOutOfRange", "RoutineControl"},
        {0x78, "requestCorrectlyReceived-ResponsePending", ""},
        {0x7E, "subFunctionNotSupportedInActiveSession", ""},
        {0x7F, "serviceNotSupportedInActiveSession", ""},
        {0x3E, "", "TesterPresent"},
        {0x00, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The same byte is looked up as a response code and as a service, two separate tables:
        // 0x10 has a name in both, 0x3E only as a service. A code without a name gives an empty
        // text, not an error.
        EXPECT_EQ(nrcName(c.code), c.nrc);
        EXPECT_EQ(serviceName(c.code), c.service);
    }

    struct DescribeCase {
        UdsBytes answer;
        const char* text;
    } answers[] = {
        {{0x7F, 0x22, 0x31}, "7F 22 31 requestOutOfRange"},
        {{0x7F, 0x27, 0x35}, "7F 27 35 invalidKey"},
        {{0x7F, 0x22, 0x99}, "7F 22 99"},
        {{0x62, 0xF1, 0x90, 0x0A}, "62 F1 90 0A"},
        {{}, ""},
    };
    for (const auto& c : answers) {
        SCOPED_TRACE(c.text);
        // Bytes become upper-case hex pairs separated by blanks. The name of the code follows only
        // for a 7F answer whose code is known, so 99 leaves no trailing blank.
        EXPECT_EQ(describeAnswer(c.answer), c.text);
    }
}
