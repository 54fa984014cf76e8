// brenox-tool: the command-line face of brenox_core.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "brenox/link/envelope.h"

namespace {

int usage() {
    std::fputs(
        "usage: brenox-tool envelope COMMAND   print the enveloped frame of a text command (hex)\n",
        stderr);
    return 2;
}

int cmdEnvelope(int argc, char** argv) {
    if (argc != 1) return usage();
    brenox::link::CanMessageHandler handler;
    auto frame = handler.buildEnvelope(std::string_view(argv[0]));
    for (std::size_t i = 0; i < frame.size(); ++i)
        std::printf("%02X%s", frame[i], (i + 1) % 16 == 0 || i + 1 == frame.size() ? "\n" : " ");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string_view cmd = argv[1];
    if (cmd == "envelope") return cmdEnvelope(argc - 2, argv + 2);
    if (cmd == "-h" || cmd == "--help") {
        usage();
        return 0;
    }
    std::fprintf(stderr, "brenox-tool: unknown command '%s'\n", argv[1]);
    return usage();
}
