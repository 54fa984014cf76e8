#pragma once

// The "Signals Counter" grid of the message cards page: six cells, each counting how often each
// value of its assigned signal was received. Owned by the cards page, fed per frame on the UI
// thread; a cell's donut chart draws `counts` in first-seen order.

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace brenox::live {

struct StatisticCell {
    std::map<int, int> assignment;  // message index -> field index
    std::string label;
    std::map<std::string, std::string> valueTable;    // raw value in decimal -> text
    std::vector<std::pair<std::string, int>> counts;  // key -> count, first seen first

    void clear() { counts.clear(); }
};

inline constexpr std::size_t kStatisticCells = 6;

class ValueStatistics {
public:
    std::array<StatisticCell, kStatisticCells>& cells() { return cells_; }
    const std::array<StatisticCell, kStatisticCells>& cells() const { return cells_; }

    // One frame of a known message: its decoding buffer and the message's field widths in bits
    // (fields are consecutive from bit 0). Returns a bit per cell whose counts changed.
    unsigned sendDatatoStatistic(int messageIndex, std::span<const std::uint8_t> buffer,
                                 std::span<const int> fieldWidths);

private:
    std::array<StatisticCell, kStatisticCells> cells_;
};

}  // namespace brenox::live
