/*
 * Counts how often each value of selected message fields occurs, one tally per cell. Each incoming
 * buffer is checked against the cells' message-to-field assignments, the field is cut out by its
 * bit position, and its decimal value plus table text becomes the key to count. The result is a
 * bit mask of the cells whose counts changed.
 */
#include "brenox/live/value_statistics.h"

#include <algorithm>
#include <cstring>

#include "brenox/link/record.h"
#include "brenox/live/statistics_texts.h"

namespace brenox::live {

namespace {

// Unsigned field value, frame bit i = bit (i % 8) of byte i / 8; bits past the buffer read 0.
std::uint64_t fieldValue(std::span<const std::uint8_t> buffer, std::size_t start, int width) {
    // Bits are collected lowest first and may cross bytes: bytes 0x34 0x12 with start 4 and width
    // 8 give 0x23, which is 35.
    std::uint64_t value = 0;
    std::size_t bits = buffer.size() * 8;
    for (int k = 0; k < width && start + static_cast<std::size_t>(k) < bits; ++k) {
        std::size_t bit = start + static_cast<std::size_t>(k);
        if ((buffer[bit / 8] >> (bit % 8)) & 1u) value |= std::uint64_t{1} << k;
    }
    return value;
}

bool startsWithNoAnswer(std::span<const std::uint8_t> buffer) {
    return buffer.size() >= link::kNoAnswer.size() &&
           std::memcmp(buffer.data(), link::kNoAnswer.data(), link::kNoAnswer.size()) == 0;
}

}  // namespace

unsigned ValueStatistics::sendDatatoStatistic(int messageIndex,
                                              std::span<const std::uint8_t> buffer,
                                              std::span<const int> fieldWidths) {
    if (startsWithNoAnswer(buffer)) return 0;
    unsigned changed = 0;
    for (std::size_t c = 0; c < cells_.size(); ++c) {
        StatisticCell& cell = cells_[c];
        // Most cells name one message: the map's ends reject the others without a search.
        const auto& a = cell.assignment;
        if (a.empty() || messageIndex < a.begin()->first || messageIndex > a.rbegin()->first)
            continue;
        auto assigned = cell.assignment.find(messageIndex);
        if (assigned == cell.assignment.end()) continue;
        int field = assigned->second;
        if (field < 0 || static_cast<std::size_t>(field) >= fieldWidths.size()) continue;
        // Fields lie back to back, so the start is the sum of the widths before it; negative
        // widths count as 0. Widths 8, 4, 12 put field 2 at bit 12.
        std::size_t start = 0;
        for (int j = 0; j < field; ++j)
            start += static_cast<std::size_t>(std::max(fieldWidths[j], 0));
        // A field wholly past the data is not counted, while one that is cut off is counted with
        // its missing upper bits as 0.
        if (start >= buffer.size() * 8) continue;
        int width = std::clamp(fieldWidths[static_cast<std::size_t>(field)], 0, 63);
        std::uint64_t value = fieldValue(buffer, start, width);

        std::string decimal = std::to_string(value);
        auto text = cell.valueTable.find(decimal);
        // Zero is counted only when the value table has a text for it.
        if (text == cell.valueTable.end() && value == 0) continue;
        std::string key =
            decimal + " " +
            (text == cell.valueTable.end() ? std::string(texts::kNoValueText) : text->second);
        // A new key is appended, so counts stay in order of first appearance.
        auto seen = std::find_if(cell.counts.begin(), cell.counts.end(),
                                 [&](const auto& entry) { return entry.first == key; });
        if (seen == cell.counts.end()) {
            cell.counts.emplace_back(std::move(key), 1);
        } else {
            ++seen->second;
        }
        changed |= 1u << c;
    }
    return changed;
}

}  // namespace brenox::live
