#pragma once

// Rules of the transports that need no operating system: how a frame is cut for a serial link,
// which USB adapters are boxes and at which bit rate, and what counts as a box address.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenox::link {

inline constexpr int kBoxTcpPort = 10000;
inline constexpr std::chrono::milliseconds kTcpConnectTimeout{3000};

inline constexpr std::size_t kSerialSliceSize = 80;
inline constexpr std::chrono::milliseconds kSerialSliceGap{20};
inline constexpr std::chrono::milliseconds kSerialFrameTail{200};

// One write on a serial link and the pause that follows it.
struct SerialSlice {
    std::size_t offset = 0;
    std::size_t length = 0;
    std::chrono::milliseconds pauseAfter{0};
};

// A frame of up to 80 bytes is one write without pause; a longer one is cut into 80-byte slices
// (the last shorter), each followed by 20 ms, and the last one by another 200 ms so the box's
// receive buffer is not overrun.
std::vector<SerialSlice> serialSlices(std::size_t frameLength);

enum class SerialPlatform { Windows, LinuxMac };

struct UsbIdentity {
    std::optional<int> vendorId;
    std::optional<int> productId;
    std::string description;
};

// A port the pickers offer: one of the known box adapters (on Linux/macOS a CP2104 description
// also counts).
bool isKnownAdapter(const UsbIdentity& id, SerialPlatform platform);
// Bit rate for the port's adapter; other devices get the platform's default rate.
std::uint32_t serialBitRate(const UsbIdentity& id, SerialPlatform platform);

// Four decimal numbers 0..255 separated by dots, nothing else.
bool isValidIpv4(std::string_view text);
// The address field's filter "^[0-9.]+$": digits and dots, at least one.
bool ipFieldAccepts(std::string_view text);

}  // namespace brenox::link
