#pragma once

// Messages of the home page that several of its parts show.

#include <string_view>

namespace brenox::shell::texts {

inline constexpr std::string_view kNotConnected = "ZurazaZur is not connected";
inline constexpr std::string_view kImportFirst = "Please first import DBC or LDF File";
inline constexpr std::string_view kNoDatabase = "please import DBC or LDF file";
inline constexpr std::string_view kPressWifi = "Press Wifi icon above to connect.";
inline constexpr std::string_view kPressUsb = "Press USB icon above to connect.";
inline constexpr std::string_view kOnline = "Data connection is available.";
inline constexpr std::string_view kOffline = "You are disconnected from the internet.";
inline constexpr std::string_view kCompanionMissing = "RazoroDoduduvera not installed";
// Marks the entries whose screens this version does not have yet.
inline constexpr std::string_view kNotAvailable = "not available in this version";

}  // namespace brenox::shell::texts
