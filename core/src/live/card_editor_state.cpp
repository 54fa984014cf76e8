/*
 * Holds the editor texts for one message and derives checked input, send and copy texts, payload
 * bytes and physical values from them. There is one text per raw field, written in the current
 * number base. payload packs the texts into a frame, physical signals are read from that frame,
 * and a physical entry is written into it and read back into the texts. Since the texts are the
 * only store of the values, they and the base flag have to change together.
 */
#include "brenox/live/card_editor_state.h"

#include <algorithm>
#include <charconv>

#include "brenox/live/cards_texts.h"
#include "card_header.h"

namespace brenox::live {
namespace {

using namespace cardheader;

// Fifteen digits fit into 64 bits in either base, so text within this limit cannot overflow
// parseEditor.
constexpr std::size_t kEditorMaxChars = 15;

// Editor form of a number: plain lower-case hexadecimal digits, or decimal.
std::string editorNumber(std::uint64_t v, bool hex) {
    // Large enough for the 20 decimal digits of the largest 64-bit value, so the conversion cannot
    // fail.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v, hex ? 16 : 10);
    return std::string(buf, r.ptr);
}

// Empty, malformed or overflowing text counts as 0, which lets the callers work with half-typed
// input. A "0x" prefix is not understood either, so "0x1F" reads as 0.
std::uint64_t parseEditor(std::string_view text, bool hex) {
    text = trim(text);
    std::uint64_t v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v, hex ? 16 : 10);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return 0;
    return v;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CardEditorState

CardEditorState::CardEditorState(std::shared_ptr<const db::ParameterCanObj> model, int messageIndex,
                                 std::vector<std::string> values, bool hexDisplay)
    : model_(model ? std::move(model) : std::make_shared<const db::ParameterCanObj>()),
      m_(messageIndex),
      texts_(std::move(values)),
      hex_(hexDisplay) {
    // The cast index means something only if the range check below passes; otherwise there are no
    // fields and it goes unused.
    const std::size_t m = static_cast<std::size_t>(messageIndex);
    const std::size_t fields =
        inside(messageIndex, model_->fieldPlans.size()) ? model_->fieldPlans[m].size() : 0;
    if (fields) names_ = fieldNames(*model_, m);
    // Names and texts get exactly the length of the field plan. The other methods rely on this: a
    // field index below either size is also valid in the plan, and m_ is then a valid message
    // index.
    names_.resize(fields);
    texts_.resize(fields);
}

std::string CardEditorState::label(std::size_t field) const {
    return field < names_.size() ? names_[field] + std::string(texts::kEditorLabelSuffix)
                                 : std::string();
}

std::string CardEditorState::hint(std::size_t field) const {
    if (field >= texts_.size()) return {};
    const db::FieldSpan f = model_->fieldPlans[static_cast<std::size_t>(m_)][field];
    std::string s(texts::kMaximumPrefix);
    s += editorNumber(buildmask(static_cast<int>(f.width)), hex_);
    s += texts::kHintStart;
    s += std::to_string(f.startBit);
    s += texts::kTooltipLength;
    s += std::to_string(f.width);
    s += texts::kBitsClose;
    return s;
}

std::string CardEditorState::filterPattern() const {
    return std::string(hex_ ? texts::kHexPattern : texts::kDecimalPattern);
}

std::string CardEditorState::filterError() const {
    return std::string(hex_ ? texts::kHexError : texts::kDecimalError);
}

// Applies the limits, stores the text and returns what the editor should show, with a toast if
// something was wrong. For an unknown field the text comes back unchanged and nothing is stored.
EditorTextResult CardEditorState::onTextChanged(std::size_t field, std::string text) {
    EditorTextResult r;
    if (field >= texts_.size()) {
        r.text = std::move(text);
        return r;
    }
    // A paste can overshoot by more than one character; the limit holds either way.
    if (text.size() > kEditorMaxChars) text.resize(kEditorMaxChars);
    const auto& plan = model_->fieldPlans[static_cast<std::size_t>(m_)];
    const db::FieldSpan f = plan[field];
    // The widths up to and including this field give the bit where it ends. With 8-bit fields and
    // a DLC of 2, the third field ends at bit 24, and 24 / 8 = 3 exceeds 2. This only warns; the
    // text is still stored.
    std::uint64_t endBits = 0;
    for (std::size_t j = 0; j <= field; ++j) endBits += plan[j].width;
    const std::int64_t dlc =
        inside(m_, model_->dlcs.size()) ? model_->dlcs[static_cast<std::size_t>(m_)] : 0;
    if (static_cast<std::int64_t>(endBits / 8) > dlc) r.toast = std::string(texts::kOutsideDlc);
    const std::uint64_t max = buildmask(static_cast<int>(f.width));
    // A value that is too large is replaced by the maximum, and its toast takes the place of the
    // DLC warning. Unreadable text counts as 0 here, so it is kept as typed.
    if (parseEditor(text, hex_) > max) {
        const std::string maxText = editorNumber(max, hex_);
        r.toast = std::string(texts::kMaximumPrefix) + maxText +
                  std::string(texts::kMaximumWidthOpen) + std::to_string(f.width) +
                  std::string(texts::kBitsClose);
        text = maxText;
    }
    texts_[field] = text;
    r.text = std::move(text);
    return r;
}

void CardEditorState::setHexDisplay(bool hex) {
    // Without this return, a repeated call would turn empty texts into "0".
    if (hex == hex_) return;
    // Has to read with the old base before hex_ changes: "ff" becomes "255" when switching to
    // decimal.
    for (std::string& t : texts_) t = editorNumber(parseEditor(t, hex_), hex);
    hex_ = hex;
}

std::string CardEditorState::sendCommand(const SendTarget& target) const {
    return buildBisValueToString(*model_, static_cast<std::size_t>(m_), texts_, hex_, true, target);
}

// Uses the same builder as sendCommand, but with the flag off and an empty target.
std::string CardEditorState::copyData() const {
    return buildBisValueToString(*model_, static_cast<std::size_t>(m_), texts_, hex_, false, {});
}

std::string CardEditorState::copyIdentifier() const {
    std::string id = headerIdentifier(headerOf(*model_, static_cast<std::size_t>(m_)));
    // Removes blanks inside the identifier too, not only at its ends.
    std::erase_if(id, blank);
    return id;
}

std::string CardEditorState::sender() const {
    if (m_ < 0) return {};
    const std::string* s = knownSender(*model_, static_cast<std::size_t>(m_));
    // Without a known sender, the stock text is shown up to its colon.
    return s ? *s
             : std::string(trim(texts::kUnknownSender.substr(0, texts::kUnknownSender.find(':'))));
}

std::string CardEditorState::name() const {
    if (m_ < 0) return {};
    std::string_view part = afterMessageWord(headerOf(*model_, static_cast<std::size_t>(m_)));
    // Searches from the end, so an earlier occurrence of the prefix within the name is kept. If
    // there is none, the whole part remains.
    part = part.substr(0, part.rfind(texts::kIdentifierPrefix));
    part = trim(part);
    if (!part.empty() && part.back() == ':') part = trim(part.substr(0, part.size() - 1));
    return std::string(part);
}

std::string CardEditorState::identifier() const {
    if (m_ < 0) return {};
    return std::string(texts::kIdentifierPrefix) +
           headerIdentifier(headerOf(*model_, static_cast<std::size_t>(m_)));
}

void CardEditorState::setPhysical(std::shared_ptr<const db::PhysicalDatabase> physical) {
    physical_ = std::move(physical);
    // Cleared before the lookup, so no message of the previous database remains when the new one
    // is null or the message index is out of range.
    physicalMessage_ = nullptr;
    if (physical_ && inside(m_, model_->messageIds.size()))
        physicalMessage_ = physical_->find(model_->messageIds[static_cast<std::size_t>(m_)]);
}

// Packs the fields one after another, lowest bit first: a 4-bit field with 0x5 followed by an
// 8-bit field with 0xAB gives the bytes B5 0A. Value bits above a field's width and bits past the
// end of the frame are dropped.
std::array<std::uint8_t, kMaxFrameBytes> CardEditorState::payload() const {
    std::array<std::uint8_t, kMaxFrameBytes> out{};
    if (!inside(m_, model_->fieldPlans.size())) return out;
    const auto& plan = model_->fieldPlans[static_cast<std::size_t>(m_)];
    std::size_t bit = 0;
    for (std::size_t j = 0; j < plan.size() && j < texts_.size(); ++j) {
        const std::uint64_t v = parseEditor(texts_[j], hex_);
        for (std::uint32_t k = 0; k < plan[j].width && k < 64; ++k, ++bit)
            if (bit / 8 < out.size() && ((v >> k) & 1u))
                out[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
        // The loop stops at 64 because a wider shift is undefined; skipping the rest keeps the
        // next field at its place.
        if (plan[j].width > 64) bit += plan[j].width - 64;
    }
    return out;
}

// The choice depends on the current texts through payload, so an edit to one field can change the
// signal found for another.
const db::PhysicalSignal* CardEditorState::physicalSignal(std::size_t field) const {
    if (physicalMessage_ == nullptr || field >= names_.size()) return nullptr;
    // Another signal multiplexed onto the same bits may be the one this frame carries.
    return db::carriedSignal(*physicalMessage_, db::fieldSignals(*physicalMessage_, names_[field]),
                             payload());
}

std::string CardEditorState::physicalText(std::size_t field) const {
    const db::PhysicalSignal* s = physicalSignal(field);
    if (s == nullptr) return {};
    const auto frame = payload();
    return db::physicalText(*s, db::rawBits(*s, frame));
}

// Encodes a physical value into the frame and derives the raw texts from it again. If the encoding
// fails, no text changes, and the old one comes back with a toast that gives the reason.
EditorTextResult CardEditorState::onPhysicalEntered(std::size_t field, std::string_view text) {
    EditorTextResult r;
    const db::PhysicalSignal* s = physicalSignal(field);
    if (s == nullptr) {
        r.text = field < texts_.size() ? texts_[field] : std::string();
        return r;
    }
    const db::EncodeResult e = db::encodeText(*s, text);
    if (e.status != db::EncodeStatus::ok) {
        switch (e.status) {
            case db::EncodeStatus::outOfRange:
                r.toast = std::string(texts::kPhysicalOutOfRange) + db::formatNumber(s->minimum) +
                          " .. " + db::formatNumber(s->maximum);
                break;
            case db::EncodeStatus::noEncoding:
                r.toast = std::string(texts::kPhysicalNoEncoding);
                break;
            default:
                r.toast = std::string(texts::kPhysicalDoesNotFit);
                break;
        }
        // The index is valid here, because physicalSignal returns null for a field outside the
        // lists.
        r.text = texts_[field];
        return r;
    }
    // Starting from the current payload keeps the bits of the other signals.
    auto frame = payload();
    db::writeRawBits(*s, e.bits, frame);
    // Every field reads its bits back: a Motorola signal spans several raw fields.
    const auto& plan = model_->fieldPlans[static_cast<std::size_t>(m_)];
    // Has to walk the bits in the same order as payload, or a text would pick up bits of its
    // neighbour.
    std::size_t bit = 0;
    for (std::size_t j = 0; j < plan.size() && j < texts_.size(); ++j) {
        // Only 64 bits fit into v, but the position below still advances by the full width.
        const std::uint32_t w = std::min<std::uint32_t>(plan[j].width, 64);
        std::uint64_t v = 0;
        for (std::uint32_t k = 0; k < w; ++k)
            if ((bit + k) / 8 < frame.size() && ((frame[(bit + k) / 8] >> ((bit + k) % 8)) & 1u))
                v |= std::uint64_t{1} << k;
        bit += plan[j].width;
        const std::string next = editorNumber(v, hex_);
        // Only a changed value rewrites its text, so "0a" or an empty text for 0 stays as typed.
        if (parseEditor(texts_[j], hex_) != v) texts_[j] = next;
    }
    r.text = texts_[field];
    return r;
}

}  // namespace brenox::live
