#include <gtest/gtest.h>

#include <random>

#include "brenox/trace/interchange.h"
#include "test_util.h"

namespace brenox::trace {
namespace {

using live::TraceFrame;

std::vector<std::uint8_t> bytesOf(const TraceFrame& f) {
    return {f.data.begin(), f.data.begin() + f.length};
}

TEST(TraceInterchangeTest, ChannelNames) {
    EXPECT_EQ(candumpChannelName(0), "can0");
    EXPECT_EQ(candumpChannelName(1), "can1");
    EXPECT_EQ(ascChannelNumber(0), 1);
    EXPECT_EQ(ascChannelNumber(1), 2);
    const struct {
        const char* name;
        std::optional<int> channel;
    } candump[] = {{"can0", 0},
                   {"vcan1", 1},
                   {"slcan0", 0},
                   {"can2", std::nullopt},
                   {"can10", std::nullopt},
                   {"can", std::nullopt}};
    for (const auto& c : candump) EXPECT_EQ(channelFromCandumpName(c.name), c.channel) << c.name;
    EXPECT_EQ(channelFromAscNumber("1"), 0);
    EXPECT_EQ(channelFromAscNumber("2"), 1);
    EXPECT_EQ(channelFromAscNumber("3"), std::nullopt);
}

TEST(TraceInterchangeTest, CandumpLines) {
    const std::string text =
        "(1700000000.000100) can0 123#1122334455667788\n"
        "\n"
        "(1700000000.5) vcan1 1ABCDEF0##3001122334455667788990011 T\n"
        "(2.000001) can0 00000005#DEAD R\n"
        "(3.000000) can0 7FF#R\n"                      // remote: left out, counted
        "(4.000000) can0 20000080#0000000000000000\n"  // error frame: left out, counted
        "(5.000000) can1 321#0102_9\n";
    Trace t;
    const ReadResult r = readCandump(text, t);
    ASSERT_TRUE(r.ok) << r.line << ": " << r.message;
    ASSERT_EQ(t.frames.size(), 4u);
    EXPECT_EQ(t.skipped, 2u);
    const struct {
        std::uint64_t ts;
        std::uint32_t id;
        std::uint8_t flags;
        std::vector<std::uint8_t> data;
    } expected[] = {
        {1700000000000100, 0x123, live::kFrameRx, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
        {1700000000500000,
         0x1ABCDEF0,
         live::kFrameChannel1 | live::kFrameExtended | live::kFrameFd | live::kFrameBrs |
             live::kFrameEsi,
         {0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0, 0x11}},
        {2000001, 5, live::kFrameExtended | live::kFrameRx, {0xDE, 0xAD}},
        {5000000, 0x321, live::kFrameChannel1 | live::kFrameRx, {1, 2}},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(t.frames[i].timestampMicros, expected[i].ts) << i;
        EXPECT_EQ(t.frames[i].identifier, expected[i].id) << i;
        EXPECT_EQ(t.frames[i].flags, expected[i].flags) << i;
        EXPECT_EQ(bytesOf(t.frames[i]), expected[i].data) << i;
    }
}

TEST(TraceInterchangeTest, MalformedLinesNameTheirLine) {
    const struct {
        TraceFormat format;
        std::string text;
        std::size_t line;
    } cases[] = {
        {TraceFormat::candump, "(1.0) can0 123#11\n(x) can0 1#\n", 2},
        {TraceFormat::candump, "(1.0) can0 123#112\n", 1},
        {TraceFormat::candump, "(1.0) can0 123#1G\n", 1},
        {TraceFormat::candump, "(1.0) can0 123\n", 1},
        {TraceFormat::candump, "(1.0) can5 123#11\n", 1},
        {TraceFormat::candump, "(1.0) can0 123#112233445566778899\n", 1},
        {TraceFormat::candump, "(1.0) can0 123#11 X\n", 1},
        {TraceFormat::candump, "1.0 can0 123#11\n", 1},
        {TraceFormat::asc, "base dec timestamps absolute\n", 1},
        {TraceFormat::asc, "base hex\n   0.1 1  123 Rx d 8 11 22\n", 2},
        {TraceFormat::asc, "   0.1 3  123 Rx d 1 11\n", 1},
        {TraceFormat::asc, "   0.1 CANFD 1 Rx 123 1 0 9 12 00\n", 1},
        {TraceFormat::asc, "   0.1 1  1G3 Rx d 1 11\n", 1},
        {TraceFormat::project, "1A3/abc/11\n", 1},
    };
    for (const auto& c : cases) {
        Trace t;
        const ReadResult r = readTrace(c.format, c.text, t);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.line, c.line) << c.text;
        EXPECT_TRUE(t.frames.empty()) << c.text;
    }
}

TEST(TraceInterchangeTest, AscCommonSubset) {
    const std::string text =
        "date Wed Jun 26 02:59:04.588 pm 2024\n"
        "base hex  timestamps absolute\n"
        "internal events logged\n"
        "// version 13.0.0\n"
        "Begin Triggerblock Wed Jun 26 02:59:04.588 pm 2024\n"
        "   0.000000 Start of measurement\n"
        "   0.001000 1  Statistic: D 0 R 0 XD 0 XR 0 E 0 O 0 B 0.00%\n"
        "   0.002000 1  123             Rx   d 8 11 22 33 44 55 66 77 88  Length = 0 BitCount = 0\n"
        "   0.003000 2  1ABx            Tx   d 2 AA BB\n"
        "   0.004000 1  ErrorFrame\n"
        "   0.005000 1  7FF             Rx   r 8\n"
        "   1.500000 CANFD   2 Rx        3C5  SomeMessage                      1 0 d 32 "
        "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D "
        "1E 1F     0    0     3000        0        0        0        0        0\n"
        "   1.600000 CANFD   1 Tx    100x                                   0 0 2  2 CA FE        0"
        "    0     1000        0        0        0        0        0\n"
        "End TriggerBlock\n";
    Trace t;
    const ReadResult r = readAsc(text, t);
    ASSERT_TRUE(r.ok) << r.line << ": " << r.message;
    ASSERT_EQ(t.frames.size(), 4u);
    EXPECT_EQ(t.skipped, 2u);
    EXPECT_EQ(t.frames[0].timestampMicros, 2000u);
    EXPECT_EQ(t.frames[0].flags, live::kFrameRx);
    EXPECT_EQ(t.frames[1].identifier, 0x1ABu);
    EXPECT_EQ(t.frames[1].flags, live::kFrameChannel1 | live::kFrameExtended);
    EXPECT_EQ(bytesOf(t.frames[1]), (std::vector<std::uint8_t>{0xAA, 0xBB}));
    EXPECT_EQ(t.frames[2].timestampMicros, 1500000u);
    EXPECT_EQ(t.frames[2].identifier, 0x3C5u);
    EXPECT_EQ(t.frames[2].length, 32);
    EXPECT_EQ(t.frames[2].data[31], 0x1F);
    EXPECT_EQ(t.frames[2].flags,
              live::kFrameChannel1 | live::kFrameRx | live::kFrameFd | live::kFrameBrs);
    EXPECT_EQ(t.frames[3].flags, live::kFrameExtended | live::kFrameFd);
    EXPECT_EQ(bytesOf(t.frames[3]), (std::vector<std::uint8_t>{0xCA, 0xFE}));
}

TEST(TraceInterchangeTest, RandomFramesSurviveEachFormat) {
    const std::uint64_t seed = test::testSeed();
    std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
    std::mt19937_64 rng(seed);
    static constexpr std::uint8_t kFdLengths[] = {0, 1, 8, 12, 16, 20, 24, 32, 48, 64};
    Trace in;
    std::uint64_t ts = 1'700'000'000'000'000ULL + rng() % 1'000'000;
    for (int i = 0; i < 500; ++i) {
        TraceFrame f;
        ts += rng() % 50'000;
        f.timestampMicros = ts;
        const bool ext = rng() % 2;
        f.identifier = static_cast<std::uint32_t>(ext ? rng() % 0x20000000 : rng() % 0x800);
        f.flags = static_cast<std::uint8_t>((ext ? live::kFrameExtended : 0) |
                                            (rng() % 2 ? live::kFrameRx : 0) |
                                            (rng() % 2 ? live::kFrameChannel1 : 0));
        if (rng() % 2) {
            f.flags |= live::kFrameFd | (rng() % 2 ? live::kFrameBrs : 0) |
                       (rng() % 2 ? live::kFrameEsi : 0);
            f.length = kFdLengths[rng() % std::size(kFdLengths)];
        } else {
            f.length = static_cast<std::uint8_t>(rng() % 9);
        }
        for (std::size_t b = 0; b < f.length; ++b) f.data[b] = static_cast<std::uint8_t>(rng());
        in.frames.push_back(f);
    }
    for (TraceFormat format : {TraceFormat::candump, TraceFormat::asc}) {
        Trace out;
        const ReadResult r = readTrace(format, writeTrace(format, in), out);
        ASSERT_TRUE(r.ok) << formatName(format) << " line " << r.line << ": " << r.message;
        ASSERT_EQ(out.frames.size(), in.frames.size());
        const std::uint64_t base = format == TraceFormat::asc ? in.frames[0].timestampMicros : 0;
        for (std::size_t i = 0; i < in.frames.size(); ++i) {
            const TraceFrame& a = in.frames[i];
            const TraceFrame& b = out.frames[i];
            ASSERT_EQ(b.timestampMicros + base, a.timestampMicros) << formatName(format) << i;
            ASSERT_EQ(b.identifier, a.identifier) << formatName(format) << i;
            ASSERT_EQ(b.flags, a.flags) << formatName(format) << i;
            ASSERT_EQ(bytesOf(b), bytesOf(a)) << formatName(format) << i;
        }
    }
}

}  // namespace
}  // namespace brenox::trace
