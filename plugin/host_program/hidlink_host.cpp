// Loads the plugin library the way the desktop host's runner does, registers it and asks for the
// platform version over its channel. Exit status 0 when every answer is the expected one.
//   hidlink_host <path of hidlink_plugin library> [expected platform version text]

#include <cstdio>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "hidlink/standard_codec.h"
#include "in_process_host.h"

namespace {

using RegisterFn = void (*)(HidlinkRegistrar*);
// The registration function is declared extern "C", so its symbol is this plain name; it must
// match the declaration in hidlink_plugin.h.
constexpr const char* kExport = "HidlinkPluginRegisterWithRegistrar";

// Raised by check(); decides the closing line and the exit status of main.
int failures = 0;

// Records a failure and goes on, so one run reports all the checks it reaches.
void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++failures;
}

#if defined(_WIN32)
// The names in the library's export table, read from its loaded image.
std::vector<std::string> exportedNames(HMODULE module) {
    std::vector<std::string> names;
    auto* base = reinterpret_cast<const BYTE*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    // The offsets in the headers count from the start of the loaded image, so each is added to
    // base.
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    // A size of zero means the library has no export table to read.
    if (dir.Size == 0) return names;
    auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    auto* nameRvas = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        names.emplace_back(reinterpret_cast<const char*>(base + nameRvas[i]));
    return names;
}

// The library is never unloaded, so the returned function and the callbacks it installs stay valid
// until exit.
RegisterFn load(const char* path) {
    HMODULE module = LoadLibraryA(path);
    if (!module) {
        std::printf("FAIL cannot load %s (error %lu)\n", path, GetLastError());
        return nullptr;
    }
    auto names = exportedNames(module);
    // The whole list is compared, so an additional export fails the check just as a missing one
    // does.
    check(names == std::vector<std::string>{kExport}, "one export, " + std::string(kExport));
    // Through void*: the export's real type is known here, not to GetProcAddress.
    return reinterpret_cast<RegisterFn>(reinterpret_cast<void*>(GetProcAddress(module, kExport)));
}
#else
// RTLD_NOW resolves the library's undefined functions here, so a missing one fails the load rather
// than a later call. The library stays loaded until exit, and dlsym gives null for a missing name,
// which main checks.
RegisterFn load(const char* path) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::printf("FAIL cannot load %s (%s)\n", path, dlerror());
        return nullptr;
    }
    return reinterpret_cast<RegisterFn>(dlsym(library, kExport));
}
#endif

// Sends one call with null arguments and returns a problem text, empty when exactly one answer
// came. The outputs are reset first, so nothing from an earlier call remains.
std::string call(hidlink::InProcessHost& host, const std::string& method,
                 std::optional<hidlink::MethodAnswer>& answer, bool& empty) {
    auto bytes = hidlink::StandardCodec::encodeMethodCall({method, {}});
    auto reply = host.send("hidlink", bytes);
    answer.reset();
    empty = false;
    if (!reply || reply->answers != 1) return "no single answer";
    // Kept apart from answer, because decodeAnswer returns nothing both for the empty answer and
    // for bytes it cannot read.
    empty = reply->bytes.empty();
    answer = hidlink::StandardCodec::decodeAnswer(reply->bytes);
    return {};
}

}  // namespace

// Returns 2 for wrong usage and 1 when the library cannot be used or a check fails.
int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: hidlink_host <plugin library> [expected version text]\n");
        return 2;
    }
    RegisterFn registerPlugin = load(argv[1]);
    check(registerPlugin != nullptr, "registration function found");
    if (!registerPlugin) return 1;

    hidlink::InProcessHost host;
    registerPlugin(host.registrar());
    check(host.hasHandler("hidlink"), "channel hidlink has a handler");
    check(host.destructionHandlersSet() == 1, "destruction callback installed");

    std::optional<hidlink::MethodAnswer> answer;
    bool empty = false;
    auto problem = call(host, "getPlatformVersion", answer, empty);
    std::string version;
    if (answer && answer->success && std::holds_alternative<std::string>(answer->value))
        version = std::get<std::string>(answer->value);
    std::printf("getPlatformVersion -> \"%s\"\n", version.c_str());
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    check(problem.empty() && version.rfind("Windows ", 0) == 0,
          "getPlatformVersion answers success with \"Windows ...\"");
    // "Windows " has 8 characters, so "Windows 10+" leaves "10+" and "Windows " alone leaves an
    // empty suffix, which is accepted. A shorter text becomes "?" and fails the next check.
    const std::string suffix = version.size() >= 8 ? version.substr(8) : "?";
    check(suffix == "10+" || suffix == "8" || suffix == "7" || suffix.empty(),
          "version suffix is one of 10+, 8, 7 or none");
    if (argc == 3) check(version == argv[2], "the version is \"" + std::string(argv[2]) + "\"");

    // One letter longer than the real name, so a handler that compared only the beginning would be
    // caught.
    problem = call(host, "getPlatformVersions", answer, empty);
    check(problem.empty() && empty, "another method name answers not implemented");

    // A String tag announcing 5 bytes with only 2 behind it: the reader refuses the name and the
    // channel replies with no bytes.
    const std::vector<std::uint8_t> garbage{0x07, 0x05, 'g', 'e'};
    auto reply = host.send("hidlink", garbage);
    check(reply && reply->answers == 1 && reply->bytes.empty(),
          "a message that is no method call gets the empty answer");

    // Called here rather than left to the destructor, so that the handler's removal can still be
    // checked.
    host.tearDown();
    check(!host.hasHandler("hidlink"), "tearing the registrar down removes the handler");

    std::printf("%s\n", failures == 0 ? "hidlink host: all checks passed" : "hidlink host: FAILED");
    return failures == 0 ? 0 : 1;
}
