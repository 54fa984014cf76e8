// Database file and view model costs for a synthetic CAN database of N messages x 20 fields.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "brenox/db/database_file.h"
#include "brenox/db/view_model.h"

namespace {

using nlohmann::json;

// Builds parallel arrays: entry m of the id, length, header, layout and init arrays belongs to
// message m, while node_sender is keyed by the decimal id. With 0 messages they stay empty, which
// gives the fixed cost in the Arg(0) runs.
json syntheticDatabase(int messages) {
    json ids = json::array(), dlcs = json::array(), headers = json::array();
    json layouts = json::array(), inits = json::array(), senders = json::object();
    for (int m = 0; m < messages; ++m) {
        // 7919 shares no factor with 0x7FF (2047), so each block of 2047 messages gets distinct
        // ids in scattered order, and each further block moves up by 0x800. Message 1 gets 7919 %
        // 2047 = 1778; message 2047 gets 0 + 2048.
        const int id = (m * 7919) % 0x7FF + m / 0x7FF * 0x800;
        ids.push_back(id);
        dlcs.push_back(64);
        char header[64];
        std::snprintf(header, sizeof header, "TX CAN Message  Msg%d:  0x%X", m, id);
        headers.push_back(header);
        json layout = json::array(), init = json::array();
        for (int s = 0; s < 20; ++s) {
            layout.push_back("Sig" + std::to_string(m) + "_" + std::to_string(s) + "  :   16");
            init.push_back("Sig" + std::to_string(m) + "_" + std::to_string(s) + "  :   0000");
        }
        layouts.push_back(std::move(layout));
        inits.push_back(std::move(init));
        senders[std::to_string(id)] = "Node" + std::to_string(m % 8);
    }
    return json{{"CAN_CHANNEL", "CAN"},
                {"obj_id", ids},
                {"obj_dlc", dlcs},
                {"node_sender", senders},
                {"Header_Map", headers},
                {"Data_Map", layouts},
                {"Init_Data_Map", inits},
                {"Signals_Values_Map", json::object()},
                {"ZurazaZurData", json::array()}};
}

// The process id keeps parallel runs apart. The write and read benchmarks use the same path, so
// each removes the file when done.
std::filesystem::path benchFile() {
    return std::filesystem::temp_directory_path() /
           ("brenox-bench-db-" + std::to_string(::getpid()) + ".json");
}

void BM_WriteDatabaseFile(benchmark::State& state) {
    const json db = syntheticDatabase(static_cast<int>(state.range(0)));
    const auto path = benchFile();
    for (auto _ : state) benchmark::DoNotOptimize(brenox::db::writeDatabaseFile(path, db, "pw"));
    // The rate is based on the size of the file on disk, not of the JSON in memory. The file must
    // still exist here, since file_size throws otherwise.
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
    std::filesystem::remove(path);
}
BENCHMARK(BM_WriteDatabaseFile)->Arg(0)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReadDatabaseFile(benchmark::State& state) {
    const auto path = benchFile();
    // Written once outside the loop, so only reading is timed.
    brenox::db::writeDatabaseFile(path, syntheticDatabase(static_cast<int>(state.range(0))), "pw");
    for (auto _ : state) {
        // A fresh object for each pass keeps earlier content out of the result; its destruction is
        // timed too.
        json out;
        benchmark::DoNotOptimize(brenox::db::readDatabaseFile(path, "pw", out));
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadDatabaseFile)->Arg(0)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BuildParameterCanObj(benchmark::State& state) {
    // The model is built from JSON in memory, so no file access enters the figure.
    const json db = syntheticDatabase(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        brenox::db::ParameterCanObj model;
        benchmark::DoNotOptimize(brenox::db::buildParameterCanObj(db, false, model));
    }
}
BENCHMARK(BM_BuildParameterCanObj)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
