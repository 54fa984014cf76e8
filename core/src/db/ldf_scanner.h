#pragma once

// Internal to the LDF readers: the text cut into lines for the LIN configuration and into tokens
// for the physical values, with the sections of each. Both cut lines alike: at "\n", "\r\n" or
// "\r".

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenox::db::ldf {

// The lines of a text one after another, without a list of them. A final line end opens one
// more, empty line.
class LdfLines {
public:
    explicit LdfLines(std::string_view text) : text_(text) {}
    // The next line; false after the last.
    bool next(std::string_view& line);
    // The next line that holds more than blanks and is no comment line ("//" or "/*" first).
    bool nextContent(std::string_view& line);
    // One-based number of the line last returned.
    std::size_t number() const { return number_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t number_ = 0;
    bool done_ = false;
};

// First index >= from of a line starting (column 0) with `keyword`, or lines.size().
std::size_t findSection(const std::vector<std::string>& lines, std::string_view keyword,
                        std::size_t from = 0);
// Index of the first line >= from that starts with "}" in column 0, or lines.size().
std::size_t sectionEnd(const std::vector<std::string>& lines, std::size_t from);

// The tokens of a text: words and numbers, quoted texts (kept with their quotes) and the
// punctuation "{}:;,=" one character each. Comments are dropped; a "//" comment ends with its
// line.
class LdfTokens {
public:
    explicit LdfTokens(std::string_view text);

    std::size_t size() const { return tok_.size(); }
    std::string_view operator[](std::size_t i) const { return tok_[i]; }

    // The body of a section, "<name> { ... }" outside any block: its tokens from after "{" to
    // before the "}" that closes it (or to the end of the text).
    struct Section {
        std::size_t begin = 0, end = 0;
    };
    std::optional<Section> section(std::string_view name) const;
    // Index after the block that opens at [i] == "{", at most `end`.
    std::size_t skipBlock(std::size_t i, std::size_t end) const;

private:
    std::vector<std::string_view> tok_;
};

}  // namespace brenox::db::ldf
