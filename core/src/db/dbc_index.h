#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Internal to the DBC parser: the source read once, and what the parse steps look up, indexed by
// message identifier and signal name so that a parse costs time linear in the text.
namespace brenox::db {

// Blanks, tabs and line ends, as a trim removes them.
bool isSpace(char c);
std::string_view trim(std::string_view s);
std::optional<std::int64_t> parseInteger(std::string_view text);
bool isNumber(std::string_view text);
// Split at every single blank; empty pieces are kept.
std::vector<std::string_view> splitBlank(std::string_view s);
std::string removeAll(std::string_view s, std::string_view what);
// Upper-case hexadecimal digits, "-" before a negative value.
std::string hexUpper(std::int64_t v);

// The pairs of a value table ("<number> \"<text>\" ... ;") in line order. False when a pair is
// broken.
using ValuePairs = std::vector<std::pair<std::string_view, std::string_view>>;
bool readValuePairs(std::string_view table, ValuePairs& pairs);
// As the table's map keeps them: sorted by number text, a repeated number with its first text.
void sortValuePairs(ValuePairs& pairs);

// The DBC text split into lines over one buffer.
std::vector<std::string_view> splitLines(std::string_view text, bool isFile);

// First line of each kind per signal: the text after the signal name of its "GenSigStartValue"
// line, its "CM_ SG_" comment line and its "VAL_" table line.
struct DbcSignalLines {
    std::optional<std::string_view> startValue;
    std::optional<std::size_t> comment;
    std::optional<std::size_t> values;
};

class DbcIndex {
public:
    // Reads the file (isFile) or copies the text; a file that cannot be read gives no lines and
    // a console line.
    DbcIndex(std::string_view source, bool isFile);

    const std::vector<std::string_view>& lines() const { return lines_; }
    // The text the lines and everything found point into; the index is of no use after this.
    std::unique_ptr<const std::string> releaseText() { return std::move(text_); }

    // Text after `BA_ "<name>"` of the first line that starts with it.
    std::optional<std::string_view> networkAttribute(std::string_view name) const;
    // "BA_ " lines that contain " BO_ <idText> ", in file order.
    const std::vector<std::size_t>& messageAttributeLines(std::string_view idText) const;
    using SignalLines = DbcSignalLines;
    // How many "VAL_" lines name a signal: the most value tables a parse can keep.
    std::size_t valueTableCount() const;
    // Absent when the signal of that message has none of them. Cheapest when the signals of
    // one message are looked up one after another.
    std::optional<SignalLines> signal(std::int64_t rawId, std::string_view name) const;

private:
    void build();

    // One "GenSigStartValue", "CM_ SG_" or "VAL_" line, sorted by (id, name, line): the lines of
    // one message lie together, which keeps its lookups in a few cache lines.
    enum class Kind : std::uint8_t { startValue, comment, values };
    struct SignalEntry {
        std::int64_t id;
        std::string_view name;
        std::size_t line;
        Kind kind;
    };

    std::unique_ptr<std::string> text_ = std::make_unique<std::string>();
    std::vector<std::string_view> lines_;
    std::optional<std::string_view> busType_, baudrate_;
    std::unordered_map<std::string_view, std::vector<std::size_t>> messageAttributes_;
    std::vector<SignalEntry> signals_;
    // The entries of the identifier looked up last.
    mutable std::int64_t lastId_ = 0;
    mutable std::size_t lastBegin_ = 0, lastEnd_ = 0;
    mutable bool haveLast_ = false;
};

}  // namespace brenox::db
