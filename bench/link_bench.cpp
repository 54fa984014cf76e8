/*
 * Times the wrapping of one fixed send command into its envelope, with a single handler reused for
 * all iterations.
 */
#include <benchmark/benchmark.h>

#include "brenox/link/envelope.h"

static void BM_EnvelopeCommand(benchmark::State& state) {
    brenox::link::CanMessageHandler h;
    std::string cmd = "SEND_MESSAGEchannel000080000012311223344556677//100";
    for (auto _ : state) benchmark::DoNotOptimize(h.buildEnvelope(cmd));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EnvelopeCommand);
