#pragma once

// The texts of the charts, the dashboard, the value chart and the indicator bars, as the user
// sees them.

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
// The icon panel and the bottom bar answer a tap with the home page's own messages.
inline constexpr std::string_view kNotConnected = "ZurazaZur is not connected";
inline constexpr std::string_view kImportFirst = "Please first import DBC or LDF File";

}  // namespace brenox::viz::texts
