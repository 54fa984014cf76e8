#pragma once

// Fixed texts of the bus statistics, spelled exactly as shown (double blanks included).

#include <string_view>

namespace brenox::live::texts {

inline constexpr std::string_view kBusLoadPrefix = "busload ";
inline constexpr std::string_view kBusLoadSuffix = " %";
inline constexpr std::string_view kFifoFullPrefix = "Receive channel ";
inline constexpr std::string_view kFifoFullMiddle = " FIFO ";
inline constexpr std::string_view kFifoFullSuffix = "  is full";
inline constexpr std::string_view kBusPrefix = "can bus channel ";
inline constexpr std::string_view kBusStopped = "  is stopped";
inline constexpr std::string_view kBusRecovered = "  is recovered";
inline constexpr std::string_view kNoticeAction = "ok";
inline constexpr std::string_view kNoValueText = "digit";

}  // namespace brenox::live::texts
