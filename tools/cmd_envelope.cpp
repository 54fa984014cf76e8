/*
 * Wraps the single argument with buildEnvelope and prints the resulting bytes.
 */
#include <cstdio>
#include <string_view>

#include "brenox/link/envelope.h"
#include "commands.h"

namespace brenox::tool {

int runEnvelope(int argc, char** argv) {
    if (argc != 1) return usageError("envelope");
    link::CanMessageHandler handler;
    auto frame = handler.buildEnvelope(std::string_view(argv[0]));
    // A newline follows each 16th byte and the last one.
    for (std::size_t i = 0; i < frame.size(); ++i)
        std::printf("%02X%s", frame[i], (i + 1) % 16 == 0 || i + 1 == frame.size() ? "\n" : " ");
    return 0;
}

}  // namespace brenox::tool
