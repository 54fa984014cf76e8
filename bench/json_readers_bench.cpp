// The JSON files the user hands over whole: the UDS catalogue, a coding file and a settings file,
// each as one object of many keys (time must grow with the size, not its square):
//   build/default/bench/brenox_bench --benchmark_filter=Json
#include <benchmark/benchmark.h>

#include <string>

#include "brenox/diag/coding_params.h"
#include "brenox/diag/uds_catalogue.h"
#include "brenox/prefs/settings_file.h"

namespace {

std::string hex4(int v) {
    static const char* d = "0123456789ABCDEF";
    std::string s(4, '0');
    for (int i = 3; i >= 0; --i, v >>= 4) s[std::size_t(i)] = d[v & 0xF];
    return s;
}

// One ReadDataByIdentifier group of `requests` requests, every tenth with a recorded answer.
std::string catalogue(int requests) {
    std::string s =
        "{\n  \"DiagnosticSessionControl\": {\n    \"- UDS Service DID : 10 01\": []\n"
        "  },\n  \"ReadDataByIdentifier\": {\n";
    for (int i = 0; i < requests; ++i) {
        s += "    \"- UDS Service DID : 22 " + hex4(i).substr(0, 2) + " " + hex4(i).substr(2) +
             " #" + std::to_string(i) + "\": [";
        if (i % 10 == 0) s += "\n      \"2026-12-18T10:00:00   :  \\n7F 22 31\"\n    ";
        s += i + 1 < requests ? "],\n" : "]\n";
    }
    return s + "  },\n  \"WriteDataByIdentifier_switch\": {}\n}";
}

// A coding file whose "data" object holds `parameters` 8-bit parameters.
std::string codingFile(int parameters) {
    std::string s =
        "{\n  \"ReadService\": \"22F1A0\",\n  \"WriteService\": \"2EF1A0\",\n"
        "  \"LengthInBytes\": \"" +
        std::to_string(parameters) + "\",\n  \"data_hex_format\": true,\n  \"data\": {\n";
    for (int i = 0; i < parameters; ++i)
        s += "    \"Param" + std::to_string(i) + "_sig8:\": \"" + hex4(i).substr(2) +
             (i + 1 < parameters ? "\",\n" : "\"\n");
    return s + "  }\n}";
}

// A settings file of `slots` signal-slot keys besides a few preferences.
std::string settingsFile(int slots) {
    std::string s = "{\"APPL_THEME\":\"dark\",\"Trace on/off\":true,\"CAN_BAUDRATE\":\"500KBITS\"";
    for (int i = 0; i < slots; ++i)
        s += ",\"CAN_channel0_ELEMENTS_" + std::to_string(i) + "\":\"Motor_" + std::to_string(i) +
             "/Speed\"";
    return s + "}";
}

void BM_JsonUdsCatalogue(benchmark::State& state) {
    const std::string text = catalogue(int(state.range(0)));
    for (auto _ : state) {
        std::string error;
        auto c = brenox::diag::parseCatalogueFile(text, error);
        benchmark::DoNotOptimize(c);
    }
    state.counters["MB"] = double(text.size()) / 1e6;
}
BENCHMARK(BM_JsonUdsCatalogue)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_JsonUdsCatalogueWrite(benchmark::State& state) {
    std::string error;
    const auto c = brenox::diag::parseCatalogueFile(catalogue(int(state.range(0))), error);
    for (auto _ : state) benchmark::DoNotOptimize(brenox::diag::catalogueFileText(*c));
}
BENCHMARK(BM_JsonUdsCatalogueWrite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_JsonCodingFile(benchmark::State& state) {
    const std::string text = codingFile(int(state.range(0)));
    for (auto _ : state) {
        std::string error;
        auto f = brenox::diag::parseCodingFile(text, error);
        benchmark::DoNotOptimize(f);
    }
    state.counters["MB"] = double(text.size()) / 1e6;
}
// 120,000 parameters: a 3.4 MB file.
BENCHMARK(BM_JsonCodingFile)->Arg(12000)->Arg(120000)->Unit(benchmark::kMillisecond);

void BM_JsonSettingsImport(benchmark::State& state) {
    const std::string text = settingsFile(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(brenox::prefs::parseSettingsFile(text));
    state.counters["MB"] = double(text.size()) / 1e6;
}
// 80,000 slot keys: a 3.4 MB file.
BENCHMARK(BM_JsonSettingsImport)->Arg(8000)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace
