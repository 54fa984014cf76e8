#pragma once

// The message cards page without its widgets: one card per message of the model with its field
// lines, counter, activity state and cycle text; the repaint rule; the 1-second timer (data
// watchdog and the 5-second activity check); the strip height buttons; the "go to message card:"
// filter. UI thread only. The widget feeds frames through
// updateCard() (no allocation once every line has been shown), calls tick() every second and
// draws what the accessors return when it repaints on its own timer.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brenox/db/physical_values.h"
#include "brenox/db/view_model.h"
#include "brenox/live/decoding.h"

namespace brenox::live {

// Setting: card lines show the physical value beside the raw one (default off: the lines read
// as the raw layout gives them until a user asks for more).
inline constexpr std::string_view kPhysicalValuesKey = "PHYSICAL_VALUES";

enum class CardActivity : std::uint8_t { none = 0, active = 1, inactive = 2 };

struct CardTimerResult {
    bool linkIdle = false;          // kind 10: the watchdog went from 1 to 0
    std::vector<int> repaintCards;  // cards whose activity state changed at the 5-second check
};

class CardsState {
public:
    CardsState(std::shared_ptr<const db::ParameterCanObj> model, ValueTables tables,
               bool hexDisplay);

    std::size_t cardCount() const;

    // updateCard: decodes the fields of message m from its decoding buffer, counts the frame and
    // marks the card active; the field lines follow when they are read. Returns true when a
    // field's value changed on the current card or one of its two neighbours (the page then
    // repaints).
    bool updateCard(int messageIndex, std::span<const std::uint8_t> buffer);

    // Every received chunk resets the data-activity counter to 2.
    void onChunk() { activity_ = 2; }
    // The 1-second timer.
    CardTimerResult tick();

    // Current card and header text ("sender : " + header after the word "Message").
    int current() const { return current_; }
    void setCurrent(int messageIndex);
    std::string headerText() const { return headerText(current_); }
    std::string headerText(int messageIndex) const;
    // The first and third words of the header text before its last ":", followed by ":"
    // (sender and message name).
    std::string cardTitle(int messageIndex) const;

    // Per card.
    const std::vector<std::string>& fieldLines(int messageIndex) const;
    // "start index " + S + " ,length " + width + "bits" + ",max  " + maximum.
    std::string fieldTooltip(int messageIndex, int field) const;
    std::uint64_t counter(int messageIndex) const;
    std::string counterText(int messageIndex) const;  // "Counter: " + count
    std::string idLine(int messageIndex) const;       // "ID :" + "  0x" + hexId
    std::string lengthLine(int messageIndex) const;   // "DL :" + dlc
    CardActivity activity(int messageIndex) const;
    // The current value texts of message m's fields (for the editor), without the names: a
    // received value as its number (also where a value table names it), else the start value.
    std::vector<std::string> fieldValues(int messageIndex) const;

    bool hexDisplay() const { return hex_; }
    // Start values of LIN databases are decimal, of CAN databases hexadecimal.
    void setLinStartValues(bool lin) { linStart_ = lin; }
    // Changes the display form; every card's lines are redrawn from their last values.
    void setHexDisplay(bool hex);

    // Strip height (default 400): minus/plus taps and long presses.
    int stripHeight() const { return stripHeight_; }
    void minusTap();
    void minusLongPress();
    void plusTap();
    void plusLongPress();  // grows in steps of 10 up to line count * 40 + 100

    const db::ParameterCanObj& model() const { return *model_; }

    // Physical values (null: none). When shown, a field line whose signal the database knows
    // reads "name:    <raw number>  = <physical value and unit, or value-table text>".
    void setPhysical(std::shared_ptr<const db::PhysicalDatabase> physical, bool show);
    void setShowPhysical(bool show);
    bool showsPhysical() const { return showPhysical_; }
    const std::shared_ptr<const db::PhysicalDatabase>& physical() const { return physical_; }
    // The physical message of card m (null when the database has none).
    const db::PhysicalMessage* physicalMessage(int messageIndex) const;
    // The last payload received for card m (empty before the first).
    std::span<const std::uint8_t> lastPayload(int messageIndex) const;

private:
    struct Card {
        // Written when read: a field whose value changed is marked stale, and its line is
        // rendered when a screen asks for the lines, not for every frame.
        mutable std::vector<std::string> lines;
        mutable std::vector<char> stale;
        std::vector<std::uint64_t> values;
        std::vector<bool> haveValue;
        std::uint64_t count = 0;
        std::uint64_t checkedCount = 0;
        CardActivity activity = CardActivity::none;
        std::vector<std::string> physical;  // per field; "" where the frame lacks its signal
        std::array<std::uint8_t, kMaxFrameBytes> payload{};
        std::size_t payloadSize = 0;
    };
    // Recomputes field j's physical text from the card's payload; true when it changed.
    bool updatePhysical(std::size_t m, std::size_t field);
    // Writes the field's displayed value into its line; false when the line already showed it.
    bool render(std::size_t m, std::size_t field) const;
    int maxLines() const;

    std::shared_ptr<const db::ParameterCanObj> model_;
    ValueTables tables_;
    std::vector<std::vector<std::string>> names_;
    std::vector<Card> cards_;
    bool hex_ = true;
    bool linStart_ = false;
    int current_ = 0;
    std::shared_ptr<const db::PhysicalDatabase> physical_;
    bool showPhysical_ = false;
    std::vector<const db::PhysicalMessage*> physicalMessages_;
    // Per card and field: the signals that may fill the field, the named one first (signals
    // multiplexed onto the same bits share one raw field).
    std::vector<std::vector<std::vector<int>>> fieldSignals_;
    mutable std::string scratch_;
    int stripHeight_ = 400;
    int activity_ = 2;
    int ticks_ = 0;
};

// "go to message card:": "0x" + identifier of every message that contains the filter (a filter
// without "0x" is compared as "0x" + its upper-cased text).
std::vector<std::string> goToCardOffers(const db::ParameterCanObj& model, std::string_view filter);
// The card the strip moves to: the first message whose header text contains the choice, else the
// message whose padded identifier it is (CAN headers do not pad); -1 none.
int goToCardTarget(const db::ParameterCanObj& model, std::string_view choice);

}  // namespace brenox::live
