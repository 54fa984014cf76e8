/*
 * Checks the reading of DBC and LDF signal descriptions and the conversions built on them: payload
 * bytes to raw bits, raw bits to a physical number or text, and back again. The first tests use
 * small descriptions written in place with results worked out by hand. The later ones run over the
 * database folders with random payloads, first as a round trip through this code alone and then
 * against canmatrix, run as a Python child process. Those two share the list of databases and a
 * printed seed, so a failing run can be repeated.
 */
#include "brenox/db/physical_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "brenox/util/atomic_file.h"

namespace brenox::db {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Returns the single signal of a database that holds one message with one signal. EXPECT_EQ only
// records a wrong count and goes on, so at() is what stops an empty list, by throwing. The
// reference points into db, which must outlive it.
const PhysicalSignal& only(const PhysicalDatabase& db) {
    EXPECT_EQ(db.messages.size(), 1u);
    EXPECT_EQ(db.messages.at(0).signals.size(), 1u);
    return db.messages.at(0).signals.at(0);
}

// Wraps one signal definition in message 100 of 8 bytes. Statements passed in extra come after the
// blank line and must name message 100 and the signal as sg does, as "VAL_ 100 A ..." does for
// signal A.
std::string oneSignal(const std::string& sg, const std::string& extra = "") {
    return "BO_ 100 M: 8 ECU\n SG_ " + sg + " Vector__XXX\n\n" + extra;
}

// Worked by hand from the DBC bit numbering: Motorola start bits name the most significant bit,
// counted in the byte's own bit order (bit 7 of byte 0 is 7, bit 0 of byte 1 is 8).
TEST(PhysicalValues, HandWorkedByteOrderSignAndScaling) {
    struct Case {
        const char* signal;
        const char* extra;
        Bytes payload;
        double physical;
        const char* text;
    };
    // The float cases take their payload from the bits of 1.5f, which are 0x3FC00000. The
    // little-endian case stores them as 00 00 C0 3F and the Motorola case as 3F C0 00 00. The
    // second also scales: 1.5 * 2 + 1 = 4.
    float f = 1.5f;
    std::uint32_t fb;
    std::memcpy(&fb, &f, 4);
    // Three of the rows traced: 4|12@1 reads 30 12 as the word 0x1230 and drops the low four bits,
    // giving 0x123 = 291. 5|10@0 takes the low six bits of 0x2A (101010) and then the top four of
    // 0xC0 (1100), giving 1010101100 = 684. 0|16@1- reads 18 FC as 0xFC18 = -1000, and times 0.1
    // that is -100. The 64-bit row is above 2^53, so its double is rounded while the text must
    // still show each digit; the text therefore can't be made from the double.
    const Case cases[] = {
        {"A : 0|8@1+ (1,0) [0|0] \"\"", "", {0x12}, 18, "18"},
        {"A : 4|12@1+ (1,0) [0|0] \"\"", "", {0x30, 0x12}, 0x123, "291"},
        {"A : 7|16@0+ (1,0) [0|0] \"\"", "", {0x12, 0x34}, 0x1234, "4660"},
        {"A : 11|12@0+ (1,0) [0|0] \"\"", "", {0x00, 0x0A, 0xBC}, 0xABC, "2748"},
        {"A : 3|4@0+ (1,0) [0|0] \"\"", "", {0xA5}, 5, "5"},
        {"A : 23|24@0+ (1,0) [0|0] \"\"", "", {0, 0, 0x12, 0x34, 0x56}, 0x123456, "1193046"},
        // A Motorola field that starts mid-byte and ends mid-byte two bytes on.
        {"A : 5|10@0+ (1,0) [0|0] \"\"", "", {0x2A, 0xC0}, 0x2AC >> 0 & 0x3FF, "684"},
        {"A : 7|8@0- (0.5,-10) [-80|60] \"bar\"", "", {0xFF}, -10.5, "-10.5 bar"},
        {"A : 0|16@1- (0.1,0) [-3276.8|3276.7] \"Nm\"", "", {0x18, 0xFC}, -100, "-100 Nm"},
        {"A : 7|16@0- (1,0) [0|0] \"\"", "", {0x80, 0x00}, -32768, "-32768"},
        {"A : 8|8@1+ (0.75,-40) [-40|150] \"degC\"", "", {0, 100}, 35, "35 degC"},
        {"A : 0|2@1+ (1,0) [0|3] \"\"", "VAL_ 100 A 0 \"Off\" 1 \"On\" ;\n", {0x01}, 1, "On"},
        {"A : 0|64@1+ (1,0) [0|0] \"\"",
         "",
         {1, 2, 3, 4, 5, 6, 7, 8},
         static_cast<double>(0x0807060504030201ull),
         "578437695752307201"},
        {"A : 0|32@1- (1,0) [0|0] \"\"",
         "SIG_VALTYPE_ 100 A : 1;\n",
         {static_cast<std::uint8_t>(fb), static_cast<std::uint8_t>(fb >> 8),
          static_cast<std::uint8_t>(fb >> 16), static_cast<std::uint8_t>(fb >> 24)},
         1.5,
         "1.5"},
        {"A : 7|32@0- (2,1) [0|0] \"m\"",
         "SIG_VALTYPE_ 100 A : 1;\n",
         {static_cast<std::uint8_t>(fb >> 24), static_cast<std::uint8_t>(fb >> 16),
          static_cast<std::uint8_t>(fb >> 8), static_cast<std::uint8_t>(fb)},
         4,
         "4 m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        const PhysicalDatabase db = readDbcPhysical(oneSignal(c.signal, c.extra));
        // The reference stays valid for this pass only, because db is rebuilt for each case.
        const PhysicalSignal& s = only(db);
        // EXPECT_DOUBLE_EQ allows a few units in the last place, which factors such as 0.1 need
        // because they have no exact binary form.
        EXPECT_DOUBLE_EQ(physicalValue(s, c.payload), c.physical);
        EXPECT_EQ(physicalText(s, rawBits(s, c.payload)), c.text);
        // Writing the bits into an empty payload gives back exactly the signal's bytes.
        Bytes written(c.payload.size(), 0);
        // The comparison goes through rawBits and not over whole bytes, since the payload may hold
        // bits outside the signal. In 0xA5 the signal 3|4@0 covers only the 5, and the A belongs
        // to nobody.
        writeRawBits(s, rawBits(s, c.payload), written);
        EXPECT_EQ(rawBits(s, written), rawBits(s, c.payload));
    }
}

// Message 200 has one plain selector. Message 201 nests them: Leaf depends on Sub, and Sub itself
// depends on Top. The SG_MUL_VAL_ ranges take the place of the number after the m, so Leaf, marked
// m7, is also present for Sub = 6, and Wide, marked m0, for Top = 10 to 20.
TEST(PhysicalValues, SimpleAndExtendedMultiplexingChooseTheSignalsOfAFrame) {
    const PhysicalDatabase db = readDbcPhysical(
        "BO_ 200 Mux: 8 ECU\n"
        " SG_ Sel M : 0|8@1+ (1,0) [0|0] \"\" X\n"
        " SG_ A m1 : 8|8@1+ (1,0) [0|0] \"\" X\n"
        " SG_ B m2 : 8|8@1+ (2,0) [0|0] \"\" X\n"
        " SG_ Always : 16|8@1+ (1,0) [0|0] \"\" X\n"
        "\n"
        "BO_ 201 Ext: 8 ECU\n"
        " SG_ Top M : 0|8@1+ (1,0) [0|0] \"\" X\n"
        " SG_ Sub m3M : 8|8@1+ (1,0) [0|0] \"\" X\n"
        " SG_ Leaf m7 : 16|8@1+ (1,0) [0|0] \"\" X\n"
        " SG_ Wide m0 : 24|8@1+ (1,0) [0|0] \"\" X\n"
        "\n"
        "SG_MUL_VAL_ 201 Sub Top 3-3;\n"
        "SG_MUL_VAL_ 201 Leaf Sub 5-6, 7-7;\n"
        "SG_MUL_VAL_ 201 Wide Top 10-20;\n");
    // find gives a pointer into db, so both references live as long as db does.
    const PhysicalMessage& simple = *db.find(200);
    const PhysicalMessage& ext = *db.find(201);
    struct Case {
        const PhysicalMessage* m;
        const char* signal;
        Bytes payload;
        bool present;
    };
    // Presence has to be followed up the whole chain. For Leaf, {3, 6} gives Top = 3, so Sub is
    // present, and Sub = 6 lies in 5-6. {3, 4} fails at Sub, and {4, 6} fails at Top although the
    // byte of Sub would match.
    const Case cases[] = {
        {&simple, "A", {1, 9, 0}, true},       {&simple, "A", {2, 9, 0}, false},
        {&simple, "B", {2, 9, 0}, true},       {&simple, "Always", {7, 0, 0}, true},
        {&simple, "Sel", {7, 0, 0}, true},     {&ext, "Sub", {3, 6, 0, 0}, true},
        {&ext, "Leaf", {3, 6, 0, 0}, true},    {&ext, "Leaf", {3, 4, 0, 0}, false},
        {&ext, "Leaf", {4, 6, 0, 0}, false},  // its selector is absent itself
        {&ext, "Wide", {15, 0, 0, 0}, true},   {&ext, "Wide", {21, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.signal) + " payload[0]=" + std::to_string(c.payload[0]));
        const int i = c.m->signalIndex(c.signal);
        // A negative index means the name was not found. The assertion has to come before the
        // cast, which would turn -1 into a huge position.
        ASSERT_GE(i, 0);
        EXPECT_EQ(isPresent(*c.m, c.m->signals[static_cast<std::size_t>(i)], c.payload),
                  c.present);
    }
    // B is 9 * 2 = 18 while Sel is 2. A signal that is absent from this frame and a name that the
    // message does not have give the same answer, nullopt.
    EXPECT_EQ(physicalSignalValue(db, 200, "B", Bytes{2, 9, 0}), std::optional<double>(18));
    EXPECT_EQ(physicalSignalValue(db, 200, "B", Bytes{1, 9, 0}), std::nullopt);
    EXPECT_EQ(physicalSignalValue(db, 200, "Nope", Bytes{1, 9, 0}), std::nullopt);
}

// Which message a signal line belongs to: the open one, and only until another statement.
TEST(PhysicalValues, SignalLinesBelongToTheMessageTheyFollow) {
    // Traps for a reader that works line by line: the second BO_ 100 is dropped together with its
    // signal, which must not land in message 200 or in the first 100 either. The SG_ and BO_ lines
    // inside the quoted comment are text. The CM_ statement also closes message 300, so
    // AfterTheComment belongs to no message.
    const PhysicalDatabase db = readDbcPhysical(
        "BO_ 100 A: 8 ECU\n"
        " SG_ A1 : 0|8@1+ (1,0) [0|0] \"\" X\n"
        " SG_ A2 : 8|8@1+ (1,0) [0|0] \"\" X\n"
        "BO_ 200 Empty: 8 ECU\n"
        "BO_ 100 Again: 8 ECU\n"
        " SG_ OfTheRepeat : 0|8@1+ (1,0) [0|0] \"\" X\n"
        "BO_ 300 C: 8 ECU\n"
        " SG_ C1 : 0|8@1+ (1,0) [0|0] \"\" X\n"
        "CM_ BO_ 300 \"a comment over lines\n"
        " SG_ InTheComment : 0|8@1+ (1,0) [0|0] X\n"
        "BO_ 400 InTheComment: 8 ECU\";\n"
        " SG_ AfterTheComment : 8|8@1+ (1,0) [0|0] \"\" X\n"
        "BO_ 500 M: 8 ECU\n"
        " SG_ Sel M : 0|8@1+ (1,0) [0|0] \"\" X\n"
        " SG_ Sub m1 : 8|8@1+ (1,0) [0|0] \"\" X\n"
        "VAL_ 100 A2 1 \"one\" 0 \"zero\" ;\n");
    // Only ids and signal names are collected, in database order, so one comparison shows both
    // misplaced and invented signals. Message 200 must stay in the list with no signals.
    std::vector<std::pair<std::uint32_t, std::vector<std::string>>> got;
    for (const PhysicalMessage& m : db.messages) {
        got.emplace_back(m.id, std::vector<std::string>{});
        for (const PhysicalSignal& s : m.signals) got.back().second.push_back(s.name);
    }
    const decltype(got) expected = {
        {100, {"A1", "A2"}}, {200, {}}, {300, {"C1"}}, {500, {"Sel", "Sub"}}};
    EXPECT_EQ(got, expected);
    // The VAL_ line names 1 before 0, but the table is expected in ascending order of the raw
    // value.
    EXPECT_EQ(db.messages[0].signals[1].valueTable,
              (std::vector<std::pair<std::int64_t, std::string>>{{0, "zero"}, {1, "one"}}));
    const PhysicalMessage& m = db.messages[3];
    EXPECT_TRUE(m.signals[0].isMultiplexer);
    // The selector is the position of the multiplexer signal within the same message, here Sel at
    // 0. A plain m1 is kept as the range 1 to 1, the same form that extended multiplexing uses.
    EXPECT_EQ(m.signals[1].selector, 0);
    EXPECT_EQ(m.signals[1].selectorValues,
              (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 1}}));
}

TEST(PhysicalValues, EncodingRoundsAndRefusesWhatDoesNotFit) {
    const PhysicalDatabase db = readDbcPhysical(
        "BO_ 300 E: 8 ECU\n"
        " SG_ Temp : 0|8@1+ (0.5,-40) [-40|80] \"degC\" X\n"
        " SG_ Torque : 15|12@0- (0.25,0) [0|0] \"Nm\" X\n"
        " SG_ Mode : 24|2@1+ (1,0) [0|3] \"\" X\n"
        "\n"
        "VAL_ 300 Mode 0 \"Off\" 1 \"Eco\" 2 \"Sport\" ;\n");
    const PhysicalMessage& m = *db.find(300);
    // The lambda returns a copy of the signal, as a plain auto return type drops the reference. It
    // does not check the index, so the name must exist in message 300.
    auto sig = [&](const char* n) { return m.signals[static_cast<std::size_t>(m.signalIndex(n))]; };
    struct Case {
        const char* signal;
        const char* text;
        EncodeStatus status;
        std::uint64_t bits;
    };
    // Raw is (physical - offset) / factor, rounded to nearest. For Temp, 20.2 gives 120.4 and so
    // 120, while 20.3 gives 120.6 and so 121. 80.1 would fit the eight bits but lies above the
    // stated 80. Torque has 12 signed bits: -1 / 0.25 = -4 = 0xFFC, 511.75 gives 2047, the highest
    // value, and 512 gives 2048, one too many. Mode takes 3 although it has no name, and for 4 the
    // range is reported ahead of the missing bits.
    const Case cases[] = {
        {"Temp", "20", EncodeStatus::ok, 120},
        {"Temp", "20.2 degC", EncodeStatus::ok, 120},  // rounded to the nearest step
        {"Temp", "20.3", EncodeStatus::ok, 121},
        {"Temp", "-40", EncodeStatus::ok, 0},
        {"Temp", "80.1", EncodeStatus::outOfRange, 0},
        {"Temp", "-41", EncodeStatus::outOfRange, 0},
        {"Temp", "warm", EncodeStatus::doesNotFit, 0},
        {"Temp", "", EncodeStatus::doesNotFit, 0},
        {"Torque", "-1", EncodeStatus::ok, 0xFFC},   // no range given: the bits decide
        {"Torque", "-512", EncodeStatus::ok, 0x800},
        {"Torque", "512", EncodeStatus::doesNotFit, 0},
        {"Torque", "511.75", EncodeStatus::ok, 0x7FF},
        {"Mode", "Sport", EncodeStatus::ok, 2},
        {"Mode", "3", EncodeStatus::ok, 3},
        {"Mode", "4", EncodeStatus::outOfRange, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.signal) + " <- \"" + c.text + "\"");
        const EncodeResult r = encodeText(sig(c.signal), c.text);
        EXPECT_EQ(r.status, c.status);
        // Bits are compared only where a value was encoded. For refused texts only the status
        // counts.
        if (c.status == EncodeStatus::ok) EXPECT_EQ(r.bits, c.bits);
    }
    // Without the range check only the bits limit the value.
    EXPECT_EQ(encodePhysical(sig("Temp"), 85, false).bits, 250u);
    // (88 + 40) / 0.5 = 256 is one more than eight bits can hold, while 85 gives 250 and passes
    // although it is above the stated maximum of 80.
    EXPECT_EQ(encodePhysical(sig("Temp"), 88, false).status, EncodeStatus::doesNotFit);
}

TEST(PhysicalValues, LinEncodingsOfTheLdfFiles) {
    const std::string dir = std::string(BRENOX_DATA_DIR) + "/ldf/";
    std::string text;
    ASSERT_TRUE(util::readWholeFile(dir + "ecubus_2.1.ldf", text));
    PhysicalDatabase db = readLdfPhysical(text);
    const PhysicalMessage* m = db.find(51);
    ASSERT_NE(m, nullptr);
    // Both temp and pos point into db and must not be used once db is assigned again for the next
    // LDF text below.
    const PhysicalSignal& temp = m->signals[static_cast<std::size_t>(m->signalIndex("Motor1Temp"))];
    EXPECT_EQ(physicalText(temp, 60), "10 Degree");
    EXPECT_EQ(physicalText(temp, 200), "200");  // outside every range: the raw value
    EXPECT_EQ(encodeText(temp, "10 Degree").bits, 60u);
    // The LIN refusal has a status of its own, noEncoding, unlike the outOfRange and doesNotFit of
    // the DBC signals above.
    EXPECT_EQ(encodeText(temp, "25").status, EncodeStatus::noEncoding);
    const PhysicalSignal& pos =
        m->signals[static_cast<std::size_t>(m->signalIndex("Motor1Position"))];
    EXPECT_EQ(rawBits(pos, Bytes{0, 1, 2, 3, 4, 0}), 0x04030201u);  // LIN is little-endian

    ASSERT_TRUE(util::readWholeFile(dir + "lin22.ldf", text));
    db = readLdfPhysical(text);
    // Looked up again because the assignment to db replaced the messages that m pointed into.
    m = db.find(0x01);
    ASSERT_NE(m, nullptr);
    // Named values work in both directions: raw 2 reads as "error", and the name "void" encodes to
    // raw 3.
    EXPECT_EQ(physicalText(m->signals.at(0), 2), "error");
    EXPECT_EQ(encodeText(m->signals.at(0), "void").bits, 3u);

    // Every file: each encoded signal's physical values read back to the raw they came from.
    std::size_t files = 0, checked = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".ldf") continue;
        ++files;
        auto file = readPhysicalFile(e.path().string());
        ASSERT_TRUE(file) << e.path();
        for (const PhysicalMessage& msg : file->messages)
            for (const PhysicalSignal& s : msg.signals)
                for (const PhysicalRange& r : s.ranges)
                    for (std::uint64_t raw : {r.rawMin, (r.rawMin + r.rawMax) / 2, r.rawMax}) {
                        // A factor of 0 maps each raw value to the same physical one, so there is
                        // nothing to invert. The shift skips range ends that don't fit the
                        // signal's length: for 8 bits, 255 >> 8 is 0 and is tested, while 256 >> 8
                        // is 1 and is skipped. Capping the shift at 63 keeps it defined for a
                        // 64-bit signal.
                        if (r.factor == 0 || raw >> std::min(s.length, 63u)) continue;
                        const EncodeResult back = encodePhysical(s, physicalFromBits(s, raw));
                        EXPECT_EQ(back.status, EncodeStatus::ok) << e.path() << " " << s.name;
                        // The physical values are compared and not the raw ones, because two
                        // ranges may give the same physical value for different raw values, and
                        // then either is a right answer.
                        EXPECT_EQ(physicalFromBits(s, back.bits), physicalFromBits(s, raw))
                            << e.path() << " " << s.name << " raw " << raw;
                        ++checked;
                    }
    }
    std::printf("LDF encodings: %zu values over %zu files read back\n", checked, files);
    // Without this the test would pass with no LDF found or with each value skipped.
    EXPECT_GT(checked, 0u);
}

// Lists the DBC databases that both random tests run over, with the demo database last.
std::vector<fs::path> databases() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(std::string(BRENOX_DATA_DIR) + "/dbc"))
        if (e.path().extension() == ".dbc") out.push_back(e.path());
    // The order of a directory iterator is unspecified. Sorting fixes which random payloads each
    // database gets, which a repeated seed depends on.
    std::sort(out.begin(), out.end());
    out.push_back(BRENOX_DEMO_DBC);
    return out;
}

// Takes the seed as a decimal number from the environment, or draws a random one. It is printed
// either way, before any payload is made, so that even a run that aborts shows it.
std::uint32_t seedOf() {
    const char* env = std::getenv("BRENOX_PHYSICAL_SEED");
    const std::uint32_t seed = env ? static_cast<std::uint32_t>(std::strtoul(env, nullptr, 10))
                                   : std::random_device{}();
    std::printf("seed %u (set BRENOX_PHYSICAL_SEED to repeat)\n", seed);
    return seed;
}

// Every signal on random payloads: the physical value encodes back to the same raw bits, and
// the bits written into an empty payload read back the same.
TEST(PhysicalValues, EncodeOfDecodeGivesTheRawBackOnEveryDatabase) {
    std::mt19937_64 rng(seedOf());
    std::size_t checked = 0;
    for (const fs::path& path : databases()) {
        SCOPED_TRACE(path.string());
        auto db = readPhysicalFile(path.string());
        ASSERT_TRUE(db);
        // Both buffers have 64 bytes, the longest CAN FD payload, and are reused for each message.
        // The spans below cut them to m.length, which must therefore not exceed 64.
        Bytes payload(64), empty(64);
        for (const PhysicalMessage& m : db->messages)
            for (int round = 0; round < 8; ++round) {
                for (auto& b : payload) b = static_cast<std::uint8_t>(rng());
                const std::span<const std::uint8_t> frame(payload.data(), m.length);
                for (const PhysicalSignal& s : m.signals) {
                    const std::uint64_t bits = rawBits(s, frame);
                    // Cleared for each signal, so that bits left by the one before can't hide a
                    // write that did nothing.
                    std::fill(empty.begin(), empty.end(), 0);
                    writeRawBits(s, bits, std::span(empty.data(), m.length));
                    ASSERT_EQ(rawBits(s, std::span(empty.data(), m.length)), bits) << s.name;
                    const double raw = rawNumber(s, bits);
                    // A double holds integers up to 2^53 exactly; NaN has no one raw form.
                    if (std::isnan(raw) || s.factor == 0 || std::fabs(raw) > 9.0e15) continue;
                    // The range check is switched off because random bits often lie outside the
                    // range that the database states.
                    const EncodeResult back = encodePhysical(s, physicalFromBits(s, bits), false);
                    ASSERT_EQ(back.status, EncodeStatus::ok) << m.name << "." << s.name;
                    ASSERT_EQ(back.bits, bits) << m.name << "." << s.name;
                    ++checked;
                }
            }
    }
    std::printf("encode(decode(x)) == x for %zu signal values\n", checked);
}

// The same payloads decoded by canmatrix: every signal it reports has the same physical value
// here and is present here, and every signal present here is reported by it.
TEST(PhysicalValues, AgreesWithCanmatrixOnEveryDatabase) {
    std::mt19937_64 rng(seedOf());
    const fs::path work = fs::temp_directory_path() / ("brenox_physical_" + std::to_string(rng()));
    fs::create_directories(work);
    std::size_t totalFrames = 0, totalValues = 0, totalSkipped = 0;
    for (const fs::path& path : databases()) {
        SCOPED_TRACE(path.string());
        auto db = readPhysicalFile(path.string());
        ASSERT_TRUE(db);
        std::vector<std::pair<const PhysicalMessage*, Bytes>> frames;
        std::ostringstream req;
        // Builds one request line per frame: the id in hex, a blank, and the payload as two hex
        // digits per byte. Id 0x64 with the bytes 12 AB becomes "64 12ab". An extended id is
        // marked by bit 31, as in a DBC.
        for (const PhysicalMessage& m : db->messages)
            for (int round = 0; round < 6; ++round) {
                Bytes p(m.length);
                for (auto& b : p) b = static_cast<std::uint8_t>(rng());
                char head[32];
                std::snprintf(head, sizeof head, "%X ", m.id | (m.extended ? 0x80000000u : 0u));
                req << head;
                for (std::uint8_t b : p) {
                    char hex[3];
                    std::snprintf(hex, sizeof hex, "%02x", b);
                    req << hex;
                }
                req << "\n";
                // The pointer refers to a message in db, which lives until the end of this
                // database's pass. The position in frames is what later pairs a frame with its
                // answer line.
                frames.emplace_back(&m, std::move(p));
            }
        const fs::path reqFile = work / "frames.txt";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the child process opens the file.
        std::ofstream(reqFile) << req.str();
        const std::string cmd = "/usr/bin/python3 " BRENOX_CANMATRIX_SCRIPT " '" +
                                path.string() + "' '" + reqFile.string() + "'";
        FILE* pipe = popen(cmd.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buf[65536];
        // Reads to the end of the output before pclose. A child that is still writing could
        // otherwise block on a full pipe or be ended by the closed one.
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
        ASSERT_EQ(pclose(pipe), 0) << cmd;

        std::istringstream lines(out);
        std::string line;
        std::size_t f = 0, values = 0, skipped = 0;
        // Answer line f belongs to frame f. A frame that canmatrix could not decode still takes up
        // a line, so the pairing holds after a skip.
        for (; f < frames.size() && std::getline(lines, line); ++f) {
            const PhysicalMessage& m = *frames[f].first;
            const Bytes& p = frames[f].second;
            if (line.starts_with("!error")) {
                ++skipped;
                continue;
            }
            std::vector<std::string> seen;
            std::istringstream fields(line);
            // Each field has the form index=value, parted by tabs: "3=12.5" means that signal 3 of
            // this message is 12.5. strtoul stops at the equals sign, and strtod starts right
            // behind it.
            for (std::string field; std::getline(fields, field, '\t');) {
                const std::size_t eq = field.find('=');
                const auto i = std::strtoul(field.c_str(), nullptr, 10);
                const double theirs = std::strtod(field.c_str() + eq + 1, nullptr);
                ASSERT_LT(i, m.signals.size()) << m.name;
                const PhysicalSignal& s = m.signals[i];
                const std::string& name = s.name;
                EXPECT_TRUE(isPresent(m, s, p)) << m.name << "." << name;
                const double ours = physicalValue(s, p);
                // NaN is unequal even to itself, so it needs a check of its own; EXPECT_NEAR would
                // fail on it.
                if (std::isnan(theirs)) {
                    EXPECT_TRUE(std::isnan(ours)) << m.name << "." << name;
                } else {
                    // The tolerance is relative above 1 and absolute below: 5e-5 for a value of
                    // 50000, but 1e-9 for 0.001, where a relative one would become too strict.
                    EXPECT_NEAR(ours, theirs, 1e-9 * std::max(1.0, std::fabs(theirs)))
                        << m.name << "." << name;
                }
                seen.push_back(name);
                ++values;
            }
            // The opposite direction: the loop above can't notice a signal that canmatrix leaves
            // out, so the signals present here are looked up among the reported names.
            for (const PhysicalSignal& s : m.signals)
                if (isPresent(m, s, p))
                    EXPECT_NE(std::find(seen.begin(), seen.end(), s.name), seen.end())
                        << m.name << "." << s.name << " present here, not in canmatrix";
        }
        // The loop also ends when the answers run out, and this check turns such a short output
        // into a failure.
        EXPECT_EQ(f, frames.size()) << "canmatrix answered fewer frames";
        std::printf("%s: %zu messages, %zu frames, %zu signal values agree, %zu frames canmatrix "
                    "could not decode\n",
                    path.filename().c_str(), db->messages.size(), frames.size(), values, skipped);
        totalFrames += frames.size();
        totalValues += values;
        totalSkipped += skipped;
    }
    std::printf("all databases: %zu frames, %zu signal values compared, %zu frames skipped\n",
                totalFrames, totalValues, totalSkipped);
    // Reached only when no ASSERT returned early, so after such a failure the folder stays on disk
    // with the last frames.txt.
    fs::remove_all(work);
}

}  // namespace
}  // namespace brenox::db
