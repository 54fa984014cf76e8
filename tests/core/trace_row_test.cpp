/*
 * Checks how one TraceFrame becomes the texts of a trace row. The time and LIN formatters are
 * tested on their own first, then makeTraceRow, which puts such texts into a row of string fields;
 * its result depends on the frame's flags, its data and the options passed in.
 */
#include "brenox/trace/trace_row.h"

#include <gtest/gtest.h>

#include <cstring>

namespace brenox::trace {
namespace {

// Sets the delta to the timestamp as well, so a test that needs a different delta must set it
// afterwards. The length grows with each byte from its initial zero, and the bytes must fit the
// frame's data array.
TraceFrame frameOf(std::uint32_t id, std::initializer_list<std::uint8_t> bytes,
                   std::uint64_t ts = 0, std::uint8_t flags = 0) {
    TraceFrame f;
    f.identifier = id;
    f.timestampMicros = ts;
    f.deltaMicros = static_cast<std::int64_t>(ts);
    f.flags = flags;
    for (std::uint8_t b : bytes) f.data[f.length++] = b;
    return f;
}

// The time is taken modulo one day of 86,400,000,000 us and brought into the positive range, so
// -100,000 becomes 23:59:59.900. The microsecond digits appear only when they are not zero.
TEST(TraceRowTest, TimeOfDayForms) {
    const struct {
        std::int64_t micros;
        const char* text;
    } cases[] = {
        {0, "00:00:00.000"},
        {1'500, "00:00:00.001500"},  // sub-millisecond part shows three more digits
        {3'723'004'000, "01:02:03.004"},
        {86'400'000'000 + 1'000, "00:00:00.001"},  // wraps at midnight
        {-100'000, "23:59:59.900"},                // a negative delta counts back from midnight
        {86'399'999'999, "23:59:59.999999"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatTimeOfDay(c.micros), c.text) << c.micros;
}

TEST(TraceRowTest, LinFieldTexts) {
    const struct {
        std::array<std::uint32_t, 6> lin;
        int baud;
        // The bit rate is 10,000,000 divided by the second value: 520 gives 19230.77. The third
        // text adds the first three values and one bit time at the nominal rate: 750 + 520 + 100 +
        // 52 = 1422. The fourth adds the next two values. The checksum has at least two hex
        // digits, and none when marked as missing.
        LinTexts expected;
    } cases[] = {
        {{750, 520, 100, 2000, 2000, 0x3C},
         19200,
         {"750us", "19230.77 (0.31%)", "1422us", "4000us", "3C"}},
        {{700, 500, 0, 0, 0, kLinNoChecksum},
         20000,
         {"700us", "20000.00 (0.00%)", "1250us", "0us", ""}},
        {{700, 530, 0, 1, 2, 0x5}, 19200, {"700us", "18867.92 (-3.32%)", "1282us", "3us", "05"}},
        // A zero L2 must not fault; a zero bit rate falls back to 19200.
        {{1, 0, 1, 0, 0, 0x100}, 0, {"1us", "Infinity (Infinity%)", "54us", "0us", "100"}},
    };
    for (const auto& c : cases) EXPECT_EQ(linFieldTexts(c.lin, c.baud), c.expected) << c.lin[1];
}

TEST(TraceRowTest, LiveRowFields) {
    TraceFrame f = frameOf(0x1A3, {0x11, 0x41, 0x00}, 3'723'004'500, kFrameRx | kFrameChannel1);
    f.deltaMicros = 100'000;
    f.messageIndex = 7;
    const TraceRow row = makeTraceRow(f, {});
    // The character text needs its length given, because it ends in a zero byte that would
    // otherwise cut the string short. The fields at the end stay empty since the LIN option is
    // off.
    const TraceRow expected = {"TRACEDATA",  "01:02:03.004500",
                               "0x1A3(RX1)", "11-41-00",
                               "7",          std::string("\x11-A-\0", 5),
                               "3",          "00:00:00.100",
                               "3723004500", "",
                               "",           "",
                               "",           ""};
    EXPECT_EQ(row, expected);
    // Without the receive flag a frame counts as sent, and a short identifier is filled up to two
    // digits.
    EXPECT_EQ(makeTraceRow(frameOf(0x5, {}, 0, 0), {})[field::kIdentifier], "0x05(TX0)");

    TraceFrame lin = frameOf(0x3D, {1}, 10, kFrameRx);
    lin.lin = {750, 520, 100, 2000, 2000, 0x3C};
    const TraceRow linRow = makeTraceRow(lin, {.lin = true, .linBaud = 19200});
    EXPECT_EQ(linRow[field::kLinBreak], "750us");
    EXPECT_EQ(linRow[field::kLinChecksum], "3C");
}

TEST(TraceRowTest, NoAnswerMarkerBlanksDataTexts) {
    TraceFrame f = frameOf(0x47, {}, 5, kFrameRx);
    // Copies the eight characters without the closing zero. The length is set separately because
    // frameOf counted no bytes.
    std::memcpy(f.data.data(), "NOANSWER", 8);
    f.length = 8;
    const TraceRow live = makeTraceRow(f, {});
    EXPECT_EQ(live[field::kDataHex], "");
    EXPECT_EQ(live[field::kDataChars], "N-O-A-N-S-W-E-R");  // the live view keeps the characters
    EXPECT_EQ(live[field::kLength], "8");

    // Replaces the receive flag instead of adding to it. For a frame from a file the characters
    // are blanked too, the tag changes, and the identifier loses its suffix.
    f.flags = kFrameFromFile;
    const TraceRow loaded = makeTraceRow(f, {});
    EXPECT_EQ(loaded[field::kTag], "TRACEDATALOCAL");
    EXPECT_EQ(loaded[field::kIdentifier], "0x47");
    EXPECT_EQ(loaded[field::kDataHex], "");
    EXPECT_EQ(loaded[field::kDataChars], "");
}

}  // namespace
}  // namespace brenox::trace
