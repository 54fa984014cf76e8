/*
 * Gives the home page's notices and hints one shared wording, as compile-time views of string
 * literals that last for the whole program, so a caller may keep a view without copying it.
 */
#pragma once

// Messages of the home page that several of its parts show.

#include <string_view>

namespace brenox::shell::texts {

inline constexpr std::string_view kNotConnected = "ZurazaZur is not connected";
// Differs from kNoDatabase in wording and capitals, so a comparison against one does not match the
// other.
inline constexpr std::string_view kImportFirst = "Please first import DBC or LDF File";
inline constexpr std::string_view kNoDatabase = "please import DBC or LDF file";
inline constexpr std::string_view kPressWifi = "Press Wifi icon above to connect.";
inline constexpr std::string_view kPressUsb = "Press USB icon above to connect.";
inline constexpr std::string_view kOnline = "Data connection is available.";
inline constexpr std::string_view kOffline = "You are disconnected from the internet.";
// The live view's place while no box is connected.
inline constexpr std::string_view kNoBoxTitle = "No box connected";
// The compiler joins the adjacent literals with nothing between them, so each piece but the last
// must end in a space, or "of" and "the" would read "ofthe".
inline constexpr std::string_view kNoBoxWifi =
    "Join the box's Wi-Fi network first (ZURAZAZUR unless it was renamed). The message cards of "
    "the selected database appear here as soon as the box answers. Menu > Connection mode "
    "switches between Wi-Fi and USB.";
// Counterpart of kNoBoxWifi; a change to the shared sentence about message cards has to be made in
// both.
inline constexpr std::string_view kNoBoxUsb =
    "Plug the box in with its USB cable first. The message cards of the selected database "
    "appear here as soon as the box answers. Menu > Connection mode switches between USB and "
    "Wi-Fi.";
inline constexpr std::string_view kNoDatabaseTitle = "No database selected";
// The menu labels are plain text here, not taken from MenuEntry::text, so renaming an entry does
// not update them.
inline constexpr std::string_view kNoDatabaseHint =
    "Menu > Import dbc/arxml File or Import LDF File, or drop a .dbc or .ldf file on the window.";
inline constexpr std::string_view kTraceWaits =
    "The trace shows the received lines of the messages of the selected database. Select one "
    "(Menu > Select DataBase) or import a DBC or LDF file.";
inline constexpr std::string_view kNoUserGuide =
    "The user guide (user-guide.md) is not installed beside the program";
inline constexpr std::string_view kCompanionMissing = "RazoroDoduduvera not installed";
// Marks the entries whose screens this version does not have yet.
inline constexpr std::string_view kNotAvailable = "not available in this version";

}  // namespace brenox::shell::texts
