#pragma once

// Reassembly of diagnostic responses (ISO 15765-2 on CAN and CAN FD, the LIN transport layer's
// form on LIN). The box segments requests and answers flow control itself; the application only
// puts the frames of a response back together. One object, owned by the home page, fed from the
// UI thread in arrival order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::diag {

enum class IsoTpVariant { Can, Lin };

// "LIN Variant" in the "CAN/LIN" setting selects LIN; anything else (also unset) CAN.
IsoTpVariant isoTpVariantOf(const settings::SettingsStore& store);

enum class isotpStates_t { iSOTP_IDLE, iSOTP_WAIT_DATA, iSOTP_FINISHED };

inline constexpr std::size_t kIsoTpBufferSize = 4096;
// Frames shorter than this are not diagnostic frames.
inline constexpr std::size_t kIsoTpMinFrame = 8;
// The consecutive frame with this count abandons the message.
inline constexpr int kIsoTpMaxConsecutiveFrames = 250;

// The message being assembled.
struct MessageClass {
    std::size_t totalLength = 0;
    isotpStates_t state = isotpStates_t::iSOTP_IDLE;
    int sequenceNumber = 1;
    int consecutiveFrameCount = 0;
    // Signed: a first frame may announce fewer bytes than it carries.
    long remaining = 0;
    std::array<std::uint8_t, kIsoTpBufferSize> buffer{};
};

class IsoTpClass {
public:
    explicit IsoTpClass(IsoTpVariant variant = IsoTpVariant::Can) : variant_(variant) {}

    // Starts a fresh message and takes the indices of the variant.
    void isoTpInit();
    // The variant takes effect at the next isoTpInit.
    void setVariant(IsoTpVariant variant) { variant_ = variant; }

    // One diagnostic frame's data bytes. Frames that cannot belong to a response are ignored.
    void IsoTp_receive(std::span<const std::uint8_t> frame);

    bool getIsoTpFinischState() const {
        return initialised_ && message_.state == isotpStates_t::iSOTP_FINISHED;
    }
    // The reassembled payload (valid until the next frame or init); no copy.
    std::span<const std::uint8_t> totalReceivedByted() const {
        return {message_.buffer.data(), message_.totalLength};
    }

    // What the dispatcher does after each frame: a finished, non-empty payload is copied out and
    // the reassembler starts over.
    std::optional<std::vector<std::uint8_t>> takeFinishedPayload();

    const MessageClass& message() const { return message_; }
    bool initialised() const { return initialised_; }

private:
    void singleFrame(std::span<const std::uint8_t> frame);
    void firstFrame(std::span<const std::uint8_t> frame);
    void consecutiveFrame(std::span<const std::uint8_t> frame);

    IsoTpVariant variant_;
    bool initialised_ = false;
    std::size_t pciIndex_ = 0;
    std::size_t lengthIndex_ = 1;
    std::size_t firstFrameCount_ = 0;
    std::size_t consecutiveFrameCount_ = 0;
    MessageClass message_;
};

}  // namespace brenox::diag
