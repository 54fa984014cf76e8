#pragma once

// Builders for the commands the application sends to the box. Each returns the command payload
// (text commands as std::string, one byte per character); wrapping it in the link envelope and
// writing it is the transport's job. Numbers are upper-case hexadecimal unless a builder says
// decimal.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::link {

// Position of a text in a value table, or -1 when it is not there (the box gets the -1 as is).
int canBitRatePosition(std::string_view text);
int canFdBitRatePosition(std::string_view text);
int payloadSizePosition(std::string_view text);

// The transmit editor writes the byte count in lower case, every other sender in upper case.
enum class HexCase { Upper, Lower };

namespace cmd {

// Application greeting: the greeting word followed by the date as YYYYMMDD (each part at least two
// digits). The word comes from the settings (keys::kApplGreeting) so it can follow the firmware.
std::string applGreeting(std::string_view word, std::chrono::year_month_day date);
std::string applGreeting(const settings::SettingsStore& store, std::chrono::year_month_day date);
// The same with today's local date.
std::string applGreetingToday(const settings::SettingsStore& store);

std::string startSending(std::string_view channel);
std::string sendBrenoxConfig();
std::string resetCommand();
std::string stopAllTasks();

// channel text, byte count (4 hex digits), identifier (8 hex digits), data (2 hex digits a byte),
// then "//" + the cycle in decimal ms when given (0 stops a cyclic frame). The byte count is
// separate from the data because some senders send more bytes than they announce.
std::string sendMessage(std::string_view channel, std::size_t byteCount, std::uint32_t identifier,
                        std::span<const std::uint8_t> data,
                        std::optional<std::uint32_t> cycleMs = std::nullopt,
                        HexCase countCase = HexCase::Upper);
std::string sendLinMessage(std::size_t byteCount, std::uint32_t identifier,
                           std::span<const std::uint8_t> data,
                           std::optional<std::uint32_t> cycleMs = std::nullopt,
                           HexCase countCase = HexCase::Upper);
std::string bigSendMessage(std::string_view channel, std::size_t byteCount,
                           std::uint32_t identifier, std::span<const std::uint8_t> data);
std::string socketSendBigLinMessage(std::size_t byteCount, std::uint32_t identifier,
                                    std::span<const std::uint8_t> data);
std::string resetAllDynamicMessage();

// Text forms for senders that hold identifier, data and cycle as typed text. The identifier is
// left-padded with "0" to 8 characters but never shortened; data and cycle go out as given (the
// caller has checked they are hexadecimal and decimal digits).
std::string sendMessageText(std::string_view channel, std::size_t byteCount,
                            std::string_view identifierHex, std::string_view dataHex,
                            std::optional<std::string_view> cycle = std::nullopt,
                            HexCase countCase = HexCase::Upper);
std::string sendLinMessageText(std::size_t byteCount, std::string_view identifierHex,
                               std::string_view dataHex,
                               std::optional<std::string_view> cycle = std::nullopt,
                               HexCase countCase = HexCase::Upper);
std::string bigSendMessageText(std::string_view channel, std::size_t byteCount,
                               std::string_view identifierHex, std::string_view dataHex);
std::string socketSendBigLinMessageText(std::size_t byteCount, std::string_view identifierHex,
                                        std::string_view dataHex);

// Identifiers unpadded, each followed by a line feed except the last, then line feed and tab.
std::string setZurazazurFilter(std::span<const std::uint32_t> identifiers);

// Starts the schedule table at `position` (sent as position + 2, two hex digits).
std::string configStartScheduler(int position);
std::string stopScheduler();
std::string initNadChar(std::uint8_t nad);

std::string setChannel(std::string_view channel);
std::string listenOnlyBus(int modePosition, bool standalone);
std::string connectionType(int type);
// Sends position + 1 as four hex digits.
std::string actionsSelected(int position);
std::string actionsTasks(std::span<const std::string> taskNames);
std::string sleepMessage(bool on);
// mode: 0 access point, 1 station client.
std::string wifiMode(int mode, std::string_view ssid, std::string_view password);

// "START_OTA" followed by the image length as LE32.
std::vector<std::uint8_t> startOta(std::uint32_t imageLength);
std::string flashWasOk();

// "C" for any variant text but "LIN Variant".
std::string setVariant(std::string_view variantText);
// Decimal table positions.
std::string canBaudrate(int position);
std::string canFdBaudrate(int position);
std::string canFdPrefTag(bool on);
std::string can1FdPayload(int position);
std::string isoTpPayload(int position);
// Four identifier texts ("0x500" or "500"), each sent without "0x", zero-padded to 8.
std::string isoTpTag(std::span<const std::string_view, 4> identifiers);
// Decimal, zero-padded to 8 digits.
std::string linBaudrate(std::uint32_t bitRate);
std::string resetBoxVariant();

// Action code zero-padded to 4 characters, then the request as the diagnostics built it.
std::string readAll(std::string_view actionCode, std::string_view request);
std::string writeAll(std::string_view actionCode, std::string_view request);

// The bus settings in one command, from the current settings (after a settings file import).
std::string writeAllParameters(const settings::SettingsStore& store);

}  // namespace cmd
}  // namespace brenox::link
