/*
 * Reports the platform fixed at compile time and tells desktop systems from others.
 */
#include "brenox/util/host_platform.h"

namespace brenox::util {

bool isDesktop(HostPlatform p) {
    return p == HostPlatform::Windows || p == HostPlatform::Linux || p == HostPlatform::MacOS;
}

HostPlatform currentHostPlatform() {
#if defined(_WIN32)
    return HostPlatform::Windows;
#elif defined(__ANDROID__)
    // Has its own branch because Android would otherwise end up as Linux below.
    return HostPlatform::Android;
#elif defined(__APPLE__)
    return HostPlatform::MacOS;
#else
    return HostPlatform::Linux;
#endif
}

}  // namespace brenox::util
