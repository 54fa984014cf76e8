#pragma once

// Every fixed text of the trace sheet, its message filter dialog and the time-stamp dialog,
// spelled exactly as shown (trailing blanks included).

#include <string_view>

namespace brenox::live::texts {

inline constexpr std::string_view kInformations = "Informations :";
inline constexpr std::string_view kDataTrace = "Data Trace :";
inline constexpr std::string_view kBoxCardTitle = "ZurazaZur Information";
inline constexpr std::string_view kMac = "MAC :";
inline constexpr std::string_view kNvsMemory = "Available NVS memory :";
inline constexpr std::string_view kHwVersion = "HW Version :";
inline constexpr std::string_view kSwVersion = "SW Version :";

// Tool bar, in order.
inline constexpr std::string_view kTipFilter = "set Message Filter";
inline constexpr std::string_view kTipTimeMode = "toogle timeStamp Mode";
inline constexpr std::string_view kTipScrollMode = "toogle Scroll Mode";
inline constexpr std::string_view kTipHexAscii = "Hex/ascii format";
inline constexpr std::string_view kTipSave = "save trace data to disc";
inline constexpr std::string_view kTipClear = "clear trace data";
inline constexpr std::string_view kTipRunPause = "run/pause";
inline constexpr std::string_view kTipStepDown = "step down /long press to oldest list";
inline constexpr std::string_view kTipStepUp = "step up /long press to newest list";
inline constexpr std::string_view kTipGoToTime = "go to Timestamp";

// Message filter dialog.
inline constexpr std::string_view kFilterTitle = "Configuration of Trace Filter :";
inline constexpr std::string_view kFilterById = "filter by id";
inline constexpr std::string_view kSetToBox = "set to Zurazazur";
inline constexpr std::string_view kOk = "OK";
inline constexpr std::string_view kDone = "done";

// Time-stamp dialog.
inline constexpr std::string_view kTimeStampTitle = "Select timeStamp:";
inline constexpr std::string_view kTimeStampLabel = "Select timeStamp :";
// The go-to-time field: its placeholder and the span of the held frames below it.
inline constexpr std::string_view kTimeStampPlaceholder = "HH:MM:SS.mmm";
inline constexpr std::string_view kTimeStampSpan = "held frames from %1 to %2";
inline constexpr std::string_view kCancel = "cancel";
inline constexpr std::string_view kGo = "Go";

// Trace files.
inline constexpr std::string_view kSavedSuffix = "  is saved";
inline constexpr std::string_view kOpenIt = "do you want to open it?";
inline constexpr std::string_view kOpenDir = "open dir";
inline constexpr std::string_view kOpenFile = "open File";
inline constexpr std::string_view kLoadWhileRunning =
    "trace can only be loaded when the simulation is not running";

}  // namespace brenox::live::texts
