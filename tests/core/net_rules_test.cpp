// The network services' rules: broker and topic from the stored tag, when credentials go out,
// client identifiers, the bytes of a publication and the port texts.
#include "brenox/net/net_rules.h"

#include <gtest/gtest.h>

#include <set>

#include "brenox/live/trace_feed.h"
#include "brenox/util/backoff.h"

namespace brenox::net {
namespace {

struct TagCase {
    const char* name;
    std::optional<std::string_view> tag;
    bool reads;
    std::string host;
    int port;
    std::string user;
    std::string topic;
};

TEST(MqttTarget, FromTag) {
    const TagCase cases[] = {
        {"unset", std::nullopt, true, "127.0.0.1", 1883, "", "Room0"},
        {"no slash", "broker.lan", true, "127.0.0.1", 1883, "", "Room0"},
        {"five texts", "10.0.0.5/1884/ann//bench", true, "10.0.0.5", 1884, "ann", "bench"},
        {"empty topic", "10.0.0.5/1884/ann//", true, "10.0.0.5", 1884, "ann", "Room0"},
        // The password part stays empty in the settings; a stray one is not the password.
        {"password part ignored", "h/1883/u/leak/t", true, "h", 1883, "u", "t"},
        {"too few texts", "10.0.0.5/1884/ann", false, "", 0, "", ""},
        {"port not decimal", "10.0.0.5/18x4/ann//t", false, "", 0, "", ""},
        {"port out of range", "10.0.0.5/70000/ann//t", false, "", 0, "", ""},
        {"port empty", "10.0.0.5//ann//t", false, "", 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = mqttTargetFromTag(c.tag);
        ASSERT_EQ(t.has_value(), c.reads);
        if (!t) continue;
        EXPECT_EQ(t->host, c.host);
        EXPECT_EQ(t->port, c.port);
        EXPECT_EQ(t->user, c.user);
        EXPECT_EQ(t->topic, c.topic);
    }
}

TEST(MqttCredentials, SentOnlyWhenBothPresentAfterTrimming) {
    struct {
        std::string_view user, password;
        std::optional<std::pair<std::string, std::string>> sent;
    } cases[] = {
        {"ann", "pw", std::pair{"ann", "pw"}},
        {"  ann ", "\tp w ", std::pair{"ann", "p w"}},
        {"ann", "", std::nullopt},
        {"", "pw", std::nullopt},
        {"   ", "pw", std::nullopt},
        {"ann", "  ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "|" + std::string(c.password));
        auto got = credentialsToSend(c.user, c.password);
        ASSERT_EQ(got.has_value(), c.sent.has_value());
        if (got) {
            EXPECT_EQ(got->user, c.sent->first);
            EXPECT_EQ(got->password, c.sent->second);
        }
    }
}

TEST(MqttClientId, TenLettersOrDigitsNewEachTime) {
    std::mt19937_64 rng(12345);
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string id = randomClientId(rng);
        ASSERT_EQ(id.size(), 10u);
        for (char c : id) ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(MqttPayload, ByteRuleBothWays) {
    struct {
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {u"0x1A(RX0)/1\n", "0x1A(RX0)/1\n"},
        {u"\u00e9", "\xE9"},
        {u"\u263A", "\x3A\x26"},
        {u"a\u0100b", std::string("a\x00\x01" "b", 4)},
        // A surrogate pair is two code units, each above 255.
        {u"\U0001F600", std::string("\x3D\xD8\x00\xDE", 4)},
    };
    for (const auto& c : cases) EXPECT_EQ(payloadFromUtf16(c.text), c.bytes);
    // Received bytes: one character each, so the two-byte forms do not come back as they went.
    EXPECT_EQ(textFromPayload("\xE9\x3A\x26"), std::u16string(u"\u00e9\u003a\u0026"));
    EXPECT_EQ(textFromPayload(std::string("\x00\xFF", 2)), std::u16string(u"\u0000\u00ff", 2));
}

TEST(LocalPortText, ReadsOnlyDecimalPorts) {
    struct {
        std::string_view text;
        std::optional<std::uint16_t> port;
    } cases[] = {{"4040", 4040}, {" 4040 ", 4040}, {"65535", 65535}, {"0", std::nullopt},
                 {"65536", std::nullopt}, {"40a0", std::nullopt}, {"", std::nullopt},
                 {"-1", std::nullopt}, {"0x10", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(parsePortText(c.text), c.port) << c.text;
}

TEST(ReconnectBackoff, DoublesToHalfAMinuteAndStartsOverWhenConnected) {
    util::ReconnectBackoff b;
    std::vector<int> waits;
    for (int i = 0; i < 8; ++i) waits.push_back(b.nextDelayMs());
    EXPECT_EQ(waits, (std::vector<int>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
    EXPECT_EQ(b.attempts(), 8);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(b.nextDelayMs(), 30000);  // no overflow
    b.reset();
    EXPECT_EQ(b.attempts(), 0);
    EXPECT_EQ(b.nextDelayMs(), 1000);
}

TEST(LineJoiner, LinesCutBetweenChunksComeOutWhole) {
    LineJoiner j(16);
    EXPECT_EQ(j.take("0x1A(RX0)/1"), "");
    EXPECT_EQ(j.take("2:00/01\n0x2"), "0x1A(RX0)/12:00/01\n");
    EXPECT_EQ(j.take("B(RX0)/x/\n0x3C/a/\n"), "0x2B(RX0)/x/\n0x3C/a/\n");
    EXPECT_EQ(j.take("\n"), "\n");
    // A run without a line feed past the bound is dropped, and the next line is whole again.
    EXPECT_EQ(j.take(std::string(20, 'z')), "");
    EXPECT_EQ(j.droppedBytes(), 20u);
    EXPECT_EQ(j.take("0x4D/t/\n"), "0x4D/t/\n");
}

// The mirror: at most one flush per 200 ms, each with every line since the last; lines of a burst
// that ends are not held back until the next frame.
TEST(NetworkMirror, FlushesEvery200MsAndAfterAPause) {
    live::TraceFeedConfig config;
    config.mirror = true;
    live::TraceRowFeed feed(config);
    auto frame = [&](std::uint32_t id, std::int64_t nowMillis) {
        live::TraceFrameEvent ev;
        ev.identifier = id;
        ev.timestampMicros = 1'000'000;
        const std::uint8_t data[2] = {0xA1, 0x0B};
        ev.data.assign(data);
        ev.flags = 0x80;
        return feed.onTraceFrame(ev, nowMillis).mirrorFlush;
    };
    auto first = frame(0x1A, 1000);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, "0x1A(RX0)/00:00:01.000/A1 0B\n");
    EXPECT_FALSE(frame(0x2B, 1100));
    EXPECT_FALSE(frame(0x3C, 1150));
    // No frame after that: the tick hands the two lines out once 200 ms have passed.
    EXPECT_FALSE(feed.flushMirror(1199));
    auto paused = feed.flushMirror(1201);
    ASSERT_TRUE(paused);
    EXPECT_EQ(*paused, "0x2B(RX0)/00:00:01.000/A1 0B\n0x3C(RX0)/00:00:01.000/A1 0B\n");
    EXPECT_FALSE(feed.flushMirror(2000));
    EXPECT_FALSE(frame(0x4D, 1300));
    // The end of a run hands out what is left at once.
    EXPECT_EQ(feed.flushMirror(1301, true), std::optional<std::string>("0x4D(RX0)/00:00:01.000/A1 0B\n"));
}

}  // namespace
}  // namespace brenox::net
