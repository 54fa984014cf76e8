/*
 * Picks out, in their given order, the ports whose USB identity link::isKnownAdapter accepts under
 * the rules of the platform chosen at compile time.
 */
#include "serial/serial_port.h"

namespace brenox::platform {

std::vector<SerialPortInfo> knownAdapterPorts(const std::vector<SerialPortInfo>& ports) {
    std::vector<SerialPortInfo> out;
    for (const auto& p : ports)
        if (link::isKnownAdapter(p.usb, currentSerialPlatform())) out.push_back(p);
    return out;
}

link::SerialPlatform currentSerialPlatform() {
#ifdef _WIN32
    return link::SerialPlatform::Windows;
#else
    return link::SerialPlatform::LinuxMac;
#endif
}

}  // namespace brenox::platform
