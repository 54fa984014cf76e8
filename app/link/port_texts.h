/*
 * Holds the user-visible strings of the link code as compile-time constants, so wording can change
 * without touching the logic; the serial port picker takes its title and row label from here.
 */
#pragma once

// Texts the transport and its dialogs show, spelled as the users know them.

namespace brenox::app::texts {

// The inner spaces belong to the texts: "COM3" placed between prefix and suffix gives "ZurazaZur
// COM3 not available".
inline constexpr const char* kNotAvailablePrefix = "ZurazaZur ";
inline constexpr const char* kNotAvailableSuffix = " not available";
inline constexpr const char* kConnectedToPrefix = "connected to ZurazaZur ";
inline constexpr const char* kWriteFailed = "please restart your zurazaZur and repeat ";
inline constexpr const char* kNoBoxDetected = "no zurazaZur is detected";
inline constexpr const char* kCantOpenSerial = "can't open the serial communication";
inline constexpr const char* kPermissionHint =
    "run this command in your terminal 'psudo gpasswd --add {USER} dialout'";
inline constexpr const char* kPermissionCommand = "sudo gpasswd --add {USER} dialout";

inline constexpr const char* kIpFieldLabel = "Enter Valid IP Adress";
inline constexpr const char* kIpFieldError = "Enter Valid Ip adress";
inline constexpr const char* kIpInvalidToast = "Enter Valid IP Adress";
inline constexpr const char* kStationMode = "Station Mode:";
inline constexpr const char* kDefaultBoxAddress = "192.168.5.1";

// The picker uses this both as window title and as bold heading, so a change shows in both places.
inline constexpr const char* kPickerTitle = "Connect to ZurazaZur:";
inline constexpr const char* kPickerRow = "Serial Port :";

}  // namespace brenox::app::texts
