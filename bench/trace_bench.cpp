/*
 * Measures loading, showing and converting a trace of a million frames in the project, candump and
 * ASC formats. One generated trace is the source of all the texts, each built on first use and
 * kept in a function-local static. The benchmarks fetch their text before the timed loop, so
 * generating it is not measured, and a filtered run builds just the texts it needs.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "brenox/trace/interchange.h"
#include "brenox/trace/trace_file.h"

namespace {

constexpr std::size_t kLines = 1'000'000;

// 1,000,000 frames of 50 identifiers, 1 to 8 bytes, 1 ms apart; fixed seed so runs compare.
const brenox::trace::Trace& sampleTrace() {
    static const brenox::trace::Trace trace = [] {
        brenox::trace::Trace t;
        std::mt19937 rng(42);
        t.frames.resize(kLines);
        // Microseconds; the step is added before use, so the first frame lies 1 ms after this
        // start.
        std::uint64_t ts = 1'700'000'000'000'000ULL;
        for (auto& f : t.frames) {
            ts += 1000;
            f.timestampMicros = ts;
            // Identifiers run from 0x100 to 0x131.
            f.identifier = 0x100 + rng() % 50;
            f.flags = brenox::trace::kFrameRx;
            f.length = static_cast<std::uint8_t>(1 + rng() % 8);
            // Only the bytes within the length are filled; the rest of the data array keeps its
            // initial value.
            for (std::size_t b = 0; b < f.length; ++b) f.data[b] = static_cast<std::uint8_t>(rng());
        }
        return t;
    }();
    return trace;
}

const std::string& projectText() {
    static const std::string text = brenox::trace::buildTraceText(sampleTrace(), false);
    return text;
}

const std::string& candumpText() {
    static const std::string text = brenox::trace::writeCandump(sampleTrace());
    return text;
}

const std::string& ascText() {
    static const std::string text = brenox::trace::writeAsc(sampleTrace());
    return text;
}

// The project text with "\r\n" line ends, as a file edited on Windows has them.
const std::string& projectTextCrLf() {
    static const std::string text = [] {
        std::string out;
        // Room for one added '\r' per frame line and one line more, so the text is normally built
        // without reallocating.
        out.reserve(projectText().size() + kLines + 1);
        for (char c : projectText()) {
            if (c == '\n') out.push_back('\r');
            out.push_back(c);
        }
        return out;
    }();
    return text;
}

void BM_LoadProjectTrace(benchmark::State& state) {
    const std::string& text = projectText();
    for (auto _ : state) {
        // The result lives inside the loop, so freeing the loaded frames is part of the measured
        // time.
        auto r = brenox::trace::isolateLoadData(text);
        benchmark::DoNotOptimize(r.trace.frames.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLines));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadProjectTrace)->Unit(benchmark::kMillisecond);

void BM_LoadProjectTraceCrLf(benchmark::State& state) {
    const std::string& text = projectTextCrLf();
    for (auto _ : state) {
        auto r = brenox::trace::isolateLoadData(text);
        benchmark::DoNotOptimize(r.trace.frames.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLines));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadProjectTraceCrLf)->Unit(benchmark::kMillisecond);

// The texts of every loaded row, as a view makes them when it shows or filters rows.
void BM_LoadedRowTexts(benchmark::State& state) {
    // The library may call this function several times while it settles the iteration count; the
    // static loads the trace just once.
    static const auto loaded = brenox::trace::isolateLoadData(projectText());
    for (auto _ : state) {
        for (std::size_t i = 0; i < loaded.trace.frames.size(); ++i)
            benchmark::DoNotOptimize(loaded.trace.row(i));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLines));
}
BENCHMARK(BM_LoadedRowTexts)->Unit(benchmark::kMillisecond);

void BM_ConvertCandumpToProject(benchmark::State& state) {
    const std::string& text = candumpText();
    for (auto _ : state) {
        // Each pass reads into an empty trace, so frames do not pile up between iterations.
        brenox::trace::Trace t;
        auto r = brenox::trace::readCandump(text, t);
        // Reading and writing are timed as one step, and the rate is in frames converted.
        std::string out = brenox::trace::buildTraceText(t, false);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(r.ok);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLines));
}
BENCHMARK(BM_ConvertCandumpToProject)->Unit(benchmark::kMillisecond);

void BM_ReadAsc(benchmark::State& state) {
    const std::string& text = ascText();
    for (auto _ : state) {
        brenox::trace::Trace t;
        auto r = brenox::trace::readAsc(text, t);
        benchmark::DoNotOptimize(t.frames.data());
        benchmark::DoNotOptimize(r.ok);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLines));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadAsc)->Unit(benchmark::kMillisecond);

}  // namespace
