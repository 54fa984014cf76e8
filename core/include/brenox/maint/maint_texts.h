/*
 * Holds the fixed wording of the firmware update, application update, box Wi-Fi and reset screens
 * as compile-time constants, with no logic of its own. Each constant is a view of a string
 * literal, so it owns nothing, needs no set-up and stays valid for the whole run. Being inline,
 * the constants can be included from several sources and still have one definition. Blanks at the
 * start or end of a text are part of it and count in its size.
 */
#pragma once

// What the maintenance screens show and send, spelled as the box and the users know them.

#include <string_view>

namespace brenox::maint::texts {

// Firmware update.
inline constexpr std::string_view kUpdateBox = "Update ZurazaZur";
inline constexpr std::string_view kPickSigned = "select a signed bin File";
inline constexpr std::string_view kPickUnsigned = "select a unsigned bin File";
inline constexpr std::string_view kPickBinError = "Please select bin file";
inline constexpr std::string_view kFileNotSelected = "file not selected";
inline constexpr std::string_view kFlashNotSupported = "ZurazaZur update is not supported ";
inline constexpr std::string_view kNewFirmwareTitle = "New Version ";
// Starts with a blank, so a version joined directly in front of it stays separate: "1.50" gives
// "1.50 is available !!".
inline constexpr std::string_view kIsAvailable = " is available !!";
inline constexpr std::string_view kAddMoreFeatures = "add more features";
inline constexpr std::string_view kFlashQuestion = "do you want to flash it?";
inline constexpr std::string_view kBreakingChanges = "Breaking Changes:";
inline constexpr std::string_view kNo = "No";
inline constexpr std::string_view kYes = "Yes";
inline constexpr std::string_view kDialogOk = "OK";
inline constexpr std::string_view kFlashingProgress = "Flashing Progress :";
inline constexpr std::string_view kFlashSuccess = "ZurazaZur  has been successfully updated";
inline constexpr std::string_view kFlashFailed = "ZurazaZur Update was not successfull";
inline constexpr std::string_view kWaitForFlash = "wait for starting the flash process";
// Blanks at both ends set it apart from its neighbours; followed by a "mm:ss" text it reads " Time
// to finish : 02:30".
inline constexpr std::string_view kTimeToFinish = " Time to finish : ";
inline constexpr std::string_view kWasOk = "wasOk";
inline constexpr std::string_view kWasNotOk = "wasNotOk";
// Carries the extension itself, so ".bin" has to come off the input name first: "box.bin" becomes
// "box_signed.bin", not "box.bin_signed.bin".
inline constexpr std::string_view kSignedSuffix = "_signed.bin";
inline constexpr std::string_view kKeyFileOld = "internalFile.json";
inline constexpr std::string_view kKeyFileNew = "internalFile2.json";
inline constexpr std::string_view kTempKeyName = "temp.pem";

// Application update.
inline constexpr std::string_view kCheckNewVersion = "Check for new version";
inline constexpr std::string_view kNewApplTitle = "New brenox Version ";
inline constexpr std::string_view kUpdateQuestion = "do you want to update?";
inline constexpr std::string_view kNoUpdates = "There are currently no updates available";
inline constexpr std::string_view kVersionsFolder = "BrenoxVersions";
inline constexpr std::string_view kInstalling = "installing   ";
inline constexpr std::string_view kNoUpdateAddress = "no update address set";
// Begins with a colon because it continues a sentence: after kNoUpdateAddress it reads "no update
// address set: enter it on the preferences page under Utilities".
inline constexpr std::string_view kWhereToSetAddress =
    ": enter it on the preferences page under Utilities";

// Box Wi-Fi.
inline constexpr std::string_view kWifiTitle = "ZurazaZur Wifi Setting :";
inline constexpr std::string_view kEnterSsid = "Enter station SSID";
inline constexpr std::string_view kEnterPassword = "Enter station password";
inline constexpr std::string_view kSsidTooLong = "Password too ssid.";
inline constexpr std::string_view kPasswordTooLong = "Password too long.";
inline constexpr std::string_view kWifiModeLabel = "Wifi Mode:";
inline constexpr std::string_view kAccessPoint = "Access Point";
inline constexpr std::string_view kStationClient = "Station client";
inline constexpr std::string_view kDefaultSsid = "ZURAZAZUR";

// Settings file dropped while no box is connected (shown for 7 s).
inline constexpr std::string_view kPreferencesNeedBox =
    "preferences can only be loaded when the zurazaZur is connected";

// Application reset.
inline constexpr std::string_view kResetTitle = "Node Configuration:";
// The line feed inside the text splits it into two lines, so the place that shows it needs room
// for both.
inline constexpr std::string_view kResetWait = "reset all , please wait...\nit may take minutes...";

}  // namespace brenox::maint::texts
