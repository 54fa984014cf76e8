/*
 * Supplies the link code with compile-time text constants, value tables and limits; it runs no
 * logic and keeps no state. Command words and separators are pieces for callers to assemble into
 * commands, while the value tables turn a setting's text into the number a command carries, namely
 * its position. The defaults for the tabled settings are themselves table entries, so text and
 * table must change together. A view's length leaves out the literal's terminating zero, so bytes
 * made from one carry no terminator.
 */
#pragma once

// Every fixed text of the conversation with the box, spelled exactly as the box firmware and the
// screens expect it (blanks and odd spellings included). Nothing else in the link area writes a
// command word or a value-table text literally.

#include <array>
#include <cstdint>
#include <string_view>

namespace brenox::link::texts {

// Command words.
inline constexpr std::string_view kStartSending = "START_SENDING";
inline constexpr std::string_view kSendBrenoxConfig = "SEND_BRENOX_CONFIG";
inline constexpr std::string_view kResetCommand = "RESET_COMMAND";
inline constexpr std::string_view kStopAllTasks = "STOP_ALL_TASKS";
inline constexpr std::string_view kConfigCanId = "CONFIG_CAN_ID";
inline constexpr std::string_view kConfigLinId = "CONFIG_LIN_ID";
inline constexpr std::string_view kSendMessage = "SEND_MESSAGE";
inline constexpr std::string_view kSendLinMessage = "SEND_LIN_MESSAGE";
inline constexpr std::string_view kBigSendMessage = "BIG_SEND_MESSAGE";
inline constexpr std::string_view kSocketSendBigLinMessage = "SOCKET_SEND_BIG_LIN_MESSAGE";
inline constexpr std::string_view kResetAllDynamicMessage = "RESET_ALL_DYNAMIC_MESSAGE";
inline constexpr std::string_view kSetZurazazurFilter = "SET_ZURAZAZUR_FILTER";
inline constexpr std::string_view kConfigStartScheduler = "CONFIG_START_SCHEDULER";
inline constexpr std::string_view kInitNadChar = "INIT_NAD_CHAR";
inline constexpr std::string_view kSetChannel = "SET_CHANNEL";
inline constexpr std::string_view kListenOnlyBus = "LISTEN_ONLY_BUS";
inline constexpr std::string_view kConnectionType = "CONNECTION_TYPE";
inline constexpr std::string_view kActionsSelected = "ACTIONS_SELECTED";
inline constexpr std::string_view kActionsTasks = "ACTIONS_TASKS";
inline constexpr std::string_view kSleepMessage = "SLEEP_MESSAGE";
inline constexpr std::string_view kWifiMode = "WIFI_MODE";
inline constexpr std::string_view kConfigStation = "CONFIG_STATION";
inline constexpr std::string_view kStartOta = "START_OTA";
inline constexpr std::string_view kFlashWasOk = "FLASH_WAS_OK";
inline constexpr std::string_view kSetVariant = "SET_VARIANT";
inline constexpr std::string_view kCanBaudrate = "CAN_BAUDRATE";
inline constexpr std::string_view kCanFdBaudrate = "CAN_FD_BAUDRATE";
inline constexpr std::string_view kCanFdPrefTag = "CANFD_PREF_TAG";
// Mixed case is part of this word and of the next: views compare case-sensitively, and turning a
// command into bytes keeps the low 8 bits of each character without folding case.
inline constexpr std::string_view kCan1FdPayload = "CAN1_FD_payload";
inline constexpr std::string_view kIsoTpPayload = "isoTp_payload";
inline constexpr std::string_view kIsoTpTag = "ISOTP_TAG";
inline constexpr std::string_view kLinBaudrate = "LIN_BAUDRATE";
inline constexpr std::string_view kResetBoxVariant = "RESET_BOX_VARIANT";
inline constexpr std::string_view kWriteAllParameters = "WRITE_ALL_PARAMETERS";
inline constexpr std::string_view kReadAll = "READ_ALL";
// This word is also the beginning of WRITE_ALL_PARAMETERS, so code that recognises commands by
// prefix has to test the longer word first.
inline constexpr std::string_view kWriteAll = "WRITE_ALL";

// Pieces inside commands.
inline constexpr std::string_view kCycleSeparator = "//";
// Equal to the cycle separator in value but a separate constant, so changing one leaves the other
// as it was.
inline constexpr std::string_view kWifiPasswordSeparator = "//";
inline constexpr std::string_view kVariantLetterCan = "C";
inline constexpr std::string_view kVariantLetterLin = "L";
// Two digit characters, bytes 0x30 0x30 once sent, not a zero byte.
inline constexpr std::string_view kScheduleStop = "00";
// Line feed first, then tab: bytes 0x0A 0x09.
inline constexpr std::string_view kFilterEnd = "\n\t";

// Messages shown to the user about the box.
inline constexpr std::string_view kToastConnected = "ZurazaZur is connected";
// The namespace is reopened in reconnect.h for the link-lost texts, so a name added here must not
// repeat one from there.
inline constexpr std::string_view kToastNotConnected = "ZurazaZur is not connected";
inline constexpr std::string_view kNoticeStandalone = "ZurazaZur is running in standalone mode";
// The labels end at the colon without a blank; a gap before the value has to come from the code
// that appends it.
inline constexpr std::string_view kLabelMac = "MAC :";
inline constexpr std::string_view kLabelFreeStorage = "Available NVS memory :";
inline constexpr std::string_view kLabelHwVersion = "HW Version :";
inline constexpr std::string_view kLabelSwVersion = "SW Version :";

// Value tables of the settings commands; a command carries the 0-based position.
inline constexpr std::array<std::string_view, 8> kCanBitRates = {
    "25KBITS", "50KBITS ", "100KBITS", "125KBITS", "250KBITS", "500KBITS", "800KBITS", "1MBITS"};
// Order is the protocol here, not sorting: 500K entries hold positions 0 to 8, 250K 9 to 15, 1000K
// 16 to 19, and 125K comes last at 20. Inserting an entry in the middle would renumber everything
// after it. The array size is explicit, so an extra text fails to compile, while a missing one
// leaves an empty view at the end.
inline constexpr std::array<std::string_view, 21> kCanFdBitRates = {
    "CAN 500K 500K", "CAN 500K 1M",  "CAN 500K 2M",  "CAN 500K 3M",  "CAN 500K 4M",
    "CAN 500K 5M",   "CAN 500K 6M7", "CAN 500K 8M",  "CAN 500K 10M", "CAN 250K 500K",
    "CAN 250K 833K", "CAN 250K 1M",  "CAN 250K 1M5", "CAN 250K 2M",  "CAN 250K 3M",
    "CAN 250K 4M",   "CAN 1000K 1M", "CAN 1000K 2M", "CAN 1000K 4M", "CAN 1000K 8M",
    "CAN 125K 500K"};
// The position is not the record length code: CAN_PLSIZE_64 is position 7 here, whereas 64 bytes
// has code 15 in kLengthCodeBytes.
inline constexpr std::array<std::string_view, 8> kPayloadSizes = {
    "CAN_PLSIZE_8",  "CAN_PLSIZE_12", "CAN_PLSIZE_16", "CAN_PLSIZE_20",
    "CAN_PLSIZE_24", "CAN_PLSIZE_32", "CAN_PLSIZE_48", "CAN_PLSIZE_64"};

// Defaults of the box protocol's readers for unset settings.
inline constexpr std::string_view kDefaultCanBitRate = "500KBITS";
// Position 0 of its table, as is the default payload size; the default CAN bit rate 500KBITS is
// position 5.
inline constexpr std::string_view kDefaultCanFdBitRate = "CAN 500K 500K";
inline constexpr std::string_view kDefaultPayloadSize = "CAN_PLSIZE_8";
inline constexpr std::string_view kDefaultIsoTpTag = "0x500/0x501/0x500/0x501";
inline constexpr std::string_view kDefaultCanFdPrefTag = "0";
inline constexpr std::string_view kDefaultLinBaudrate = "19200";
// The limits are numbers while the default above is text, so a setting has to be parsed before it
// can be compared with them.
inline constexpr std::uint32_t kLinBaudrateMin = 2400;
inline constexpr std::uint32_t kLinBaudrateMax = 20000;

}  // namespace brenox::link::texts
