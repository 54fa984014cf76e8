#pragma once

// Each brenox-tool command lives in its own file (cmd_<name>.cpp) and is listed in kCommands of
// brenox_tool.cpp. argv holds the words after the command name.
namespace brenox::tool {

struct Command {
    const char* name;
    const char* usage;  // one or more lines, each "brenox-tool <name> ..."
    int (*run)(int argc, char** argv);
};

int runEnvelope(int argc, char** argv);
int runDb(int argc, char** argv);
int runTrace(int argc, char** argv);
int runSettings(int argc, char** argv);

// Prints the usage of one command to standard error and returns 2.
int usageError(const char* name);

}  // namespace brenox::tool
