/*
 * Passes console lines to an installed sink, or to stderr without one, under one mutex.
 */
#include "brenox/util/console.h"

#include <cstdio>
#include <mutex>

namespace brenox::util {
namespace {

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

ConsoleSink& currentSink() {
    static ConsoleSink sink;
    return sink;
}

}  // namespace

void consoleLine(std::string_view line) {
    std::lock_guard lock(sinkMutex());
    if (currentSink()) {
        // Runs with the mutex held, so a sink must not call consoleLine or setConsoleSink itself.
        currentSink()(line);
        return;
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

ConsoleSink setConsoleSink(ConsoleSink sink) {
    std::lock_guard lock(sinkMutex());
    ConsoleSink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

}  // namespace brenox::util
