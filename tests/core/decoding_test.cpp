/*
 * Checks the way from received bytes to shown values and back to send commands. Bytes go into a
 * padded DecodingBuffer, fields are cut from it by start bit and width, and the numbers become
 * hex, decimal or value table texts; encoding packs edited texts into the same bit layout. The
 * fast extractor is held against a slow bit by bit reference on random data, the rest against
 * small worked examples.
 */
#include "brenox/live/decoding.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

#include "live_test_util.h"
#include "test_util.h"

namespace brenox::live {
namespace {

// Takes bits from the lowest of each byte upwards, the first one becoming bit 0 of the result. For
// bytes 12 34, start 4 and width 12 this gives 1 from the high half of the first byte, then 34
// above it: 0x341.
std::uint64_t referenceField(std::span<const std::uint8_t> buf, std::uint32_t start,
                             std::uint32_t width) {
    std::uint64_t v = 0;
    // The limit of 64 keeps the shift below defined, as a 64-bit value may not be shifted by 64 or
    // more.
    for (std::uint32_t k = 0; k < width && k < 64; ++k) {
        const std::size_t bit = std::size_t{start} + k;
        // Bits past the end of the buffer read as zero, and the fast extractor has to agree.
        if (bit >= buf.size() * 8) break;
        if ((buf[bit / 8] >> (bit % 8)) & 1u) v |= std::uint64_t{1} << k;
    }
    return v;
}

TEST(Decoding, FastExtractorMatchesBitByBitReference) {
    const std::uint64_t seed = test::testSeed();
    // The seed is printed and repeated in the failure text, so a failing run can be told from its
    // log.
    std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
    std::mt19937_64 rng(seed);
    for (int round = 0; round < 20000; ++round) {
        std::vector<std::uint8_t> data(rng() % 65);
        for (auto& b : data) b = static_cast<std::uint8_t>(rng());
        const DecodingBuffer buf = makeDecodingBuffer(data, static_cast<std::int64_t>(rng() % 70));
        std::uint32_t bit = 0;
        // 560 bits are 70 bytes, more than the 64 a buffer holds at most, so late fields start or
        // end outside it. A width of 0 is drawn too and must give 0.
        while (bit < 560) {
            const auto width = static_cast<std::uint32_t>(rng() % 65);
            const db::FieldSpan f{bit, width};
            ASSERT_EQ(extractField(buf.span(), f), referenceField(buf.span(), bit, width))
                << "seed " << seed << " round " << round << " start " << bit << " width "
                << width << " size " << int(buf.size);
            // Gaps of 0 to 2 bits push the starts off byte borders.
            bit += width + static_cast<std::uint32_t>(rng() % 3);
        }
    }
}

TEST(Decoding, FieldsOfALayout) {
    // Each entry gives an id, a length in bytes and the field widths in bits; the fields lie one
    // behind the other from bit 0.
    auto model = test::makeModel({{0x10, 2, {4, 4, 8}}, {0x20, 2, {4, 12}}});
    const std::vector<std::uint8_t> a5 = {0xA5, 0x3C};
    const DecodingBuffer b = makeDecodingBuffer(a5, 2);
    EXPECT_EQ(b.size, 4);
    // m picks the message and j the field within it. The first field sits in the low half of a
    // byte, so A5 yields 5 and then A.
    struct Case {
        std::size_t m, j;
        std::uint64_t raw;
        std::string hex;
    } cases[] = {{0, 0, 5, "5"}, {0, 1, 10, "A"}, {0, 2, 60, "3C"}};
    for (const Case& c : cases) {
        const std::uint64_t v = fieldValue(*model, c.m, c.j, b.span());
        EXPECT_EQ(v, c.raw);
        EXPECT_EQ(displayValue(v, model->fieldPlans[c.m][c.j].width, true), c.hex);
    }
    const std::vector<std::uint8_t> d1234 = {0x12, 0x34};
    EXPECT_EQ(fieldValue(*model, 1, 1, makeDecodingBuffer(d1234, 2).span()), 0x341u);
}

// The size is the larger of the received and the model length, rounded up to a multiple of 4 and
// held to 64: 5 and 0 give 8, 64 and 99 give 64. A negative model length adds nothing, so 3 and -1
// give 4.
TEST(Decoding, BufferSizeAndShortFrames) {
    struct Case {
        std::size_t len;
        std::int64_t model;
        int size;
    } cases[] = {{2, 8, 8}, {8, 2, 8}, {5, 0, 8}, {0, 0, 0}, {12, 6, 12}, {64, 99, 64}, {3, -1, 4}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> d(c.len, 0xFF);
        const DecodingBuffer b = makeDecodingBuffer(d, c.model);
        EXPECT_EQ(b.size, c.size) << c.len << "/" << c.model;
        for (std::size_t i = c.len; i < b.size; ++i) EXPECT_EQ(b.bytes[i], 0);
    }
    // The eight letters at the front mark a missing answer. The size is then 8, whatever follows
    // them and whatever length the model asks for.
    const std::vector<std::uint8_t> noAnswer = {'N', 'O', 'A', 'N', 'S', 'W', 'E', 'R', 1, 2};
    const DecodingBuffer na = makeDecodingBuffer(noAnswer, 16);
    EXPECT_TRUE(na.noAnswer);
    EXPECT_EQ(na.size, 8);
}

// Hex texts are filled with zeros to one digit for every 4 bits, rounded up: 16 bits give 001F, 3
// bits a single digit. Decimal texts are not filled.
TEST(Decoding, DisplayFormsAndMask) {
    struct Case {
        std::uint64_t v;
        std::uint32_t width;
        bool hex;
        std::string text;
    } cases[] = {{7, 3, true, "7"}, {0x1F, 16, true, "001F"}, {0, 8, true, "00"},
                 {255, 8, false, "255"}, {0, 3, true, "0"}, {0xABCDEF01, 32, true, "ABCDEF01"}};
    for (const Case& c : cases) EXPECT_EQ(displayValue(c.v, c.width, c.hex), c.text);
    struct Mask {
        int w;
        std::uint64_t m;
    } masks[] = {{0, 0}, {1, 1}, {12, 0xFFF}, {63, 0x7FFFFFFFFFFFFFFF}, {64, 0x7FFFFFFFFFFFFFFF},
                 {70, 0x7FFFFFFFFFFFFFFF}};
    for (const Mask& m : masks) EXPECT_EQ(buildmask(m.w), m.m) << m.w;
}

TEST(Decoding, ValueTableTexts) {
    const auto tables = valueTablesFromJson(
        nlohmann::json::parse(R"({"Lamp":{"3":"ON","0":"OFF"}})"), false);
    EXPECT_EQ(valueText(tables, "Lamp", 3, 4, true), "ON");
    // A value without an entry falls back to its number in the chosen form; valueTableText below
    // instead returns the fallback text handed to it.
    EXPECT_EQ(valueText(tables, "Lamp", 5, 4, true), "5");
    EXPECT_EQ(valueTableText(tables, "Other", 1, "digit"), "digit");
    // With the flag set, the texts lie one level deeper, under logical_value.
    const auto lin = valueTablesFromJson(
        nlohmann::json::parse(R"({"S":{"logical_value":{"1":"set"},"physical_value":{}}})"), true);
    EXPECT_EQ(valueText(lin, "S", 1, 1, false), "set");
}

TEST(Decoding, EncodingAndResend) {
    auto model = test::makeModel({{0x1A3, 2, {4, 4, 8}}, {0x7DF, 6, {8, 8, 8, 8, 8, 8}}});
    const std::vector<std::string> edited = {"5", "A", "3C"};
    const SendTarget can{false, "channel1"};
    EXPECT_EQ(buildBisValueToString(*model, 0, edited, true, false, can), "A53C");
    // Behind the channel come the length in four hex digits, the id in eight, then the data: 0002,
    // 000001A3, A53C. The LIN command further down leaves the channel out.
    EXPECT_EQ(buildBisValueToString(*model, 0, edited, true, true, can),
              "SEND_MESSAGEchannel10002000001A3A53C");
    // The fourth text has no field to go to and must not disturb the result.
    const std::vector<std::string> dec = {"5", "10", "60", "junk"};
    EXPECT_EQ(buildBisValueToString(*model, 0, dec, false, false, can), "A53C");
    EXPECT_EQ(buildBisValueToString(*model, 0, edited, true, true, SendTarget{true, "x"}),
              "SEND_LIN_MESSAGE0002000001A3A53C");

    std::vector<std::uint8_t> six = {1, 2, 3, 4, 5, 6};
    DecodingBuffer b = makeDecodingBuffer(six, 6);
    // The old content does not matter here: 0 as last argument turns 2 into FF, all ones, and 1
    // clears the field. invertField does flip each bit, 01 to FE.
    toggleField(b.span(), model->fieldPlans[1][1], 0);
    EXPECT_EQ(b.bytes[1], 0xFF);
    toggleField(b.span(), model->fieldPlans[1][1], 1);
    EXPECT_EQ(b.bytes[1], 0x00);
    invertField(b.span(), model->fieldPlans[1][0]);
    EXPECT_EQ(b.bytes[0], 0xFE);
    // The length says 6, but the data runs over the whole padded buffer of 8 bytes, hence the two
    // zero bytes at the end.
    EXPECT_EQ(resendCommand(*model, 1, b.span(), SendTarget{}),
              "SEND_MESSAGEchannel00006000007DFFE0003040506" "0000");
}

TEST(Decoding, DataTexts) {
    // The first byte is a count, not data, so three bytes follow here. A lone 0 gives an empty
    // text.
    const std::vector<std::uint8_t> a = {3, 10, 255, 60};
    EXPECT_EQ(buildMessageDataString(a), "0A-FF-3C");
    const std::vector<std::uint8_t> none = {0};
    EXPECT_EQ(buildMessageDataString(none), "");
    const std::vector<std::uint8_t> na = {8, 'N', 'O', 'A', 'N', 'S', 'W', 'E', 'R'};
    EXPECT_EQ(buildMessageAsciiDataString(na), "");
    const std::vector<std::uint8_t> ab = {2, 'a', 'b'};
    EXPECT_EQ(buildMessageAsciiDataString(ab), "a-b");
    const std::vector<std::uint8_t> lying = {9, 1, 2};  // prefix larger than the bytes
    EXPECT_EQ(buildMessageDataString(lying), "01-02");
}

}  // namespace
}  // namespace brenox::live
