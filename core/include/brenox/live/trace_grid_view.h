#pragma once

// What the trace grid shows of the trace model's rows: the columns of the variant, the per-column
// filters, the sort of the chronological view and the pages of 15 rows. Keeps positions into the
// model's grid, never texts: a cell's text is made when the cell is drawn. UI thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "brenox/live/trace_entry.h"

namespace brenox::live {

inline constexpr std::size_t kGridPageRows = 15;

enum class GridColumnId {
    deltaTime,
    time,
    messageId,
    dlc,
    data,
    ascii,
    checksum,
    breakLength,
    headerTime,
    responseTime,
    linBaud,
};
inline constexpr std::size_t kGridColumnCount = 11;

struct GridColumn {
    GridColumnId id;
    std::string_view key;
    std::string_view title;
    int width;  // the data columns take the data column width instead
    bool numeric = false;
};

// Every column in grid order; the five LIN columns only in the LIN variant.
std::vector<GridColumn> gridColumns(bool lin);
const std::string& cellText(const GridRow& row, GridColumnId column);
// "messageIdData" (else 240), a quarter of "contextwidth" when it exceeds half of it.
int dataColumnWidth(std::int64_t stored, std::int64_t contextWidth);

enum class FilterKind {
    contains,
    equals,
    startsWith,
    endsWith,
    greaterThan,
    greaterOrEqual,
    lessThan,
    lessOrEqual,
    emptyContents,
    commaSeparatedContains,
};
inline constexpr std::array<FilterKind, 10> kFilterKinds = {
    FilterKind::contains,      FilterKind::equals,
    FilterKind::startsWith,    FilterKind::endsWith,
    FilterKind::greaterThan,   FilterKind::greaterOrEqual,
    FilterKind::lessThan,      FilterKind::lessOrEqual,
    FilterKind::emptyContents, FilterKind::commaSeparatedContains};
std::string_view filterKindName(FilterKind kind);

struct ColumnFilterSpec {
    FilterKind kind = FilterKind::contains;
    std::string text;
    // "Empty contents" needs no text; the others do nothing while their text is empty.
    bool active() const { return kind == FilterKind::emptyContents || !text.empty(); }
};

// Text comparisons ignore case; the ordering kinds compare as numbers when both sides are
// decimal numbers, else as text (so times "12:00:01.500" order as they read). The cell text is
// taken with the change marks removed.
bool filterMatches(const ColumnFilterSpec& filter, std::string_view cell);
// The cell text without the "**" change marks.
std::string withoutMarks(std::string_view cell);

class TraceGridView {
public:
    TraceGridView();

    void setFilter(GridColumnId column, ColumnFilterSpec filter);
    const ColumnFilterSpec& filter(GridColumnId column) const;
    bool anyFilter() const;
    void clearFilters();
    bool rowPasses(const GridRow& row) const;

    // Sorting of the chronological view, done here (the per-identifier view sorts in the model).
    // ascending: true/false; none when `sorted` is false.
    void setSort(GridColumnId column, bool sorted, bool ascending);
    void clearSort() { sorted_ = false; }
    bool sorted() const { return sorted_; }
    GridColumnId sortColumn() const { return sortColumn_; }
    bool ascending() const { return ascending_; }

    // Rebuilds the shown order from the model's grid (newest first there); `sortHere` is false
    // while the model orders the rows itself.
    void rebuild(const std::vector<TraceEntry>& grid, const trace::RowOptions& options, bool sortHere);
    // Positions into the model's grid, in shown order.
    const std::vector<std::size_t>& order() const { return order_; }

    std::size_t pageCount() const;
    std::size_t page() const { return page_; }
    void setPage(std::size_t page);
    // Positions of the rows on the current page.
    std::size_t pageBegin() const { return page_ * kGridPageRows; }
    std::size_t pageRows() const;

private:
    std::array<ColumnFilterSpec, kGridColumnCount> filters_;
    bool sorted_ = false;
    GridColumnId sortColumn_ = GridColumnId::time;
    bool ascending_ = true;
    std::vector<std::size_t> order_;
    std::size_t page_ = 0;
};

}  // namespace brenox::live
