/*
 * Checks the readers and writers of the candump, ASC and project trace formats against literal
 * text and against each other. Text goes through a reader into a Trace, and the tests compare its
 * frames, its count of skipped lines and the result's line number and message. For the way back,
 * frames are written and read again, while checkWrite and misfitFor tell beforehand what the
 * format loses or leaves out. Most cases sit in tables that one loop runs through, so a new case
 * is usually one more row.
 */
#include <gtest/gtest.h>

#include <random>

#include "brenox/trace/interchange.h"
#include "brenox/trace/trace_file.h"
#include "test_util.h"

namespace brenox::trace {
namespace {

// Takes just the used part of the fixed data array, so that two frames are compared by content and
// not by what lies behind their length.
std::vector<std::uint8_t> bytesOf(const TraceFrame& f) {
    return {f.data.begin(), f.data.begin() + f.length};
}

TEST(TraceInterchangeTest, ChannelNames) {
    EXPECT_EQ(candumpChannelName(0), "can0");
    EXPECT_EQ(candumpChannelName(1), "can1");
    // ASC counts channels from 1 while frames count from 0, so the conversion shifts by one in
    // both directions.
    EXPECT_EQ(ascChannelNumber(0), 1);
    EXPECT_EQ(ascChannelNumber(1), 2);
    // The letters before the number do not matter, but the whole number does: "can10" must not
    // pass as channel 1 or 0 by one of its digits. Channels other than 0 and 1 give no value.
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
    // The second frame shows the FD form: after "##" comes one flag digit, here 3 for bit rate
    // switch and error state together, then 24 hex digits for 12 bytes. Its trailing T means sent,
    // so kFrameRx is missing below. A fraction of ".5" is 500000 microseconds, not 5.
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
    // Seven lines come in: one is blank, two are skipped and four are frames. The blank line is
    // not counted as skipped.
    ASSERT_EQ(t.frames.size(), 4u);
    EXPECT_EQ(t.skipped, 2u);
    // The third frame has the value 5 but is extended, because candump tells this by the eight
    // digits written and not by the size of the number. The last one keeps two data bytes, and its
    // "_9" does not change the length.
    const struct {
        std::uint64_t ts;
        std::uint32_t id;
        std::uint8_t flags;
        std::vector<std::uint8_t> data;
    } expected[] = {
        {1700000000000100, 0x123, kFrameRx, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
        {1700000000500000,
         0x1ABCDEF0,
         kFrameChannel1 | kFrameExtended | kFrameFd | kFrameBrs |
             kFrameEsi,
         {0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0, 0x11}},
        {2000001, 5, kFrameExtended | kFrameRx, {0xDE, 0xAD}},
        {5000000, 0x321, kFrameChannel1 | kFrameRx, {1, 2}},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(t.frames[i].timestampMicros, expected[i].ts) << i;
        EXPECT_EQ(t.frames[i].identifier, expected[i].id) << i;
        EXPECT_EQ(t.frames[i].flags, expected[i].flags) << i;
        EXPECT_EQ(bytesOf(t.frames[i]), expected[i].data) << i;
    }
}

TEST(TraceInterchangeTest, MalformedLinesNameTheirLine) {
    // Most rows break one thing in an otherwise good line, such as half a byte, nine bytes in a
    // classic frame, an unknown channel or a byte count that does not match the data. The FD row
    // gives DLC 9 with length 12 but carries a single byte.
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
        // Holds for the first case too, where a good line comes before the bad one: a failed read
        // hands over no frames, not the part read so far.
        EXPECT_TRUE(t.frames.empty()) << c.text;
    }
}

TEST(TraceInterchangeTest, AscCommonSubset) {
    // Mixes frames with the other lines such a log carries. The FD lines have an optional message
    // name before the two flag digits, then the DLC in hex and the length in decimal, so "d 32" is
    // 32 bytes. What follows the data bytes is not part of the frame.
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
    // The error frame and the remote frame count as skipped. The statistic, the start of
    // measurement and the header lines hold no frame and are passed over uncounted.
    EXPECT_EQ(t.skipped, 2u);
    // Times count from the trigger block's date: 2024-06-26 14:59:04.588 UTC.
    constexpr std::uint64_t kStart = 1'719'413'944'588'000ULL;
    EXPECT_FALSE(t.timesFromStart);
    EXPECT_EQ(t.frames[0].timestampMicros, kStart + 2000u);
    EXPECT_EQ(t.frames[0].flags, kFrameRx);
    EXPECT_EQ(t.frames[1].identifier, 0x1ABu);
    // The "x" after the identifier makes it extended, although 1AB would fit 11 bits, and "Tx"
    // leaves kFrameRx out.
    EXPECT_EQ(t.frames[1].flags, kFrameChannel1 | kFrameExtended);
    EXPECT_EQ(bytesOf(t.frames[1]), (std::vector<std::uint8_t>{0xAA, 0xBB}));
    EXPECT_EQ(t.frames[2].timestampMicros, kStart + 1500000u);
    EXPECT_EQ(t.frames[2].identifier, 0x3C5u);
    EXPECT_EQ(t.frames[2].length, 32);
    EXPECT_EQ(t.frames[2].data[31], 0x1F);
    EXPECT_EQ(t.frames[2].flags,
              kFrameChannel1 | kFrameRx | kFrameFd | kFrameBrs);
    EXPECT_EQ(t.frames[3].flags, kFrameExtended | kFrameFd);
    EXPECT_EQ(bytesOf(t.frames[3]), (std::vector<std::uint8_t>{0xCA, 0xFE}));
}

TEST(TraceInterchangeTest, RandomFramesSurviveEachFormat) {
    const std::uint64_t seed = test::testSeed();
    // Printed on each run, so that a failure can be repeated with the same frames.
    std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
    std::mt19937_64 rng(seed);
    // Above 8 bytes CAN FD knows only certain lengths, since the DLC is a code from 0 to 15. A
    // length such as 9 could not come back unchanged.
    static constexpr std::uint8_t kFdLengths[] = {0, 1, 8, 12, 16, 20, 24, 32, 48, 64};
    Trace in;
    std::uint64_t ts = 1'700'000'000'000'000ULL + rng() % 1'000'000;
    for (int i = 0; i < 500; ++i) {
        TraceFrame f;
        // The step can be 0, so neighbours may share a time stamp, but time never runs backwards.
        ts += rng() % 50'000;
        f.timestampMicros = ts;
        const bool ext = rng() % 2;
        // The ranges stop at 29 and 11 bits, the most an extended and a standard identifier can
        // have. A larger value would be left out by the writers and break the count below.
        f.identifier = static_cast<std::uint32_t>(ext ? rng() % 0x20000000 : rng() % 0x800);
        f.flags = static_cast<std::uint8_t>((ext ? kFrameExtended : 0) |
                                            (rng() % 2 ? kFrameRx : 0) |
                                            (rng() % 2 ? kFrameChannel1 : 0));
        if (rng() % 2) {
            // These two flags are set only together with kFrameFd, because a classic frame has no
            // such bits to carry them through a file.
            f.flags |= kFrameFd | (rng() % 2 ? kFrameBrs : 0) |
                       (rng() % 2 ? kFrameEsi : 0);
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
        // Must stop the test when it fails, because the loop below indexes both lists by the same
        // i.
        ASSERT_EQ(out.frames.size(), in.frames.size());
        // Absolute time stamps survive ASC too (its date and event times carry them).
        for (std::size_t i = 0; i < in.frames.size(); ++i) {
            const TraceFrame& a = in.frames[i];
            const TraceFrame& b = out.frames[i];
            ASSERT_EQ(b.timestampMicros, a.timestampMicros) << formatName(format) << i;
            ASSERT_EQ(b.identifier, a.identifier) << formatName(format) << i;
            ASSERT_EQ(b.flags, a.flags) << formatName(format) << i;
            ASSERT_EQ(bytesOf(b), bytesOf(a)) << formatName(format) << i;
        }
    }
}

// Counts the length up while copying, which relies on a new frame starting at length 0. The bytes
// must fit the frame's data array. A wide identifier does not get the extended flag by itself; the
// caller passes it in flags.
TraceFrame frameOf(std::uint64_t ts, std::uint32_t id, std::vector<std::uint8_t> bytes,
                   std::uint8_t flags = kFrameRx) {
    TraceFrame f;
    f.timestampMicros = ts;
    f.identifier = id;
    f.flags = flags;
    for (std::uint8_t b : bytes) f.data[f.length++] = b;
    return f;
}

TEST(TraceInterchangeTest, EmptyCandumpFrameIsNotWrittenAsTheNoAnswerMarker) {
    Trace in;
    // The first line has nothing after "#", which is a valid frame of length 0 in candump.
    ASSERT_TRUE(readCandump("(1.000000) can0 123#\n(2.000000) can0 124#11\n", in).ok);
    ASSERT_EQ(in.frames.size(), 2u);
    EXPECT_EQ(in.frames[0].length, 0);
    EXPECT_EQ(misfitFor(TraceFormat::project, in.frames[0]), Misfit::noData);
    EXPECT_EQ(checkWrite(TraceFormat::project, in).noData, 1u);

    const std::string text = writeTrace(TraceFormat::project, in);
    // Only the second frame is written. In the project format an entry without data stands for a
    // missing answer, so writing the first one would turn a real frame into something else on the
    // next read.
    EXPECT_EQ(text, std::string(kHeaderCan) + "\n124/2000000/11/////\n");
    Trace back;
    ASSERT_TRUE(readTrace(TraceFormat::project, text, back).ok);
    ASSERT_EQ(back.frames.size(), 1u);
    EXPECT_FALSE(back.frames[0].isNoAnswer());

    // The other formats hold it.
    for (TraceFormat format : {TraceFormat::candump, TraceFormat::asc}) {
        EXPECT_EQ(checkWrite(format, in).leftOut(), 0u) << formatName(format);
        // back still holds the frame of the project read, and then those of the round before. The
        // counts of exactly 2 hold only because a read replaces the frames and does not append.
        ASSERT_TRUE(readTrace(format, writeTrace(format, in), back).ok) << formatName(format);
        ASSERT_EQ(back.frames.size(), 2u) << formatName(format);
        EXPECT_EQ(back.frames[0].length, 0) << formatName(format);
    }
}

TEST(TraceInterchangeTest, WritersLeaveOutWhatTheirFormatCannotHold) {
    // The rows stand on both sides of each limit. For candump 0x1FFFFFFF is the last identifier
    // that fits; the next bit, 0x20000000, marks an error frame there, so such a frame would be
    // skipped when read back. The project format takes all 32 bits but limits the time stamp, and
    // one above kMaxTimestampMicros still fits the unsigned field.
    const struct {
        const char* name;
        TraceFormat format;
        TraceFrame frame;
        Misfit misfit;
    } cases[] = {
        {"project, no data", TraceFormat::project, frameOf(1, 0x123, {}), Misfit::noData},
        {"project, 32-bit identifier", TraceFormat::project, frameOf(1, 0xFFFFFFFF, {1}),
         Misfit::none},
        {"project, largest time stamp", TraceFormat::project, frameOf(kMaxTimestampMicros, 1, {1}),
         Misfit::none},
        {"project, time stamp above it", TraceFormat::project,
         frameOf(kMaxTimestampMicros + 1, 1, {1}), Misfit::lateTimestamp},
        {"candump, 29-bit identifier", TraceFormat::candump, frameOf(1, 0x1FFFFFFF, {1}),
         Misfit::none},
        {"candump, identifier above 29 bits", TraceFormat::candump, frameOf(1, 0x20000000, {1}),
         Misfit::wideIdentifier},
        {"candump, largest time stamp", TraceFormat::candump, frameOf(UINT64_MAX, 1, {1}),
         Misfit::none},
        {"candump, no data", TraceFormat::candump, frameOf(1, 1, {}), Misfit::none},
        {"asc, identifier above 29 bits", TraceFormat::asc, frameOf(1, 0xC0000000, {1}),
         Misfit::wideIdentifier},
        {"asc, no data", TraceFormat::asc, frameOf(1, 1, {}), Misfit::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(misfitFor(c.format, c.frame), c.misfit) << c.name;
        // Written beside a frame every format holds, the file reads back with exactly the frames
        // the format holds.
        Trace in;
        // The plain frame comes first, so its survival shows that leaving out the second does not
        // harm its neighbour.
        in.frames = {frameOf(5, 0x100, {0xAB}), c.frame};
        const WriteCheck check = checkWrite(c.format, in);
        EXPECT_EQ(check.leftOut(), c.misfit == Misfit::none ? 0u : 1u) << c.name;
        Trace back;
        const ReadResult r = readTrace(c.format, writeTrace(c.format, in), back);
        ASSERT_TRUE(r.ok) << c.name << ": line " << r.line << ": " << r.message;
        ASSERT_EQ(back.frames.size(), c.misfit == Misfit::none ? 2u : 1u) << c.name;
        EXPECT_EQ(back.frames[0].identifier, 0x100u) << c.name;
        if (c.misfit == Misfit::none) {
            EXPECT_EQ(back.frames[1].identifier, c.frame.identifier) << c.name;
            EXPECT_EQ(bytesOf(back.frames[1]), bytesOf(c.frame)) << c.name;
            // In the ASC rows the second frame's stamp, 1, lies before the first one's 5, so times
            // are left out of this comparison. RandomFramesSurviveEachFormat compares ASC times,
            // with stamps that never go back.
            if (c.format != TraceFormat::asc) {
                EXPECT_EQ(back.frames[1].timestampMicros, c.frame.timestampMicros) << c.name;
            }
        }
    }
}

TEST(TraceInterchangeTest, WriteCheckNamesWhatAFormatHasNoFieldFor) {
    Trace in;
    // Each of the first four frames has one property that the project format has no field for, and
    // the fifth has none. The identifier 5 fits 11 bits, so its value alone does not show that the
    // frame is extended.
    in.frames = {frameOf(1, 0x123, {1}, kFrameChannel1 | kFrameRx),
                 frameOf(2, 0x124, {1}),  // sent
                 frameOf(3, 0x125, {1}, kFrameRx | kFrameFd),
                 frameOf(4, 0x5, {1}, kFrameRx | kFrameExtended),
                 frameOf(5, 0x126, {1})};
    // frameOf marks frames as received unless told otherwise; without kFrameRx a frame counts as
    // sent.
    in.frames[1].flags = 0;
    const WriteCheck project = checkWrite(TraceFormat::project, in);
    EXPECT_EQ(project.channel1, 1u);
    EXPECT_EQ(project.sent, 1u);
    EXPECT_EQ(project.fd, 1u);
    EXPECT_EQ(project.shortExtended, 1u);
    EXPECT_EQ(project.linFields, 0u);
    // Losing a property is not the same as losing the frame: all five are still written, so this
    // count stays 0 while the ones above do not.
    EXPECT_EQ(project.leftOut(), 0u);
    // Set only after the project check, which expects 0 here. From now on each frame counts for
    // LIN fields, hence 5, while channel, direction, FD and extended marks are kept by both
    // formats.
    in.isLin = true;
    for (TraceFormat format : {TraceFormat::candump, TraceFormat::asc}) {
        const WriteCheck c = checkWrite(format, in);
        EXPECT_EQ(c.linFields, 5u) << formatName(format);
        EXPECT_EQ(c.channel1 + c.sent + c.fd + c.shortExtended, 0u) << formatName(format);
    }
}

TEST(TraceInterchangeTest, TextOfAnotherFormatIsAnErrorNamingTheFormatTried) {
    const std::string candump = "(1.000000) can0 123#11\n(2.000000) can0 124#22\n";
    const std::string asc =
        "date Tue Nov 14 10:13:20.000 pm 2023\nbase hex  timestamps absolute\n"
        "   0.001000 1  123             Rx   d 1 11\n";
    const std::string project = std::string(kHeaderCan) + "\n1A3/1000/11 22/////\n";
    // For a row that reads, the message is empty, and since an empty text is found in any string,
    // only ok and line are really tested there.
    const struct {
        const char* name;
        TraceFormat tried;
        std::string text;
        std::size_t line;  // 0: reads
        const char* message;
    } cases[] = {
        {"candump as asc", TraceFormat::asc, candump, 1, "not an ASC file"},
        {"project as asc", TraceFormat::asc, project, 1, "not an ASC file"},
        {"candump as project", TraceFormat::project, candump, 1, "not a project trace file"},
        {"asc as project", TraceFormat::project, asc, 1, "not a project trace file"},
        {"asc as candump", TraceFormat::candump, asc, 1, "not a candump log"},
        {"project as candump", TraceFormat::candump, project, 1, "not a candump log"},
        {"blank lines first", TraceFormat::asc, "\n  \n" + candump, 3, "not an ASC file"},
        {"bad candump line after a good one", TraceFormat::candump,
         "(1.0) can0 123#11\n(x) can0 1#\n", 2, "time stamp '(x)'"},
        {"empty text", TraceFormat::asc, "", 0, ""},
        {"blank lines only", TraceFormat::project, "\n \n", 0, ""},
        {"asc header only", TraceFormat::asc, "date x\nbase hex\nBegin Triggerblock\n", 0, ""},
        {"asc with unknown lines among frames", TraceFormat::asc, asc + "what is this\n", 0, ""},
        {"project header only", TraceFormat::project, project.substr(0, kHeaderCan.size() + 1), 0,
         ""},
    };
    for (const auto& c : cases) {
        Trace t;
        const ReadResult r = readTrace(c.tried, c.text, t);
        EXPECT_EQ(r.ok, c.line == 0) << c.name << ": " << r.message;
        EXPECT_EQ(r.line, c.line) << c.name;
        EXPECT_NE(r.message.find(c.message), std::string::npos) << c.name << ": " << r.message;
    }
    // The application's load of a dropped file says "file is corrupted" for it.
    const LoadResult loaded = isolateLoadData(candump);
    EXPECT_EQ(loaded.status, LoadStatus::corrupted);
    EXPECT_EQ(loaded.detail.line, 1u);
}

TEST(TraceInterchangeTest, AscTimestampsRelativeCountFromTheEventBefore) {
    // With relative times each event adds to the one before, frame or not: 1000 + 500 + 250 + 2000
    // gives 3750 for the last frame. Leaving the statistic or the error frame out of the sum would
    // make it too early. With absolute times the same line is simply 2000.
    const std::string events =
        "   0.000000 Start of measurement\n"
        "   0.001000 1  123             Rx   d 1 11\n"
        "   0.000500 1  Statistic: D 0 R 0 XD 0 XR 0 E 0 O 0 B 0.00%\n"
        "   0.000250 1  ErrorFrame\n"
        "   0.002000 2  1ABx            Tx   d 2 AA BB\n";
    const struct {
        const char* base;
        std::vector<std::uint64_t> times;
    } cases[] = {
        {"base hex  timestamps relative\n", {1000, 3750}},
        {"BASE HEX TIMESTAMPS RELATIVE\n", {1000, 3750}},
        {"base hex  timestamps absolute\n", {1000, 2000}},
        {"base hex\n", {1000, 2000}},  // absolute is the default
    };
    for (const auto& c : cases) {
        Trace t;
        const ReadResult r = readAsc(std::string(c.base) + events, t);
        ASSERT_TRUE(r.ok) << c.base << r.message;
        std::vector<std::uint64_t> times;
        for (const auto& f : t.frames) times.push_back(f.timestampMicros);
        EXPECT_EQ(times, c.times) << c.base;
        EXPECT_EQ(t.skipped, 1u) << c.base;
    }
    Trace t;
    // An unknown word after "timestamps" is an error and not taken as absolute, since a wrong
    // guess would shift the frames without notice.
    const ReadResult r = readAsc("base hex timestamps sideways\n" + events, t);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, 1u);
    const ReadResult sum = readAsc(
        "base hex timestamps relative\n"
        "18446744073709.551615 1  123 Rx d 1 11\n"
        "0.000001 1  123 Rx d 1 11\n",
        t);
    EXPECT_FALSE(sum.ok);
    EXPECT_EQ(sum.line, 3u);
}

TEST(TraceInterchangeTest, AscDateGivesTheStartOfMeasurement) {
    const std::string frame = "   0.250000 1  123             Rx   d 1 11\n";
    // 2023-11-14 22:13:20 UTC is 1700000000 s.
    constexpr std::uint64_t k = 1'700'000'000'000'000ULL;
    // The frame lies 0.25 s after the date, so 250000 is added throughout. The third row has half
    // a second in its date, giving 750000. "12:00:00 am" is midnight, 80000 s before 22:13:20. The
    // row with "Di Dez" uses German names and falls 30 days later, 2592000 s; its weekday does not
    // fit that date, which is not checked.
    const struct {
        const char* header;
        std::uint64_t time;  // of the frame
        bool fromStart;
    } cases[] = {
        {"date Tue Nov 14 10:13:20.000 pm 2023\n", k + 250'000, false},
        {"date Tue Nov 14 10:13:20 PM 2023\n", k + 250'000, false},
        {"date Tue Nov 14 22:13:20.5 2023\n", k + 750'000, false},
        {"date Tue Nov 14 12:00:00.000 am 2023\n", k - 80'000'000'000 + 250'000, false},
        {"date Di Dez 14 22:13:20.000 2023\n", k + 2'592'000'000'000 + 250'000, false},
        // The trigger block's date wins over the file's (python-can dates the file when written).
        {"date Wed Jan 01 01:00:00.000 am 2025\n"
         "Begin Triggerblock Tue Nov 14 10:13:20.001 pm 2023\n",
         k + 251'000, false},
        {"date sometime\n", 250'000, true},
        {"", 250'000, true},
    };
    for (const auto& c : cases) {
        Trace t;
        const ReadResult r = readAsc(std::string(c.header) + "base hex\n" + frame, t);
        ASSERT_TRUE(r.ok) << c.header << r.message;
        ASSERT_EQ(t.frames.size(), 1u) << c.header;
        EXPECT_EQ(t.frames[0].timestampMicros, c.time) << c.header;
        // When no date can be read the load still succeeds, and the flag tells the caller that the
        // times count from the start of the measurement and are not clock times.
        EXPECT_EQ(t.timesFromStart, c.fromStart) << c.header;
    }
}

TEST(TraceInterchangeTest, LoneCarriageReturnEndsALine) {
    const struct {
        TraceFormat format;
        std::vector<std::string> lines;
    } cases[] = {
        {TraceFormat::candump, {"(1.000000) can0 123#11", "(2.000000) can1 124#2233 T"}},
        {TraceFormat::asc,
         {"base hex  timestamps absolute", "   0.001000 1  123 Rx d 1 11",
          "   0.002000 2  124 Tx d 2 22 33"}},
        {TraceFormat::project,
         {std::string(kHeaderCan), "123/1000/11/////", "124/2000/22 33/////"}},
    };
    for (const auto& c : cases) {
        std::vector<std::uint32_t> firstIds;
        // The same lines must give the same frames with each of the three line ends, so CR LF may
        // not count as two ends that spoil a line or its number.
        for (const char* end : {"\n", "\r\n", "\r"}) {
            std::string text;
            for (const std::string& l : c.lines) text += l + end;
            Trace t;
            const ReadResult r = readTrace(c.format, text, t);
            ASSERT_TRUE(r.ok) << formatName(c.format) << " line " << r.line << ": " << r.message;
            ASSERT_EQ(t.frames.size(), 2u) << formatName(c.format);
            EXPECT_EQ(t.frames[1].identifier, 0x124u) << formatName(c.format);
            EXPECT_EQ(bytesOf(t.frames[1]), (std::vector<std::uint8_t>{0x22, 0x33}))
                << formatName(c.format);
        }
        // Line numbers count lines ended by a carriage return alone.
        std::string text;
        for (const std::string& l : c.lines) text += l + "\r";
        text += "zz/zz zz\r";
        Trace t;
        const ReadResult r = readTrace(c.format, text, t);
        if (c.format != TraceFormat::asc) {  // ASC passes unknown lines over
            EXPECT_FALSE(r.ok) << formatName(c.format);
            EXPECT_EQ(r.line, c.lines.size() + 1) << formatName(c.format);
        }
    }
    Trace lin;
    // The header decides whether the trace is LIN, so it has to be recognised when a carriage
    // return alone ends it.
    ASSERT_TRUE(
        readTrace(TraceFormat::project, std::string(kHeaderLin) + "\r3D/1/01/////\r", lin).ok);
    EXPECT_TRUE(lin.isLin);
}

TEST(TraceInterchangeTest, NumbersThatDoNotFitAreRefusedNotWrapped) {
    const std::string head = std::string(kHeaderCan) + "\n";
    // The values lie just above a limit or far beyond it. 18446744073709.551616 s is 2^64
    // microseconds, one too many. A DLC is read as hex, so "10" is 16 and above F. The long runs
    // of nines do not even fit 64 bits and must still be reported as too large, not as some
    // wrapped number that looks valid.
    const struct {
        TraceFormat format;
        std::string text;
        std::size_t line;
        const char* message;
    } cases[] = {
        {TraceFormat::candump, "(1.0) can0 123#11\n(1.0) can0 C0000000#11\n", 2,
         "identifier 'C0000000' does not fit 29 bits"},
        {TraceFormat::candump, "(1.0) can0 40000000#11\n", 1, "does not fit 29 bits"},
        {TraceFormat::candump, "(1.0) can0 100000000#11\n", 1, "has more than 8 digits"},
        {TraceFormat::candump, "(1.0) can0 800#11\n", 1, "'800' does not fit 11 bits"},
        {TraceFormat::candump, "(18446744073709.551616) can0 123#11\n", 1,
         "does not fit 64 bits of microseconds"},
        {TraceFormat::asc, "   0.1 1  20000000x Rx d 1 11\n", 1,
         "'20000000x' does not fit 29 bits"},
        {TraceFormat::asc, "   0.1 1  800 Rx d 1 11\n", 1, "'800' does not fit 11 bits"},
        {TraceFormat::asc, "   0.1 1  123 Rx d 1 100\n", 1, "'100' does not fit a byte"},
        {TraceFormat::asc, "   0.1 1  123 Rx d 10 11\n", 1, "DLC '10' is above F"},
        {TraceFormat::asc, "   0.1 CANFD 1 Rx 123 1 0 10 8 11\n", 1, "DLC '10' is above F"},
        {TraceFormat::asc, "   0.1 CANFD 1 Rx 123 1 0 f 99999999999999999999999 11\n", 1,
         "is above 64"},
        {TraceFormat::asc, "18446744073709.551616 1  123 Rx d 1 11\n", 1,
         "does not fit 64 bits of microseconds"},
        {TraceFormat::project, head + "100000000/10/11/////\n", 2,
         "identifier '100000000' does not fit 32 bits"},
        {TraceFormat::project, head + "1/9223372036854775808/11/////\n", 2,
         "time stamp '9223372036854775808' is above 9223372036854775807"},
        {TraceFormat::project, head + "1/99999999999999999999999/11/////\n", 2, "is above"},
        {TraceFormat::project, head + "1/10/11 1FF/////\n", 2,
         "data byte '1FF' does not fit a byte"},
        {TraceFormat::project, head + "1/10/11 G1/////\n", 2, "data byte 'G1' is not hexadecimal"},
    };
    for (const auto& c : cases) {
        Trace t;
        const ReadResult r = readTrace(c.format, c.text, t);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.line, c.line) << c.text;
        EXPECT_NE(r.message.find(c.message), std::string::npos) << c.text << ": " << r.message;
        // Also in the rows where a good candump line comes first, nothing of the text is kept.
        EXPECT_TRUE(t.frames.empty()) << c.text;
    }
    // The largest values that fit still read.
    Trace t;
    ASSERT_TRUE(readCandump("(18446744073709.551615) can0 1FFFFFFF#11\n(1.0) can0 7FF#\n", t).ok);
    EXPECT_EQ(t.frames[0].timestampMicros, UINT64_MAX);
    EXPECT_EQ(t.frames[0].identifier, 0x1FFFFFFFu);
    EXPECT_EQ(t.frames[1].identifier, 0x7FFu);
    // The identifier has bit 0x20000000 set, which makes it an error frame, so it is skipped and
    // not refused. By contrast 40000000 in the table above is an error. The count is 1 for this
    // read alone, although t was used before.
    ASSERT_TRUE(readCandump("(1.0) can0 3FFFFFFF#11\n", t).ok);  // an error frame
    EXPECT_EQ(t.skipped, 1u);
    ASSERT_TRUE(
        readTrace(TraceFormat::project, head + "FFFFFFFF/9223372036854775807/FF/////\n", t).ok);
    EXPECT_EQ(t.frames[0].identifier, 0xFFFFFFFFu);
    // The time in the text, 9223372036854775807, is the largest signed 64-bit number. The
    // identifier fills all 32 bits, which neither candump nor ASC could hold.
    EXPECT_EQ(t.frames[0].timestampMicros, kMaxTimestampMicros);
}

TEST(TraceInterchangeTest, LongTokensAreCutInMessages) {
    // G is not a hex digit, a decimal digit or a keyword, so the token is wrong wherever it is
    // placed. Its size shows at once if a message copies it whole.
    const std::string longToken(1'000'000, 'G');
    const std::string head = std::string(kHeaderCan) + "\n";
    // Puts the token into one field after another, because each field makes its own message and
    // each has to shorten what it quotes.
    const struct {
        TraceFormat format;
        std::string text;
    } cases[] = {
        {TraceFormat::candump, "(1.0) can0 " + longToken + "#11\n"},
        {TraceFormat::candump, "(1.0) " + longToken + " 123#11\n"},
        {TraceFormat::candump, "(" + longToken + ") can0 123#11\n"},
        {TraceFormat::candump, "(1.0) can0 123#11 " + longToken + "\n"},
        {TraceFormat::candump, "(1.0) can0 123#" + longToken + "G\n"},
        {TraceFormat::asc, "   0.1 1  " + longToken + " Rx d 1 11\n"},
        {TraceFormat::asc, "   0.1 1  123 Rx " + longToken + " 1 11\n"},
        {TraceFormat::asc, "   0.1 1  123 Rx d " + longToken + " 11\n"},
        {TraceFormat::asc, "   0.1 1  123 Rx d 1 " + longToken + "\n"},
        {TraceFormat::asc, "base hex timestamps " + longToken + "\n"},
        {TraceFormat::project, head + longToken + "/10/11/////\n"},
        {TraceFormat::project, head + "1/" + longToken + "/11/////\n"},
        {TraceFormat::project, head + "1/10/" + longToken + "/////\n"},
    };
    for (const auto& c : cases) {
        Trace t;
        const ReadResult r = readTrace(c.format, c.text, t);
        ASSERT_FALSE(r.ok) << formatName(c.format) << ": " << c.text.substr(0, 60);
        // The limit covers the whole message, so the quoted part has to be cut well below that.
        // The output on failure is cut as well, or a single failing row would print a million
        // characters.
        EXPECT_LT(r.message.size(), 200u)
            << formatName(c.format) << ": " << r.message.substr(0, 200);
        // The dots stand inside the closing quote, so a reader of the message can tell a shortened
        // token from one that really ends there.
        EXPECT_NE(r.message.find("GGG...'"), std::string::npos)
            << formatName(c.format) << ": " << r.message.substr(0, 200);
    }
}

}  // namespace
}  // namespace brenox::trace
