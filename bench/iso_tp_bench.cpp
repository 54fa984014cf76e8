/*
 * Measures how fast IsoTpClass joins segmented payloads. The frames are made before timing starts;
 * each iteration then feeds the whole sequence to the same reassembler and asks for a finished
 * payload after every frame.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "brenox/diag/iso_tp.h"

using namespace brenox::diag;

namespace {

// One response of `length` bytes segmented into frames of `size` bytes (CAN / CAN FD).
std::vector<std::vector<std::uint8_t>> response(std::size_t length, std::size_t size) {
    std::vector<std::vector<std::uint8_t>> frames;
    // The first frame holds a 12-bit length, so 4095 is the limit: 1749 (0x6D5) gives the bytes
    // 0x16 0xD5.
    std::vector<std::uint8_t> f = {static_cast<std::uint8_t>(0x10 | (length >> 8)),
                                   static_cast<std::uint8_t>(length & 0xFF)};
    f.resize(size, 0x62);
    frames.push_back(f);
    // The first frame carries size - 2 payload bytes and later ones size - 1: 1749 bytes in 8-byte
    // frames make 6 + 249 * 7, so 250 frames.
    std::size_t at = size - 2;
    for (std::uint8_t sn = 1; at < length; ++sn, at += size - 1) {
        // The mask wraps the sequence number from 15 to 0.
        std::vector<std::uint8_t> c = {static_cast<std::uint8_t>(0x20 | (sn & 0x0F))};
        c.resize(size, 0x11);
        frames.push_back(c);
    }
    return frames;
}

// Frames through the reassembler as the dispatcher feeds them; arguments: length, frame size.
void BM_IsoTpReassembly(benchmark::State& state) {
    auto frames = response(static_cast<std::size_t>(state.range(0)),
                           static_cast<std::size_t>(state.range(1)));
    IsoTpClass tp;
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& f : frames) {
            tp.IsoTp_receive(f);
            if (auto p = tp.takeFinishedPayload()) bytes += p->size();
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames.size()));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IsoTpReassembly)->Args({1749, 8})->Args({4095, 64});

}  // namespace
