#pragma once

// Fixed texts of the message cards and the card editor, spelled exactly as shown (blanks and
// spelling included).

#include <string_view>

namespace brenox::live::texts {

inline constexpr std::string_view kCardLineSeparator = ":    ";
// Between a card line's raw number and its physical value.
inline constexpr std::string_view kPhysicalSeparator = "  = ";
// Card editor: why a physical value was refused.
inline constexpr std::string_view kPhysicalOutOfRange = "value outside the signal's range ";
inline constexpr std::string_view kPhysicalDoesNotFit = "not a value this signal can hold";
inline constexpr std::string_view kPhysicalNoEncoding = "no encoding of this signal holds the value";
inline constexpr std::string_view kCounterPrefix = "Counter: ";
inline constexpr std::string_view kIdLinePrefix = "ID :  0x";
inline constexpr std::string_view kLengthLinePrefix = "DL :";
inline constexpr std::string_view kHeaderWord = "Message";
inline constexpr std::string_view kSenderSeparator = " : ";
inline constexpr std::string_view kUnknownSender = "sender  : ";
inline constexpr std::string_view kIdentifierPrefix = "0x";

inline constexpr std::string_view kTooltipStart = "start index ";
inline constexpr std::string_view kTooltipLength = " ,length ";
inline constexpr std::string_view kTooltipBits = "bits";
inline constexpr std::string_view kTooltipMax = ",max  ";

inline constexpr std::string_view kEditorLabelSuffix = " :";
inline constexpr std::string_view kMaximumPrefix = "maximum value is   ";
inline constexpr std::string_view kHintStart = " (start index ";
inline constexpr std::string_view kMaximumWidthOpen = " (";
inline constexpr std::string_view kBitsClose = "bits)";
inline constexpr std::string_view kOutsideDlc = "field is ourtside of the dlc ";
inline constexpr std::string_view kHexPattern = "^[0-9a-fA-F]+$";
inline constexpr std::string_view kDecimalPattern = "^[0-9]+$";
inline constexpr std::string_view kHexError = "Enter Valid Hex Number";
inline constexpr std::string_view kDecimalError = "Enter Valid Number";

}  // namespace brenox::live::texts
