#pragma once

// hidlink_plugin: registers the "hidlink" method channel with the desktop host and answers its
// one query, the platform version.

#include <functional>

#include "hidlink/host_abi.h"
#include "hidlink/method_channel.h"
#include "hidlink/plugin_registrar.h"

#if defined(_WIN32)
#define HIDLINK_PLUGIN_EXPORT __declspec(dllexport)
#else
#define HIDLINK_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" HIDLINK_PLUGIN_EXPORT void HidlinkPluginRegisterWithRegistrar(
    HidlinkRegistrar* registrar);

namespace hidlink {

inline constexpr const char* kChannelName = "hidlink";

// Whether the system is at least the given major.minor version with the given service pack.
using VersionAtLeast = std::function<bool(unsigned major, unsigned minor, unsigned servicePack)>;

// "Windows " and the newest of "10+", "8", "7" that the system reaches (nothing more if none).
std::string platformVersionText(const VersionAtLeast& atLeast);

// The running system's answer; never true off Windows.
bool systemVersionAtLeast(unsigned major, unsigned minor, unsigned servicePack);

class HidlinkPlugin : public Plugin {
public:
    explicit HidlinkPlugin(VersionAtLeast atLeast = systemVersionAtLeast)
        : atLeast_(std::move(atLeast)) {}

    void handleMethodCall(const MethodCall& call, std::unique_ptr<MethodResult> result);

    // The registration steps on one registrar wrapper; the export runs them on the handle's.
    static void registerWith(PluginRegistrar& registrar,
                             VersionAtLeast atLeast = systemVersionAtLeast);

private:
    VersionAtLeast atLeast_;
};

}  // namespace hidlink
