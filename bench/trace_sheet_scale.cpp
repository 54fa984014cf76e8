// The trace sheet at scale, end to end on the core: a candump log of N frames (default
// 10,000,000; first argument) is read, completed and loaded into the trace model as a dropped
// file is; then the sheet's actions on that memory. Prints one figure per line. Deterministic
// (fixed seed), so runs compare.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "brenox/live/trace_filter.h"
#include "brenox/live/trace_grid_view.h"
#include "brenox/live/trace_model.h"
#include "brenox/live/trace_sheet_io.h"
#include "brenox/trace/interchange.h"

using namespace brenox;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// CPU time of this thread: on a busy machine the wall clock says more about the neighbours.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Kernel time of this thread (page faults of fresh memory), in ms.
double sysMs() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_stime.tv_sec * 1e3 + u.ru_stime.tv_usec / 1e3;
}

long residentKiB() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
    std::fclose(f);
    return kib;
}

// 200 identifiers on two channels, 1..8 bytes, 100 us apart.
std::string candumpText(std::size_t frames) {
    std::mt19937 rng(7);
    std::string out;
    out.reserve(frames * 40);
    char line[96];
    std::uint64_t t = 1'700'000'000'000'000ULL;
    for (std::size_t i = 0; i < frames; ++i) {
        t += 100;
        const unsigned id = 0x100 + rng() % 200;
        const unsigned len = 1 + rng() % 8;
        int n = std::snprintf(line, sizeof line, "(%llu.%06llu) can%u %03X#",
                              static_cast<unsigned long long>(t / 1'000'000),
                              static_cast<unsigned long long>(t % 1'000'000), id & 1u, id);
        for (unsigned b = 0; b < len; ++b)
            n += std::snprintf(line + n, sizeof line - std::size_t(n), "%02X",
                               unsigned(rng() & 0xFF));
        line[n++] = '\n';
        out.append(line, std::size_t(n));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t frames = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10'000'000;
    // A second argument names a log to keep: written once, read again by later runs (for
    // profiling the load alone).
    const bool kept = argc > 2;
    const std::filesystem::path file =
        kept ? std::filesystem::path(argv[2])
             : std::filesystem::temp_directory_path() /
                   ("trace_sheet_scale_" + std::to_string(::getpid()) + ".log");
    if (!kept || !std::filesystem::exists(file)) {
        // The log as a dropped file is: on disk, read by the worker in pieces.
        const std::string text = candumpText(frames);
        std::ofstream out(file, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    std::printf("frames                       %zu (%.0f MB of candump text)\n", frames,
                double(std::filesystem::file_size(file)) / 1e6);

    const long rssBefore = residentKiB();
    live::TraceViewOptions options;
    live::TraceModel model({}, {}, options);
    double firstPageMs = -1;
    auto t0 = Clock::now();
    const double cpu0 = cpuMs();
    const double sys0 = sysMs();
    model.loadStarted();
    std::size_t skipped = 0;
    const trace::ReadResult r = live::loadCandumpFile(
        file, model, {}, [&](std::vector<live::TraceEntry>) { firstPageMs = msSince(t0); },
        skipped);
    model.loadFinished();
    const double loadMs = msSince(t0);
    const double loadCpuMs = cpuMs() - cpu0;
    const double loadSysMs = sysMs() - sys0;
    if (!kept) std::filesystem::remove(file);
    if (!r.ok) {
        std::printf("read failed: line %zu %s\n", r.line, r.message.c_str());
        return 1;
    }
    std::printf("first page shown after        %.1f ms\n", firstPageMs);
    std::printf("load from file (worker)      %.0f ms, %.2f M lines/s; CPU %.0f ms, %.2f M lines/s\n",
                loadMs, frames / loadMs / 1000.0, loadCpuMs, frames / loadCpuMs / 1000.0);
    std::printf("  of which kernel (faults)    %.0f ms\n", loadSysMs);
    std::printf("trace memory                 %.1f bytes per frame (heap), resident +%ld MB\n",
                double(model.memory().heapBytes()) / double(frames),
                (residentKiB() - rssBefore) / 1024);

    auto timed = [](const char* what, auto&& f) {
        const auto s = Clock::now();
        f();
        std::printf("%-28s %.2f ms\n", what, msSince(s));
    };
    live::TraceGridView view;
    auto redraw = [&] { view.rebuild(model.grid(), model.options().row, true); };
    timed("pause (last full block)", [&] {
        model.run();
        model.pause();
        redraw();
    });
    timed("step down", [&] {
        model.stepDown();
        redraw();
    });
    timed("step down long (oldest)", [&] {
        model.stepDownLong();
        redraw();
    });
    timed("step up long (newest)", [&] {
        model.stepUpLong();
        redraw();
    });
    const auto middle = model.memory().entry(model.memory().blockCount() / 2, 0);
    timed("go to time (middle of the trace)", [&] {
        model.goToTime(std::int64_t(middle.frame.timestampMicros % 86'400'000'000ULL));
        redraw();
    });
    view.setFilter(live::GridColumnId::messageId, {live::FilterKind::contains, "1A"});
    timed("column filter on a page", [&] { redraw(); });

    std::vector<std::string> flags(model.identifiers().size(), "1");
    if (!flags.empty()) flags.front()[0] = '0';  // one identifier hidden
    const std::size_t blocks = model.memory().fullBlockCount();
    timed("re-filter newest block", [&] {
        auto res = live::isolateTraceData(model.memory().block(blocks - 1), model.identifiers(),
                                          flags, false, false);
        (void)res;
    });
    timed("re-filter every frame (worker)", [&] {
        flags.front()[0] = '0';
        model.setFlags(flags);
        live::TraceFilterIndex index = live::indexTraceFilter(
            model.memory().snapshot(), model.identifiers(), model.flags());
        index.generation = model.filterGeneration();
        std::printf("(%zu of %zu shown) ", index.shownFrames, index.frames);
        model.setFilterIndex(std::move(index));
    });

    // A filter that keeps one identifier of 200: paging has to pass over most blocks.
    std::vector<std::string> rare(model.identifiers().size(), "0");
    rare.back() = "1";
    auto pageThroughRare = [&](const char* what, bool indexed) {
        model.setFlags(rare);
        if (indexed) {
            live::TraceFilterIndex index = live::indexTraceFilter(
                model.memory().snapshot(), model.identifiers(), model.flags());
            index.generation = model.filterGeneration();
            model.setFilterIndex(std::move(index));
        }
        model.stepUpLong();
        double worst = 0;
        for (int i = 0; i < 20; ++i) {
            const auto s = Clock::now();
            model.stepDown();
            redraw();
            worst = std::max(worst, msSince(s));
        }
        std::printf("%-28s %.2f ms worst of 20 pages\n", what, worst);
    };
    pageThroughRare("rare filter, step down", false);
    pageThroughRare("rare filter, indexed step", true);
    return 0;
}
