/*
 * Checks and stores the value tables of signals and renders the fields of a message as text lines.
 * A table is parsed once to see that it is well formed but is stored as raw text; its pairs are
 * read again, and then sorted, when the JSON result is built. parseCanStruct adds one entry per
 * message to the header, layout and initial value lists, so equal positions in the three belong to
 * the same message.
 */
#include <algorithm>

#include "brenox/db/dbc_parser.h"
#include "dbc_fields.h"
#include "dbc_index.h"

namespace brenox::db {

bool readValuePairs(std::string_view text, ValuePairs& pairs) {
    pairs.clear();
    // The last semicolon counts, so one inside a quoted text does not cut the table: 0 "a;b" 1 "c"
    // ; gives the pairs 0, a;b and 1, c.
    std::size_t semicolon = text.rfind(';');
    if (semicolon != text.npos) text = text.substr(0, semicolon);
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && isSpace(text[i])) ++i;
        if (i >= text.size()) break;
        std::size_t numberStart = i;
        while (i < text.size() && !isSpace(text[i]) && text[i] != '"') ++i;
        std::string_view number = text.substr(numberStart, i - numberStart);
        if (!isNumber(number)) return false;
        while (i < text.size() && isSpace(text[i])) ++i;
        if (i >= text.size() || text[i] != '"') return false;
        std::size_t close = text.find('"', i + 1);
        if (close == text.npos) return false;
        pairs.emplace_back(number, trim(text.substr(i + 1, close - i - 1)));
        i = close + 1;
    }
    return true;
}

// Numbers compare as text, so 10 comes before 2. The sort must be stable: std::unique keeps the
// first of equal neighbours, which is then the one that stood first in the line.
void sortValuePairs(ValuePairs& pairs) {
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    pairs.erase(std::unique(pairs.begin(), pairs.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                pairs.end());
}

void DbcFileParser::buildSignalValues(std::int64_t rawId, const std::string& signalName) {
    auto found = index_->signal(rawId, signalName);
    storeValueTable(signalName, found ? &*found : nullptr);
}

void DbcFileParser::storeValueTable(const std::string& signalName, const DbcSignalLines* found) {
    if (!found || !found->values) return;
    std::string_view table = *found->values;
    // Serves the check alone; its room is reused from one signal to the next.
    thread_local ValuePairs pairs;
    if (readValuePairs(table, pairs)) valueTables.emplace_back(signalName, table);
}

void forEachCanField(const CanNodeOjc& message,
                     const std::function<void(std::string_view field, std::int64_t width,
                                              std::string_view value)>& emit) {
    forEachField(message, true, emit);
}

void DbcFileParser::parseCanStruct(const CanNodeOjc& message, std::string_view direction) {
    headerList.push_back(canHeaderText(direction == "TX", message.nameToken, message.id));
    std::vector<std::string> layout;
    std::vector<std::string> init;
    layout.reserve(2 * message.signals.size() + 2);
    init.reserve(2 * message.signals.size() + 2);
    forEachField(message, true,
                 [&](std::string_view field, std::int64_t width, std::string_view value) {
                     layout.push_back(canLayoutLine(field, width));
                     init.push_back(canInitLine(field, value));
                 });
    layoutList.push_back(std::move(layout));
    initList.push_back(std::move(init));
}

}  // namespace brenox::db
