#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dbc_scanner.h"
#include "large_buffer.h"

// Internal to the DBC parser: the source read once, and what the parse steps look up, indexed by
// message identifier and signal name so that a parse costs time linear in the text.
namespace brenox::db {

std::string_view trim(std::string_view s);
std::optional<std::int64_t> parseInteger(std::string_view text);
bool isNumber(std::string_view text);
// Split at every single blank; empty pieces are kept.
std::vector<std::string_view> splitBlank(std::string_view s);
std::string removeAll(std::string_view s, std::string_view what);
// removeAll in place.
void eraseAll(std::string& s, std::string_view what);
// Upper-case hexadecimal digits, "-" before a negative value.
std::string hexUpper(std::int64_t v);

// The pairs of a value table ("<number> \"<text>\" ... ;") in line order. False when a pair is
// broken.
using ValuePairs = std::vector<std::pair<std::string_view, std::string_view>>;
bool readValuePairs(std::string_view table, ValuePairs& pairs);
// As the table's map keeps them: sorted by number text, a repeated number with its first text.
void sortValuePairs(ValuePairs& pairs);

// First line of each kind per signal, each to its end: of its "GenSigStartValue" line and its
// "VAL_" line the text after the signal name, of its "CM_ SG_" line the text from the name on
// (nothing before the name holds a quote).
struct DbcSignalLines {
    std::optional<std::string_view> startValue;
    std::optional<std::string_view> comment;
    std::optional<std::string_view> values;
};

class DbcIndex {
public:
    // Reads the file (isFile) or copies the text; a file that cannot be read throws.
    DbcIndex(std::string_view source, bool isFile);

    // The statements of the text, line by line, from the first.
    DbcScanner statements() const { return DbcScanner(text_->view(), isFile_, lineEndCr_); }
    std::size_t textSize() const { return text_->view().size(); }
    // The text the lines and everything found point into; the index is of no use after this.
    std::unique_ptr<const LargeText> releaseText() { return std::move(text_); }

    // Where each line that starts with "BO_ " starts, and its zero-based number.
    struct LineStart {
        std::size_t offset;
        std::size_t number;
    };
    const std::vector<LineStart>& messageLines() const { return messageLines_; }

    // Text after `BA_ "<name>"` of the first line that starts with it.
    std::optional<std::string_view> networkAttribute(std::string_view name) const;
    // "BA_ " lines that contain " BO_ <idText> ", in file order.
    const std::vector<std::string_view>& messageAttributeLines(std::string_view idText) const;
    using SignalLines = DbcSignalLines;
    // How many "VAL_" lines name a signal: the most value tables a parse can keep.
    std::size_t valueTableCount() const { return valueTables_; }
    // Absent when the signal of that message has none of them. Cheapest when the signals of
    // one message are looked up one after another.
    std::optional<SignalLines> signal(std::int64_t rawId, std::string_view name) const;

private:
    void build();

    // One "GenSigStartValue", "CM_ SG_" or "VAL_" line of a signal, by where its signal name
    // starts. Sorted by key and then by position, which is file order: the lines of one message
    // lie together and a signal's lines of one kind come first to last. The key holds the
    // 32-bit message identifier, a hash of the signal name and the kind; the name itself is read
    // again when the hash matches, which keeps an entry at 16 bytes.
    enum class Kind : std::uint8_t { startValue, comment, values };
    struct SignalEntry {
        std::uint64_t key;
        const char* name;
    };
    static std::uint64_t keyOf(std::uint32_t id, std::string_view name, Kind kind);
    // The signal name that starts at `name`: up to a blank (or, after a start value's, ";").
    std::string_view nameAt(Kind kind, const char* name) const;

    std::unique_ptr<LargeText> text_ = std::make_unique<LargeText>();
    const char* textEnd_ = nullptr;
    bool isFile_;
    bool lineEndCr_ = false;
    std::optional<std::string_view> busType_, baudrate_;
    std::vector<LineStart> messageLines_;
    std::unordered_map<std::string_view, std::vector<std::string_view>> messageAttributes_;
    LargeBuffer signalMemory_;
    std::span<SignalEntry> signals_;
    std::size_t valueTables_ = 0;
    // The entries of the identifier looked up last.
    mutable std::int64_t lastId_ = 0;
    mutable std::size_t lastBegin_ = 0, lastEnd_ = 0;
    mutable bool haveLast_ = false;
};

}  // namespace brenox::db
