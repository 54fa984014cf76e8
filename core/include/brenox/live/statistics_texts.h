#pragma once

// Fixed texts of the bus statistics, spelled exactly as shown (double blanks included).

#include <string_view>

namespace brenox::live::texts {

inline constexpr std::string_view kBusLoadPrefix = "busload ";
inline constexpr std::string_view kBusLoadSuffix = " %";
// After a capped load: the measured figure, which no real bus reaches.
inline constexpr std::string_view kAboveCapacityPrefix = " (measured ";
inline constexpr std::string_view kAboveCapacitySuffix = " %: above what the bus can carry)";
// The link is open and the box sends nothing: normal on a quiet bus.
inline constexpr std::string_view kNoTraffic = "no traffic on the bus";
inline constexpr std::string_view kFifoFullPrefix = "Receive channel ";
inline constexpr std::string_view kFifoFullMiddle = " FIFO ";
inline constexpr std::string_view kFifoFullSuffix = "  is full";
inline constexpr std::string_view kBusPrefix = "can bus channel ";
inline constexpr std::string_view kBusStopped = "  is stopped";
inline constexpr std::string_view kBusRecovered = "  is recovered";
inline constexpr std::string_view kNoticeAction = "ok";
inline constexpr std::string_view kNoValueText = "digit";

}  // namespace brenox::live::texts
