// brenox-tool: the command-line face of brenox_core.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "commands.h"

namespace brenox::tool {
namespace {

// The usage texts line up as printed.
// clang-format off
const Command kCommands[] = {
    {"envelope", "brenox-tool envelope COMMAND      print the enveloped frame of a text command (hex)",
     runEnvelope},
    {"db",
     "brenox-tool db show DATABASE.json        decrypt a database file and print its JSON\n"
     "                                           (password: BRENOX_DB_PASSWORD, else the built-in one)\n"
     "  brenox-tool db inspect FILE.dbc|FILE.ldf  print a summary of a bus database\n"
     "  brenox-tool db convert FILE -o DIR [--nodes all|none|NAME=0|1,...]\n"
     "                                           write the database file of a bus database\n"
     "                                           (.dbc, .ldf, or .arxml: one per bus);\n"
     "                                           --nodes: the nodes the box simulates (default\n"
     "                                           all, as the application starts a new database)",
     runDb},
    {"trace",
     "brenox-tool trace convert IN OUT [--from FMT] [--to FMT]   convert a trace "
     "(FMT: project, candump, asc; default from the extension .csv .log .asc;\n"
     "                                           exit 3: written, but frames the formats cannot hold\n"
     "                                           were left out, as printed)\n"
     "  brenox-tool trace info FILE [--format FMT]             frames, identifiers, time span, "
     "channels\n"
     "  brenox-tool trace decode FILE --db DATABASE            decoded fields per frame\n"
     "      [--physical [--source DBC|LDF]]    \"signal = value unit\" per frame instead, from the\n"
     "                                           source kept beside DATABASE or the one named",
     runTrace},
    {"settings",
     "brenox-tool settings import FILE --settings STORE.json [--apply] [--home DIR]\n"
     "                                           print what a settings file would change in a\n"
     "                                           settings store (only preferences are taken; paths\n"
     "                                           only inside DIR, default $HOME); --apply stores it",
     runSettings},
};
// clang-format on

int usageAll(FILE* out) {
    // The result is the exit status for wrong usage, so main can return this call directly; the
    // help path ignores it and returns 0.
    std::fputs("usage:\n", out);
    for (const Command& c : kCommands) std::fprintf(out, "  %s\n", c.usage);
    return 2;
}

}  // namespace

// Looks the command up by its exact name and prints only that entry of kCommands to stderr. A name
// that is not in the table prints nothing, yet the result is still 2, so a handler can write
// "return usageError(...)" as its exit status.
int usageError(const char* name) {
    for (const Command& c : kCommands)
        if (std::strcmp(c.name, name) == 0) std::fprintf(stderr, "usage:\n  %s\n", c.usage);
    return 2;
}

}  // namespace brenox::tool

// Finds the handler by an exact, case-sensitive match in kCommands and passes on its result as the
// exit status.
int main(int argc, char** argv) {
    using namespace brenox::tool;
    // Has to come before argv[1] is turned into a string_view, which needs a real string.
    if (argc < 2) return usageAll(stderr);
    std::string_view name = argv[1];
    // Help that was asked for goes to stdout with status 0; the same text after a mistake goes to
    // stderr with status 2.
    if (name == "-h" || name == "--help") {
        usageAll(stdout);
        return 0;
    }
    // The handler gets only what follows its own name: "brenox-tool db show a.json" has argc 4 and
    // calls runDb with argc 2 and argv[0] "show".
    for (const Command& c : kCommands)
        if (name == c.name) return c.run(argc - 2, argv + 2);
    std::fprintf(stderr, "brenox-tool: unknown command '%s'\n", argv[1]);
    return usageAll(stderr);
}
