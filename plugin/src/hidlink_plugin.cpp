/*
 * Answers one method call, getPlatformVersion, on the plugin's channel and reports any other
 * method as not implemented. The version text is chosen by asking a version test whether the
 * system is at least a given release; systemVersionAtLeast() has the form of such a test.
 * Registration creates the plugin, binds its handler to the channel and hands the plugin to the
 * registrar.
 */
#include "hidlink/hidlink_plugin.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace hidlink {

std::string platformVersionText(const VersionAtLeast& atLeast) {
    struct Step {
        unsigned major, minor, servicePack;
        const char* suffix;
    };
    static constexpr Step kSteps[] = {{10, 0, 0, "10+"}, {6, 2, 0, "8"}, {6, 1, 0, "7"}};
    std::string text = "Windows ";
    // Newest first, because Windows 10 passes the older tests too. Version 6.3 fails 10.0 and
    // passes 6.2, giving "Windows 8"; with no match the text stays "Windows ".
    for (const auto& s : kSteps) {
        if (atLeast(s.major, s.minor, s.servicePack)) {
            text += s.suffix;
            break;
        }
    }
    return text;
}

bool systemVersionAtLeast(unsigned major, unsigned minor, unsigned servicePack) {
#if defined(_WIN32)
    // The three fields in one comparison, so that 6.3 passes a 6.2 test whatever its pack.
    OSVERSIONINFOEXW want{};
    want.dwOSVersionInfoSize = sizeof want;
    want.dwMajorVersion = major;
    want.dwMinorVersion = minor;
    want.wServicePackMajor = static_cast<WORD>(servicePack);
    DWORDLONG mask = 0;
    mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&want, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR,
                              mask) != FALSE;
#else
    (void)major;
    (void)minor;
    (void)servicePack;
    return false;
#endif
}

void HidlinkPlugin::handleMethodCall(const MethodCall& call, std::unique_ptr<MethodResult> result) {
    if (call.method == "getPlatformVersion")
        result->success(platformVersionText(atLeast_));
    else
        result->notImplemented();
}

void HidlinkPlugin::registerWith(PluginRegistrar& registrar, VersionAtLeast atLeast) {
    MethodChannel channel(registrar.messenger(), kChannelName);
    auto plugin = std::make_unique<HidlinkPlugin>(std::move(atLeast));
    channel.setMethodCallHandler(
        [target = plugin.get()](const MethodCall& call, std::unique_ptr<MethodResult> result) {
            target->handleMethodCall(call, std::move(result));
        });
    // The handler holds a raw pointer, so the registrar must keep the plugin alive while calls can
    // arrive. target was taken before this move empties plugin.
    registrar.addPlugin(std::move(plugin));
}

}  // namespace hidlink

void HidlinkPluginRegisterWithRegistrar(HidlinkRegistrar* registrar) {
    hidlink::HidlinkPlugin::registerWith(
        hidlink::PluginRegistrarManager::instance().registrarFor(registrar));
}
