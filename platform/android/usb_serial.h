#pragma once

// The USB serial device of Android tablets. Only the interface lives here; the implementation
// belongs to the Android build, which this tree does not produce.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace brenox::platform::android {

class UsbSerialDevice {
public:
    virtual ~UsbSerialDevice() = default;
    // 2000000 bit/s, 8 data bits, 1 stop bit, no parity, no flow control.
    virtual bool open() = 0;
    virtual bool write(std::span<const std::uint8_t> bytes) = 0;
    virtual long read(std::uint8_t* buffer, std::size_t capacity, unsigned timeoutMs) = 0;
    virtual void close() = 0;
};

// The attached USB serial devices, first one first; empty when none is attached.
std::vector<std::unique_ptr<UsbSerialDevice>> listUsbSerialDevices();

}  // namespace brenox::platform::android
