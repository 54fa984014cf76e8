// The live receive path on one core, as the window and headless mode run it: raw record bytes
// -> the live session (record stream, dispatcher, card state, icons, bottom bar, charts,
// gauges, value grid, trace feed, trace memory); the dispatcher alone with plots; and the heap
// held per frame in trace memory.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "brenox/db/physical_values.h"
#include "brenox/link/record.h"
#include "brenox/link/record_stream.h"
#include "brenox/live/decoding.h"
#include "brenox/live/frame_dispatcher.h"
#include "brenox/live/trace_feed.h"
#include "brenox/live/trace_memory.h"
#include "brenox/live/trace_model.h"
#include "brenox/session/live_session.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"

// Every allocation of the process is counted, so the bench reports allocations per record.
namespace {
std::atomic<std::uint64_t> gNewCalls{0};
}
void* operator new(std::size_t n) {
    gNewCalls.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace brenox;

constexpr std::size_t kMessages = 100;

std::shared_ptr<db::ParameterCanObj> benchModel() {
    auto m = std::make_shared<db::ParameterCanObj>();
    for (std::size_t i = 0; i < kMessages; ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(0x100 + i));
        const std::string header = std::string("RX CAN Message  M") + hex + ":  0x" + hex;
        std::vector<db::FieldSpan> plan;
        std::uint32_t bit = 0;
        for (std::uint32_t w : {1u, 3u, 4u, 8u, 12u, 4u, 16u, 16u}) {
            plan.push_back({bit, w});
            bit += w;
        }
        std::vector<std::string> lines;
        for (std::size_t j = 0; j < plan.size(); ++j)
            lines.push_back("F" + std::to_string(j) + "  :   " + std::to_string(plan[j].width));
        m->headers.push_back(header);
        m->dlcs.push_back(8);
        m->hexIds.push_back(hex);
        m->messageIds.push_back(static_cast<std::uint32_t>(0x100 + i));
        m->layoutByHeader[header] = std::move(lines);
        m->fieldPlans.push_back(std::move(plan));
    }
    return m;
}

// Counts what the dispatcher hands on and keeps nothing (the dispatcher alone).
struct CountingSink : live::DispatchSink {
    std::uint64_t events = 0;
    void onHomeEvent(const live::HomeEvent&) override { ++events; }
    void onElementEvent(const live::ElementEvent&) override { ++events; }
};

// What the session sends out; a live run sends nothing per frame.
struct BenchOutput : session::SessionOutput {
    std::uint64_t sent = 0;
    void send(std::string_view) override { ++sent; }
};

live::Assignments benchAssignments() {
    live::Assignments a;
    for (int i = 0; i < 10; ++i) a.icons.push_back({i * 7, 1});
    for (int i = 0; i < 6; ++i) a.gauges[std::size_t(i)] = live::FieldRef{i * 11, 6};
    for (int i = 0; i < 5; ++i) a.charts.push_back({i, i * 13, {0, 2, 4}});
    for (int i = 0; i < 6; ++i) a.grid[static_cast<std::size_t>(i)] = live::FieldRef{i * 3, 3};
    for (int i = 0; i < 4; ++i) a.bottomBar[static_cast<std::size_t>(i)] = live::FieldRef{i * 17, 0};
    return a;
}

// Records of 100 messages, 8 data bytes, 200 µs apart (5000 frames/s of bus time), both
// channels; the trace takes channel 0.
std::vector<std::uint8_t> benchStream(std::size_t records) {
    std::vector<std::uint8_t> out;
    out.reserve(records * link::kRecordSize);
    std::mt19937 rng(7);
    std::uint8_t data[8];
    for (std::size_t i = 0; i < records; ++i) {
        for (auto& b : data) b = static_cast<std::uint8_t>(rng() & 0x0F);
        const auto rec = link::encodeRecord({static_cast<std::uint32_t>(0x100 + i % kMessages),
                                             1'000'000 + i * 200, data,
                                             static_cast<int>((i / kMessages) % 2), true});
        out.insert(out.end(), rec.begin(), rec.end());
    }
    return out;
}

// The product's session with icons, bottom bar, five charts and six gauges attached, fed in
// 4 KiB chunks as the socket delivers them. Arg 0: the default settings (the local server
// publishes, so every frame is also written as mirror text); 1: no network mirror.
void BM_LivePath(benchmark::State& state) {
    constexpr std::size_t kRecords = 1'000'000;
    static const std::vector<std::uint8_t> bytes = benchStream(kRecords);
    const std::shared_ptr<const db::ParameterCanObj> model = benchModel();
    const live::Assignments assignments = benchAssignments();
    settings::SettingsStore store{std::filesystem::path{}};
    store.init();
    if (state.range(0) == 1) store.setBool(settings::keys::kLocalServerEnable, false);
    for (const auto& c : assignments.charts) {
        std::string text = std::to_string(c.message) + "/";
        for (std::size_t i = 0; i < c.fields.size(); ++i)
            text += (i ? ";" : "") + std::to_string(c.fields[i]);
        store.setString(settings::slotKey(store, settings::keys::kSlotPlot, c.slot), text);
    }
    std::uint64_t allocations = 0, records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchOutput out;
        session::SessionConfig config;
        config.model = model;
        auto icons = std::make_shared<viz::IconPanelState>();
        std::array<std::optional<viz::IconPanelState::FieldRef>, viz::kIconSlots> iconRefs;
        for (std::size_t i = 0; i < assignments.icons.size(); ++i)
            iconRefs[i] = viz::IconPanelState::FieldRef{assignments.icons[i].first,
                                                         assignments.icons[i].second};
        icons->assign(iconRefs, *model);
        auto bar = std::make_shared<viz::BottomBarState>();
        std::array<std::optional<viz::BottomBarState::FieldRef>, 4> barRefs;
        for (std::size_t i = 0; i < 4; ++i)
            barRefs[i] = viz::BottomBarState::FieldRef{assignments.bottomBar[i]->first,
                                                         assignments.bottomBar[i]->second};
        bar->assign(barRefs, model.get());
        config.icons = icons;
        config.bottomBar = bar;
        // Bus time drives the clock, and the screens' tick comes every 150 ms of it, as in the
        // window: the trace model takes its rows at that pace.
        std::int64_t busMillis = 0;
        config.clock = [&busMillis] { return busMillis; };
        auto live = std::make_unique<session::LiveSession>(store, std::move(config), out);
        live->setAssignments(assignments);
        live->attachPlots(std::make_shared<viz::ChartPageState>(model.get(), store, live::ValueTables{}),
                          std::make_shared<viz::DashboardState>(model.get(), store, live::ValueTables{}));
        live->start();
        const std::uint64_t before = gNewCalls.load();
        state.ResumeTiming();
        constexpr std::size_t kChunk = 4096;
        std::int64_t nextTick = 150;
        for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
            live->onChunk(std::span(bytes).subspan(at, std::min(kChunk, bytes.size() - at)));
            busMillis = std::int64_t((at / link::kRecordSize) * 200 / 1000);
            if (busMillis >= nextTick) {
                live->tick();
                nextTick += 150;
            }
        }
        live->tick();
        state.PauseTiming();
        allocations += gNewCalls.load() - before;
        records += live->records();
        benchmark::DoNotOptimize(live->traceModel().memory().frameCount());
        live.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRecords));
    state.counters["records/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kRecords), benchmark::Counter::kIsRate);
    state.counters["allocs/record"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * kRecords);
    state.counters["counted"] =
        static_cast<double>(records) / static_cast<double>(state.iterations() * kRecords);
}
BENCHMARK(BM_LivePath)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The dispatcher alone with six gauges and five charts of one signal each: raw fields (0) or the
// signals' physical values (1: a signed Motorola signal for the gauges, a scaled Intel one for
// the charts, as the physical values switch has them).
void BM_PlotPath(benchmark::State& state) {
    constexpr std::size_t kRecords = 1'000'000;
    static const std::vector<std::uint8_t> bytes = benchStream(kRecords);
    std::string dbc = "BU_: ECU\n";
    for (std::size_t i = 0; i < kMessages; ++i)
        dbc += "BO_ " + std::to_string(0x100 + i) + " M" + std::to_string(i) +
               ": 8 ECU\n SG_ F2 : 4|4@1+ (0.5,-1) [0|0] \"V\" ECU\n"
               " SG_ F6 : 39|16@0- (0.1,-5) [0|0] \"deg\" ECU\n";
    const auto physical = std::make_shared<const db::PhysicalDatabase>(db::readDbcPhysical(dbc));
    const std::shared_ptr<const db::ParameterCanObj> model = benchModel();
    live::Assignments a;
    for (int i = 0; i < 6; ++i) a.gauges[std::size_t(i)] = live::FieldRef{i * 11, 6};
    for (int i = 0; i < 5; ++i) a.charts.push_back({i, i * 13, {2}});
    std::uint64_t events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto sink = std::make_unique<CountingSink>();
        live::FrameDispatcher dispatcher(model, live::DispatcherConfig{}, a, *sink);
        if (state.range(0) == 1) dispatcher.setPhysical(physical);
        state.ResumeTiming();
        for (std::size_t at = 0; at < bytes.size(); at += link::kRecordSize) {
            const link::RecordView r(bytes.data() + at);
            dispatcher.onRecord(r, static_cast<int>((r.identifier() - 0x100) % kMessages));
        }
        state.PauseTiming();
        events += sink->events;
        sink.reset();
        state.ResumeTiming();
    }
    state.counters["records/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kRecords), benchmark::Counter::kIsRate);
    state.counters["events/record"] =
        static_cast<double>(events) / static_cast<double>(state.iterations() * kRecords);
}
BENCHMARK(BM_PlotPath)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Heap held by trace memory per classic 8-byte frame, over 10 million frames.
void BM_TraceMemoryPerFrame(benchmark::State& state) {
    constexpr std::size_t kFrames = 10'000'000;
    for (auto _ : state) {
        malloc_trim(0);
        const std::size_t before = mallinfo2().uordblks;
        auto memory = std::make_unique<live::TraceMemory>();
        live::TraceEntry e;
        e.frame.flags = trace::kFrameRx;
        e.frame.length = 8;
        for (std::size_t i = 0; i < kFrames; ++i) {
            e.frame.timestampMicros = i * 200;
            e.frame.deltaMicros = 20'000;
            e.frame.identifier = static_cast<std::uint32_t>(0x100 + i % kMessages);
            e.frame.messageIndex = static_cast<std::int32_t>(i % kMessages);
            e.frame.data[0] = static_cast<std::uint8_t>(i);
            memory->append(e);
        }
        const std::size_t after = mallinfo2().uordblks;
        state.counters["heap bytes/frame"] =
            static_cast<double>(after - before) / static_cast<double>(kFrames);
        state.counters["held bytes/frame"] =
            static_cast<double>(memory->heapBytes()) / static_cast<double>(kFrames);
    }
}
BENCHMARK(BM_TraceMemoryPerFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
