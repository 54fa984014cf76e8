/*
 * Splits a diagnostic payload into ISO-TP frames for CAN or LIN. Both paths cut the payload to the
 * largest announceable length, try a single frame, and otherwise send a first frame with the total
 * length followed by numbered consecutive frames. A position in the payload drives the loop, and
 * padding is added last so that it never counts as payload.
 */
#include "isotp_frames.h"

#include <algorithm>

#include "brenox/link/record.h"

namespace brenox::sim {
namespace {

constexpr std::uint8_t kCanPad = 0xAA;
constexpr std::uint8_t kLinPad = 0xFF;

// Pads a frame to the nearest length a CAN (FD) frame can have, at least 8.
void padCan(std::vector<std::uint8_t>& f) {
    std::size_t len = link::lengthFromCode(link::codeForLength(std::max<std::size_t>(f.size(), 8)));
    f.resize(len, kCanPad);
}

}  // namespace

std::vector<std::vector<std::uint8_t>> segmentCan(std::span<const std::uint8_t> payload,
                                                  std::size_t frameSize) {
    // The clamp keeps the subtractions below from wrapping and gives a first frame room for its
    // two length bytes.
    frameSize = std::clamp<std::size_t>(frameSize, 8, 64);
    payload = payload.first(std::min(payload.size(), kIsoTpMaxPayload));
    std::vector<std::vector<std::uint8_t>> frames;
    const std::size_t n = payload.size();
    if (n <= 7) {
        std::vector<std::uint8_t> f{static_cast<std::uint8_t>(n)};
        f.insert(f.end(), payload.begin(), payload.end());
        padCan(f);
        frames.push_back(std::move(f));
        return frames;
    }
    // Escape form: a zero length nibble, then the length in its own byte. With 64-byte frames this
    // covers 8 to 62 bytes.
    if (frameSize > 8 && n <= frameSize - 2) {
        std::vector<std::uint8_t> f{0x00, static_cast<std::uint8_t>(n)};
        f.insert(f.end(), payload.begin(), payload.end());
        padCan(f);
        frames.push_back(std::move(f));
        return frames;
    }
    std::vector<std::uint8_t> first{static_cast<std::uint8_t>(0x10 | (n >> 8)),
                                    static_cast<std::uint8_t>(n & 0xFF)};
    // More than this many bytes remain whenever the code gets here, so the copy stays in range and
    // a consecutive frame follows. With 20 bytes in 8-byte frames the split is 6, 7 and 7.
    std::size_t pos = frameSize - 2;
    first.insert(first.end(), payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(pos));
    frames.push_back(std::move(first));
    std::uint8_t seq = 1;
    while (pos < n) {
        std::size_t take = std::min(frameSize - 1, n - pos);
        // Numbering starts at 1 and wraps from 15 to 0 through the mask; the counter's own wrap at
        // 256 keeps the low four bits in step.
        std::vector<std::uint8_t> f{static_cast<std::uint8_t>(0x20 | (seq & 0x0F))};
        f.insert(f.end(), payload.begin() + static_cast<std::ptrdiff_t>(pos),
                 payload.begin() + static_cast<std::ptrdiff_t>(pos + take));
        padCan(f);
        frames.push_back(std::move(f));
        pos += take;
        ++seq;
    }
    return frames;
}

std::vector<std::vector<std::uint8_t>> segmentLin(std::span<const std::uint8_t> payload,
                                                  std::uint8_t nad) {
    payload = payload.first(std::min(payload.size(), kIsoTpMaxPayload));
    std::vector<std::vector<std::uint8_t>> frames;
    const std::size_t n = payload.size();
    auto finish = [&](std::vector<std::uint8_t> f) {
        f.resize(8, kLinPad);
        frames.push_back(std::move(f));
    };
    if (n <= 6) {
        std::vector<std::uint8_t> f{nad, static_cast<std::uint8_t>(n)};
        f.insert(f.end(), payload.begin(), payload.end());
        finish(std::move(f));
        return frames;
    }
    std::vector<std::uint8_t> first{nad, static_cast<std::uint8_t>(0x10 | (n >> 8)),
                                    static_cast<std::uint8_t>(n & 0xFF)};
    // Node address and two length bytes leave five places. A 12-byte payload goes out as 5, 6 and
    // 1 bytes, the last frame filled up with five pad bytes.
    first.insert(first.end(), payload.begin(), payload.begin() + 5);
    finish(std::move(first));
    std::size_t pos = 5;
    std::uint8_t seq = 1;
    while (pos < n) {
        std::size_t take = std::min<std::size_t>(6, n - pos);
        std::vector<std::uint8_t> f{nad, static_cast<std::uint8_t>(0x20 | (seq & 0x0F))};
        f.insert(f.end(), payload.begin() + static_cast<std::ptrdiff_t>(pos),
                 payload.begin() + static_cast<std::ptrdiff_t>(pos + take));
        finish(std::move(f));
        pos += take;
        ++seq;
    }
    return frames;
}

}  // namespace brenox::sim
