/*
 * Runs the simulator as a command-line program: options are parsed, input files loaded, signal
 * handlers set, the server opened and its endpoints printed before the serving loop starts. Bad
 * options or input end with status 2, a server that cannot open with 1.
 */
#include <csignal>
#include <cstdio>
#include <iostream>

#include "options.h"
#include "server.h"

namespace {
// Handlers do nothing but set these flags, which the server receives by reference and pointer.
std::atomic<bool> gStop{false};
std::atomic<bool> gQuiet{false};
void onSignal(int) { gStop = true; }
// Lets a benchmark end the traffic and still count what the application drains.
void onQuiet(int) { gQuiet = true; }
void onTraffic(int) { gQuiet = false; }
}  // namespace

int main(int argc, char** argv) {
    brenox::sim::SimOptions options;
    std::string error;
    if (!brenox::sim::parseOptions({argv + 1, argv + argc}, options, error)) {
        std::fprintf(stderr, "zurazazur-sim: %s\n%s", error.c_str(), brenox::sim::usageText());
        return 2;
    }
    if (options.help) {
        std::fputs(brenox::sim::usageText(), stdout);
        return 0;
    }
    if (!brenox::sim::loadInputFiles(options, error)) {
        std::fprintf(stderr, "zurazazur-sim: %s\n", error.c_str());
        return 2;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // Writing to a closed connection then fails with an error instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGUSR1, onQuiet);
    std::signal(SIGUSR2, onTraffic);
    brenox::sim::Server server(options.server, options.box);
    if (!server.open(error)) {
        std::fprintf(stderr, "zurazazur-sim: %s\n", error.c_str());
        return 1;
    }
    // Machine-readable lines for scripts and tests.
    if (options.server.tcp)
        std::printf("tcp %s:%d\n", options.server.address.c_str(), server.port());
    if (options.server.pty) std::printf("pty %s\n", server.ptyPath().c_str());
    // Output to a pipe is buffered, so a waiting script would otherwise not see the lines while
    // run() is busy.
    std::fflush(stdout);
    server.run(gStop, &gQuiet);
    return 0;
}
