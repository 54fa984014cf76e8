// Sustained record rate of zurazazur-sim to a reading client over TCP on loopback.
// Arg 0: as fast as the reader takes them; otherwise the paced rate in records per second.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "brenox/link/envelope.h"
#include "brenox/settings/keys.h"
#include "server.h"

namespace {

// The simulator runs in its own thread while this one acts as the client, so the rate covers
// sending, loopback and reading together.
void BM_SimRecordRate(benchmark::State& state) {
    brenox::sim::SimOptions o;
    std::string error;
    std::string rate = state.range(0) == 0 ? "max" : std::to_string(state.range(0));
    // Port 0 lets the system choose a free port; the client asks the server for the number once it
    // is open.
    if (!brenox::sim::parseOptions({"--port", "0", "--rate", rate}, o, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    brenox::sim::Server server(o.server, o.box);
    if (!server.open(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::atomic<bool> stop{false};
    // The thread holds references to server and stop, so it has to be joined before either goes
    // out of scope.
    std::thread loop([&] { server.run(stop); });

    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(server.port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    brenox::link::CanMessageHandler h;
    // The greeting goes out first, then the command that starts the records.
    for (std::string cmd : {std::string(brenox::settings::defaults::kApplGreeting) + "20240101",
                            std::string("START_SENDINGchannel0")}) {
        auto frame = h.buildEnvelope(cmd);
        (void)!::write(fd, frame.data(), frame.size());
    }
    std::vector<std::uint8_t> buf(1 << 20);
    std::uint64_t bytes = 0;
    // 20000 records of 84 bytes: 1,680,000 bytes per iteration.
    const std::uint64_t perIteration = 84ull * 20000;
    for (auto _ : state) {
        // A read may run past the target; the surplus stays in the total, and the next target is
        // counted from there.
        std::uint64_t target = bytes + perIteration;
        while (bytes < target) {
            ssize_t n = ::read(fd, buf.data(), buf.size());
            if (n <= 0) break;
            bytes += static_cast<std::uint64_t>(n);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(bytes / 84));
    state.counters["records_per_s"] =
        benchmark::Counter(static_cast<double>(bytes / 84), benchmark::Counter::kIsRate);
    ::close(fd);
    // The loop thread gets its stop signal before the join, which waits for run to return.
    stop = true;
    loop.join();
}
// Wall time is needed because the client mostly waits in read, which uses little processor time.
BENCHMARK(BM_SimRecordRate)
    ->Arg(0)
    ->Arg(250000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace
