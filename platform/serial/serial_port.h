#pragma once

// A serial link to the box, whatever the operating system provides. Reading blocks and is meant
// for a reader thread; writing and the control lines are called from the thread that owns the
// port (the UI thread). One reader and one writer may run at the same time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "brenox/link/serial_rules.h"

namespace brenox::platform {

struct SerialPortInfo {
    std::string name;  // "/dev/ttyUSB0", "COM5"
    link::UsbIdentity usb;
    std::string serialNumber;
};

class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Opens with the rate, 8 data bits, 1 stop bit, no parity and every flow control off.
    // False and the system's error text when it fails.
    virtual bool open(const std::string& name, std::uint32_t bitRate, std::string& error) = 0;
    virtual bool isOpen() const = 0;
    // Writes every byte or fails.
    virtual bool write(std::span<const std::uint8_t> bytes) = 0;
    // Waits up to timeoutMs for bytes; returns how many were read, 0 on time-out, -1 on error.
    // Reader thread.
    virtual long read(std::uint8_t* buffer, std::size_t capacity, unsigned timeoutMs) = 0;
    virtual bool setRts(bool on) = 0;
    virtual void close() = 0;
};

std::unique_ptr<SerialPort> makeSerialPort();

// The serial ports present, with their USB identity where known.
std::vector<SerialPortInfo> listSerialPorts();

// The ports that are box adapters (the pickers' offer).
std::vector<SerialPortInfo> knownAdapterPorts(const std::vector<SerialPortInfo>& ports);

// The platform of this build for the adapter rules.
link::SerialPlatform currentSerialPlatform();

}  // namespace brenox::platform
