/*
 * Supplies the columns of the trace grid and filters, sorts and pages its rows without moving the
 * entries themselves. rebuild turns an entry into cell texts when a filter or sort needs them,
 * tests the cells against the column filters and leaves a list of positions into the caller's grid
 * in order_. The page methods then cut that list into pages. Changing a filter or the sort has no
 * effect on order_ until the next rebuild, and the positions are valid for the grid passed to that
 * call.
 */
#include "brenox/live/trace_grid_view.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace brenox::live {
namespace {

// The order matters: gridColumns keeps the first six entries for CAN, so a column meant for both
// buses has to stand before the checksum.
constexpr GridColumn kColumns[] = {
    {GridColumnId::deltaTime, "timeStampDifferent", "DeltaTime :", 140},
    {GridColumnId::time, "timeStamp", "Time :", 140},
    {GridColumnId::messageId, "messageId", "Message ID :", 150},
    {GridColumnId::dlc, "messagedlc", "DL :", 90, true},
    {GridColumnId::data, "messageIdData", "D0-D1-D2-D3... : ", 240},
    {GridColumnId::ascii, "messageIdDataAscii", "Ascii Data... : ", 240},
    {GridColumnId::checksum, "Checksum", "Checksum: ", 90},
    {GridColumnId::breakLength, "BreakLength", "Break Length: ", 90},
    {GridColumnId::headerTime, "Header_Time", "Header Time :", 90},
    {GridColumnId::responseTime, "Response_Time", "Response Time: ", 90},
    {GridColumnId::linBaud, "Lin_baudrate", "Lin baudrate: ", 90},
};

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Accepts a cell as a number when, apart from blanks at both ends, all of it parses: " 12.5 "
// gives 12.5, while "12 ms" and an empty cell give nothing and are compared as text.
std::optional<double> number(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (s.empty()) return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// <0, 0, >0 as a number comparison when both are numbers, else as upper-cased text.
int compare(std::string_view a, std::string_view b) {
    // Both sides have to be numbers. "9" against "10" is then smaller, whereas "9" against "10A"
    // goes by text and is greater, because '9' comes after '1'.
    const auto na = number(a), nb = number(b);
    if (na && nb) return *na < *nb ? -1 : *na > *nb ? 1 : 0;
    const std::string ua = upper(a), ub = upper(b);
    return ua.compare(ub) < 0 ? -1 : ua == ub ? 0 : 1;
}

}  // namespace

std::vector<GridColumn> gridColumns(bool lin) {
    std::vector<GridColumn> out(std::begin(kColumns), std::end(kColumns));
    if (!lin) out.resize(6);
    return out;
}

// Returns a reference into the row, so the row has to outlive the use of the text. The return
// after the switch covers values outside the enumeration.
const std::string& cellText(const GridRow& r, GridColumnId c) {
    switch (c) {
        case GridColumnId::deltaTime:
            return r.deltaTime;
        case GridColumnId::time:
            return r.time;
        case GridColumnId::messageId:
            return r.messageId;
        case GridColumnId::dlc:
            return r.dlc;
        case GridColumnId::data:
            return r.data;
        case GridColumnId::ascii:
            return r.ascii;
        case GridColumnId::checksum:
            return r.checksum;
        case GridColumnId::breakLength:
            return r.breakLength;
        case GridColumnId::headerTime:
            return r.headerTime;
        case GridColumnId::responseTime:
            return r.responseTime;
        case GridColumnId::linBaud:
            return r.linBaud;
    }
    return r.time;
}

// A stored width of more than half the context is replaced by a quarter of it: with a context of
// 1000, 600 becomes 250 while 500 stays 500.
int dataColumnWidth(std::int64_t stored, std::int64_t contextWidth) {
    if (stored > contextWidth / 2) return static_cast<int>(contextWidth / 4);
    return static_cast<int>(stored);
}

std::string_view filterKindName(FilterKind kind) {
    switch (kind) {
        case FilterKind::contains:
            return "contains";
        case FilterKind::equals:
            return "equals";
        case FilterKind::startsWith:
            return "starts with";
        case FilterKind::endsWith:
            return "ends with";
        case FilterKind::greaterThan:
            return "greater than";
        case FilterKind::greaterOrEqual:
            return "greater than or equal to";
        case FilterKind::lessThan:
            return "less than";
        case FilterKind::lessOrEqual:
            return "less than or equal to";
        case FilterKind::emptyContents:
            return "Empty contents";
        case FilterKind::commaSeparatedContains:
            return "Comma separated contains";
    }
    return "contains";
}

// Removes each pair of asterisks and keeps a single one: "**1A**-2*" becomes "1A-2*".
std::string withoutMarks(std::string_view cell) {
    std::string out;
    out.reserve(cell.size());
    for (std::size_t i = 0; i < cell.size(); ++i) {
        if (cell[i] == '*' && i + 1 < cell.size() && cell[i + 1] == '*') {
            ++i;
            continue;
        }
        out.push_back(cell[i]);
    }
    return out;
}

// Tests one cell without its marks; text kinds ignore case. The ordering kinds and equals go
// through compare, so "8" equals "8.0" there, while contains and the other text kinds look at the
// characters.
bool filterMatches(const ColumnFilterSpec& f, std::string_view rawCell) {
    if (!f.active()) return true;
    const std::string cell = withoutMarks(rawCell);
    // Decided after the marks are gone, so a cell holding nothing but "****" counts as empty.
    if (f.kind == FilterKind::emptyContents) return cell.empty();
    const std::string u = upper(cell), t = upper(f.text);
    switch (f.kind) {
        case FilterKind::contains:
            return u.find(t) != std::string::npos;
        case FilterKind::equals:
            return compare(cell, f.text) == 0;
        case FilterKind::startsWith:
            return u.rfind(t, 0) == 0;
        case FilterKind::endsWith:
            // The size check comes first, because the subtraction would wrap around for a cell
            // shorter than the text.
            return u.size() >= t.size() && u.compare(u.size() - t.size(), t.size(), t) == 0;
        case FilterKind::greaterThan:
            return compare(cell, f.text) > 0;
        case FilterKind::greaterOrEqual:
            return compare(cell, f.text) >= 0;
        case FilterKind::lessThan:
            return compare(cell, f.text) < 0;
        case FilterKind::lessOrEqual:
            return compare(cell, f.text) <= 0;
        case FilterKind::commaSeparatedContains: {
            std::size_t pos = 0;
            // One matching part is enough: "C9, 1A3" passes a cell with either text. The loop ends
            // at the last part, where no further comma is found.
            while (pos <= t.size()) {
                const std::size_t comma = t.find(',', pos);
                std::string part =
                    t.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
                // "C9, 1A3" as typed: the blanks after a comma are not part of the text.
                part.erase(0, part.find_first_not_of(' '));
                // For a part of blanks the erase before has already removed everything;
                // find_last_not_of then returns npos, npos + 1 is 0, and this erase is harmless.
                part.erase(part.find_last_not_of(' ') + 1);
                // An empty part (a trailing comma) would match every cell.
                if (!part.empty() && u.find(part) != std::string::npos) return true;
                if (comma == std::string::npos) break;
                pos = comma + 1;
            }
            return false;
        }
        case FilterKind::emptyContents:
            break;
    }
    return true;
}

TraceGridView::TraceGridView() = default;

void TraceGridView::setFilter(GridColumnId column, ColumnFilterSpec filter) {
    // The enumeration value is the array index here, in filter and in rowPasses, so the column ids
    // have to stay below kGridColumnCount.
    filters_[static_cast<std::size_t>(column)] = std::move(filter);
}

const ColumnFilterSpec& TraceGridView::filter(GridColumnId column) const {
    return filters_[static_cast<std::size_t>(column)];
}

bool TraceGridView::anyFilter() const {
    return std::any_of(filters_.begin(), filters_.end(),
                       [](const ColumnFilterSpec& f) { return f.active(); });
}

void TraceGridView::clearFilters() { filters_ = {}; }

// Filters of different columns are combined with "and"; the first one that fails decides.
bool TraceGridView::rowPasses(const GridRow& row) const {
    for (std::size_t c = 0; c < kGridColumnCount; ++c)
        if (filters_[c].active() &&
            !filterMatches(filters_[c], cellText(row, static_cast<GridColumnId>(c))))
            return false;
    return true;
}

void TraceGridView::setSort(GridColumnId column, bool sorted, bool ascending) {
    sortColumn_ = column;
    sorted_ = sorted;
    ascending_ = ascending;
}

// Refills order_ with the positions of the entries that pass, sorted when both the caller and the
// stored setting ask for it. The grid itself is left untouched.
void TraceGridView::rebuild(const std::vector<TraceEntry>& grid, const trace::RowOptions& options,
                            bool sortHere) {
    order_.clear();
    const bool filtering = anyFilter();
    const bool sorting = sortHere && sorted_;
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        // With nothing to filter or sort, the positions are taken as they are and no cell text is
        // built.
        if (!filtering && !sorting) {
            order_.push_back(i);
            continue;
        }
        const GridRow row = gridRow(grid[i], options);
        if (filtering && !rowPasses(row)) continue;
        order_.push_back(i);
        // Filled in step with order_, so keys[k] belongs to order_[k]. The marks go first, or
        // highlighted cells would sort by their asterisks.
        if (sorting) keys.push_back(withoutMarks(cellText(row, sortColumn_)));
    }
    if (sorting) {
        // The sort runs over indices into keys and leaves order_ alone until it is done: keys B,
        // A, C give byKey 1, 0, 2, and the positions are then picked in that order. Equal keys
        // keep their grid order in both directions, because neither comparison holds for them.
        std::vector<std::size_t> byKey(order_.size());
        for (std::size_t k = 0; k < byKey.size(); ++k) byKey[k] = k;
        std::stable_sort(byKey.begin(), byKey.end(), [&](std::size_t a, std::size_t b) {
            const int c = compare(keys[a], keys[b]);
            return ascending_ ? c < 0 : c > 0;
        });
        std::vector<std::size_t> sortedOrder(order_.size());
        for (std::size_t k = 0; k < byKey.size(); ++k) sortedOrder[k] = order_[byKey[k]];
        order_ = std::move(sortedOrder);
    }
    // The new list may be shorter than the page in view, so the page is clamped again.
    setPage(page_);
}

// Rounds up and gives at least one page, which lets setPage subtract 1 even for an empty list. If
// a page held 100 rows, 101 rows would make (101 + 99) / 100 = 2 pages.
std::size_t TraceGridView::pageCount() const {
    return std::max<std::size_t>(1, (order_.size() + kGridPageRows - 1) / kGridPageRows);
}

void TraceGridView::setPage(std::size_t page) { page_ = std::min(page, pageCount() - 1); }

// The last page may be partly filled; an empty list gives 0.
std::size_t TraceGridView::pageRows() const {
    const std::size_t begin = pageBegin();
    return begin >= order_.size() ? 0 : std::min(kGridPageRows, order_.size() - begin);
}

}  // namespace brenox::live
