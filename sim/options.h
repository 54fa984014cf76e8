#pragma once

#include <string>
#include <vector>

#include "box.h"
#include "output_shaper.h"

namespace brenox::sim {

struct ServerOptions {
    std::string address = "127.0.0.1";
    int port = 10000;  // 0: any free port (printed on stdout)
    bool tcp = true;
    bool pty = false;
    std::string logPath;
    ShaperOptions shaper;
};

struct SimOptions {
    ServerOptions server;
    BoxOptions box;
    bool help = false;
};

// Parses the command line; false and an error text on a bad option.
bool parseOptions(const std::vector<std::string>& args, SimOptions& out, std::string& error);
const char* usageText();

}  // namespace brenox::sim
