// brenox-tool settings: a shared settings file checked against a settings store, for machines
// without a window (headless loggers): what would change is printed, and stored only on --apply.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "brenox/prefs/settings_file.h"
#include "brenox/prefs/settings_import.h"
#include "brenox/settings/settings_store.h"
#include "commands.h"

namespace brenox::tool {

// Parses the file, plans the changes against the store, prints the plan, and stores it only on
// request. A failed read or save gives 1, wrong usage 2, and a plain preview 0.
int runSettings(int argc, char** argv) {
    if (argc < 2 || std::string(argv[0]) != "import") return usageError("settings");
    const std::string file = argv[1];
    std::string storePath;
    // Without HOME and --home this stays empty and the planner gets no folder at all.
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    bool apply = false;
    // An option missing its value fails the i + 1 test and ends as a usage error.
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--apply")
            apply = true;
        else if (a == "--settings" && i + 1 < argc)
            storePath = argv[++i];
        else if (a == "--home" && i + 1 < argc)
            home = argv[++i];
        else
            return usageError("settings");
    }
    if (storePath.empty()) return usageError("settings");
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "brenox-tool: cannot read %s\n", file.c_str());
        return 1;
    }
    // The extra parentheses keep this from being read as a function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto parsed = prefs::parseSettingsFile(bytes);
    if (!parsed.ok) {
        std::fprintf(stderr, "brenox-tool: %s was not loaded: %s\n", file.c_str(),
                     parsed.error.c_str());
        return 1;
    }
    settings::SettingsStore store(storePath);
    try {
        // Must precede planning, which compares the file with the store's values.
        store.init();
    } catch (const settings::SettingsFileError& e) {
        std::fprintf(stderr, "brenox-tool: %s\n", e.what());
        return 1;
    }
    std::vector<std::filesystem::path> folders;
    if (!home.empty()) folders.emplace_back(home);
    // Made before anything is set, so the preview and --apply print the same lines for the same
    // input.
    const auto plan = prefs::planImport(store, parsed.values, folders);
    for (const auto& line : prefs::planLines(plan)) std::printf("%s\n", line.c_str());
    if (plan.changes.empty()) {
        std::printf("nothing to change\n");
        return 0;
    }
    if (!apply) {
        std::printf("%zu changes not applied: run again with --apply to store them\n",
                    plan.changes.size());
        return 0;
    }
    // Sets the values first, then flushes; success is reported only once flush has returned true.
    store.setDefaultValues(plan.values());
    if (!store.flush()) {
        std::fprintf(stderr, "brenox-tool: %s not saved: %s\n", storePath.c_str(),
                     store.saveError().c_str());
        return 1;
    }
    std::printf("%zu settings changed in %s\n", plan.changes.size(), storePath.c_str());
    return 0;
}

}  // namespace brenox::tool
