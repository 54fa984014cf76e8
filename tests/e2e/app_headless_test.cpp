// The headless application against the simulated box: what the box receives is read back from
// the simulator's command log.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "brenox/db/database_file.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "child_process.h"
#include "test_util.h"

namespace brenox::test {
namespace {

namespace keys = settings::keys;
using nlohmann::json;

std::string today() {
    std::time_t t = std::time(nullptr);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y%m%d", std::localtime(&t));
    return buf;
}

std::vector<json> readLog(const std::filesystem::path& p) {
    std::vector<json> out;
    std::ifstream in(p);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(json::parse(line, nullptr, false));
    return out;
}

const json* find(const std::vector<json>& log, const std::string& cmd) {
    for (const auto& e : log)
        if (e.is_object() && e.value("cmd", "") == cmd) return &e;
    return nullptr;
}

struct Link {
    const char* name;
    bool serial;
};

class HeadlessTest : public ::testing::TestWithParam<Link> {
protected:
    // Settings of an installation with a selected CAN database whose block is 200 bytes, so
    // its upload spans several serial slices.
    void writeSettings(const std::function<void(settings::SettingsStore&)>& link) {
        settings::SettingsStore store(dir / "settings.json");
        store.init();
        std::filesystem::create_directories(dir / "local");
        std::vector<int> block(200);
        std::string head = "CONFIG_CAN_ID0";
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = i < head.size() ? head[i] : int(i % 251);
        ASSERT_EQ(db::writeDatabaseFile(db::databaseFilePath(dir / "local", "demo_can"),
                                        json{{"ZurazaZurData", block}, {"obj_dlc", {8, 8}}},
                                        db::databasePassword(store)),
                  "");
        store.setString(keys::kApplLocalPath, (dir / "local").string());
        store.setStringList(keys::kCanDatabases, {"demo_can"});
        store.setString(keys::kCanDatabasesSelected, "demo_can");
        store.setBool(keys::kAutoconnectBo, true);
        link(store);
        ASSERT_TRUE(store.flush());
    }

    TempDir dir;
};

TEST_P(HeadlessTest, GreetsStartsAndUploadsTheConfiguration) {
    const bool serial = GetParam().serial;
    auto log = dir / "sim.jsonl";
    std::vector<std::string> simArgs = {"--port", "0", "--log", log.string(), "--rate", "200"};
    if (serial) simArgs = {"--no-tcp", "--pty", "--log", log.string(), "--rate", "200"};
    ChildProcess sim(ZURAZAZUR_SIM_PATH, simArgs);
    std::vector<std::string> appArgs = {"--headless", "--settings",
                                        (dir / "settings.json").string()};
    if (serial) {
        auto line = sim.lineStartingWith("pty ");
        ASSERT_TRUE(line);
        std::string device = line->substr(4);
        writeSettings([&](settings::SettingsStore& s) {
            s.setInt(keys::kConnectionType, 0);
            s.setString(keys::kSerialPort, device);
        });
    } else {
        auto line = sim.lineStartingWith("tcp 127.0.0.1:");
        ASSERT_TRUE(line);
        writeSettings([&](settings::SettingsStore& s) {
            s.setInt(keys::kConnectionType, 1);
            s.setString(keys::kValideIpPrefTag, "127.0.0.1");
        });
        appArgs.push_back("--port");
        appArgs.push_back(line->substr(std::string("tcp 127.0.0.1:").size()));
    }

    ChildProcess app(BRENOX_APP_PATH, appArgs);
    // Status lines until records flow from a greeted box.
    bool flowing = false;
    for (int i = 0; i < 10 && !flowing; ++i) {
        auto line = app.lineStartingWith("connected |", 3000);
        if (line && line->find("| 0 records") == std::string::npos) flowing = true;
    }
    EXPECT_TRUE(flowing);
    app.signal(SIGINT);
    EXPECT_EQ(app.waitExit(5000), 0);

    auto entries = readLog(log);
    const json* greeting = find(entries, "GREETING");
    ASSERT_TRUE(greeting);
    EXPECT_EQ(greeting->value("date", ""), today());
    const json* start = find(entries, "START_SENDING");
    ASSERT_TRUE(start);
    EXPECT_EQ(start->value("params", ""), "channel0");
    // The configuration request of the box is answered once with the stored block, whole.
    int uploads = 0;
    for (const auto& e : entries)
        if (e.value("cmd", "") == "CONFIG_CAN_ID") {
            ++uploads;
            EXPECT_EQ(e.value("length", 0), 200) << e.dump();
        }
    EXPECT_EQ(uploads, 1);
    EXPECT_FALSE(find(entries, "REJECTED_FRAME"));
}

INSTANTIATE_TEST_SUITE_P(Links, HeadlessTest,
                         ::testing::Values(Link{"tcp", false}, Link{"pty", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Burst {
    const char* name;
    std::vector<std::string> faults;
};

void PrintTo(const Burst& b, std::ostream* os) { *os << b.name; }

class HeadlessBurstTest : public ::testing::TestWithParam<Burst> {};

// The box sends as fast as it can and closes the link right after the last record: the final
// status line counts every bus record, also those still in flight when the link closed.
TEST_P(HeadlessBurstTest, FinalLineCountsEveryRecordSentBeforeTheClose) {
    TempDir dir;
    {
        settings::SettingsStore store(dir / "settings.json");
        store.init();
        store.setInt(keys::kConnectionType, 1);
        store.setString(keys::kValideIpPrefTag, "127.0.0.1");
        // Off: the run ends with the link instead of reconnecting.
        store.setBool(keys::kAutoconnectBo, false);
        ASSERT_TRUE(store.flush());
    }
    constexpr std::uint64_t kSent = 60001;  // records on the wire, status records included
    auto log = dir / "sim.jsonl";
    std::vector<std::string> simArgs = {
        "--port", "0",  "--log", log.string(), "--drop-after", std::to_string(kSent),
        "--rate", "max"};
    simArgs.insert(simArgs.end(), GetParam().faults.begin(), GetParam().faults.end());
    ChildProcess sim(ZURAZAZUR_SIM_PATH, simArgs);
    auto listening = sim.lineStartingWith("tcp 127.0.0.1:");
    ASSERT_TRUE(listening);
    ChildProcess app(BRENOX_APP_PATH,
                     {"--headless", "--settings", (dir / "settings.json").string(), "--port",
                      listening->substr(std::string("tcp 127.0.0.1:").size())});
    auto final = app.lineStartingWith("final: ", 30000);
    ASSERT_TRUE(final);
    EXPECT_EQ(app.waitExit(5000), 1);

    // Streaming starts with two status records, the configuration request and the settings
    // block; nothing else in this conversation makes the box send one.
    auto entries = readLog(log);
    auto count = [&](const std::string& cmd) {
        return std::count_if(entries.begin(), entries.end(),
                             [&](const json& e) { return e.value("cmd", "") == cmd; });
    };
    ASSERT_EQ(count("GREETING"), 1);
    ASSERT_EQ(count("START_SENDING"), 1);
    ASSERT_EQ(count("SEND_BRENOX_CONFIG") + count("RESET_COMMAND"), 0);
    std::smatch counted;
    ASSERT_TRUE(std::regex_search(*final, counted, std::regex(R"(\| (\d+) records \|)"))) << *final;
    EXPECT_EQ(std::stoull(counted[1]), kSent - 2) << *final;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, HeadlessBurstTest,
    ::testing::Values(Burst{"whole_writes", {}}, Burst{"small_writes", {"--chunks", "300"}},
                      Burst{"junk_between_records", {"--junk", "7", "--seed", "3"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A headless logger with auto connect on keeps going across dropped links: the status line says
// the link is lost, each new connection greets the box anew, and the run goes on. A quiet bus
// is said on the status line and starts nothing over.
TEST(Headless, LostLinkIsReconnectedAndAQuietBusIsSaid) {
    TempDir dir;
    {
        settings::SettingsStore store(dir / "settings.json");
        store.init();
        store.setInt(keys::kConnectionType, 1);
        store.setString(keys::kValideIpPrefTag, "127.0.0.1");
        store.setBool(keys::kAutoconnectBo, true);
        ASSERT_TRUE(store.flush());
    }
    auto log = dir / "sim.jsonl";
    ChildProcess sim(ZURAZAZUR_SIM_PATH, {"--port", "0", "--log", log.string(), "--rate", "200",
                                          "--drop-after", "300"});
    auto listening = sim.lineStartingWith("tcp 127.0.0.1:");
    ASSERT_TRUE(listening);
    ChildProcess app(BRENOX_APP_PATH,
                     {"--headless", "--settings", (dir / "settings.json").string(), "--port",
                      listening->substr(std::string("tcp 127.0.0.1:").size())});
    auto lost = app.lineStartingWith("link lost |", 20000);
    ASSERT_TRUE(lost);
    EXPECT_NE(lost->find("| link: "), std::string::npos) << *lost;
    auto back = app.lineStartingWith("connected |", 10000);
    ASSERT_TRUE(back);
    auto count = [&](const std::string& cmd) {
        auto entries = readLog(log);
        return std::count_if(entries.begin(), entries.end(),
                             [&](const json& e) { return e.value("cmd", "") == cmd; });
    };
    EXPECT_GE(count("GREETING"), 2);
    EXPECT_EQ(count("RESET_COMMAND"), 0);

    // The traffic stops (the link stays): no records, so no more drops either.
    sim.signal(SIGUSR1);
    auto quiet = app.lineStartingWith("connected |", 10000);
    for (int i = 0; i < 10 && quiet && quiet->find("no traffic on the bus") == std::string::npos;
         ++i)
        quiet = app.lineStartingWith("connected |", 3000);
    ASSERT_TRUE(quiet);
    EXPECT_NE(quiet->find("| no traffic on the bus"), std::string::npos) << *quiet;
    const auto greetings = count("GREETING");
    std::this_thread::sleep_for(std::chrono::seconds(6));
    EXPECT_EQ(count("GREETING"), greetings);
    app.signal(SIGINT);
    EXPECT_EQ(app.waitExit(5000), 0);
}

TEST(Headless, ExitsNonZeroWhenTheBoxCannotBeReached) {
    TempDir dir;
    {
        settings::SettingsStore store(dir / "settings.json");
        store.init();
        store.setInt(keys::kConnectionType, 1);
        store.setString(keys::kValideIpPrefTag, "127.0.0.1");
    }
    // A port that was free a moment ago: nothing listens there.
    ChildProcess sim(ZURAZAZUR_SIM_PATH, {"--port", "0"});
    auto line = sim.lineStartingWith("tcp 127.0.0.1:");
    ASSERT_TRUE(line);
    std::string port = line->substr(std::string("tcp 127.0.0.1:").size());
    sim.signal(SIGTERM);
    ASSERT_TRUE(sim.waitExit(5000));
    ChildProcess app(BRENOX_APP_PATH, {"--headless", "--settings", (dir / "settings.json").string(),
                                       "--port", port});
    auto code = app.waitExit(10000);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 1);
}

// Settings faults end in an exit code, never in a silent loss: a folder given as the file is
// refused untouched; a bounded run ended by a very early signal still saves.
TEST(Headless, SettingsFaultsShowInTheExitCode) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    ChildProcess folder(BRENOX_APP_PATH, {"--headless", "--settings", (dir / "folder").string()});
    EXPECT_EQ(folder.waitExit(10000), 2);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);

    ChildProcess sim(ZURAZAZUR_SIM_PATH, {"--port", "0"});
    auto line = sim.lineStartingWith("tcp 127.0.0.1:");
    ASSERT_TRUE(line);
    const std::string port = line->substr(std::string("tcp 127.0.0.1:").size());
    auto prepare = [](const std::filesystem::path& file) {
        settings::SettingsStore store(file);
        store.init();
        store.setInt(keys::kConnectionType, 1);
        store.setString(keys::kValideIpPrefTag, "127.0.0.1");
    };
    prepare(dir / "early.json");
    ChildProcess early(BRENOX_APP_PATH, {"--headless", "--settings", (dir / "early.json").string(),
                                         "--port", port, "--seconds", "0.000001"});
    EXPECT_EQ(early.waitExit(10000), 0);
    settings::SettingsStore saved(dir / "early.json");
    saved.init();
    EXPECT_GT(saved.getKeys().size(), 2u);  // the defaults filled in at start were saved
}

TEST(Headless, HelpAndVersion) {
    ChildProcess version(BRENOX_APP_PATH, {"--version"});
    auto v = version.lineStartingWith("brenox ");
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, "brenox 1.4.1");
    EXPECT_EQ(version.waitExit(5000), 0);
    ChildProcess help(BRENOX_APP_PATH, {"--help"});
    EXPECT_TRUE(help.lineStartingWith("usage: brenox"));
    EXPECT_EQ(help.waitExit(5000), 0);
    ChildProcess bad(BRENOX_APP_PATH, {"--nonsense"});
    EXPECT_EQ(bad.waitExit(5000), 2);
}

}  // namespace
}  // namespace brenox::test
