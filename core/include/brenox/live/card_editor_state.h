#pragma once

// The card editor of one message card without its widgets: the field texts the user types, the
// typing rules, the hexadecimal/decimal switch, the physical entry and what Send and Copy hand on.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brenox/db/physical_values.h"
#include "brenox/db/view_model.h"
#include "brenox/live/decoding.h"

namespace brenox::live {

// The card editor of message m.
struct EditorTextResult {
    std::string text;                  // the text the field shows after the rules
    std::optional<std::string> toast;  // "field is ourtside of the dlc ", or the maximum text
};

class CardEditorState {
public:
    CardEditorState(std::shared_ptr<const db::ParameterCanObj> model, int messageIndex,
                    std::vector<std::string> values, bool hexDisplay);

    int messageIndex() const { return m_; }
    std::size_t fieldCount() const { return texts_.size(); }
    std::string label(std::size_t field) const;  // field name + " :"
    // "maximum value is   " + maximum + " (start index " + S + " ,length " + width + "bits)"
    std::string hint(std::size_t field) const;
    // "^[0-9a-fA-F]+$" / "^[0-9]+$" and their error texts.
    std::string filterPattern() const;
    std::string filterError() const;
    const std::string& text(std::size_t field) const { return texts_[field]; }
    bool hexDisplay() const { return hex_; }

    // The user typed: 15-character limit, the length check and the maximum clamp.
    EditorTextResult onTextChanged(std::size_t field, std::string text);
    // The switch: converts every text (hex as plain lower-case digits, or decimal).
    void setHexDisplay(bool hex);

    // Send: the command of buildBisValueToString with command. Copy: the data text and the
    // identifier without "0x" and blanks for the transmit card.
    std::string sendCommand(const SendTarget& target) const;
    std::string copyData() const;
    std::string copyIdentifier() const;

    std::string sender() const;
    std::string name() const;
    std::string identifier() const;

    // Physical entry: the card's message in the physical database (null: none).
    void setPhysical(std::shared_ptr<const db::PhysicalDatabase> physical);
    // The signal the field carries in the frame the texts make (null: none).
    const db::PhysicalSignal* physicalSignal(std::size_t field) const;
    // Its physical value with unit, or value-table text ("" without a signal).
    std::string physicalText(std::size_t field) const;
    // A physical value (a number, with or without the unit, or a value-table text) for the
    // field: encoded into the frame as the database says, and every raw text follows. A value
    // the database refuses leaves the texts alone and says why in the toast.
    EditorTextResult onPhysicalEntered(std::size_t field, std::string_view text);

private:
    // The frame the texts make (the fields one after another, as send builds it).
    std::array<std::uint8_t, kMaxFrameBytes> payload() const;

    std::shared_ptr<const db::ParameterCanObj> model_;
    int m_;
    std::vector<std::string> names_;
    std::vector<std::string> texts_;
    bool hex_;
    std::shared_ptr<const db::PhysicalDatabase> physical_;
    const db::PhysicalMessage* physicalMessage_ = nullptr;
};

}  // namespace brenox::live
