#include "brenox/live/cards_state.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

#include "brenox/live/cards_texts.h"

namespace brenox::live {
namespace {

constexpr int kDefaultStripHeight = 400;
constexpr int kStripStep = 40;
constexpr int kStripLongPressStep = 10;
constexpr int kLineHeight = 40;
constexpr int kPlusTapMargin = 120;
constexpr int kPlusLongPressMargin = 100;
constexpr int kWatchdogStart = 2;
constexpr int kActivityCheckTicks = 5;
constexpr std::size_t kEditorMaxChars = 15;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && blank(s[i])) ++i;
        const std::size_t b = i;
        while (i < s.size() && !blank(s[i])) ++i;
        if (i > b) out.push_back(s.substr(b, i - b));
    }
    return out;
}

bool inside(int m, std::size_t count) { return m >= 0 && static_cast<std::size_t>(m) < count; }

const std::string& headerOf(const db::ParameterCanObj& model, std::size_t m) {
    static const std::string empty;
    return m < model.headers.size() ? model.headers[m] : empty;
}

// The part of the header after the word "Message" (the whole header without that word).
std::string_view afterMessageWord(std::string_view header) {
    const std::size_t at = header.find(texts::kHeaderWord);
    return at == std::string_view::npos ? header : header.substr(at + texts::kHeaderWord.size());
}

// node_sender is keyed by the identifier in decimal.
const std::string* knownSender(const db::ParameterCanObj& model, std::size_t m) {
    if (m >= model.hexIds.size()) return nullptr;
    std::string_view hex = model.hexIds[m];
    const bool negative = !hex.empty() && hex.front() == '-';
    if (negative) hex.remove_prefix(1);
    std::int64_t id = 0;
    auto r = std::from_chars(hex.data(), hex.data() + hex.size(), id, 16);
    if (r.ec != std::errc() || r.ptr != hex.data() + hex.size()) return nullptr;
    auto it = model.senderById.find(std::to_string(negative ? -id : id));
    return it == model.senderById.end() ? nullptr : &it->second;
}

// Editor form of a number: plain lower-case hexadecimal digits, or decimal.
std::string editorNumber(std::uint64_t v, bool hex) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v, hex ? 16 : 10);
    return std::string(buf, r.ptr);
}

std::uint64_t parseEditor(std::string_view text, bool hex) {
    text = trim(text);
    std::uint64_t v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v, hex ? 16 : 10);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return 0;
    return v;
}

std::string startValue(const db::ParameterCanObj& model, std::size_t m, std::size_t j) {
    auto it = model.initByHeader.find(headerOf(model, m));
    if (it == model.initByHeader.end() || j >= it->second.size()) return {};
    std::string_view line = it->second[j];
    const std::size_t colon = line.find(':');
    return std::string(trim(colon == std::string_view::npos ? line : line.substr(colon + 1)));
}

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
    const std::size_t count = model_->headers.size();
    names_.resize(count);
    cards_.resize(count);
    for (std::size_t m = 0; m < count; ++m) {
        const std::size_t fields = m < model_->fieldPlans.size() ? model_->fieldPlans[m].size() : 0;
        names_[m] = fieldNames(*model_, m);
        names_[m].resize(fields);
        Card& c = cards_[m];
        c.values.assign(fields, 0);
        c.haveValue.assign(fields, false);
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

bool CardsState::render(std::size_t m, std::size_t j) {
    Card& c = cards_[m];
    const std::string& name = names_[m][j];
    const std::uint64_t v = c.values[j];
    std::string number;
    std::string_view shown;
    const auto table = tables_.find(name);
    if (table != tables_.end()) {
        auto e = table->second.find(std::to_string(v));
        if (e != table->second.end()) shown = e->second;
    }
    const bool physical = showPhysical_ && j < c.physical.size() && !c.physical[j].empty();
    if (shown.data() == nullptr || physical) {
        number = displayValue(v, model_->fieldPlans[m][j].width, hex_);
        shown = number;
    }
    if (physical) {
        scratch_.assign(shown);
        scratch_ += texts::kPhysicalSeparator;
        scratch_ += c.physical[j];
        shown = scratch_;
    }
    std::string& line = c.lines[j];
    const std::size_t prefix = prefixLength(name);
    if (line.size() == prefix + shown.size() && std::string_view(line).substr(prefix) == shown)
        return false;
    line.replace(prefix, std::string::npos, shown);
    return true;
}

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

void CardsState::setPhysical(std::shared_ptr<const db::PhysicalDatabase> physical, bool show) {
    physical_ = std::move(physical);
    physicalMessages_.assign(cards_.size(), nullptr);
    fieldSignals_.assign(cards_.size(), {});
    for (std::size_t m = 0; physical_ && m < cards_.size(); ++m) {
        if (m >= model_->messageIds.size()) break;
        const db::PhysicalMessage* pm = physical_->find(model_->messageIds[m]);
        if (pm == nullptr) continue;
        physicalMessages_[m] = pm;
        fieldSignals_[m].resize(names_[m].size());
        cards_[m].physical.assign(names_[m].size(), std::string());
        for (std::size_t j = 0; j < names_[m].size(); ++j) {
            fieldSignals_[m][j] = db::fieldSignals(*pm, names_[m][j]);
            if (!fieldSignals_[m][j].empty()) cards_[m].physical[j].reserve(32);
        }
    }
    showPhysical_ = !show;  // forces the redraw below
    setShowPhysical(show);
}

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

std::span<const std::uint8_t> CardsState::lastPayload(int messageIndex) const {
    if (!inside(messageIndex, cards_.size())) return {};
    const Card& c = cards_[static_cast<std::size_t>(messageIndex)];
    return {c.payload.data(), c.payloadSize};
}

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
        c.payloadSize = std::min(buffer.size(), c.payload.size());
        std::copy_n(buffer.begin(), c.payloadSize, c.payload.begin());
    }
    for (std::size_t j = 0; j < c.values.size(); ++j) {
        const std::uint64_t v = extractField(buffer, plan[j]);
        // A multiplexer elsewhere in the frame can change what this field means.
        const bool physicalChanged = pm != nullptr && !fieldSignals_[m][j].empty() &&
                                     updatePhysical(m, j) && showPhysical_;
        if (c.haveValue[j] && c.values[j] == v && !physicalChanged) continue;
        c.values[j] = v;
        c.haveValue[j] = true;
        changed |= render(m, j);
    }
    return changed && std::abs(messageIndex - current_) <= 1;
}

CardTimerResult CardsState::tick() {
    CardTimerResult r;
    if (activity_ > 0) {
        --activity_;
        r.linkIdle = activity_ == 0;
    }
    if (++ticks_ < kActivityCheckTicks) return r;
    ticks_ = 0;
    for (std::size_t m = 0; m < cards_.size(); ++m) {
        Card& c = cards_[m];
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

std::string CardsState::cardTitle(int messageIndex) const {
    const std::string header = headerText(messageIndex);
    // The identifier follows the last ":"; the sender and the message name come before it.
    const std::size_t colon = header.rfind(':');
    const auto w = words(std::string_view(header).substr(0, colon));
    std::string s = w.empty() ? std::string() : std::string(w[0]);
    if (w.size() > 2) {
        s += ' ';
        s += w[2];
    }
    s += ':';
    return s;
}

const std::vector<std::string>& CardsState::fieldLines(int messageIndex) const {
    static const std::vector<std::string> none;
    return inside(messageIndex, cards_.size())
               ? cards_[static_cast<std::size_t>(messageIndex)].lines
               : none;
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
        std::uint64_t v = 0;
        auto r = std::from_chars(start.data(), start.data() + start.size(), v, linStart_ ? 10 : 16);
        if (!start.empty() && r.ec == std::errc() && r.ptr == start.data() + start.size())
            out.push_back(displayValue(v, width, hex_));
        else
            out.push_back(std::move(start));
    }
    return out;
}

void CardsState::setHexDisplay(bool hex) {
    if (hex == hex_) return;
    hex_ = hex;
    for (std::size_t m = 0; m < cards_.size(); ++m)
        for (std::size_t j = 0; j < cards_[m].values.size(); ++j)
            if (cards_[m].haveValue[j]) render(m, j);
}

int CardsState::maxLines() const { return static_cast<int>(fieldLines(current_).size()); }

void CardsState::minusTap() {
    if (stripHeight_ > kDefaultStripHeight) stripHeight_ -= kStripStep;
}

void CardsState::minusLongPress() { stripHeight_ = kDefaultStripHeight; }

void CardsState::plusTap() {
    if (stripHeight_ < maxLines() * kLineHeight + kPlusTapMargin) stripHeight_ += kStripStep;
}

void CardsState::plusLongPress() {
    const int limit = maxLines() * kLineHeight + kPlusLongPressMargin;
    while (stripHeight_ < limit) stripHeight_ += kStripLongPressStep;
}

// ---------------------------------------------------------------------------------------------
// Go to message card

std::vector<std::string> goToCardOffers(const db::ParameterCanObj& model, std::string_view filter) {
    std::string f;
    if (filter.find(texts::kIdentifierPrefix) != std::string_view::npos) {
        f = filter;
    } else {
        f = texts::kIdentifierPrefix;
        for (char ch : filter) f += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    std::vector<std::string> offers;
    for (const std::string& hex : model.hexIds) {
        std::string offer = std::string(texts::kIdentifierPrefix) + hex;
        if (offer.find(f) != std::string::npos) offers.push_back(std::move(offer));
    }
    return offers;
}

int goToCardTarget(const db::ParameterCanObj& model, std::string_view choice) {
    if (choice.empty()) return -1;
    for (std::size_t m = 0; m < model.headers.size(); ++m)
        if (model.headers[m].find(choice) != std::string::npos) return static_cast<int>(m);
    // A CAN header writes the identifier unpadded ("0x5"), the offers pad it ("0x05").
    for (std::size_t m = 0; m < model.hexIds.size(); ++m)
        if (std::string(texts::kIdentifierPrefix) + model.hexIds[m] == choice)
            return static_cast<int>(m);
    return -1;
}

// ---------------------------------------------------------------------------------------------
// CardEditorState

CardEditorState::CardEditorState(std::shared_ptr<const db::ParameterCanObj> model, int messageIndex,
                                 std::vector<std::string> values, bool hexDisplay)
    : model_(model ? std::move(model) : std::make_shared<const db::ParameterCanObj>()),
      m_(messageIndex),
      texts_(std::move(values)),
      hex_(hexDisplay) {
    const std::size_t m = static_cast<std::size_t>(messageIndex);
    const std::size_t fields =
        inside(messageIndex, model_->fieldPlans.size()) ? model_->fieldPlans[m].size() : 0;
    if (fields) names_ = fieldNames(*model_, m);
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
    std::uint64_t endBits = 0;
    for (std::size_t j = 0; j <= field; ++j) endBits += plan[j].width;
    const std::int64_t dlc =
        inside(m_, model_->dlcs.size()) ? model_->dlcs[static_cast<std::size_t>(m_)] : 0;
    if (static_cast<std::int64_t>(endBits / 8) > dlc) r.toast = std::string(texts::kOutsideDlc);
    const std::uint64_t max = buildmask(static_cast<int>(f.width));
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
    if (hex == hex_) return;
    for (std::string& t : texts_) t = editorNumber(parseEditor(t, hex_), hex);
    hex_ = hex;
}

std::string CardEditorState::sendCommand(const SendTarget& target) const {
    return buildBisValueToString(*model_, static_cast<std::size_t>(m_), texts_, hex_, true, target);
}

std::string CardEditorState::copyData() const {
    return buildBisValueToString(*model_, static_cast<std::size_t>(m_), texts_, hex_, false, {});
}

std::string CardEditorState::copyIdentifier() const {
    std::string id = headerIdentifier(headerOf(*model_, static_cast<std::size_t>(m_)));
    std::erase_if(id, blank);
    return id;
}

std::string CardEditorState::sender() const {
    if (m_ < 0) return {};
    const std::string* s = knownSender(*model_, static_cast<std::size_t>(m_));
    return s ? *s
             : std::string(trim(texts::kUnknownSender.substr(0, texts::kUnknownSender.find(':'))));
}

std::string CardEditorState::name() const {
    if (m_ < 0) return {};
    std::string_view part = afterMessageWord(headerOf(*model_, static_cast<std::size_t>(m_)));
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
    physicalMessage_ = nullptr;
    if (physical_ && inside(m_, model_->messageIds.size()))
        physicalMessage_ = physical_->find(model_->messageIds[static_cast<std::size_t>(m_)]);
}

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
        if (plan[j].width > 64) bit += plan[j].width - 64;
    }
    return out;
}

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
        r.text = texts_[field];
        return r;
    }
    auto frame = payload();
    db::writeRawBits(*s, e.bits, frame);
    // Every field reads its bits back: a Motorola signal spans several raw fields.
    const auto& plan = model_->fieldPlans[static_cast<std::size_t>(m_)];
    std::size_t bit = 0;
    for (std::size_t j = 0; j < plan.size() && j < texts_.size(); ++j) {
        const std::uint32_t w = std::min<std::uint32_t>(plan[j].width, 64);
        std::uint64_t v = 0;
        for (std::uint32_t k = 0; k < w; ++k)
            if ((bit + k) / 8 < frame.size() && ((frame[(bit + k) / 8] >> ((bit + k) % 8)) & 1u))
                v |= std::uint64_t{1} << k;
        bit += plan[j].width;
        const std::string next = editorNumber(v, hex_);
        if (parseEditor(texts_[j], hex_) != v) texts_[j] = next;
    }
    r.text = texts_[field];
    return r;
}

}  // namespace brenox::live
