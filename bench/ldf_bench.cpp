// LDF parse + LIN configuration block + database-file object (and its JSON text), for the
// files in the real-data folder and for a synthetic cluster of a few hundred frames:
//   build/default/bench/brenox_bench --benchmark_filter=Ldf
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "brenox/db/ldf_parser.h"
#include "brenox/db/physical_values.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"

namespace {

namespace fs = std::filesystem;
namespace keys = brenox::settings::keys;

// A master and four slaves; `frames` frames of 8 bytes with 4 signals each (identifiers repeat
// every 60, as only 64 exist), encodings on every other signal, and every frame scheduled in
// one of four tables.
std::string syntheticLdf(int frames) {
    const char* slaves[] = {"S0", "S1", "S2", "S3"};
    // One pass over the frames fills the signal, frame, representation and schedule texts side by
    // side, so a name is the same in every section that uses it.
    std::string sig, frm, rep, enc, tables[4];
    for (int f = 0; f < frames; ++f) {
        const std::string fn = "Frame_" + std::to_string(f);
        const int id = f % 60;
        // Every fifth frame goes from the master to a slave, the others from a slave to the
        // master: frame 5 is M to S1, frame 6 is S2 to M.
        const std::string pub = f % 5 == 0 ? "M" : slaves[f % 4];
        const std::string sub = pub == "M" ? slaves[f % 4] : "M";
        frm += "  " + fn + ": " + std::to_string(id) + ", " + pub + ", 8 {\n";
        for (int k = 0; k < 4; ++k) {
            const std::string sn = "Sig_" + std::to_string(f) + "_" + std::to_string(k);
            // Signals start at bits 0, 16, 32 and 48. The last is 16 bits wide and ends at bit 63,
            // the final bit of the 8 bytes; a wider one would leave the frame.
            const int size = k == 3 ? 16 : 8;
            sig += "  " + sn + ": " + std::to_string(size) + ", " + std::to_string(k) + ", " +
                   pub + ", " + sub + " ;\n";
            frm += "    " + sn + ", " + std::to_string(k * 16) + " ;\n";
            // The modulo keeps the name within Enc_0 to Enc_19, the types written below: frame 19,
            // signal 2 gives 21 % 20, so Enc_1. Both counts of 20 must change together.
            if (k % 2 == 0) rep += "  Enc_" + std::to_string((f + k) % 20) + ": " + sn + " ;\n";
        }
        frm += "  }\n";
        // The delay depends on the table alone: 10, 15, 20 and 25 ms for tables 0 to 3.
        tables[f % 4] += "    " + fn + " delay " + std::to_string(10 + f % 4 * 5) + " ms ;\n";
    }
    // Raw 100 reads as 100 * 0.5 - 40 = 10 degC. The logical values 254 and 255 lie above the
    // physical range, so the two kinds do not overlap.
    for (int e = 0; e < 20; ++e)
        enc += "  Enc_" + std::to_string(e) +
               " {\n    physical_value, 0, 250, 0.5, -40, \"degC\" ;\n"
               "    logical_value, 255, \"Fault\" ;\n    logical_value, 254, \"Init\" ;\n  }\n";
    std::string s =
        "LIN_description_file;\nLIN_protocol_version = \"2.1\";\nLIN_language_version = \"2.1\";\n"
        "LIN_speed = 19.2 kbps;\n\nNodes {\n  Master: M, 5 ms, 0.1 ms ;\n"
        "  Slaves: S0, S1, S2, S3 ;\n}\n\nSignals {\n" +
        sig + "}\n\nFrames {\n" + frm + "}\n\nNode_attributes {\n";
    // Decimal digits are put after "0x", so the addresses are 0x10 to 0x13 (16 to 19), a different
    // one for each slave.
    for (int k = 0; k < 4; ++k)
        s += "  S" + std::to_string(k) + " {\n    LIN_protocol = \"2.1\" ;\n    configured_NAD = 0x" +
             std::to_string(10 + k) + " ;\n    initial_NAD = 0x" + std::to_string(10 + k) +
             " ;\n    product_id = 0x1E, 0x1, 0 ;\n  }\n";
    s += "}\n\nSchedule_tables {\n";
    for (int t = 0; t < 4; ++t) s += "  Table_" + std::to_string(t) + " {\n" + tables[t] + "  }\n";
    return s + "}\n\nSignal_encoding_types {\n" + enc + "}\n\nSignal_representation {\n" + rep +
           "}\n";
}

// Shared by the synthetic and the real files: times settings, parse and JSON text together, and
// reports throughput in bytes of LDF text, not of JSON.
void parseAndSerialise(benchmark::State& state, const std::string& text) {
    std::size_t frames = 0;
    bool ok = true;
    for (auto _ : state) {
        // A new store for each pass keeps settings from carrying over to the next; building it
        // counts in the measured time.
        brenox::settings::SettingsStore store("");
        store.init();
        store.setString(keys::kCanLin, std::string(brenox::settings::defaults::kVariantLin));
        store.setString(keys::kApplLocalPath, fs::temp_directory_path().string());
        store.setString(keys::kLdfFilePath, "bench.ldf");
        brenox::db::LdfParseResult r = brenox::db::parseLdfText(text, store);
        std::string json = r.database.dump(2);
        benchmark::DoNotOptimize(json.data());
        benchmark::DoNotOptimize(r.block.data());
        // The text is the same in each pass, so the last result stands for all of them when it is
        // checked after the loop.
        ok = r.ok;
        // A database without "obj_id" counts as 0 frames.
        frames = r.database.contains("obj_id") ? r.database["obj_id"].size() : 0;
    }
    if (!ok) state.SkipWithError("the LDF does not parse");
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
    state.counters["frames"] = static_cast<double>(frames);
}

void BM_LdfSynthetic(benchmark::State& state) {
    parseAndSerialise(state, syntheticLdf(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_LdfSynthetic)->ArgName("frames")->Arg(300)->Unit(benchmark::kMillisecond);

void BM_LdfRealFile(benchmark::State& state, const fs::path& path) {
    // Reading is done before the timed loop, so disk speed stays out of the result.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    parseAndSerialise(state, text.str());
}

// The physical reader over the same text, as the live view reads a kept source.
void BM_LdfPhysicalRealFile(benchmark::State& state, const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    std::size_t messages = 0;
    for (auto _ : state) {
        const brenox::db::PhysicalDatabase physical = brenox::db::readLdfPhysical(source);
        messages = physical.messages.size();
        benchmark::DoNotOptimize(messages);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(source.size()) * state.iterations());
    state.counters["frames"] = static_cast<double>(messages);
}

int registerRealFiles() {
    std::vector<fs::path> files;
    // With an error code the iterator does not throw: a missing folder gives an empty list and no
    // real-file benchmarks.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(BRENOX_DATA_DIR "/ldf", ec))
        if (e.path().extension() == ".ldf") files.push_back(e.path());
    // Directory order is unspecified; sorting keeps the order of the results the same between
    // runs.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files)
        benchmark::RegisterBenchmark(("BM_LdfRealFile/" + f.stem().string()).c_str(),
                                     BM_LdfRealFile, f)
            ->Unit(benchmark::kMicrosecond);
    for (const fs::path& f : files)
        benchmark::RegisterBenchmark(("BM_LdfPhysicalRealFile/" + f.stem().string()).c_str(),
                                     BM_LdfPhysicalRealFile, f)
            ->Unit(benchmark::kMicrosecond);
    return 0;
}
// Initialising this constant registers the files during static initialisation, as the BENCHMARK
// macros do for the fixed ones.
const int kRegistered = registerRealFiles();

}  // namespace
