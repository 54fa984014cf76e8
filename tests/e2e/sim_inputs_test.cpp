// Database and trace files given to the simulator: in-process through the box, and over TCP.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "box.h"
#include "brenox/util/atomic_file.h"
#include "database_input.h"
#include "sim_client.h"
#include "test_util.h"

using namespace brenox;
using namespace brenox::test;
using link::RecordView;
namespace fs = std::filesystem;

namespace {

const fs::path kAssets = BRENOX_SIM_ASSETS_DIR;
const fs::path kFixtures = fs::path(BRENOX_FIXTURES_DIR) / "sim";
const fs::path kReplay = kFixtures / "short.log";

// Collects a field bit by bit, least significant first: bit b sits at position start + b, in byte
// at / 8 and bit at % 8. A field with start 12 and width 4 is thus the upper half of byte 1. Bits
// beyond the payload read as zero and widths above 64 are cut to 64, so a short payload never
// leads to a read past its end.
std::uint64_t fieldValue(std::span<const std::uint8_t> data, const sim::LayoutField& f) {
    std::uint64_t v = 0;
    for (std::uint32_t b = 0; b < std::min<std::uint32_t>(f.width, 64); ++b) {
        const std::uint64_t at = f.start + b;
        if (at / 8 < data.size() && ((data[at / 8] >> (at % 8)) & 1)) v |= std::uint64_t{1} << b;
    }
    return v;
}

TEST(SimInputs, DatabaseFilesGiveLengthsAndCycleTimes) {
    struct Case {
        const char* file;
        sim::DatabaseKind kind;
        std::uint32_t id;
        std::size_t length;
        std::uint32_t cycleMs;
    } cases[] = {
        {"demo_can.dbc", sim::DatabaseKind::dbc, 0xC9, 8, 10},
        {"demo_can.dbc", sim::DatabaseKind::dbc, 0x240, 1, sim::kDefaultCycleMs},  // no attribute
        {"demo_can.dbc", sim::DatabaseKind::dbc, 0x600, 64, 100},
        {"demo_can.dbc", sim::DatabaseKind::dbc, 0x18FEF100, 8, 100},  // extended
        {"demo_lin.ldf", sim::DatabaseKind::ldf, 0x20, 3, 10},
        {"demo_lin.ldf", sim::DatabaseKind::ldf, 0x30, 3, 20},
        {"demo_lin.ldf", sim::DatabaseKind::ldf, 0x31, 4, 50},
    };
    std::map<std::string, std::vector<sim::DatabaseMessage>> loaded;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.id));
        // The first case that names a file loads it and later ones reuse the result. The key is
        // the file name alone, so cases that share a file must also share its kind.
        if (!loaded.count(c.file)) {
            std::string error;
            auto m = sim::loadDatabaseFile(kAssets / c.file, c.kind, error);
            ASSERT_TRUE(m) << error;
            loaded[c.file] = std::move(*m);
        }
        const auto& ms = loaded[c.file];
        auto it = std::find_if(ms.begin(), ms.end(), [&](auto& m) { return m.id == c.id; });
        ASSERT_NE(it, ms.end());
        EXPECT_EQ(it->length, c.length);
        EXPECT_EQ(it->cycleMs, c.cycleMs);
    }
    // The box answers LIN diagnostics itself; they are not database traffic.
    for (const auto& m : loaded["demo_lin.ldf"]) EXPECT_LT(m.id, 0x3Cu);
}

// Every field of every message takes more than one value while reserved bits stay zero, and
// messages keep their database cycle on the box's clock.
TEST(SimInputs, DatabaseFieldsMoveAndReservedBitsStayZero) {
    for (auto [file, kind] : {std::pair{"demo_can.dbc", sim::DatabaseKind::dbc},
                              std::pair{"demo_lin.ldf", sim::DatabaseKind::ldf}}) {
        SCOPED_TRACE(file);
        std::string error;
        auto messages = sim::loadDatabaseFile(kAssets / file, kind, error);
        ASSERT_TRUE(messages) << error;
        sim::BoxOptions o;
        o.applGreeting = settings::defaults::kApplGreeting;
        o.boxGreeting = settings::defaults::kBoxGreeting;
        // LDF traffic needs variant 1 and DBC traffic 0; DatabaseTrafficOverTcp expects the same
        // numbers from the executable.
        o.settings.variant = kind == sim::DatabaseKind::ldf ? 1 : 0;
        o.database = *messages;
        sim::Box box(o);
        box.connect(0);
        // Hands the text to the box as plain bytes at time 0, without a terminating null.
        auto send = [&](const std::string& s) {
            box.handlePayload(std::vector<std::uint8_t>(s.begin(), s.end()), 0);
        };
        send(std::string(settings::defaults::kApplGreeting) + "20240101");
        send("START_SENDINGchannel0");
        // Drops what the box wrote during the greeting and the start, so the loop below begins at
        // a record boundary.
        box.output().clear();
        // This is simulated time, three seconds in steps of one millisecond, so the test does not
        // wait for real time to pass.
        for (std::uint64_t t = 0; t <= 3000000; t += 1000) box.advance(t, 1000);

        std::map<std::uint32_t, std::vector<Record>> byId;
        auto& out = box.output();
        // The output is a run of records of equal size; the loop condition leaves out an
        // incomplete one at the end.
        for (std::size_t p = 0; p + link::kRecordSize <= out.size(); p += link::kRecordSize) {
            Record r;
            std::copy_n(out.begin() + static_cast<std::ptrdiff_t>(p), link::kRecordSize, r.begin());
            byId[idOf(r)].push_back(r);
        }
        for (const auto& m : *messages) {
            SCOPED_TRACE(m.id);
            // For a message that never appeared, operator[] makes an empty list, and the size
            // check below then reports it.
            const auto& rs = byId[m.id];
            ASSERT_GE(rs.size(), 3u);
            // Starts at 1 because each gap needs a previous record. There is no tolerance: a 10 ms
            // cycle has to show as exactly 10000 microseconds.
            for (std::size_t i = 1; i < rs.size(); ++i)
                EXPECT_EQ(RecordView(rs[i].data()).timestampMicros() -
                              RecordView(rs[i - 1].data()).timestampMicros(),
                          m.cycleMs * 1000ull);
            for (const auto& f : m.fields) {
                // A field can start beyond the message, for example at bit 64 of an 8-byte one.
                // fieldValue would read it as zero in every record, and the check for two values
                // would fail for no good reason.
                if (f.start >= m.length * 8) continue;
                std::set<std::uint64_t> values;
                for (const auto& r : rs) {
                    RecordView v(r.data());
                    EXPECT_TRUE(v.received());
                    values.insert(fieldValue(v.data(), f));
                }
                if (f.reserved)
                    EXPECT_EQ(values, std::set<std::uint64_t>{0}) << "bit " << f.start;
                else
                    EXPECT_GE(values.size(), 2u) << "bit " << f.start;
            }
        }
    }
}

TEST(SimInputs, SignalMotionsFollowNamesAndUnits) {
    using sim::Motion;
    // Spelled out character by character because in a plain literal the C would be taken as a
    // further hex digit of the escape. The degree sign is the single byte 0xB0, not the two bytes
    // of UTF-8.
    static constexpr char kLatin1Celsius[] = {'\xB0', 'C', '\0'};
    // The part of sim::SignalFacts that a row can set. A row with std::nullopt makes chooseMotion
    // receive a null pointer, so it has only the name and the width to go by.
    struct Facts {
        double factor, offset, minimum, maximum;
        bool isSigned;
        const char* unit;
        std::vector<std::int64_t> values;
    };
    // low and high are raw values, (physical - offset) / factor. At factor 0.25, 800 rpm is 3200
    // and 4500 rpm is 18000; at factor 0.5 and offset -20, 17 and 25 degrees are 74 and 90.
    struct Case {
        const char* name;
        std::uint32_t width;
        std::optional<Facts> facts;
        Motion kind;
        std::int64_t low, high;
        std::uint32_t periodMs;  // 0: not checked
    } cases[] = {
        // Engine speeds 800 ... 4500 rpm, road speeds 0 ... 130 km/h, in raw steps.
        {"EngineSpeed", 16, Facts{0.25, 0, 0, 16383.75, false, "rpm", {}}, Motion::ramp, 3200,
         18000, 20000},
        {"WheelSpeedFL", 16, Facts{0.01, 0, 0, 655.35, false, "km/h", {}}, Motion::ramp, 0, 13000,
         20000},
        {"FanSpeed", 8, Facts{1, 0, 0, 255, false, "", {}}, Motion::ramp, 25, 178, 20000},
        // 90 and 21 degrees C give or take 4, at least one raw step a second.
        {"EngineTemp", 8, Facts{1, -40, -40, 215, false, "degC", {}}, Motion::wave, 126, 134,
         16000},
        {"CabinTemp", 8, Facts{0.5, -20, -20, 107.5, false, "degC", {}}, Motion::wave, 74, 90,
         32000},
        {"OutsideAir", 8, Facts{0.5, -40, -40, 87.5, false, kLatin1Celsius, {}}, Motion::wave, 114,
         130, 32000},  // the degree sign of ISO 8859-1
        {"TurnLeft", 1, Facts{1, 0, 0, 1, false, "", {}}, Motion::square, 0, 1, 2000},
        {"FogLight", 1, std::nullopt, Motion::square, 0, 1, 2000},
        {"ABSActive", 1, Facts{1, 0, 0, 1, false, "", {}}, Motion::square, 0, 1, 4000},
        {"GearPos", 4, Facts{1, 0, 0, 15, false, "", {0, 1, 2, 3, 4}}, Motion::cycle, 0, 4, 5000},
        // A table value the field cannot hold is left out.
        {"Mode", 2, Facts{1, 0, 0, 3, false, "", {0, 2, 7}}, Motion::cycle, 0, 2, 5000},
        {"AliveCounter", 4, Facts{1, 0, 0, 14, false, "", {}}, Motion::counter, 0, 14, 0},
        {"MsgCnt", 8, Facts{1, 0, 0, 255, false, "", {}}, Motion::counter, 0, 255, 0},
        {"RollingCounter", 4, Facts{1, 0, 0, 0, false, "", {}}, Motion::counter, 0, 15, 0},
        {"CRC", 4, Facts{1, 0, 0, 15, false, "", {}}, Motion::checksum, 0, 15, 0},
        {"Body_CS", 8, std::nullopt, Motion::checksum, 0, 255, 0},
        {"EspChksum", 8, std::nullopt, Motion::checksum, 0, 255, 0},
        // A signed range through zero swings on its positive side.
        {"TorqueActual", 12, Facts{0.5, 0, -1024, 1023.5, true, "Nm", {}}, Motion::wave, 409, 1637,
         0},
        {"Odometer", 32, Facts{0.1, 0, 0, 429496729.5, false, "km", {}}, Motion::accumulate, 123450,
         4294967295, 500},
        // A range wider than the field ends at the field's top.
        {"Level", 4, Facts{1, 0, 0, 100, false, "%", {}}, Motion::wave, 3, 12, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<sim::SignalFacts> facts;
        if (c.facts) {
            facts.emplace();
            facts->factor = c.facts->factor;
            facts->offset = c.facts->offset;
            facts->minimum = c.facts->minimum;
            facts->maximum = c.facts->maximum;
            facts->isSigned = c.facts->isSigned;
            facts->unit = c.facts->unit;
            facts->values = c.facts->values;
        }
        auto m = sim::chooseMotion(c.name, c.width, facts ? &*facts : nullptr);
        EXPECT_EQ(m.kind, c.kind);
        // Waves without a temperature unit run from one fifth to four fifths of the usable top,
        // rounded down: 2047 for the signed 12-bit torque gives 409 and 1637, and 15 for the 4-bit
        // Level gives 3 and 12.
        EXPECT_EQ(m.low, c.low);
        EXPECT_EQ(m.high, c.high);
        // The period of a temperature follows from its span: 126 to 134 is 8 raw steps up and 8
        // down, 16 s at one step a second, while 74 to 90 takes 32 s.
        if (c.periodMs) {
            EXPECT_EQ(m.periodMs, c.periodMs);
        }
    }
}

TEST(SimInputs, DbcSignalFactsAreRead) {
    std::string text;
    ASSERT_TRUE(util::readWholeFile(kFixtures / "moving.dbc", text));
    auto book = sim::readSignalFacts(text);
    // Looks a signal up by identifier and name. A missing one fails the test but yields a static
    // default object, so the returned reference stays valid and the remaining checks still run.
    // ASSERT_NE would not compile here, as it returns without a value.
    auto at = [&](std::uint32_t id, const char* name) -> const sim::SignalFacts& {
        static const sim::SignalFacts none;
        auto it = book.find(std::pair{id, std::string(name)});
        EXPECT_NE(it, book.end()) << name;
        return it == book.end() ? none : it->second;
    };
    const auto& torque = at(0x100, "Torque");
    EXPECT_TRUE(torque.isSigned);
    EXPECT_DOUBLE_EQ(torque.factor, 0.5);
    EXPECT_DOUBLE_EQ(torque.minimum, -1024);
    EXPECT_EQ(torque.unit, "Nm");
    const auto& temp = at(0x100, "CoolantTemp");
    EXPECT_DOUBLE_EQ(temp.offset, -40);
    EXPECT_EQ(temp.unit, "degC");
    EXPECT_EQ(at(0x100, "GearPos").values, (std::vector<std::int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(at(0x18FEF101, "EngineRpm").unit, "rpm");  // extended: without the frame-type bit
}

namespace {

// Runs a box on database traffic for `seconds` and returns each identifier's payloads in order.
std::map<std::uint32_t, std::vector<std::vector<std::uint8_t>>> playDatabase(
    const std::vector<sim::DatabaseMessage>& messages, std::uint64_t seed, int seconds) {
    sim::BoxOptions o;
    o.applGreeting = settings::defaults::kApplGreeting;
    o.boxGreeting = settings::defaults::kBoxGreeting;
    o.database = messages;
    o.seed = seed;
    sim::Box box(o);
    box.connect(0);
    auto send = [&](const std::string& s) {
        box.handlePayload(std::vector<std::uint8_t>(s.begin(), s.end()), 0);
    };
    send(std::string(settings::defaults::kApplGreeting) + "20240101");
    send("START_SENDINGchannel0");
    box.output().clear();
    std::map<std::uint32_t, std::vector<std::vector<std::uint8_t>>> out;
    // Both ends are included, so 12 seconds make 1201 steps of 10 ms. A message with a 100 ms
    // cycle then shows about 120 times.
    for (std::uint64_t t = 0; t <= std::uint64_t(seconds) * 1000000; t += 10000) {
        box.advance(t, 1000);
        auto& bytes = box.output();
        for (std::size_t p = 0; p + link::kRecordSize <= bytes.size(); p += link::kRecordSize) {
            RecordView v(bytes.data() + p);
            // Frame identifiers have at most 29 bits. Larger values belong to status records,
            // which are not database traffic.
            if (v.identifier() <= 0x1FFFFFFF)
                out[v.identifier()].emplace_back(v.data().begin(), v.data().end());
        }
        // Emptied after each step, otherwise the next pass would collect the same records again.
        bytes.clear();
    }
    return out;
}

// fieldValue looks at the start and the width only, so the other two members are mere fillers
// here.
std::uint64_t bitsAt(const std::vector<std::uint8_t>& d, std::uint32_t start, std::uint32_t width) {
    return fieldValue(d, sim::LayoutField{start, width, false, {}});
}

// Lengths of the runs of equal values, without the first and the last (cut by the window).
std::set<std::size_t> innerRuns(const std::vector<std::uint64_t>& values) {
    // The first value opens a run of length 1, and each later value extends the last run or opens
    // a new one. The values 0 0 1 1 1 0 give runs of 2, 3 and 1, and the result is {3}.
    std::vector<std::size_t> runs{1};
    for (std::size_t i = 1; i < values.size(); ++i)
        values[i] == values[i - 1] ? ++runs.back() : (runs.push_back(1), 0);
    // With fewer than three runs nothing lies between the first and the last. The empty set then
    // fails a comparison with an expected length, so a signal that never changes is noticed.
    if (runs.size() < 3) return {};
    return {runs.begin() + 1, runs.end() - 1};
}

}  // namespace

// Speeds ramp together, temperatures drift near their value, indicators blink once a second,
// value tables step through, counters count and wrap, checksums add up the other bytes.
TEST(SimInputs, DbcTrafficMovesPlausibly) {
    std::string error;
    auto messages = sim::loadDatabaseFile(kFixtures / "moving.dbc", sim::DatabaseKind::dbc, error);
    ASSERT_TRUE(messages) << error;
    // The gear needs 10 s to show its four values for 2.5 s each, so 12 s cover all of them.
    auto frames = playDatabase(*messages, 5, 12);
    const auto& status = frames[0x100];
    const auto& engine = frames[0x18FEF101];
    ASSERT_GE(status.size(), 110u);
    ASSERT_GE(engine.size(), 550u);

    // Takes one field out of each payload and keeps the order, so index i means the same frame in
    // all columns of one message. Here `fs` is the list of payloads and hides the filesystem
    // alias.
    auto column = [](const auto& fs, std::uint32_t start, std::uint32_t width) {
        std::vector<std::uint64_t> out;
        for (const auto& f : fs) out.push_back(bitsAt(f, start, width));
        return out;
    };
    // The starts and widths repeat the layout in moving.dbc by hand; a signal moved in that file
    // has to be moved here too.
    auto speed = column(status, 0, 16);
    auto temp = column(status, 16, 8);
    auto turn = column(status, 24, 1);
    auto door = column(status, 25, 1);
    auto gear = column(status, 26, 3);
    auto torque = column(status, 32, 12);
    auto alive = column(status, 48, 4);
    auto rpm = column(engine, 0, 16);
    auto count = column(engine, 16, 8);

    for (std::size_t i = 0; i < status.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(speed[i], 13000u);
        if (i > 0) {
            // The signed casts matter when the speed falls, as an unsigned difference would wrap
            // to a huge value.
            EXPECT_LE(std::llabs(std::int64_t(speed[i]) - std::int64_t(speed[i - 1])), 250);
            // Counts from 0 to 14 and starts again, so 15 is not used although four bits could
            // hold it.
            EXPECT_EQ(alive[i], (alive[i - 1] + 1) % 15);
        }
        EXPECT_GE(temp[i], 126u);  // 86 ... 94 degrees C
        EXPECT_LE(temp[i], 134u);
        EXPECT_LE(gear[i], 3u);
        EXPECT_GE(torque[i], 409u);
        EXPECT_LE(torque[i], 1637u);
        unsigned sum = 0;
        // Byte 7 carries the sum of the seven bytes before it, modulo 256, and is itself left out
        // of the sum.
        for (std::size_t b = 0; b < 7; ++b) sum += status[i][b];
        EXPECT_EQ(status[i][7], sum % 256);
    }
    // A constant signal would pass the range checks above, so these counts of distinct values make
    // sure that the signals really move.
    EXPECT_GE(std::set(speed.begin(), speed.end()).size(), 50u);
    EXPECT_GE(std::set(temp.begin(), temp.end()).size(), 3u);
    EXPECT_EQ(std::set(gear.begin(), gear.end()), (std::set<std::uint64_t>{0, 1, 2, 3}));
    EXPECT_EQ(innerRuns(turn), std::set<std::size_t>{10});  // 1 s at 100 ms
    // At one frame per 100 ms, 20 equal samples are 2 s and the 25 of the gear are 2.5 s. A set
    // with one member means that all complete runs have the same length.
    EXPECT_EQ(innerRuns(door), std::set<std::size_t>{20});
    EXPECT_EQ(innerRuns(gear), std::set<std::size_t>{25});

    for (std::size_t i = 0; i < engine.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(rpm[i], 3200u);
        EXPECT_LE(rpm[i], 18000u);
        if (i > 0) {
            EXPECT_EQ(count[i], (count[i - 1] + 1) % 256);
        }
        // The checksum fills the low half of byte 3, so that half is cleared in a copy before
        // summing, while the upper half still counts. The sum modulo 16 must then match bits 24 to
        // 27.
        std::vector<std::uint8_t> cleared = engine[i];
        cleared[3] &= 0xF0;
        unsigned sum = 0;
        for (auto b : cleared) sum += b;
        EXPECT_EQ(bitsAt(engine[i], 24, 4), sum % 16);
        // Engine and road speed rise and fall together (0x100 runs five times slower).
        if (i % 5 == 0 && i / 5 < speed.size()) {
            // Scales both to 0 ... 1 so that they can be compared: raw engine speed 3200 ... 18000
            // spans 14800 steps, so 10600 gives 0.5, the same as a road speed of 6500.
            EXPECT_NEAR((rpm[i] - 3200) / 14800.0, speed[i / 5] / 13000.0, 0.02);
        }
    }

    // The same seed has to repeat every payload byte for byte, and another seed has to change at
    // least one of them.
    EXPECT_EQ(playDatabase(*messages, 5, 2), playDatabase(*messages, 5, 2));
    EXPECT_NE(playDatabase(*messages, 5, 2), playDatabase(*messages, 6, 2));
}

// Greets the simulator over TCP and starts streaming; returns the settings block's variant byte
// (-1 on failure). `rs` receives the records read so far.
int greetAndStart(SimProcess& sim, std::optional<AppClient>& app, std::vector<Record>& rs) {
    int port = sim.tcpPort();
    if (port <= 0) return -1;
    // The connection goes into the caller's optional, so the caller can go on reading from it
    // after the return.
    app = AppClient::tcp(port);
    if (!app) return -1;
    app->greet();
    std::vector<std::uint8_t> block;
    if (!app->readRaw(82, block)) return -1;
    app->send("START_SENDINGchannel0");
    // Frames may arrive before the settings record. They stay in `rs`, so a caller who needs all
    // traffic must look there as well as in its own later reads.
    rs = app->readRecords([](auto& r) { return countId(r, link::kStatusBoxSettings) > 0; });
    for (auto& r : rs)
        if (idOf(r) == link::kStatusBoxSettings) return RecordView(r.data()).dataArea()[0];
    return -1;
}

TEST(SimInputs, DatabaseTrafficOverTcp) {
    struct Case {
        const char* option;
        const char* file;
        std::uint32_t id;
        std::size_t length;
        int variant;
    } cases[] = {
        {"--dbc", "demo_can.dbc", 0xC9, 8, 0},
        {"--ldf", "demo_lin.ldf", 0x20, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        SimProcess sim({"--port", "0", c.option, (kAssets / c.file).string()});
        std::optional<AppClient> app;
        std::vector<Record> rs;
        // This also checks the setup, since the -1 of a failed start matches neither variant.
        ASSERT_EQ(greetAndStart(sim, app, rs), c.variant);
        // The predicate sees only the records of this read, so five further ones are awaited
        // whatever `rs` already holds.
        auto more = app->readRecords([&](auto& r) { return countId(r, c.id) >= 5; });
        rs.insert(rs.end(), more.begin(), more.end());
        std::set<std::vector<std::uint8_t>> payloads;
        for (auto& r : rs) {
            RecordView v(r.data());
            if (v.identifier() != c.id) continue;
            EXPECT_TRUE(v.received());
            EXPECT_EQ(v.dataLength(), c.length);
            payloads.emplace(v.data().begin(), v.data().end());
        }
        // The set keeps distinct payloads only, so a message repeated without change would leave a
        // size of 1.
        EXPECT_GE(payloads.size(), 3u);
    }
}

// The executable moves --dbc signals the same way for the same --seed: counters count frame by
// frame, checksums hold, the engine speed changes.
TEST(SimInputs, DbcTrafficOverTcpFollowsItsSeed) {
    // Starts a fresh simulator with the given seed and returns the first 30 payloads of
    // 0x18FEF101. If the start fails the list is empty, which the size check after the first run
    // catches.
    auto play = [](const char* seed) {
        SimProcess sim(
            {"--port", "0", "--seed", seed, "--dbc", (kFixtures / "moving.dbc").string()});
        std::optional<AppClient> app;
        std::vector<Record> rs;
        std::vector<std::vector<std::uint8_t>> frames;
        if (greetAndStart(sim, app, rs) != 0) return frames;
        // Adds the matches already in `rs` to the new ones, so frames that came ahead of the
        // settings record count towards the 30.
        auto more = app->readRecords(
            [&](auto& r) { return countId(rs, 0x18FEF101) + countId(r, 0x18FEF101) >= 30; });
        rs.insert(rs.end(), more.begin(), more.end());
        for (auto& r : rs) {
            RecordView v(r.data());
            if (v.identifier() == 0x18FEF101) frames.emplace_back(v.data().begin(), v.data().end());
        }
        // A read can deliver more than was asked for, so runs are cut to the same length to be
        // comparable. The minimum keeps resize from padding a short run with empty payloads.
        frames.resize(std::min<std::size_t>(frames.size(), 30));
        return frames;
    };
    auto first = play("9");
    ASSERT_EQ(first.size(), 30u);
    std::set<std::uint64_t> rpm;
    for (std::size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        rpm.insert(bitsAt(first[i], 0, 16));
        if (i > 0) {
            EXPECT_EQ(first[i][2], std::uint8_t(first[i - 1][2] + 1));
        }
        unsigned sum = 0;
        // Byte 3 enters with its low half masked out, because that half holds the checksum being
        // verified.
        for (std::size_t b = 0; b < 8; ++b) sum += b == 3 ? (first[i][b] & 0xF0) : first[i][b];
        EXPECT_EQ(first[i][3] & 0x0F, sum % 16);
    }
    EXPECT_GE(rpm.size(), 10u);
    // This is a second process with its own timing, so the lists match only if the payloads do not
    // depend on when the client connects or reads.
    EXPECT_EQ(play("9"), first);
    EXPECT_NE(play("10"), first);
}

TEST(SimInputs, ReplayKeepsFramesAndSpacingAndLoops) {
    SimProcess sim({"--port", "0", "--replay", kReplay.string(), "--replay-loop"});
    std::optional<AppClient> app;
    std::vector<Record> rs;
    ASSERT_EQ(greetAndStart(sim, app, rs), 0);
    // 0x2A0 closes each round of the trace, so its second appearance means that two rounds of four
    // frames, the eight checked below, have arrived.
    auto more =
        app->readRecords([&](auto& r) { return countId(rs, 0x2A0) + countId(r, 0x2A0) >= 2; });
    rs.insert(rs.end(), more.begin(), more.end());
    std::vector<Record> frames;
    for (auto& r : rs)
        if (idOf(r) <= 0x1FFFFFFF) frames.push_back(r);  // not a status record
    ASSERT_GE(frames.size(), 8u);
    // One round of the trace, with frames at 0, 10, 25 and 40 ms. The 0 in the first row is never
    // compared: frame 0 has no predecessor and frame 4 uses the gap between rounds.
    struct Expected {
        std::uint32_t id;
        int channel;
        std::vector<std::uint8_t> data;
        std::uint64_t afterPreviousUs;
    } expected[] = {
        {0x123, 0, {1, 2, 3, 4, 5, 6, 7, 8}, 0},
        {0x1ABCDEF0, 1, {0xAA, 0xBB}, 10000},
        {0x7FF, 0, {}, 15000},
        {0x2A0, 1, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC}, 15000},
    };
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // The remainder maps the second round onto the same rows, so frame 5 is held against row
        // 1.
        const auto& e = expected[i % 4];
        RecordView v(frames[i].data());
        EXPECT_EQ(v.identifier(), e.id);
        EXPECT_EQ(v.channel(), e.channel);
        EXPECT_TRUE(v.received());
        EXPECT_EQ(std::vector<std::uint8_t>(v.data().begin(), v.data().end()), e.data);
        if (i == 0) continue;
        // A new round starts one mean spacing (40 ms / 3) after the last frame.
        const std::uint64_t gap = i == 4 ? 40000 / 3 : e.afterPreviousUs;
        // The integer division makes the gap between rounds 13333 microseconds, the mean of the
        // three gaps within a round.
        EXPECT_EQ(v.timestampMicros() - RecordView(frames[i - 1].data()).timestampMicros(), gap);
    }
}

// Runs the simulator to its exit; its exit code and what it wrote on stderr.
int runToExit(const std::vector<std::string>& args, std::string& err) {
    int pipeFd[2];
    if (::pipe(pipeFd) != 0) return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFd[1], 2);
        ::close(pipeFd[0]);
        ::close(pipeFd[1]);
        // Built in the child after the fork. `argv` points into these strings, so the vector must
        // not change once the pointers are taken.
        std::vector<std::string> all = {ZURAZAZUR_SIM_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        // execv needs the closing null. It returns only on failure, and the exit with 127 then
        // keeps the child from running on as a second copy of the test program.
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFd[1]);
    // The parent has closed its own write end, so read reports the end of the stream once the
    // child is gone. With that end still open, the loop would run to this limit every time.
    auto end = Clock::now() + std::chrono::seconds(10);
    char buf[512];
    for (;;) {
        pollfd p{pipeFd[0], POLLIN, 0};
        if (Clock::now() >= end) {
            ::kill(pid, SIGKILL);  // it should have exited long ago
            break;
        }
        // The short wait brings the loop back to the deadline check even when the child writes
        // nothing.
        if (::poll(&p, 1, 100) <= 0) continue;
        ssize_t n = ::read(pipeFd[0], buf, sizeof buf);
        if (n <= 0) break;
        err.append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipeFd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal, such as the kill at the deadline, gives -1 and so cannot pass for
    // the expected exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SimInputs, UnreadableOrMalformedFilesExitWithCode2) {
    TempDir dir;
    struct Case {
        const char* option;
        const char* name;
        const char* content;  // null: the file does not exist
        const char* says;
    } cases[] = {
        {"--dbc", "missing.dbc", nullptr, "cannot read the file"},
        {"--dbc", "bad.dbc", "BU_: A\nBO_ 12x Foo: 8 A\n SG_ S : 0|8@1+ (1,0) [0|1] \"\" A\n",
         "invalid message identifier"},
        {"--dbc", "empty.dbc", "VERSION \"\"\n", "no message"},
        {"--ldf", "bad.ldf", "LIN_description_file;\nNodes {\n  Master: M, 5 ms, 0.1 ms ;\n}\n",
         "LIN_speed"},
        {"--replay", "bad.log", "(1.000000) can0 12G#00\n", "line 1"},
        {"--replay", "trace.txt", "", "unknown trace format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir.path() / c.name;
        if (c.content) {
            // The stream is a temporary, so the file is written and closed before the simulator
            // starts. Empty content still creates a file, which keeps the trace.txt case apart
            // from a missing one.
            std::ofstream(path) << c.content;
        }
        std::string err;
        EXPECT_EQ(runToExit({"--port", "0", c.option, path.string()}, err), 2);
        // The message must name the option and the full path ahead of the reason, so a user who
        // passes several files can tell which one failed.
        EXPECT_NE(err.find(std::string(c.option) + " " + path.string() + ": "), std::string::npos)
            << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
}

}  // namespace
