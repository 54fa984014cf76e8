// The live receive path on one core: raw record bytes -> record stream -> dispatcher (decoding
// for cards, icons, gauges, charts, value grid, bottom bar) -> trace feed -> trace memory; and
// the heap held per frame in trace memory.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <memory>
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

// Cards page and home page in one: decodes every field for the card, hands trace events to the
// trace feed and the trace model, counts the rest.
struct Pipeline : live::DispatchSink {
    std::shared_ptr<db::ParameterCanObj> model = benchModel();
    std::vector<std::array<std::uint64_t, 8>> cardValues{kMessages};
    live::TraceRowFeed feed{live::TraceFeedConfig{}};
    live::TraceModel trace{model->hexIds, std::vector<std::string>(kMessages, "1"), {}};
    std::int64_t now = 0;
    std::uint64_t events = 0;

    void onHomeEvent(const live::HomeEvent& e) override {
        ++events;
        if (const auto* f = std::get_if<live::TraceFrameEvent>(&e)) {
            now = static_cast<std::int64_t>(f->timestampMicros / 1000);
            live::TraceFeedResult r = feed.onTraceFrame(*f, now);
            if (r.entry) trace.addLive(std::move(*r.entry), now);
        }
    }
    void onElementEvent(const live::ElementEvent&) override { ++events; }
    void onCardFrame(int m, std::span<const std::uint8_t> buffer) override {
        const auto& plan = model->fieldPlans[static_cast<std::size_t>(m)];
        auto& values = cardValues[static_cast<std::size_t>(m)];
        for (std::size_t j = 0; j < plan.size(); ++j) values[j] = live::extractField(buffer, plan[j]);
    }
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

void BM_LivePath(benchmark::State& state) {
    constexpr std::size_t kRecords = 1'000'000;
    static const std::vector<std::uint8_t> bytes = benchStream(kRecords);
    std::vector<std::uint32_t> ids;
    for (std::size_t i = 0; i < kMessages; ++i) ids.push_back(static_cast<std::uint32_t>(0x100 + i));
    const live::Assignments assignments = benchAssignments();
    std::uint64_t events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto pipe = std::make_unique<Pipeline>();
        live::FrameDispatcher dispatcher(pipe->model, live::DispatcherConfig{}, assignments, *pipe);
        link::RecordStream stream([&](const link::FoundRecord& r) { dispatcher.onRecord(r); },
                                  [](std::span<const std::uint8_t>) { return std::size_t{0}; },
                                  link::IdentifierIndex(ids));
        state.ResumeTiming();
        constexpr std::size_t kChunk = 4096;
        for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
            stream.onComingData(std::span(bytes).subspan(at, std::min(kChunk, bytes.size() - at)));
            stream.drain();
        }
        stream.flush();
        state.PauseTiming();
        events += pipe->events;
        benchmark::DoNotOptimize(pipe->trace.memory().frameCount());
        pipe.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRecords));
    state.counters["records/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kRecords), benchmark::Counter::kIsRate);
    state.counters["events/record"] =
        static_cast<double>(events) / static_cast<double>(state.iterations() * kRecords);
}
BENCHMARK(BM_LivePath)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
    live::Assignments a;
    for (int i = 0; i < 6; ++i) a.gauges[std::size_t(i)] = live::FieldRef{i * 11, 6};
    for (int i = 0; i < 5; ++i) a.charts.push_back({i, i * 13, {2}});
    std::uint64_t events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto pipe = std::make_unique<Pipeline>();
        live::FrameDispatcher dispatcher(pipe->model, live::DispatcherConfig{}, a, *pipe);
        if (state.range(0) == 1) dispatcher.setPhysical(physical);
        state.ResumeTiming();
        for (std::size_t at = 0; at < bytes.size(); at += link::kRecordSize) {
            const link::RecordView r(bytes.data() + at);
            dispatcher.onRecord(r, static_cast<int>((r.identifier() - 0x100) % kMessages));
        }
        state.PauseTiming();
        events += pipe->events;
        pipe.reset();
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
