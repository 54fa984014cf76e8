/*
 * Holds the rules of the serial link: how a frame is cut into timed slices, which bit rate an
 * adapter gets on each platform, and which texts pass as an IPv4 address. Adapter recognition and
 * rate choice share one lookup, so an adapter counts as known exactly when its rate comes from the
 * table.
 */
#include "brenox/link/serial_rules.h"

namespace brenox::link {

std::vector<SerialSlice> serialSlices(std::size_t frameLength) {
    std::vector<SerialSlice> out;
    if (frameLength <= kSerialSliceSize) {
        // A frame that fits in one slice, an empty one included, needs no pause.
        out.push_back({0, frameLength, std::chrono::milliseconds(0)});
        return out;
    }
    for (std::size_t at = 0; at < frameLength; at += kSerialSliceSize) {
        std::size_t len = std::min(kSerialSliceSize, frameLength - at);
        out.push_back({at, len, kSerialSliceGap});
    }
    // The last slice waits for its own gap plus the frame tail, which separates it from the next
    // frame.
    out.back().pauseAfter += kSerialFrameTail;
    return out;
}

namespace {

struct Adapter {
    int vendor;
    int product;
    std::uint32_t windowsRate;
    std::uint32_t linuxMacRate;
};

// findAdapter returns the first row for a description match, so the order of the rows matters.
constexpr Adapter kAdapters[] = {
    {0x10C4, 0xEA60, 2000000, 2000000},       {0x0403, 0x6014, 5000000, 5000000},
    {0x0403, 0x6015, 3000000, 3000000},       {0x1A86, 0x55D3, 4000000, 4000000},
    {0x303A, 0x1983, 2000000000, 1000000000},
};
constexpr std::string_view kCp2104Description = "CP2104 USB to UART Bridge Controller";
constexpr std::uint32_t kOtherWindowsRate = 5000000;
constexpr std::uint32_t kOtherLinuxMacRate = 2000000;

const Adapter* findAdapter(const UsbIdentity& id, SerialPlatform platform) {
    // Both ids are needed for a table match; without one, only the description can still identify
    // the adapter.
    if (id.vendorId && id.productId) {
        for (const auto& a : kAdapters)
            if (a.vendor == *id.vendorId && a.product == *id.productId) return &a;
    }
    if (platform == SerialPlatform::LinuxMac &&
        id.description.find(kCp2104Description) != std::string::npos)
        return &kAdapters[0];
    return nullptr;
}

}  // namespace

bool isKnownAdapter(const UsbIdentity& id, SerialPlatform platform) {
    return findAdapter(id, platform) != nullptr;
}

std::uint32_t serialBitRate(const UsbIdentity& id, SerialPlatform platform) {
    const Adapter* a = findAdapter(id, platform);
    if (platform == SerialPlatform::Windows) return a ? a->windowsRate : kOtherWindowsRate;
    return a ? a->linuxMacRate : kOtherLinuxMacRate;
}

bool isValidIpv4(std::string_view text) {
    int parts = 0;
    std::size_t i = 0;
    while (true) {
        std::size_t digits = 0;
        int value = 0;
        // The limit of four digits keeps value at 9999 or less, so long input cannot overflow it.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
            value = value * 10 + (text[i] - '0');
            ++digits;
            ++i;
        }
        // Catches an empty part, as in "1..2.3" or after a final dot. Leading zeros pass, so "001"
        // is a valid part.
        if (digits == 0 || digits > 3 || value > 255) return false;
        ++parts;
        if (i == text.size()) return parts == 4;
        if (text[i] != '.' || parts == 4) return false;
        ++i;
    }
}

// Looser than isValidIpv4 because it judges characters only: "1..2" passes here but is no address.
bool ipFieldAccepts(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if ((c < '0' || c > '9') && c != '.') return false;
    return true;
}

}  // namespace brenox::link
