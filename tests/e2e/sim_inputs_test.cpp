// Database and trace files given to the simulator: in-process through the box, and over TCP.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "box.h"
#include "database_input.h"
#include "sim_client.h"
#include "test_util.h"

using namespace brenox;
using namespace brenox::test;
using link::RecordView;
namespace fs = std::filesystem;

namespace {

const fs::path kAssets = BRENOX_SIM_ASSETS_DIR;
const fs::path kReplay = fs::path(BRENOX_FIXTURES_DIR) / "sim" / "short.log";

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
        o.settings.variant = kind == sim::DatabaseKind::ldf ? 1 : 0;
        o.database = *messages;
        sim::Box box(o);
        box.connect(0);
        auto send = [&](const std::string& s) {
            box.handlePayload(std::vector<std::uint8_t>(s.begin(), s.end()), 0);
        };
        send(std::string(settings::defaults::kApplGreeting) + "20240101");
        send("START_SENDINGchannel0");
        box.output().clear();
        for (std::uint64_t t = 0; t <= 3000000; t += 1000) box.advance(t, 1000);

        std::map<std::uint32_t, std::vector<Record>> byId;
        auto& out = box.output();
        for (std::size_t p = 0; p + link::kRecordSize <= out.size(); p += link::kRecordSize) {
            Record r;
            std::copy_n(out.begin() + static_cast<std::ptrdiff_t>(p), link::kRecordSize, r.begin());
            byId[idOf(r)].push_back(r);
        }
        for (const auto& m : *messages) {
            SCOPED_TRACE(m.id);
            const auto& rs = byId[m.id];
            ASSERT_GE(rs.size(), 3u);
            for (std::size_t i = 1; i < rs.size(); ++i)
                EXPECT_EQ(RecordView(rs[i].data()).timestampMicros() -
                              RecordView(rs[i - 1].data()).timestampMicros(),
                          m.cycleMs * 1000ull);
            for (const auto& f : m.fields) {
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

// Greets the simulator over TCP and starts streaming; returns the settings block's variant byte
// (-1 on failure). `rs` receives the records read so far.
int greetAndStart(SimProcess& sim, std::optional<AppClient>& app, std::vector<Record>& rs) {
    int port = sim.tcpPort();
    if (port <= 0) return -1;
    app = AppClient::tcp(port);
    if (!app) return -1;
    app->greet();
    std::vector<std::uint8_t> block;
    if (!app->readRaw(82, block)) return -1;
    app->send("START_SENDINGchannel0");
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
        ASSERT_EQ(greetAndStart(sim, app, rs), c.variant);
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
        EXPECT_GE(payloads.size(), 3u);
    }
}

TEST(SimInputs, ReplayKeepsFramesAndSpacingAndLoops) {
    SimProcess sim({"--port", "0", "--replay", kReplay.string(), "--replay-loop"});
    std::optional<AppClient> app;
    std::vector<Record> rs;
    ASSERT_EQ(greetAndStart(sim, app, rs), 0);
    auto more =
        app->readRecords([&](auto& r) { return countId(rs, 0x2A0) + countId(r, 0x2A0) >= 2; });
    rs.insert(rs.end(), more.begin(), more.end());
    std::vector<Record> frames;
    for (auto& r : rs)
        if (idOf(r) <= 0x1FFFFFFF) frames.push_back(r);  // not a status record
    ASSERT_GE(frames.size(), 8u);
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
        const auto& e = expected[i % 4];
        RecordView v(frames[i].data());
        EXPECT_EQ(v.identifier(), e.id);
        EXPECT_EQ(v.channel(), e.channel);
        EXPECT_TRUE(v.received());
        EXPECT_EQ(std::vector<std::uint8_t>(v.data().begin(), v.data().end()), e.data);
        if (i == 0) continue;
        // A new round starts one mean spacing (40 ms / 3) after the last frame.
        const std::uint64_t gap = i == 4 ? 40000 / 3 : e.afterPreviousUs;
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
        std::vector<std::string> all = {ZURAZAZUR_SIM_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFd[1]);
    auto end = Clock::now() + std::chrono::seconds(10);
    char buf[512];
    for (;;) {
        pollfd p{pipeFd[0], POLLIN, 0};
        if (Clock::now() >= end) {
            ::kill(pid, SIGKILL);  // it should have exited long ago
            break;
        }
        if (::poll(&p, 1, 100) <= 0) continue;
        ssize_t n = ::read(pipeFd[0], buf, sizeof buf);
        if (n <= 0) break;
        err.append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipeFd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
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
            std::ofstream(path) << c.content;
        }
        std::string err;
        EXPECT_EQ(runToExit({"--port", "0", c.option, path.string()}, err), 2);
        EXPECT_NE(err.find(std::string(c.option) + " " + path.string() + ": "), std::string::npos)
            << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
}

}  // namespace
