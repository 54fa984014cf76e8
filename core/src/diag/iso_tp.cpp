#include "brenox/diag/iso_tp.h"

#include <algorithm>

#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"

namespace brenox::diag {

namespace {
// LIN frames carry the node address first and fixed data counts.
constexpr std::size_t kLinFirstFrameCount = 5;
constexpr std::size_t kLinConsecutiveFrameCount = 6;
}  // namespace

IsoTpVariant isoTpVariantOf(const settings::SettingsStore& store) {
    return store.stringOr(settings::keys::kCanLin, settings::defaults::kVariantCan) ==
                   settings::defaults::kVariantLin
               ? IsoTpVariant::Lin
               : IsoTpVariant::Can;
}

void IsoTpClass::isoTpInit() {
    message_ = MessageClass{};
    initialised_ = true;
    if (variant_ == IsoTpVariant::Lin) {
        pciIndex_ = 1;
        lengthIndex_ = 2;
        firstFrameCount_ = kLinFirstFrameCount;
        consecutiveFrameCount_ = kLinConsecutiveFrameCount;
    } else {
        pciIndex_ = 0;
        lengthIndex_ = 1;
        firstFrameCount_ = 0;  // follow the frame length
        consecutiveFrameCount_ = 0;
    }
}

void IsoTpClass::IsoTp_receive(std::span<const std::uint8_t> frame) {
    if (!initialised_) isoTpInit();
    if (frame.size() < kIsoTpMinFrame) return;
    switch (frame[pciIndex_] >> 4) {
        case 0:
            singleFrame(frame);
            break;
        case 1:
            firstFrame(frame);
            break;
        case 2:
            consecutiveFrame(frame);
            break;
        default:  // flow control is the box's business; other values are not ours
            break;
    }
}

void IsoTpClass::singleFrame(std::span<const std::uint8_t> frame) {
    std::size_t length = frame[pciIndex_] & 0x0F;
    std::size_t start = pciIndex_ + 1;
    if (length == 0) {  // escape form (CAN FD): the length is the next byte
        length = frame[pciIndex_ + 1];
        start = pciIndex_ + 2;
    }
    // A length the frame cannot hold marks a broken frame: ignore it whole rather than read past
    // its end or hand on bytes that were never received.
    if (start + length > frame.size()) return;
    message_.totalLength = length;
    std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(start), length,
                message_.buffer.begin());
    message_.state = isotpStates_t::iSOTP_FINISHED;
}

void IsoTpClass::firstFrame(std::span<const std::uint8_t> frame) {
    if (variant_ == IsoTpVariant::Can) firstFrameCount_ = frame.size() - 2;
    std::size_t start = pciIndex_ + 2;
    std::size_t count = std::min(firstFrameCount_, frame.size() - start);
    message_.sequenceNumber = 1;
    message_.totalLength = (std::size_t(frame[pciIndex_] & 0x0F) << 8) | frame[lengthIndex_];
    message_.remaining = static_cast<long>(message_.totalLength);
    std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(start), count, message_.buffer.begin());
    message_.remaining -= static_cast<long>(firstFrameCount_);
    message_.consecutiveFrameCount = 0;
    message_.state = isotpStates_t::iSOTP_WAIT_DATA;
}

void IsoTpClass::consecutiveFrame(std::span<const std::uint8_t> frame) {
    if (variant_ == IsoTpVariant::Can) consecutiveFrameCount_ = frame.size() - 1;
    MessageClass& m = message_;
    ++m.consecutiveFrameCount;
    if (m.consecutiveFrameCount >= kIsoTpMaxConsecutiveFrames && m.sequenceNumber >= 2) {
        m.state = isotpStates_t::iSOTP_IDLE;
        return;
    }
    if (m.state != isotpStates_t::iSOTP_WAIT_DATA) return;
    if ((frame[pciIndex_] & 0x0F) != (m.sequenceNumber & 0x0F)) {
        m.state = isotpStates_t::iSOTP_IDLE;
        m.sequenceNumber = 1;
        return;
    }
    std::size_t start = pciIndex_ + 1;
    std::size_t available = frame.size() - start;
    // remaining can be negative after a first frame that announced fewer bytes than it carried:
    // nothing more to copy then, the message just completes.
    std::size_t at = m.totalLength - static_cast<std::size_t>(std::max(m.remaining, 0L));
    if (static_cast<long>(consecutiveFrameCount_) < m.remaining) {
        std::size_t count = std::min(consecutiveFrameCount_, available);
        std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(start), count,
                    m.buffer.begin() + static_cast<std::ptrdiff_t>(at));
        m.remaining -= static_cast<long>(consecutiveFrameCount_);
        if (m.remaining < 1) m.state = isotpStates_t::iSOTP_FINISHED;
    } else {
        std::size_t count =
            std::min(static_cast<std::size_t>(std::max(m.remaining, 0L)), available);
        std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(start), count,
                    m.buffer.begin() + static_cast<std::ptrdiff_t>(at));
        m.remaining = 0;
        m.state = isotpStates_t::iSOTP_FINISHED;
    }
    ++m.sequenceNumber;
}

std::optional<std::vector<std::uint8_t>> IsoTpClass::takeFinishedPayload() {
    if (!getIsoTpFinischState() || message_.totalLength == 0) return std::nullopt;
    auto payload = totalReceivedByted();
    std::vector<std::uint8_t> out(payload.begin(), payload.end());
    isoTpInit();
    return out;
}

}  // namespace brenox::diag
