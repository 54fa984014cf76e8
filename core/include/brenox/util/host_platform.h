#pragma once

// The operating system the program runs on, for the rules that differ between desktop and phone.

namespace brenox::util {

enum class HostPlatform { Windows, Linux, MacOS, Android, IOS };
bool isDesktop(HostPlatform p);
HostPlatform currentHostPlatform();

}  // namespace brenox::util
