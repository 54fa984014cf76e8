/*
 * Keeps the state of the scheduler and NAD dialogs and turns it into link commands, and checks LIN
 * baud rates. The dialog constructors load lists and selections from the settings store, and the
 * choose methods then change the object alone. Starting or sending writes the selection back and
 * builds the command. An outcome without a command results when there is no port or no usable
 * value.
 */
#include "brenox/tx/lin_control.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "brenox/link/commands.h"
#include "brenox/link/protocol_texts.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/tx/input_validators.h"
#include "brenox/tx/tx_texts.h"

namespace brenox::tx {

namespace {

namespace keys = settings::keys;

// Any list the store returns, even an empty one, wins over the fallback, so the callers must cope
// with size 0.
template <std::size_t N>
std::vector<std::string> listOr(const settings::SettingsStore& store, std::string_view key,
                                const std::array<std::string_view, N>& fallback) {
    if (auto list = store.getStringList(key)) return *list;
    return {fallback.begin(), fallback.end()};
}

// Returns -1 when there is nothing to select. A stored index that no longer fits falls back to the
// first entry: with three entries 2 stays 2, while 3 and -1 become 0.
int positionOrFirst(std::int64_t stored, std::size_t size) {
    if (size == 0) return -1;
    return stored >= 0 && static_cast<std::uint64_t>(stored) < size ? static_cast<int>(stored) : 0;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string_view withoutHexPrefix(std::string_view text) {
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    return text;
}

// The whole text must be hex digits: "7F" gives 0x7F, "7G" stops before its end and fails, and
// "100" parses to 256 and fails the range test. from_chars takes no "0x" in base 16, so callers
// strip it first.
std::optional<std::uint8_t> hexByte(std::string_view digits) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || value > 0xFF)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

}  // namespace

// active_ is computed from names_.size(), so names_ has to be declared before it in the class:
// members are initialised in declaration order, not in the order written here.
SchedulerDialog::SchedulerDialog(const settings::SettingsStore& store)
    : names_(listOr(store, keys::kSchedulerList, texts::kDefaultSchedulers)),
      active_(positionOrFirst(store.intOr(keys::kSchedulerActive, 0), names_.size())) {}

// An unknown name leaves the choice as it was; among equal names the first is taken.
void SchedulerDialog::choose(std::string_view name) {
    auto it = std::find(names_.begin(), names_.end(), name);
    if (it != names_.end()) active_ = static_cast<int>(it - names_.begin());
}

DialogOutcome SchedulerDialog::stop(bool portExists) const {
    if (!portExists) return {};
    return {link::cmd::stopScheduler(), true};
}

// Without a port nothing is stored either, unlike NadDialog::send. A negative active_ means the
// list is empty.
DialogOutcome SchedulerDialog::start(settings::SettingsStore& store, bool portExists) const {
    if (!portExists || active_ < 0) return {};
    store.setInt(keys::kSchedulerActive, active_);
    return {link::cmd::configStartScheduler(active_), true};
}

NadDialog::NadDialog(const settings::SettingsStore& store)
    : typed_(store.boolOr(keys::kNadSelectedBo, false)),
      entries_(listOr(store, keys::kNadList, texts::kDefaultNadList)),
      selected_(positionOrFirst(store.intOr(keys::kNadSelected, 0), entries_.size())) {
    std::string edited = store.stringOr(keys::kNadSelectedEdited, texts::kDefaultNadEdited);
    std::string_view rest = edited;
    // Copies what lies between the "0x" marks, so "0x7f" leaves "7f" for the loop below to raise
    // to "7F".
    for (std::size_t at; (at = rest.find("0x")) != std::string_view::npos;) {
        typedText_ += rest.substr(0, at);
        rest.remove_prefix(at + 2);
    }
    typedText_ += rest;
    // Must follow the removal: upper-casing first would turn "0x" into "0X", which the search does
    // not match.
    for (char& c : typedText_) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

std::string_view NadDialog::switchLabel() const {
    return typed_ ? texts::kNadSwitchToList : texts::kNadSwitchToTyped;
}

// The mode is stored at once, while the choice and the typed text wait for send.
void NadDialog::toggleMode(settings::SettingsStore& store) {
    typed_ = !typed_;
    store.setBool(keys::kNadSelectedBo, typed_);
}

void NadDialog::choose(std::size_t position) {
    if (position < entries_.size()) selected_ = static_cast<int>(position);
}

// A refused edit puts the old text back and returns the message; a value capped by formatNadEdit
// returns none.
std::optional<std::string_view> NadDialog::editTyped(std::string_view newText) {
    FormatResult r = formatNadEdit(typedText_, newText);
    typedText_ = std::move(r.text);
    return r.toast;
}

// The input of the current mode is stored before the port and the parsed value are tested, so it
// is kept even when no command results.
DialogOutcome NadDialog::send(settings::SettingsStore& store, bool portExists) const {
    std::optional<std::uint8_t> nad;
    if (typed_) {
        store.setString(keys::kNadSelectedEdited, typedText_);
        nad = nadFromText(typedText_);
    } else if (selected_ >= 0) {
        store.setInt(keys::kNadSelected, selected_);
        nad = nadFromEntry(entries_[static_cast<std::size_t>(selected_)]);
    }
    if (!portExists || !nad) return {};
    return {link::cmd::initNadChar(*nad), true};
}

// Takes what follows the first separator, or the whole entry if there is none. Trimming comes
// before the prefix test, since a leading blank would hide the "0x".
std::optional<std::uint8_t> nadFromEntry(std::string_view entry) {
    std::size_t at = entry.find(texts::kNadEntrySeparator);
    std::string_view address =
        at == std::string_view::npos ? entry : entry.substr(at + texts::kNadEntrySeparator.size());
    return hexByte(withoutHexPrefix(trimmed(address)));
}

std::optional<std::uint8_t> nadFromText(std::string_view text) {
    text = withoutHexPrefix(trimmed(text));
    // An empty field, or a bare "0x", counts as address 0; hexByte would refuse it.
    if (text.empty()) return 0;
    return hexByte(text);
}

// The setting may be held as text or as a number; text is tried first.
std::string storedLinBaudrate(const settings::SettingsStore& store) {
    if (auto text = store.getString(keys::kLinBaudrate)) return *text;
    if (auto number = store.getInt(keys::kLinBaudrate)) return std::to_string(*number);
    return std::string(link::texts::kDefaultLinBaudrate);
}

// Decimal digits alone pass: a sign, a blank or trailing text is refused, and a number too big for
// 32 bits comes back as an error in ec. Both limits are themselves allowed.
std::optional<std::uint32_t> acceptedLinBaudrate(std::string_view text) {
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < link::texts::kLinBaudrateMin || value > link::texts::kLinBaudrateMax)
        return std::nullopt;
    return value;
}

// The range is checked before the port, so a bad rate is reported even when unconnected. A good
// rate without a port gives neither command nor toast.
BaudrateOutcome linBaudrateOutcome(std::string_view text, bool portExists) {
    auto rate = acceptedLinBaudrate(text);
    if (!rate) return {std::nullopt, texts::kToastBaudrateRange};
    if (!portExists) return {};
    return {link::cmd::linBaudrate(*rate), std::nullopt};
}

}  // namespace brenox::tx
