#pragma once

// The LIN schedule and node-address dialogs as models: a dialog widget draws the names, the
// selection and the labels from here and forwards each press; the press answers with the command
// to write (if any) and whether the dialog closes. Settings are read when the model is made and
// written by the presses that store them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::tx {

struct DialogOutcome {
    std::optional<std::string> command;  // to write through the port
    bool close = true;
};

class SchedulerDialog {
public:
    // "SCHEDULER_LIST" (unset: the four default names) and "SCHEDULER_ACTIVE"; an active
    // position outside the list opens on the first table.
    explicit SchedulerDialog(const settings::SettingsStore& store);

    const std::vector<std::string>& names() const { return names_; }
    // -1 only when the list is empty.
    int activePosition() const { return active_; }
    // Makes the first table with that name active; an unknown name changes nothing.
    void choose(std::string_view name);

    DialogOutcome cancel() const { return {}; }
    // Without a port the stop is dropped.
    DialogOutcome stop(bool portExists) const;
    // With a port: stores the active position and starts it. An empty list starts nothing.
    DialogOutcome start(settings::SettingsStore& store, bool portExists) const;

private:
    std::vector<std::string> names_;
    int active_ = 0;
};

class NadDialog {
public:
    explicit NadDialog(const settings::SettingsStore& store);

    bool typedMode() const { return typed_; }
    std::string_view switchLabel() const;
    // Flips and stores "NAD_SELECTED_BO".
    void toggleMode(settings::SettingsStore& store);

    // List mode. An entry "name: 2A" addresses 0x2A; an entry without ": " (the defaults
    // "0x2A", "0xAA") is taken whole, "0x" removed.
    const std::vector<std::string>& entries() const { return entries_; }
    // A stored position outside the list shows the first entry (-1 only when the list is empty).
    int selected() const { return selected_; }
    void choose(std::size_t position);

    // Typed mode: the field's text and its edits (hex digits only, above FF becomes "FF").
    const std::string& typedText() const { return typedText_; }
    // Returns the validator's message when the edit was rejected.
    std::optional<std::string_view> editTyped(std::string_view newText);

    // Stores the typed text or the selected position; with a port sends the address. An address
    // that is not one byte of hex sends nothing.
    DialogOutcome send(settings::SettingsStore& store, bool portExists) const;

private:
    bool typed_ = false;
    std::vector<std::string> entries_;
    int selected_ = 0;
    std::string typedText_;
};

// The address part of a "NAD_LIST" entry as a byte, or none when it is not 1-2 hex digits.
std::optional<std::uint8_t> nadFromEntry(std::string_view entry);
// A typed address (hex digits, "0x" allowed) as a byte; empty reads as 0.
std::optional<std::uint8_t> nadFromText(std::string_view text);

// "LIN_BAUDRATE" as text (a file import may have stored a number; unset: "19200").
std::string storedLinBaudrate(const settings::SettingsStore& store);
// The stored LIN baud rate as a number when it is a whole decimal number in 2400..20000.
std::optional<std::uint32_t> acceptedLinBaudrate(std::string_view text);
// With a port an accepted rate gives the command; a rejected one gives the toast and no command.
struct BaudrateOutcome {
    std::optional<std::string> command;
    std::optional<std::string_view> toast;
};
BaudrateOutcome linBaudrateOutcome(std::string_view text, bool portExists);

}  // namespace brenox::tx
