/*
 * Measures how fast wire bytes become found records, through a whole RecordStream fed in chunks
 * and through a single checkPatternInArray call over the full buffer. Both take their input from
 * the same seeded generator and identifier list, so runs compare. The stream is also timed on
 * input with junk bytes, which shows the cost of getting back in step.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "brenox/link/record.h"
#include "brenox/link/record_scan.h"
#include "brenox/link/record_stream.h"

using namespace brenox::link;

namespace {

// 200 distinct identifiers, from 0x100 up to 0x100 + 7 * 199 = 0x671.
std::vector<std::uint32_t> model() {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = 0; i < 200; ++i) ids.push_back(0x100 + 7 * i);
    return ids;
}

// 4096 records from the model (and a few unknown), optionally with a junk byte after every
// 16th record so the scan has to resynchronise.
std::vector<std::uint8_t> wire(bool outOfStep) {
    std::mt19937 rng(1);
    auto ids = model();
    std::vector<std::uint8_t> out;
    std::array<std::uint8_t, 64> data{};
    for (int i = 0; i < 4096; ++i) {
        for (auto& d : data) d = static_cast<std::uint8_t>(rng());
        // Every tenth record carries an identifier far above the model's highest, so lookups that
        // miss are timed too.
        std::uint32_t id = i % 10 == 9 ? 0x7FFFFFF0u : ids[rng() % ids.size()];
        auto r =
            encodeRecord({.identifier = id, .timestampMicros = std::uint64_t(i), .data = data});
        out.insert(out.end(), r.begin(), r.end());
        // 4096 records give 256 junk bytes, each shifting all the records after it by one more
        // byte.
        if (outOfStep && i % 16 == 15) out.push_back(0xAA);
    }
    return out;
}

// Bytes to records through the receive state, one processing step per chunk as the page
// schedules it. Argument: chunk size.
void runStream(benchmark::State& state, bool outOfStep) {
    const std::size_t chunk = static_cast<std::size_t>(state.range(0));
    const auto bytes = wire(outOfStep);
    std::int64_t sum = 0;
    // The sum gives the callback a result that is used after the loop, so its work cannot be
    // dropped.
    RecordStream stream([&](const FoundRecord& r) { sum += r.messageIndex; }, {},
                        IdentifierIndex(model()));
    stream.onComingData(std::vector<std::uint8_t>(kRecordSize, 0));  // start-up bytes
    // Taken after the start-up bytes, so the item count covers the records of the timed loop
    // alone.
    std::uint64_t before = stream.recordsFound();
    for (auto _ : state) {
        for (std::size_t pos = 0; pos < bytes.size(); pos += chunk) {
            // The last chunk is cut to what is left of the buffer.
            std::size_t len = std::min(chunk, bytes.size() - pos);
            if (stream.onComingData({bytes.data() + pos, len})) stream.processStep();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<std::int64_t>(stream.recordsFound() - before));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void BM_RecordStream(benchmark::State& state) { runStream(state, false); }
void BM_RecordStreamOutOfStep(benchmark::State& state) { runStream(state, true); }

void BM_CheckPatternInArray(benchmark::State& state) {
    const auto bytes = wire(false);
    IdentifierIndex ids(model());
    MessagesParseSeq seq;
    std::int64_t records = 0;
    for (auto _ : state) {
        checkPatternInArray(bytes, ids, seq);
        records += static_cast<std::int64_t>(seq.size());
        benchmark::DoNotOptimize(seq.messageIndexes.data());
    }
    state.SetItemsProcessed(records);
}

}  // namespace

BENCHMARK(BM_RecordStream)->Arg(84)->Arg(4096);
BENCHMARK(BM_RecordStreamOutOfStep)->Arg(84)->Arg(4096);
BENCHMARK(BM_CheckPatternInArray);
