/*
 * Checks the single text line that formatStatusLine() builds from a StatusLine. The line starts
 * with one state word, goes on with fixed counters, and ends with optional parts that appear only
 * when their field is set. Formatting takes nothing but the struct, so each test just sets fields
 * and compares the text.
 */
#include "brenox/live/headless_status.h"

#include <gtest/gtest.h>

namespace brenox::live {
namespace {

TEST(StatusLine, ShowsVersionsOnceKnown) {
    StatusLine s;
    EXPECT_EQ(
        formatStatusLine(s),
        "waiting | 0.0 rec/s | load 0.00 % | 0 messages | 0 records | box - | resync 0 bytes");
    s.recordsPerSecond = 812.0;
    s.busLoadPercent = 20.3;
    s.messagesSeen = 8;
    s.records = 4060;
    s.firmwareVersion = "1.2.3";
    s.hardwareVersion = "0.0.1";
    s.resyncBytes = 12;
    s.connected = true;
    EXPECT_EQ(formatStatusLine(s),
              "connected | 812.0 rec/s | load 20.30 % | 8 messages | 4060 records | box SW 1.2.3 "
              "HW 0.0.1 | resync 12 bytes");
}

// The state word never claims a greeted box or flowing data that is not there.
TEST(StatusLine, StateBehindNoticeAndFinal) {
    // Several fields compete for the state word. Records already received win over noAnswer, a
    // peer state wins over "receiving", and final only puts a prefix in front.
    struct Case {
        bool connected, noAnswer, final;
        std::uint64_t records, behind;
        std::string notice, expected;
        // The default lets rows that do not subscribe leave this value out.
        std::string peer = "";
    } cases[] = {
        {false, false, false, 0, 0, "", "waiting | 0.0 rec/s"},
        {false, true, false, 0, 0, "", "no answer | 0.0 rec/s"},
        {false, true, false, 5, 0, "", "receiving | 0.0 rec/s"},
        {true, false, true, 5, 0, "", "final: connected | 0.0 rec/s"},
        {true, false, false, 5, 2048, "can bus channel 0  is stopped",
         "connected | 0.0 rec/s | load 0.00 % | 0 messages | 5 records | box - | resync 0 bytes | "
         "behind: 2048 bytes waiting | notice: can bus channel 0  is stopped"},
        // Subscribing: the subscription's state, not a frozen "receiving".
        {false, false, false, 5, 0, "", "server closed, reconnecting | 0.0 rec/s",
         "server closed, reconnecting"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        StatusLine s;
        s.connected = c.connected;
        s.noAnswer = c.noAnswer;
        s.final = c.final;
        s.records = c.records;
        s.behindBytes = c.behind;
        s.notice = c.notice;
        s.peerState = c.peer;
        // Only the beginning is compared, so a row spells out no more of the line than it is
        // about.
        EXPECT_EQ(formatStatusLine(s).substr(0, c.expected.size()), c.expected);
    }
}

// A quiet bus and a lost link are said in words; a load no bus can carry is capped and marked.
TEST(StatusLine, QuietBusLostLinkAndImpossibleLoad) {
    StatusLine s;
    s.connected = true;
    s.records = 5;
    s.quietBus = true;
    EXPECT_EQ(formatStatusLine(s),
              "connected | 0.0 rec/s | load 0.00 % | 0 messages | 5 records | box - | resync 0 "
              "bytes | no traffic on the bus");
    // Cleared so that the next text shows the link part alone.
    s.quietBus = false;
    // A link text takes the state word even though connected is still true. The load is capped at
    // 100, with the measured 514 kept in brackets.
    s.link = "connection to ZurazaZur lost: attempt 2 in 2 s";
    s.busLoadPercent = 514.0;
    EXPECT_EQ(formatStatusLine(s),
              "link lost | 0.0 rec/s | load 100.00 % (measured 514.00 %: above what the bus can "
              "carry) | 0 messages | 5 records | box - | resync 0 bytes | link: connection to "
              "ZurazaZur lost: attempt 2 in 2 s");
}

}  // namespace
}  // namespace brenox::live
