#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace brenox::sim {

// Segments one ISO-TP message into frames. CAN: frame size 8 (classic) or a CAN FD size up to 64;
// single frames use the escape form when the payload needs more than 7 bytes. LIN: every frame
// starts with the node address and carries 6 / 5 / 6 bytes (single / first / consecutive).
// The result is the list of frames, the first one being the single or first frame.
std::vector<std::vector<std::uint8_t>> segmentCan(std::span<const std::uint8_t> payload,
                                                  std::size_t frameSize);
std::vector<std::vector<std::uint8_t>> segmentLin(std::span<const std::uint8_t> payload,
                                                  std::uint8_t nad);

// Largest payload one ISO-TP message can announce (12-bit first-frame length).
inline constexpr std::size_t kIsoTpMaxPayload = 4095;

}  // namespace brenox::sim
