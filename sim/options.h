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
    bool stats = false;  // a "stats:" line on stdout when a link ends and at exit
    ShaperOptions shaper;
};

struct SimOptions {
    ServerOptions server;
    BoxOptions box;
    bool help = false;
    // Files read by loadInputFiles.
    std::string dbcPath;
    std::string ldfPath;
    std::string replayPath;
    std::string firmwareKeyPath;
};

// Parses the command line; false and an error text on a bad option.
bool parseOptions(const std::vector<std::string>& args, SimOptions& out, std::string& error);
// Reads the database and trace files named by the options into the box options; false and an
// error text naming the option and the file when one is missing or malformed.
bool loadInputFiles(SimOptions& options, std::string& error);
const char* usageText();

}  // namespace brenox::sim
