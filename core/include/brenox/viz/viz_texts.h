#pragma once

// The texts of the charts, the dashboard and the value chart, as the user sees them.

#include <string_view>

namespace brenox::viz::texts {

inline constexpr std::string_view kDataPlotterHeader = "Data Plotter :";
inline constexpr std::string_view kDataPlotterTitle = "Data Plotter";
inline constexpr std::string_view kAddSignal = "add signal to the plotter";
inline constexpr std::string_view kSignalNotInList = "signal not in the list, please correct";
inline constexpr std::string_view kNoSignal = "no signal";
inline constexpr std::string_view kDashboardTitle = "DashBoard:";
inline constexpr std::string_view kPleaseAssign = "Please assign signal";
inline constexpr std::string_view kValueNotSet = "value is not set";
inline constexpr std::string_view kValueSet = "value is set";
inline constexpr std::string_view kDigit = "digit";

}  // namespace brenox::viz::texts
