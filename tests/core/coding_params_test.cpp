/*
 * Checks the path of diagnostic coding data in both directions. Field names carry their bit sizes,
 * and with them memory bytes are split into parameters and packed again, lowest bit first.
 * Parameters can be edited, stored as a JSON text, and turned into read and write commands for a
 * diagnostic target. Replies are classified and stripped of their header, and the screen state
 * collects them until a read is complete. The expected sizes and byte orders must stay in step
 * across these stages.
 */
#include "brenox/diag/coding_params.h"

#include <gtest/gtest.h>

#include <random>

#include "brenox/settings/keys.h"
#include "protocol_test_util.h"

using namespace brenox::diag;
using Bytes = std::vector<std::uint8_t>;

// The digits after the last _sig give the size. Without them, or with 0 or 65, it falls back to 8
// bits.
TEST(CodingParams, SignalSizeFromName) {
    struct Case {
        const char* name;
        int bits;
    } cases[] = {{"Byte00_sig8:", 8}, {"A_sig4:", 4},     {"C_sig16:", 16},
                 {"W_sig32:", 32},    {"no size", 8},     {"Z_sig0:", 8},
                 {"Big_sig65:", 8},   {"odd_sig12:", 12}, {"x_sig3_sig5:", 5}};
    for (const auto& c : cases) EXPECT_EQ(signalSize(c.name), c.bits) << c.name;
}

TEST(CodingParams, FieldsDecodeAndPackLittleEndian) {
    // In the third case C5 A7 is split into 6, 4 and 6 bits. The low six bits of C5 are 5; b joins
    // its remaining bits 11 with the low two bits of A7, also 11, to F; A7 shifted right by 2
    // leaves 0x29.
    struct Case {
        std::vector<std::string> names;
        Bytes memory;
        std::vector<std::uint64_t> values;
    } cases[] = {
        {{"A_sig4:", "B_sig4:", "C_sig16:"}, {0x21, 0x34, 0x12}, {1, 2, 0x1234}},
        {{"W_sig32:", "b_sig8:"}, {0x78, 0x56, 0x34, 0x12, 0xFF}, {0x12345678, 0xFF}},
        // A field across a byte boundary takes its high bits from the next byte.
        {{"a_sig6:", "b_sig4:", "c_sig6:"}, {0xC5, 0xA7}, {0x05, 0xF, 0x29}},
        {{"a_sig1:", "b_sig7:"}, {0x03}, {1, 1}},
    };
    for (const auto& c : cases) {
        // decodeParameters can append names to the list it is given, so it works on a copy.
        auto names = c.names;
        auto params = decodeParameters(names, c.memory);
        ASSERT_EQ(params.size(), c.values.size());
        for (std::size_t i = 0; i < params.size(); ++i)
            EXPECT_EQ(params[i].valueParameterDiagnose, c.values[i]) << c.names[i];
        EXPECT_EQ(packParameters(params), c.memory);
    }
}

TEST(CodingParams, PackingMatchesABitByBitReference) {
    // The seed differs from run to run but is printed on failure; setting BRENOX_SEED to it
    // repeats the same rounds.
    std::random_device rd;
    unsigned seed =
        std::getenv("BRENOX_SEED") ? unsigned(std::atoi(std::getenv("BRENOX_SEED"))) : rd();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    for (int round = 0; round < 200; ++round) {
        std::vector<DiagnoseParamerClass> params;
        std::vector<int> bits;  // reference: one entry per bit, LSB first
        for (int i = 0, n = 1 + int(rng() % 12); i < n; ++i) {
            int size = 1 + int(rng() % 32);
            std::uint64_t v = rng() & maxValueOf(size);
            params.push_back({"p" + std::to_string(i) + "_sig" + std::to_string(size) + ":", v});
            for (int b = 0; b < size; ++b) bits.push_back(int(v >> b & 1));
        }
        Bytes packed = packParameters(params);
        // Bits are rounded up to whole bytes, so 13 bits take 2. The padding must not come back as
        // an extra parameter, which the size check after decoding covers.
        ASSERT_EQ(packed.size(), (bits.size() + 7) / 8);
        for (std::size_t b = 0; b < bits.size(); ++b)
            ASSERT_EQ(packed[b / 8] >> (b % 8) & 1, bits[b]);
        std::vector<std::string> names;
        for (auto& p : params) names.push_back(p.titelParameterDiagnose);
        auto back = decodeParameters(names, packed);
        ASSERT_EQ(back.size(), params.size());
        for (std::size_t i = 0; i < back.size(); ++i)
            EXPECT_EQ(back[i].valueParameterDiagnose, params[i].valueParameterDiagnose);
    }
}

// The two spare bytes add two names, numbered by their place in the list and not by byte offset:
// the third byte is Byte01 because it becomes parameter 1.
TEST(CodingParams, BytesBeyondTheNamesBecomeByteParameters) {
    std::vector<std::string> names{"A_sig16:"};
    auto p = decodeParameters(names, Bytes{1, 2, 3, 4});
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[1].titelParameterDiagnose, "Byte01_sig8:");
    EXPECT_EQ(p[2].valueParameterDiagnose, 4u);
    EXPECT_EQ(names.size(), 3u);
    // A field reaching past the memory is not read.
    std::vector<std::string> wide{"a_sig8:", "b_sig32:"};
    // The two fields need 40 bits and the memory has 24, so decoding stops after the first. The
    // two bytes left over do not become byte parameters.
    EXPECT_EQ(decodeParameters(wide, Bytes{1, 2, 3}).size(), 1u);
}

// Too large a number is clamped, even with more digits than 64 bits can hold. Text that is not a
// number gives 0 and is not reported as clamped.
TEST(CodingParams, EditedValuesClampToTheField) {
    struct Case {
        const char* text;
        bool hex;
        int bits;
        std::uint64_t value;
        bool clamped;
    } cases[] = {{"300", false, 8, 255, true},
                 {"FF", true, 8, 255, false},
                 {"1FF", true, 8, 255, true},
                 {"", false, 8, 0, false},
                 {"12x", false, 8, 0, false},
                 {"9", false, 3, 7, true},
                 {"99999999999999999999999", false, 16, 0xFFFF, true}};
    for (const auto& c : cases) {
        auto e = editValue(c.text, c.hex, c.bits);
        EXPECT_EQ(e.value, c.value) << c.text;
        EXPECT_EQ(e.clamped, c.clamped) << c.text;
    }
}

TEST(CodingParams, FileRoundTripAndDefaults) {
    CodingFile f = newCodingFile(true);
    ASSERT_EQ(f.data.size(), 50u);
    EXPECT_EQ(f.data[10].titelParameterDiagnose, "Byte0A_sig8:");
    EXPECT_EQ(newCodingFile(false).data[10].titelParameterDiagnose, "Byte10_sig8:");
    f.data[0].valueParameterDiagnose = 0x1F;
    std::string text = codingFileText(f);
    EXPECT_EQ(text.substr(0, 22), "{\n  \"ReadService\": \"\",");
    EXPECT_NE(text.find("\"Byte00_sig8:\": \"1F\""), std::string::npos);
    std::string error;
    auto back = parseCodingFile(text, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(codingFileText(*back), text);

    // Hex is assumed when the file does not state the form, so the text 12 becomes 0x12 = 18. The
    // data object is required, and broken JSON gives no result instead of an exception.
    auto minimal = parseCodingFile(R"({"LengthInBytes":"3","data":{"a_sig8:":"12"}})", error);
    ASSERT_TRUE(minimal);
    EXPECT_TRUE(minimal->hexFormat);
    EXPECT_EQ(minimal->packageLengthInBytes, "3");
    EXPECT_EQ(minimal->data[0].valueParameterDiagnose, 0x12u);
    EXPECT_FALSE(parseCodingFile(R"({"LengthInBytes":"3"})", error));
    EXPECT_FALSE(parseCodingFile("{\"data\":", error));
}

TEST(CodingParams, ReadAndWriteCommands) {
    IsoTpTarget t;
    t.requestIdentifier = "7E0";
    CodingFile f;
    f.readService = "22 01 00";
    f.data = {{"a_sig8:", 1}, {"b_sig8:", 2}, {"c_sig8:", 3}};
    EXPECT_EQ(readAllCommand(f, t).text, "SEND_MESSAGEchannel00003000007E022010000");
    EXPECT_EQ(readAllCommand(f, t).requestLength, 3u);
    f.action = "2a";
    EXPECT_EQ(readAllCommand(f, t).text, "READ_ALL002A0003000007E0220100");

    Bytes data{1, 2, 3};
    // Three bytes in packages of two make two commands. Each repeats the service 2E0100 unchanged,
    // and the length field includes it: 3 + 2 = 5, then 3 + 1 = 4. The action 2a is written in
    // capitals, padded to four digits.
    f.packageLengthInBytes = "2";
    auto w = writeAllCommands(f, "2E0100", data, t);
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].text, "WRITE_ALL002A0005000007E02E01000102");
    EXPECT_EQ(w[1].text, "WRITE_ALL002A0004000007E02E010003");
    f.action = "";
    f.packageLengthInBytes = "9";  // larger than the data: one package
    w = writeAllCommands(f, "2E0100", data, t);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].text, "SEND_MESSAGEchannel00006000007E02E0100010203");
    // A long write goes out in the long form the box segments.
    Bytes big(300, 0xAB);
    f.packageLengthInBytes = "";
    w = writeAllCommands(f, "2E0100", big, t);
    ASSERT_EQ(w.size(), 1u);
    // The length field is 3 + 300 = 303 = 0x12F. rfind with position 0 tests only whether the text
    // starts with this prefix.
    EXPECT_EQ(w[0].text.rfind("BIG_SEND_MESSAGEchannel0012F000007E02E0100ABAB", 0), 0u);
}

TEST(CodingParams, DiagnoseTargetFallsBackWithoutSeparator) {
    brenox::test::ScratchStore s;
    s.store.setString(brenox::settings::keys::kIsoTpTag, "0x7E0");
    EXPECT_EQ(diagnoseTarget(s.store).requestIdentifier, "02ED79AE");
    s.store.setString(brenox::settings::keys::kIsoTpTag, "0x7E0/0x7E8/0x7E1/0x7E9");
    EXPECT_EQ(diagnoseTarget(s.store).requestIdentifier, "7E0");
}

TEST(CodingParams, ResponsesClassified) {
    using K = ResponseAction::Kind;
    struct Case {
        Bytes payload;
        // Number of leading bytes cut from a positive reply before the rest becomes data; with 0
        // the whole reply is kept.
        std::size_t n;
        K kind;
        Bytes data;
        std::string negative;
    } cases[] = {
        {{0x62, 0xF1, 0x90, 0x41, 0x42}, 3, K::Positive, {0x41, 0x42}, ""},
        {{0x6E, 0x01, 0x00}, 3, K::Positive, {}, ""},
        {{0x50, 0x01}, 0, K::Positive, {0x50, 0x01}, ""},
        {{0x7F, 0x22, 0x31}, 3, K::Negative, {}, "22 31"},
        {{0x7F}, 0, K::None, {}, ""},
        {{0xF2, 0x41}, 0, K::Info, {0x41}, ""},
        {{0xF2}, 0, K::Info, {0xF2}, ""},
        {{0x51, 0x01}, 0, K::None, {}, ""},
        {{}, 0, K::None, {}, ""},
    };
    for (const auto& c : cases) {
        auto a = classifyResponse(c.payload, c.n);
        EXPECT_EQ(a.kind, c.kind);
        EXPECT_EQ(a.data, c.data);
        EXPECT_EQ(a.negative, c.negative);
    }
    // A positive reply carries the service number plus 0x40, and the payload gives it without that
    // offset: 0x62 - 0x40 = 0x22.
    EXPECT_EQ(classifyResponse(Bytes{0x62, 1}, 0).payload[0], 0x22);
    EXPECT_EQ(hexAsciiMessage(Bytes{0x41, 0x42}), "HEX : 41-42\nASCII: AB");
    EXPECT_EQ(hexAsciiMessage(Bytes{0x00, 0x85, 0xE9}), "HEX : 00-85-E9\nASCII: ..\xC3\xA9");
    EXPECT_EQ(negativeToast("22 31"), "negativ response 22 31");
}

TEST(CodingParams, ReadCompletesWhenLengthReached) {
    StandartDiagnoseScreenState s;
    CodingFile f = newCodingFile(true);
    s.load(f);
    s.startReadAll();
    Bytes first{0x62, 0x01, 0x00};
    for (int i = 0; i < 30; ++i) first.push_back(std::uint8_t(i));
    EXPECT_FALSE(s.onResponse(first, 3));
    EXPECT_EQ(s.params().size(), 30u);
    // This reply repeats the three header bytes, which must be cut from it too, or they would sit
    // between bytes 29 and 30 of the data. The read is complete at 30 + 20 = 50 bytes, as many as
    // the loaded file describes.
    Bytes second{0x62, 0x01, 0x00};
    for (int i = 30; i < 50; ++i) second.push_back(std::uint8_t(i));
    EXPECT_TRUE(s.onResponse(second, 3));
    ASSERT_EQ(s.params().size(), 50u);
    EXPECT_EQ(s.params()[49].valueParameterDiagnose, 49u);
    EXPECT_FALSE(s.exceedsLength());
    EXPECT_TRUE(s.setValue(0, "1FF").clamped);
}
