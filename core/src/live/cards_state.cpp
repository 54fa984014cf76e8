/*
 * Keeps one card per model message with its latest raw field values and the text lines made from
 * them. updateCard extracts the values of a received frame and marks changed lines as stale, and
 * fieldLines formats those lines when a reader asks for them. Changing the number format or the
 * physical display redraws the received lines at once, while tick watches the frame counts to tell
 * active cards from silent ones. All per-message tables share the message index of the model. The
 * two functions at the end search the same model to offer identifiers and to turn a choice into a
 * card index.
 */
#include "brenox/live/cards_state.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

#include "brenox/live/cards_texts.h"
#include "card_header.h"

namespace brenox::live {
namespace {

using namespace cardheader;

constexpr int kDefaultStripHeight = 400;
constexpr int kStripStep = 40;
constexpr int kStripLongPressStep = 10;
constexpr int kLineHeight = 40;
constexpr int kPlusTapMargin = 120;
constexpr int kPlusLongPressMargin = 100;
constexpr int kWatchdogStart = 2;
constexpr int kActivityCheckTicks = 5;

// Splits at runs of blanks. The returned views point into s, so the text behind s has to outlive
// them.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && blank(s[i])) ++i;
        const std::size_t b = i;
        while (i < s.size() && !blank(s[i])) ++i;
        // Trailing blanks leave an empty run with i equal to b, which must not count as a word.
        if (i > b) out.push_back(s.substr(b, i - b));
    }
    return out;
}

// Gives the text after the first colon of the field's start line, trimmed: "Speed: 0A" yields
// "0A", and a line without a colon is used whole. A message with no start lines, or with fewer
// lines than fields, yields an empty text.
std::string startValue(const db::ParameterCanObj& model, std::size_t m, std::size_t j) {
    auto it = model.initByHeader.find(headerOf(model, m));
    if (it == model.initByHeader.end() || j >= it->second.size()) return {};
    std::string_view line = it->second[j];
    const std::size_t colon = line.find(':');
    return std::string(trim(colon == std::string_view::npos ? line : line.substr(colon + 1)));
}

// Offset at which the value begins in a card line. render overwrites everything from here on and
// fieldValues reads from here, so kCardLineSeparator must be as long as the separator that
// cardLine writes.
std::size_t prefixLength(const std::string& name) {
    return name.size() + texts::kCardLineSeparator.size();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CardsState

CardsState::CardsState(std::shared_ptr<const db::ParameterCanObj> model, ValueTables tables,
                       bool hexDisplay)
    : model_(model ? std::move(model) : std::make_shared<const db::ParameterCanObj>()),
      tables_(std::move(tables)),
      hex_(hexDisplay) {
    // A null model was replaced by an empty one above, so model_ can be dereferenced everywhere
    // and simply gives zero cards.
    const std::size_t count = model_->headers.size();
    names_.resize(count);
    cards_.resize(count);
    for (std::size_t m = 0; m < count; ++m) {
        const std::size_t fields = m < model_->fieldPlans.size() ? model_->fieldPlans[m].size() : 0;
        names_[m] = fieldNames(*model_, m);
        // The names come from the layout text and the field count from the plan. Resizing cuts
        // surplus names and fills missing ones with empty strings, so names_[m][j] exists for each
        // planned field.
        names_[m].resize(fields);
        Card& c = cards_[m];
        c.values.assign(fields, 0);
        // haveValue tells a received 0 from the initial 0. While it is false, the line keeps
        // showing the start value.
        c.haveValue.assign(fields, false);
        c.stale.assign(fields, 0);
        c.lines.reserve(fields);
        for (std::size_t j = 0; j < fields; ++j) {
            const std::string& name = names_[m][j];
            const std::string start = startValue(*model_, m, j);
            // Room for the longest text the line can show, so later updates write in place.
            std::size_t longest = std::max<std::size_t>(start.size(), 24);
            if (auto t = tables_.find(name); t != tables_.end())
                for (const auto& [raw, text] : t->second) longest = std::max(longest, text.size());
            std::string line = cardLine(name, start);
            // The physical value may follow the raw number.
            line.reserve(prefixLength(name) + longest + 32);
            c.lines.push_back(std::move(line));
        }
    }
}

std::size_t CardsState::cardCount() const { return cards_.size(); }

// Rebuilds the value part of one line and clears its stale mark. A table text wins over the plain
// number, but when a physical value is shown the number is used, followed by the separator and the
// physical text. It returns false if the line already had that text. Neither index is checked
// here, so callers pass valid ones. The const qualifier fits because the lines act as a cache that
// const readers such as fieldLines refresh.
bool CardsState::render(std::size_t m, std::size_t j) const {
    const Card& c = cards_[m];
    c.stale[j] = 0;
    const std::string& name = names_[m][j];
    const std::uint64_t v = c.values[j];
    std::string number;
    std::string_view shown;
    const auto table = tables_.find(name);
    if (table != tables_.end()) {
        // Value tables are keyed by the decimal raw value, whatever display mode is set.
        auto e = table->second.find(std::to_string(v));
        if (e != table->second.end()) shown = e->second;
    }
    const bool physical = showPhysical_ && j < c.physical.size() && !c.physical[j].empty();
    // A null data pointer means that no table entry was found. An entry with an empty text has a
    // non-null pointer and is shown as empty, so testing shown.empty() instead would change the
    // result.
    if (shown.data() == nullptr || physical) {
        number = displayValue(v, model_->fieldPlans[m][j].width, hex_);
        shown = number;
    }
    if (physical) {
        // With a physical value, shown points into number and not into scratch_, so this
        // assignment cannot overwrite its own source. Reusing scratch_ also keeps its capacity
        // between calls.
        scratch_.assign(shown);
        scratch_ += texts::kPhysicalSeparator;
        scratch_ += c.physical[j];
        shown = scratch_;
    }
    std::string& line = c.lines[j];
    const std::size_t prefix = prefixLength(name);
    // The lengths are compared first, so lines of different length skip the character comparison.
    if (line.size() == prefix + shown.size() && std::string_view(line).substr(prefix) == shown)
        return false;
    // Replacing from the prefix on leaves the name untouched and works within the room reserved by
    // the constructor as long as the text fits.
    line.replace(prefix, std::string::npos, shown);
    return true;
}

// Recomputes the physical text from the stored payload and reports whether it changed. updateCard
// must have copied the new payload first, and physicalMessages_[m] must not be null. If the
// payload does not carry a signal for this field, the text becomes empty and render falls back to
// the raw display.
bool CardsState::updatePhysical(std::size_t m, std::size_t j) {
    Card& c = cards_[m];
    const db::PhysicalMessage* pm = physicalMessages_[m];
    const std::span<const std::uint8_t> payload(c.payload.data(), c.payloadSize);
    scratch_.clear();
    if (const db::PhysicalSignal* s = db::carriedSignal(*pm, fieldSignals_[m][j], payload))
        db::appendPhysicalText(scratch_, *s, db::rawBits(*s, payload));
    if (c.physical[j] == scratch_) return false;
    c.physical[j].assign(scratch_);
    return true;
}

// Looks up each message and the signals of each field once, so that updateCard does not have to
// search the database for every frame. A null database leaves every entry of physicalMessages_
// null, and updateCard then handles raw values alone.
void CardsState::setPhysical(std::shared_ptr<const db::PhysicalDatabase> physical, bool show) {
    physical_ = std::move(physical);
    physicalMessages_.assign(cards_.size(), nullptr);
    fieldSignals_.assign(cards_.size(), {});
    for (std::size_t m = 0; physical_ && m < cards_.size(); ++m) {
        // messageIds may be shorter than the card list. The remaining cards keep the nullptr
        // assigned above.
        if (m >= model_->messageIds.size()) break;
        const db::PhysicalMessage* pm = physical_->find(model_->messageIds[m]);
        if (pm == nullptr) continue;
        physicalMessages_[m] = pm;
        fieldSignals_[m].resize(names_[m].size());
        // The texts start empty and stay so until the next frame, because updatePhysical runs from
        // updateCard. Until then the redraw below shows these fields by their raw value.
        cards_[m].physical.assign(names_[m].size(), std::string());
        for (std::size_t j = 0; j < names_[m].size(); ++j) {
            fieldSignals_[m][j] = db::fieldSignals(*pm, names_[m][j]);
            if (!fieldSignals_[m][j].empty()) cards_[m].physical[j].reserve(32);
        }
    }
    showPhysical_ = !show;  // forces the redraw below
    setShowPhysical(show);
}

// Redraws just the fields that have received a value. The others still show the start text, which
// has no physical form. The early return is why setPhysical inverts the flag before calling.
void CardsState::setShowPhysical(bool show) {
    if (show == showPhysical_) return;
    showPhysical_ = show;
    for (std::size_t m = 0; m < cards_.size(); ++m)
        for (std::size_t j = 0; j < cards_[m].values.size(); ++j)
            if (cards_[m].haveValue[j]) render(m, j);
}

const db::PhysicalMessage* CardsState::physicalMessage(int messageIndex) const {
    return inside(messageIndex, physicalMessages_.size())
               ? physicalMessages_[static_cast<std::size_t>(messageIndex)]
               : nullptr;
}

// The span views the card's own buffer, which the next updateCard for this message overwrites.
// Bytes are copied there only for messages that setPhysical found in the database.
std::span<const std::uint8_t> CardsState::lastPayload(int messageIndex) const {
    if (!inside(messageIndex, cards_.size())) return {};
    const Card& c = cards_[static_cast<std::size_t>(messageIndex)];
    return {c.payload.data(), c.payloadSize};
}

// Stores the frame's values and returns true if something changed on the current card or a direct
// neighbour: with current_ at 4, that means cards 3, 4 and 5. Changes on other cards are stored
// and marked as well, and they appear when fieldLines is next called. A no-answer reply is dropped
// before counting, so it does not keep a card active.
bool CardsState::updateCard(int messageIndex, std::span<const std::uint8_t> buffer) {
    if (!inside(messageIndex, cards_.size()) || startsWithNoAnswer(buffer)) return false;
    const auto m = static_cast<std::size_t>(messageIndex);
    Card& c = cards_[m];
    ++c.count;
    c.activity = CardActivity::active;
    const auto& plan = model_->fieldPlans[m];
    bool changed = false;
    const db::PhysicalMessage* pm = m < physicalMessages_.size() ? physicalMessages_[m] : nullptr;
    if (pm != nullptr) {
        // Longer frames are cut to the payload array. The copy has to come before the field loop,
        // where updatePhysical reads it.
        c.payloadSize = std::min(buffer.size(), c.payload.size());
        std::copy_n(buffer.begin(), c.payloadSize, c.payload.begin());
    }
    // updatePhysical stands before showPhysical_ in the condition below, so the physical text is
    // refreshed even while hidden. Switching the display on can then redraw without waiting for a
    // frame.
    for (std::size_t j = 0; j < c.values.size(); ++j) {
        const std::uint64_t v = extractField(buffer, plan[j]);
        // A multiplexer elsewhere in the frame can change what this field means.
        const bool physicalChanged = pm != nullptr && !fieldSignals_[m][j].empty() &&
                                     updatePhysical(m, j) && showPhysical_;
        // The first frame passes even if its value is 0, since haveValue is still false. A changed
        // physical text alone is also enough to redraw the line.
        if (c.haveValue[j] && c.values[j] == v && !physicalChanged) continue;
        c.values[j] = v;
        c.haveValue[j] = true;
        // Formatting is put off until fieldLines runs, so several frames between two reads cost
        // one rendering per line.
        c.stale[j] = 1;
        changed = true;
    }
    return changed && std::abs(messageIndex - current_) <= 1;
}

// Advances two independent timers: the countdown in activity_, and the card check that runs on
// every fifth call. repaintCards lists the cards whose state changed in this check, not all
// inactive ones.
CardTimerResult CardsState::tick() {
    CardTimerResult r;
    if (activity_ > 0) {
        --activity_;
        // True for the single tick on which the countdown reaches 0. Later ticks skip this block
        // and leave the result's default.
        r.linkIdle = activity_ == 0;
    }
    if (++ticks_ < kActivityCheckTicks) return r;
    ticks_ = 0;
    for (std::size_t m = 0; m < cards_.size(); ++m) {
        Card& c = cards_[m];
        // No frame has arrived since the previous check: a count of 7 then and 7 now turns an
        // active card inactive. A card that never received a frame is not active and is passed
        // over, so it is not reported as gone silent.
        if (c.count == c.checkedCount) {
            if (c.activity != CardActivity::active) continue;
            c.activity = CardActivity::inactive;
        } else {
            c.checkedCount = c.count;
            if (c.activity != CardActivity::inactive) continue;
            c.activity = CardActivity::active;
        }
        r.repaintCards.push_back(static_cast<int>(m));
    }
    return r;
}

// An index out of range is ignored and the previous card stays current. current_ decides which
// updates updateCard reports and which card sets the limit for the strip height.
void CardsState::setCurrent(int messageIndex) {
    if (inside(messageIndex, cards_.size())) current_ = messageIndex;
}

std::string CardsState::headerText(int messageIndex) const {
    if (!inside(messageIndex, cards_.size())) return {};
    const auto m = static_cast<std::size_t>(messageIndex);
    const std::string* sender = knownSender(*model_, m);
    std::string s = sender ? *sender : std::string(texts::kUnknownSender);
    s += texts::kSenderSeparator;
    s += afterMessageWord(model_->headers[m]);
    return s;
}

// Joins the first and third word before the last colon and skips the second. Words A, B and C give
// "A C:", one or two words give "A:", and none gives ":".
std::string CardsState::cardTitle(int messageIndex) const {
    const std::string header = headerText(messageIndex);
    // The identifier follows the last ":"; the sender and the message name come before it.
    const std::size_t colon = header.rfind(':');
    // Without a colon, substr receives npos and takes the whole header. The views in w point into
    // header, which therefore has to stay a named local.
    const auto w = words(std::string_view(header).substr(0, colon));
    std::string s = w.empty() ? std::string() : std::string(w[0]);
    if (w.size() > 2) {
        s += ' ';
        s += w[2];
    }
    s += ':';
    return s;
}

// Brings stale lines up to date and returns a reference to the card's own vector, so a caller that
// needs a snapshot must copy it. An index out of range yields a shared empty list.
const std::vector<std::string>& CardsState::fieldLines(int messageIndex) const {
    static const std::vector<std::string> none;
    if (!inside(messageIndex, cards_.size())) return none;
    const auto m = static_cast<std::size_t>(messageIndex);
    const Card& c = cards_[m];
    for (std::size_t j = 0; j < c.stale.size(); ++j)
        if (c.stale[j]) render(m, j);
    return c.lines;
}

std::string CardsState::fieldTooltip(int messageIndex, int field) const {
    if (!inside(messageIndex, cards_.size())) return {};
    const auto& plan = model_->fieldPlans[static_cast<std::size_t>(messageIndex)];
    if (!inside(field, plan.size())) return {};
    const db::FieldSpan f = plan[static_cast<std::size_t>(field)];
    std::string s(texts::kTooltipStart);
    s += std::to_string(f.startBit);
    s += texts::kTooltipLength;
    s += std::to_string(f.width);
    s += texts::kTooltipBits;
    s += texts::kTooltipMax;
    // The largest raw value is the mask of the field's width: 12 bits give 4095, or FFF in
    // hexadecimal.
    s += displayValue(buildmask(static_cast<int>(f.width)), f.width, hex_);
    return s;
}

std::uint64_t CardsState::counter(int messageIndex) const {
    return inside(messageIndex, cards_.size())
               ? cards_[static_cast<std::size_t>(messageIndex)].count
               : 0;
}

std::string CardsState::counterText(int messageIndex) const {
    return std::string(texts::kCounterPrefix) + std::to_string(counter(messageIndex));
}

std::string CardsState::idLine(int messageIndex) const {
    if (!inside(messageIndex, model_->hexIds.size())) return {};
    return std::string(texts::kIdLinePrefix) +
           model_->hexIds[static_cast<std::size_t>(messageIndex)];
}

std::string CardsState::lengthLine(int messageIndex) const {
    if (!inside(messageIndex, model_->dlcs.size())) return {};
    return std::string(texts::kLengthLinePrefix) +
           std::to_string(model_->dlcs[static_cast<std::size_t>(messageIndex)]);
}

CardActivity CardsState::activity(int messageIndex) const {
    return inside(messageIndex, cards_.size())
               ? cards_[static_cast<std::size_t>(messageIndex)].activity
               : CardActivity::none;
}

// Returns one editable text per field, in the same order as the lines and in the current display
// form.
std::vector<std::string> CardsState::fieldValues(int messageIndex) const {
    std::vector<std::string> out;
    if (!inside(messageIndex, cards_.size())) return out;
    const auto m = static_cast<std::size_t>(messageIndex);
    const Card& c = cards_[m];
    out.reserve(c.lines.size());
    for (std::size_t j = 0; j < c.lines.size(); ++j) {
        // A received value goes to the editor as its number even when a table names it.
        const std::uint32_t width = model_->fieldPlans[m][j].width;
        if (c.haveValue[j]) {
            out.push_back(displayValue(c.values[j], width, hex_));
            continue;
        }
        // A start value is stored in the database's own form (CAN: hexadecimal padded to the
        // bit length, so 16 digits for a 16-bit field; LIN: decimal); the editor gets it in
        // the display form, which its 15-character limit can hold.
        std::string start = c.lines[j].substr(prefixLength(names_[m][j]));
        // The line still holds the start text from the constructor, because render is called only
        // for fields that have a received value. A 16-bit CAN start of "0010" parses to 16 and is
        // returned as "16" in decimal display or "0010" in hexadecimal. Text that is empty or not
        // wholly a number is returned unchanged.
        std::uint64_t v = 0;
        auto r = std::from_chars(start.data(), start.data() + start.size(), v, linStart_ ? 10 : 16);
        if (!start.empty() && r.ec == std::errc() && r.ptr == start.data() + start.size())
            out.push_back(displayValue(v, width, hex_));
        else
            out.push_back(std::move(start));
    }
    return out;
}

// Lines that still show a start value are left as the database wrote them. fieldValues converts
// those when the editor asks.
void CardsState::setHexDisplay(bool hex) {
    if (hex == hex_) return;
    hex_ = hex;
    for (std::size_t m = 0; m < cards_.size(); ++m)
        for (std::size_t j = 0; j < cards_[m].values.size(); ++j)
            if (cards_[m].haveValue[j]) render(m, j);
}

// Counting goes through fieldLines, so it also renders the stale lines of the current card.
int CardsState::maxLines() const { return static_cast<int>(fieldLines(current_).size()); }

void CardsState::minusTap() {
    if (stripHeight_ > kDefaultStripHeight) stripHeight_ -= kStripStep;
}

void CardsState::minusLongPress() { stripHeight_ = kDefaultStripHeight; }

// Grows the strip by one step while it is below the limit. Ten lines give 10 * 40 + 120 = 520, so
// taps lead from 400 through 440 and 480 to 520 and then stop.
void CardsState::plusTap() {
    if (stripHeight_ < maxLines() * kLineHeight + kPlusTapMargin) stripHeight_ += kStripStep;
}

// Grows to the limit in one go: ten lines give 500. A strip already at or above the limit keeps
// its height.
void CardsState::plusLongPress() {
    const int limit = maxLines() * kLineHeight + kPlusLongPressMargin;
    while (stripHeight_ < limit) stripHeight_ += kStripLongPressStep;
}

// ---------------------------------------------------------------------------------------------
// Go to message card

std::vector<std::string> goToCardOffers(const db::ParameterCanObj& model, std::string_view filter) {
    // A filter that contains the identifier prefix is used as typed, including its letter case.
    // Otherwise the prefix is put in front and letters become capitals, so "1a" searches for the
    // prefix followed by "1A". An empty filter leaves the bare prefix, which matches every
    // identifier.
    std::string f;
    if (filter.find(texts::kIdentifierPrefix) != std::string_view::npos) {
        f = filter;
    } else {
        f = texts::kIdentifierPrefix;
        // The cast to unsigned char is required, because toupper is undefined for negative char
        // values other than EOF.
        for (char ch : filter) f += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    std::vector<std::string> offers;
    for (const std::string& hex : model.hexIds) {
        std::string offer = std::string(texts::kIdentifierPrefix) + hex;
        if (offer.find(f) != std::string::npos) offers.push_back(std::move(offer));
    }
    return offers;
}

// Returns the first header containing the choice, then tries an exact match with the padded
// offers, and gives -1 if both fail.
int goToCardTarget(const db::ParameterCanObj& model, std::string_view choice) {
    // An empty text is found in any string, so without this check it would select card 0.
    if (choice.empty()) return -1;
    for (std::size_t m = 0; m < model.headers.size(); ++m)
        if (model.headers[m].find(choice) != std::string::npos) return static_cast<int>(m);
    // A CAN header writes the identifier unpadded ("0x5"), the offers pad it ("0x05").
    for (std::size_t m = 0; m < model.hexIds.size(); ++m)
        if (std::string(texts::kIdentifierPrefix) + model.hexIds[m] == choice)
            return static_cast<int>(m);
    return -1;
}

}  // namespace brenox::live
