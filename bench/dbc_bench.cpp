// DBC parse + configuration block + encrypted database file, for the real files and for large
// synthetic databases. The 38 MB import (10,000 messages x 20 signals, every signal commented and
// attributed):
//   build/default/bench/brenox_bench
//       --benchmark_filter='BM_DbcSynthetic/messages:10000/rich:2/streamed:1$'
// Run one case alone for its peak memory, e.g.
//   /usr/bin/time -v build/default/bench/brenox_bench
//       --benchmark_filter='BM_DbcSynthetic/messages:10000/rich:1/streamed:1$'
// That peak includes the benchmark's own (a larger binary, the generator's freed buffers). The
// peak of one import alone: keep the generated files and convert one with the tool,
//   BRENOX_BENCH_DBC_DIR=/tmp/dbc build/default/bench/brenox_bench --benchmark_filter=Synthetic
//   /usr/bin/time -v build/default/tools/brenox-tool db convert /tmp/dbc/synthetic-10000-rich.dbc
//       -o /tmp/out
// bench/dbc_import.sh does that on one core for the 38 MB file and prints CPU time and peak.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "brenox/db/database_file.h"
#include "brenox/db/database_selection.h"
#include "brenox/db/dbc_parser.h"
#include "brenox/db/physical_values.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"

namespace {

namespace fs = std::filesystem;

// A DBC with `messages` messages of 64 bytes with 20 signals each (8-bit and 16-bit, both byte
// orders, one 33-bit) and cycle-time attributes; `rich` 1 adds start values, comments and value
// tables (on a third of the signals, as real files have them); `rich` 2 gives every signal a
// start value and a comment and every other signal a value table (10,000 messages: 38 MB).
// Written as it is made, so that the benchmark's own peak stays below the parse's.
void writeSyntheticDbc(const fs::path& path, int messages, int rich) {
    std::ofstream s(path, std::ios::binary);
    s << "VERSION \"\"\n\nBU_: Gateway Engine Body Chassis\n\n";
    const char* nodes[] = {"Engine", "Body", "Chassis", "Gateway"};
    std::string attrs, comments, values;
    for (int m = 0; m < messages; ++m) {
        const std::string id = std::to_string(m < messages / 2 ? 0x100 + m : 0x80000000u + m);
        s << "BO_ " << id << " Message_" << m << ": 64 " << nodes[m % 4] << "\n";
        for (int k = 0; k < 20; ++k) {
            const std::string name = "Sig_" + std::to_string(m) + "_" + std::to_string(k);
            const int start = k * 24 + (k % 2 ? 7 : 0);
            const int length = k == 19 ? 33 : (k % 3 ? 8 : 16);
            s << " SG_ " << name << " : " << start << "|" << length << (k % 2 ? "@0+" : "@1+")
              << " (0.5,-10) [-10|117.5] \"unit\" Gateway,Body\n";
            if (!rich) continue;
            const bool full = rich > 1;
            if (full || k % 4 == 0)
                attrs += "BA_ \"GenSigStartValue\" SG_ " + id + " " + name + " " +
                         std::to_string(k + m % 7) + ";\n";
            if (full || k % 5 == 0)
                comments += "CM_ SG_ " + id + " " + name + " \"Comment of " + name + "\";\n";
            if (full ? k % 2 == 0 : k % 3 == 0)
                values += "VAL_ " + id + " " + name + " 0 \"Off 0\" 1 \"On 1\" 2 \"Error\" ;\n";
        }
        s << "\n";
        attrs += "BA_ \"GenMsgCycleTime\" BO_ " + id + " " + std::to_string(10 * (1 + m % 10)) +
                 ";\nBA_ \"GenMsgSendType\" BO_ " + id + " 0;\n";
    }
    s << comments << "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 65535;\n" << attrs << values;
}

// The import of one DBC file as the parse worker runs it: parse, configuration block and the
// encrypted database file in a temporary folder. Road 1 streams the database text from the parse
// records; road 0 builds the whole JSON object first and writes its dump (the former road).
void parseAndWrite(benchmark::State& state, const std::string& path, bool streamed) {
    namespace db = brenox::db;
    const fs::path dir =
        fs::temp_directory_path() / ("brenox-bench-db-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path out = dir / "bench.json";
    std::size_t bytes = 0, messages = 0;
    for (auto _ : state) {
        db::DbcFileParser p;
        db::NodeSelection nodes{{"Gateway", true}, {"Engine", true}, {"Body", false}};
        nlohmann::json reply;
        if (streamed) {
            reply =
                p.parseToDatabaseFile(out, path, true, "channel0", std::move(nodes), dir.string(),
                                      [](const fs::path& at, const db::DatabaseTextSource& text) {
                                          return db::writeDatabaseText(at, text, "pw");
                                      });
        } else {
            reply = p.parseFile(out, path, true, "channel0", std::move(nodes), dir.string(),
                                [](const fs::path& at, const nlohmann::json& j) {
                                    return db::writeDatabaseFile(at, j, "pw");
                                });
        }
        benchmark::DoNotOptimize(reply);
        bytes = fs::file_size(path);
        messages = p.messages.size();
    }
    fs::remove_all(dir);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["messages"] = static_cast<double>(messages);
}

// BRENOX_BENCH_DBC_DIR keeps the generated files there (for measuring one import alone with
// `brenox-tool db convert`).
void BM_DbcSynthetic(benchmark::State& state) {
    const char* keep = std::getenv("BRENOX_BENCH_DBC_DIR");
    const char* kinds[] = {"-plain", "-rich", "-full"};
    const std::string name = "synthetic-" + std::to_string(state.range(0)) +
                             kinds[std::clamp<std::int64_t>(state.range(1), 0, 2)] + ".dbc";
    const fs::path path = keep ? fs::path(keep) / name
                               : fs::temp_directory_path() /
                                     ("brenox-bench-" + std::to_string(::getpid()) + "-" + name);
    writeSyntheticDbc(path, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    parseAndWrite(state, path.string(), state.range(2) != 0);
    if (!keep) fs::remove(path);
}
// Arguments: messages, rich (1) or plain (0), streamed road (1) or object road (0).
BENCHMARK(BM_DbcSynthetic)
    ->ArgNames({"messages", "rich", "streamed"})
    ->ArgsProduct({{2000, 10000}, {1, 0}, {1, 0}})
    ->Args({10000, 2, 1})
    ->Unit(benchmark::kMillisecond);

// The physical database of the 38 MB file, as the live view reads it from the kept source when
// a database is selected (peak memory as above: run it alone under /usr/bin/time -v).
void BM_DbcPhysicalSynthetic(benchmark::State& state) {
    const fs::path path = fs::temp_directory_path() /
                          ("brenox-bench-" + std::to_string(::getpid()) + "-physical.dbc");
    writeSyntheticDbc(path, 10000, 2);
    std::size_t signals = 0;
    for (auto _ : state) {
        auto physical = brenox::db::readPhysicalFile(path.string());
        signals = 0;
        for (const auto& m : physical->messages) signals += m.signals.size();
        benchmark::DoNotOptimize(physical);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(fs::file_size(path)) * state.iterations());
    state.counters["signals"] = static_cast<double>(signals);
    fs::remove(path);
}
BENCHMARK(BM_DbcPhysicalSynthetic)->Unit(benchmark::kMillisecond);

// What the live view reads when it opens on the 38 MB database: the value tables of the database
// file and the physical values of the source kept beside it, through settings that select the
// converted database. BRENOX_BENCH_LIVE_DIR names a folder that holds it (made there when
// missing, as `brenox-tool db convert synthetic-10000-full.dbc -o DIR` makes it), so that one
// loader can run alone for its peak memory; bench/live_db_load.sh does that.
class LiveDatabase {
public:
    static constexpr const char* kName = "synthetic-10000-full";

    LiveDatabase() {
        const char* keep = std::getenv("BRENOX_BENCH_LIVE_DIR");
        temporary_ = keep == nullptr;
        folder_ =
            keep ? fs::path(keep)
                 : fs::temp_directory_path() / ("brenox-bench-live-" + std::to_string(::getpid()));
        const fs::path file = brenox::db::databaseFilePath(folder_, kName);
        if (!fs::exists(file)) convert(file);
    }
    ~LiveDatabase() {
        if (temporary_) fs::remove_all(folder_);
    }
    LiveDatabase(const LiveDatabase&) = delete;
    LiveDatabase& operator=(const LiveDatabase&) = delete;

    // Settings that select the database as the live view finds them.
    void select(brenox::settings::SettingsStore& store) const {
        namespace keys = brenox::settings::keys;
        store.init();
        store.setString(keys::kApplLocalPath, folder_.string());
        store.setStringList(keys::kCanDatabases, {kName});
        store.setString(keys::kCanDatabasesSelected, kName);
    }

private:
    void convert(const fs::path& file) const {
        namespace db = brenox::db;
        fs::create_directories(folder_);
        const fs::path dbc = folder_ / (std::string(kName) + ".dbc");
        writeSyntheticDbc(dbc, 10000, 2);
        brenox::settings::SettingsStore store("");
        store.init();
        const std::string password = db::databasePassword(store);
        db::NodeSelection nodes;  // every node, as the tool's default
        for (const std::string& n :
             db::DbcFileParser::selectableNodes(db::DbcFileParser::readNodes(dbc.string(), true)
                                                    .value_or(std::vector<std::string>{})))
            nodes.emplace(n, true);
        db::DbcFileParser p;
        p.parseToDatabaseFile(file, dbc.string(), true, "channel0", std::move(nodes),
                              folder_.string(),
                              [&password](const fs::path& at, const db::DatabaseTextSource& text) {
                                  return db::writeDatabaseText(at, text, password);
                              });
        db::keepPhysicalSource(file, dbc.string(), true, false);
        fs::remove(dbc);
    }

    fs::path folder_;
    bool temporary_ = true;
};

const LiveDatabase& liveDatabase() {
    static const LiveDatabase database;
    return database;
}

void BM_LiveSignalComments(benchmark::State& state) {
    brenox::settings::SettingsStore store("");
    liveDatabase().select(store);
    std::size_t tables = 0;
    for (auto _ : state) {
        nlohmann::json comments;
        if (!brenox::db::loadSignalComments(store, comments)) {
            state.SkipWithError("no value tables");
            return;
        }
        tables = comments.size();
    }
    state.counters["tables"] = static_cast<double>(tables);
}
BENCHMARK(BM_LiveSignalComments)->Unit(benchmark::kMillisecond);

void BM_LiveSelectedPhysical(benchmark::State& state) {
    brenox::settings::SettingsStore store("");
    liveDatabase().select(store);
    std::size_t signals = 0;
    for (auto _ : state) {
        auto physical = brenox::db::loadSelectedPhysical(store);
        if (!physical) {
            state.SkipWithError("no physical values");
            return;
        }
        signals = 0;
        for (const auto& m : physical->messages) signals += m.signals.size();
    }
    state.counters["signals"] = static_cast<double>(signals);
}
BENCHMARK(BM_LiveSelectedPhysical)->Unit(benchmark::kMillisecond);

void BM_DbcRealFile(benchmark::State& state, std::string path) { parseAndWrite(state, path, true); }

// The physical reader over the same text, as the live view reads a kept source.
void BM_DbcPhysicalRealFile(benchmark::State& state, std::string path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t signals = 0;
    for (auto _ : state) {
        const brenox::db::PhysicalDatabase physical = brenox::db::readDbcPhysical(text);
        signals = 0;
        for (const auto& m : physical.messages) signals += m.signals.size();
        benchmark::DoNotOptimize(signals);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
    state.counters["signals"] = static_cast<double>(signals);
}

int registerRealFiles() {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(BRENOX_DATA_DIR "/dbc", ec))
        if (e.path().extension() == ".dbc") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files)
        benchmark::RegisterBenchmark(("BM_DbcRealFile/" + f.stem().string()).c_str(),
                                     BM_DbcRealFile, f.string())
            ->Unit(benchmark::kMillisecond);
    for (const fs::path& f : files)
        benchmark::RegisterBenchmark(("BM_DbcPhysicalRealFile/" + f.stem().string()).c_str(),
                                     BM_DbcPhysicalRealFile, f.string())
            ->Unit(benchmark::kMillisecond);
    return 0;
}
const int kRegistered = registerRealFiles();

}  // namespace
