/*
 * Builds the commands for the box by starting from a fixed word and appending parameters as hex,
 * decimal or ready-made text. Message commands share two layouts: frameCommand takes numbers and
 * bytes, while frameCommandText takes an identifier and data that are already hex text. The
 * builders keep no state and only return the result, so sending it is left to the caller.
 * writeAllParameters is the one that combines them, reading the settings store and joining several
 * single commands into one text.
 */
#include "brenox/link/commands.h"

#include <algorithm>
#include <charconv>
#include <ctime>

#include "brenox/link/protocol_texts.h"
#include "brenox/settings/keys.h"
#include "brenox/util/calendar.h"
#include "brenox/util/text.h"
#include "brenox/settings/settings_store.h"
#include "hex_text.h"

namespace brenox::link {

namespace {

using detail::appendDecimal;
using detail::appendHex;
namespace keys = settings::keys;
namespace defaults = settings::defaults;

// Gives the index of text in the table, or -1 when it is not listed. The match is exact, so a
// different spelling or case counts as unknown. The order of a table is part of the protocol,
// because these indexes are what the baud rate and payload commands carry.
template <std::size_t N>
int positionIn(const std::array<std::string_view, N>& table, std::string_view text) {
    auto it = std::find(table.begin(), table.end(), text);
    return it == table.end() ? -1 : static_cast<int>(it - table.begin());
}

// A negative number keeps its sign, as the box has always been sent it.
void appendHexSigned(std::string& out, std::int64_t value, int width) {
    if (value < 0) {
        out.push_back('-');
        // Adding one before negating keeps the smallest 64-bit value from overflowing, since its
        // positive counterpart does not fit in int64. For -5 this gives -(-4) + 1 = 5.
        appendHex(out, static_cast<std::uint64_t>(-(value + 1)) + 1, width);
    } else {
        appendHex(out, static_cast<std::uint64_t>(value), width);
    }
}

void appendBytesHex(std::string& out, std::span<const std::uint8_t> data) {
    for (std::uint8_t b : data) appendHex(out, b, 2);
}

std::string wordWith(std::string_view word, std::string_view param) {
    std::string out(word);
    out += param;
    return out;
}

std::string wordWithDecimal(std::string_view word, int value) {
    std::string out(word);
    appendDecimal(out, value);
    return out;
}

// Lays out word, channel, byte count, identifier, data and an optional cycle time, in that order.
// The count is written as passed in and is not compared with data.size(), so the caller must keep
// the two in agreement. countCase affects the byte count alone; LIN callers pass an empty channel,
// which adds nothing.
std::string frameCommand(std::string_view word, std::string_view channel, std::size_t byteCount,
                         std::uint32_t identifier, std::span<const std::uint8_t> data,
                         std::optional<std::uint32_t> cycleMs, HexCase countCase) {
    std::string out(word);
    out += channel;
    appendHex(out, byteCount, 4, countCase == HexCase::Upper);
    appendHex(out, identifier, 8);
    appendBytesHex(out, data);
    // The test is for presence, not for a nonzero value: a cycle of 0 is still written after the
    // separator, and only an absent one leaves both out.
    if (cycleMs) {
        out += texts::kCycleSeparator;
        appendDecimal(out, *cycleMs);
    }
    return out;
}

// Same layout as frameCommand for callers that already hold hex text. Identifier, data and cycle
// are copied without being parsed, and only the identifier is padded, to 8 places. A change to the
// field order has to be made in both functions.
std::string frameCommandText(std::string_view word, std::string_view channel, std::size_t byteCount,
                             std::string_view identifierHex, std::string_view dataHex,
                             std::optional<std::string_view> cycle, HexCase countCase) {
    std::string out(word);
    out += channel;
    appendHex(out, byteCount, 4, countCase == HexCase::Upper);
    out += detail::leftPad(identifierHex, 8);
    out += dataHex;
    if (cycle) {
        out += texts::kCycleSeparator;
        out += *cycle;
    }
    return out;
}

// Drops a leading lower-case "0x" before padding, so "0x7E0" and "7E0" give the same result. An
// upper-case "0X" is not recognised and stays in the text.
std::string isoTpPart(std::string_view text) {
    if (text.starts_with("0x")) text.remove_prefix(2);
    return detail::leftPad(text, 8);
}

using util::splitOn;

std::optional<std::int64_t> parseDecimal(std::string_view text) {
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Requiring the parse to end at the last character rejects input such as "12a", which
    // from_chars alone would accept as 12. Leading spaces and a plus sign fail too, while "-5" is
    // valid.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

// Settings imported from a file may carry a number where a text is usual, and the reverse.
std::optional<std::int64_t> numberSetting(const settings::SettingsStore& store,
                                          std::string_view key) {
    // A stored text decides the result by itself: if it is not a number the answer is empty, and
    // the integer form is not tried.
    if (auto s = store.getString(key)) return parseDecimal(*s);
    return store.getInt(key);
}

}  // namespace

int canBitRatePosition(std::string_view text) { return positionIn(texts::kCanBitRates, text); }
int canFdBitRatePosition(std::string_view text) { return positionIn(texts::kCanFdBitRates, text); }
int payloadSizePosition(std::string_view text) { return positionIn(texts::kPayloadSizes, text); }

namespace cmd {

std::string applGreeting(std::string_view word, std::chrono::year_month_day date) {
    std::string out(word);
    appendDecimal(out, static_cast<int>(date.year()), 2);
    appendDecimal(out, static_cast<unsigned>(date.month()), 2);
    appendDecimal(out, static_cast<unsigned>(date.day()), 2);
    return out;
}

std::string applGreeting(const settings::SettingsStore& store, std::chrono::year_month_day date) {
    return applGreeting(store.stringOr(keys::kApplGreeting, defaults::kApplGreeting), date);
}

std::string applGreetingToday(const settings::SettingsStore& store) {
    const std::tm local = util::localCalendar(std::time(nullptr));
    // std::tm counts years from 1900 and months from 0, whereas chrono uses the calendar numbers.
    // A tm_year of 124 with tm_mon 0 therefore becomes January 2024.
    std::chrono::year_month_day today{std::chrono::year(local.tm_year + 1900),
                                      std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                      std::chrono::day(static_cast<unsigned>(local.tm_mday))};
    return applGreeting(store, today);
}

std::string startSending(std::string_view channel) {
    return wordWith(texts::kStartSending, channel);
}
std::string sendBrenoxConfig() { return std::string(texts::kSendBrenoxConfig); }
std::string resetCommand() { return std::string(texts::kResetCommand); }
std::string stopAllTasks() { return std::string(texts::kStopAllTasks); }

std::string sendMessage(std::string_view channel, std::size_t byteCount, std::uint32_t identifier,
                        std::span<const std::uint8_t> data, std::optional<std::uint32_t> cycleMs,
                        HexCase countCase) {
    return frameCommand(texts::kSendMessage, channel, byteCount, identifier, data, cycleMs,
                        countCase);
}

std::string sendLinMessage(std::size_t byteCount, std::uint32_t identifier,
                           std::span<const std::uint8_t> data, std::optional<std::uint32_t> cycleMs,
                           HexCase countCase) {
    return frameCommand(texts::kSendLinMessage, {}, byteCount, identifier, data, cycleMs,
                        countCase);
}

// This command has no cycle parameter, so nothing follows the data, and its byte count is fixed to
// upper-case hex where sendMessage lets the caller choose.
std::string bigSendMessage(std::string_view channel, std::size_t byteCount,
                           std::uint32_t identifier, std::span<const std::uint8_t> data) {
    return frameCommand(texts::kBigSendMessage, channel, byteCount, identifier, data, std::nullopt,
                        HexCase::Upper);
}

std::string socketSendBigLinMessage(std::size_t byteCount, std::uint32_t identifier,
                                    std::span<const std::uint8_t> data) {
    return frameCommand(texts::kSocketSendBigLinMessage, {}, byteCount, identifier, data,
                        std::nullopt, HexCase::Upper);
}

std::string sendMessageText(std::string_view channel, std::size_t byteCount,
                            std::string_view identifierHex, std::string_view dataHex,
                            std::optional<std::string_view> cycle, HexCase countCase) {
    return frameCommandText(texts::kSendMessage, channel, byteCount, identifierHex, dataHex, cycle,
                            countCase);
}

std::string sendLinMessageText(std::size_t byteCount, std::string_view identifierHex,
                               std::string_view dataHex, std::optional<std::string_view> cycle,
                               HexCase countCase) {
    return frameCommandText(texts::kSendLinMessage, {}, byteCount, identifierHex, dataHex, cycle,
                            countCase);
}

std::string bigSendMessageText(std::string_view channel, std::size_t byteCount,
                               std::string_view identifierHex, std::string_view dataHex) {
    return frameCommandText(texts::kBigSendMessage, channel, byteCount, identifierHex, dataHex,
                            std::nullopt, HexCase::Upper);
}

std::string socketSendBigLinMessageText(std::size_t byteCount, std::string_view identifierHex,
                                        std::string_view dataHex) {
    return frameCommandText(texts::kSocketSendBigLinMessage, {}, byteCount, identifierHex, dataHex,
                            std::nullopt, HexCase::Upper);
}

std::string resetAllDynamicMessage() { return std::string(texts::kResetAllDynamicMessage); }

std::string setZurazazurFilter(std::span<const std::uint32_t> identifiers) {
    std::string out(texts::kSetZurazazurFilter);
    for (std::size_t i = 0; i < identifiers.size(); ++i) {
        // Identifiers are written at width 1 and can differ in length, so the newline is what
        // separates them. None follows the last one; kFilterEnd comes directly after it. An empty
        // list gives just the word and the end mark.
        if (i > 0) out.push_back('\n');
        appendHex(out, identifiers[i], 1);
    }
    out += texts::kFilterEnd;
    return out;
}

std::string configStartScheduler(int position) {
    std::string out(texts::kConfigStartScheduler);
    // The number sent is two above the position: 0 goes out as 2 and -1 as 1. Positions below -2
    // become negative and are written with a minus sign.
    appendHexSigned(out, position + 2, 2);
    return out;
}
// Stopping uses the same command word as starting; only the parameter differs, with kScheduleStop
// in place of a number.
std::string stopScheduler() { return wordWith(texts::kConfigStartScheduler, texts::kScheduleStop); }

std::string initNadChar(std::uint8_t nad) {
    std::string out(texts::kInitNadChar);
    appendHex(out, nad, 2);
    return out;
}

std::string setChannel(std::string_view channel) { return wordWith(texts::kSetChannel, channel); }

std::string listenOnlyBus(int modePosition, bool standalone) {
    std::string out(texts::kListenOnlyBus);
    // The mode is written at width 1 and the standalone flag follows with no separator, so mode 2
    // with standalone set ends in "21".
    appendHexSigned(out, modePosition, 1);
    out.push_back(standalone ? '1' : '0');
    return out;
}

std::string connectionType(int type) {
    std::string out(texts::kConnectionType);
    appendHexSigned(out, type, 1);
    return out;
}

std::string actionsSelected(int position) {
    std::string out(texts::kActionsSelected);
    // Sent one above the position, so position 0 goes out as 1 and a position of -1 as 0.
    appendHexSigned(out, position + 1, 4);
    return out;
}

std::string actionsTasks(std::span<const std::string> taskNames) {
    std::string out(texts::kActionsTasks);
    for (std::size_t i = 0; i < taskNames.size(); ++i) {
        if (i > 0) out.push_back('\n');
        out += taskNames[i];
    }
    // The closing '0' follows the last name without a newline between them, and it is written for
    // an empty list as well.
    out.push_back('0');
    return out;
}

std::string sleepMessage(bool on) { return wordWith(texts::kSleepMessage, on ? "1" : "0"); }

std::string wifiMode(int mode, std::string_view ssid, std::string_view password) {
    std::string out = wordWithDecimal(texts::kWifiMode, mode);
    out += texts::kConfigStation;
    out += ssid;
    out += texts::kWifiPasswordSeparator;
    out += password;
    return out;
}

// Returns bytes rather than text because the length is appended in binary and may hold any byte
// value, including zero.
std::vector<std::uint8_t> startOta(std::uint32_t imageLength) {
    std::vector<std::uint8_t> out(texts::kStartOta.begin(), texts::kStartOta.end());
    // Lowest byte first: a length of 0x00012345 is appended as 45 23 01 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(imageLength >> (8 * i)));
    return out;
}

std::string flashWasOk() { return std::string(texts::kFlashWasOk); }

std::string setVariant(std::string_view variantText) {
    // Only the exact LIN text selects the LIN letter; anything else, an unknown text included, is
    // sent as CAN.
    return wordWith(texts::kSetVariant, variantText == defaults::kVariantLin
                                            ? texts::kVariantLetterLin
                                            : texts::kVariantLetterCan);
}

// The parameter here and in the CAN FD and payload commands below is a position in the matching
// table, not a bit rate or size. Use canBitRatePosition and its neighbours to get it from the
// text.
std::string canBaudrate(int position) { return wordWithDecimal(texts::kCanBaudrate, position); }
std::string canFdBaudrate(int position) { return wordWithDecimal(texts::kCanFdBaudrate, position); }
std::string canFdPrefTag(bool on) { return wordWith(texts::kCanFdPrefTag, on ? "1" : "0"); }
std::string can1FdPayload(int position) { return wordWithDecimal(texts::kCan1FdPayload, position); }
std::string isoTpPayload(int position) { return wordWithDecimal(texts::kIsoTpPayload, position); }

// Takes exactly four identifiers, enforced by the span's type. They are joined in the given order
// without separators, which is why isoTpPart pads each one.
std::string isoTpTag(std::span<const std::string_view, 4> identifiers) {
    std::string out(texts::kIsoTpTag);
    for (std::string_view id : identifiers) out += isoTpPart(id);
    return out;
}

std::string linBaudrate(std::uint32_t bitRate) {
    std::string out(texts::kLinBaudrate);
    appendDecimal(out, bitRate, 8);
    return out;
}

std::string resetBoxVariant() { return std::string(texts::kResetBoxVariant); }

// Only the action code is padded, to 4 places; the request is appended unchanged. writeAll differs
// only in its word.
std::string readAll(std::string_view actionCode, std::string_view request) {
    return wordWith(texts::kReadAll, detail::leftPad(actionCode, 4)) + std::string(request);
}

std::string writeAll(std::string_view actionCode, std::string_view request) {
    return wordWith(texts::kWriteAll, detail::leftPad(actionCode, 4)) + std::string(request);
}

// Joins the single parameter commands into one text with no separator between them, in a fixed
// order. Missing settings fall back to defaults, while the ISO-TP and LIN baud rate commands are
// left out when their values cannot be used.
std::string writeAllParameters(const settings::SettingsStore& store) {
    std::string out(texts::kWriteAllParameters);
    out += setVariant(store.stringOr(keys::kCanLin, defaults::kVariantCan));
    // A connection type that is missing or is not a number is sent as 0.
    out +=
        connectionType(static_cast<int>(numberSetting(store, keys::kConnectionType).value_or(0)));

    std::string isoTp = store.stringOr(keys::kIsoTpTag, texts::kDefaultIsoTpTag);
    if (isoTp.find('/') != std::string::npos) {
        auto parts = splitOn(isoTp, '/');
        // Fewer than four parts cannot make the command; leave the box's identifiers as they are.
        if (parts.size() >= 4) {
            // The array holds views, so parts has to stay alive until isoTpTag has copied the
            // text. Parts after the fourth are ignored.
            std::array<std::string_view, 4> four = {parts[0], parts[1], parts[2], parts[3]};
            out += isoTpTag(four);
        }
    }

    // A stored text that is not in the table gives position -1, and that number is written into
    // the command.
    out += canFdBaudrate(
        canFdBitRatePosition(store.stringOr(keys::kCanFdBaudrate, texts::kDefaultCanFdBitRate)));
    out += canBaudrate(
        canBitRatePosition(store.stringOr(keys::kCanBaudrate, texts::kDefaultCanBitRate)));

    std::int64_t lin = 0;
    if (auto s = store.getString(keys::kLinBaudrate)) {
        // Unreadable text counts as 0 and not as the default; it then goes through the range check
        // below like any other number.
        lin = parseDecimal(*s).value_or(0);
    } else {
        // The default text must be a plain decimal number: the argument of value_or is evaluated,
        // and so dereferenced, even when an integer is stored.
        lin = store.getInt(keys::kLinBaudrate).value_or(*parseDecimal(texts::kDefaultLinBaudrate));
    }
    // The check comes before the narrowing to 32 bits, so a larger stored value cannot wrap into
    // the valid range.
    if (lin >= texts::kLinBaudrateMin && lin <= texts::kLinBaudrateMax)
        out += linBaudrate(static_cast<std::uint32_t>(lin));

    // The stored text is appended as it stands instead of going through canFdPrefTag, so the
    // setting itself has to hold the parameter the box expects.
    out += wordWith(texts::kCanFdPrefTag,
                    store.stringOr(keys::kCanFdPrefTag, texts::kDefaultCanFdPrefTag));
    out += can1FdPayload(
        payloadSizePosition(store.stringOr(keys::kCan1FdPayload, texts::kDefaultPayloadSize)));
    out += isoTpPayload(
        payloadSizePosition(store.stringOr(keys::kIsoTpPayload, texts::kDefaultPayloadSize)));
    return out;
}

}  // namespace cmd
}  // namespace brenox::link
