/*
 * Cuts LDF text in two independent ways: LdfLines walks it line by line on demand, while LdfTokens
 * breaks it all into tokens when constructed. Both hand out string_views into the caller's text
 * and copy nothing, so that text must outlive the scanner and whatever it returned. The section
 * helpers find a block by keyword, over a list of lines or over the tokens, and treat a block that
 * is never closed as running to the end.
 */
#include "ldf_scanner.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace brenox::db::ldf {

namespace {

bool isBlankChar(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool startsWithText(std::string_view s, std::string_view prefix) {
    // substr clamps its length, so a text shorter than the prefix compares unequal instead of
    // being read past its end.
    return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

// The last line is known by its end being the end of the text, which sets done_. An empty text
// therefore still yields one empty line before false.
bool LdfLines::next(std::string_view& line) {
    if (done_) return false;
    std::size_t end = text_.find_first_of("\r\n", pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    ++number_;
    if (end == text_.size()) {
        done_ = true;
    } else {
        // "\r\n" counts as one line end: in "a\r\nb" the line ends at 1 and pos_ moves to 3.
        // Stepping by 1 would report an extra empty line and put number_ off.
        pos_ = end +
               ((text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n') ? 2 : 1);
    }
    return true;
}

bool LdfLines::nextContent(std::string_view& line) {
    // Skipped lines go through next too, so number() still counts them. The line is handed out
    // with its leading blanks.
    while (next(line)) {
        std::size_t b = 0;
        while (b < line.size() && isBlankChar(line[b])) ++b;
        const std::string_view rest = line.substr(b);
        if (!rest.empty() && !startsWithText(rest, "/*") && !startsWithText(rest, "//"))
            return true;
    }
    return false;
}

std::size_t findSection(const std::vector<std::string>& lines, std::string_view keyword,
                        std::size_t from) {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (startsWithText(lines[i], keyword)) return i;
    return lines.size();
}

std::size_t sectionEnd(const std::vector<std::string>& lines, std::size_t from) {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (startsWithText(lines[i], "}")) return i;
    return lines.size();
}

namespace {

// What a character is to the tokens: part of a word, a blank, punctuation or the start of
// something else; a table, not a search of a list per character.
enum class CharKind : std::uint8_t { word, blank, punctuation, quote, slash };

constexpr std::array<CharKind, 256> kCharKinds = [] {
    // Value initialization makes each entry zero, which is CharKind::word because that enumerator
    // comes first. Reordering the enum would change the kind of the characters not listed below.
    std::array<CharKind, 256> kinds{};
    for (unsigned char c : std::string_view(" \t\r\n")) kinds[c] = CharKind::blank;
    for (unsigned char c : std::string_view("{}:;,=")) kinds[c] = CharKind::punctuation;
    kinds['"'] = CharKind::quote;
    kinds['/'] = CharKind::slash;
    return kinds;
}();

// The cast matters for bytes from 0x80 up: where char is signed they would index below the table.
CharKind kindOf(char c) { return kCharKinds[static_cast<unsigned char>(c)]; }

// Where the line from `from` ends, as LdfLines cuts lines: at the first "\r" or "\n".
std::size_t lineEnd(std::string_view t, std::size_t from) {
    const char* const begin = t.data() + from;
    const auto n = t.size() - from;
    const auto* nl = static_cast<const char*>(std::memchr(begin, '\n', n));
    const std::size_t upTo = nl == nullptr ? n : static_cast<std::size_t>(nl - begin);
    // The search for "\r" stops at the "\n" already found, so the nearer of the two wins and the
    // rest of the text is not scanned again.
    const auto* cr = static_cast<const char*>(std::memchr(begin, '\r', upTo));
    return from + (cr == nullptr ? upTo : static_cast<std::size_t>(cr - begin));
}

}  // namespace

LdfTokens::LdfTokens(std::string_view t) {
    tok_.reserve(t.size() / 4);
    std::size_t i = 0;
    while (i < t.size()) {
        const char c = t[i];
        switch (kindOf(c)) {
            case CharKind::blank:
                ++i;
                continue;
            case CharKind::punctuation:
                tok_.push_back(t.substr(i, 1));
                ++i;
                continue;
            case CharKind::quote: {
                std::size_t close = t.find('"', i + 1);
                // An unclosed quote takes the rest of the text as one token, and i then lands on
                // t.size(), which ends the loop.
                if (close == t.npos) close = t.size() - 1;
                tok_.push_back(t.substr(i, close + 1 - i));
                i = close + 1;
                continue;
            }
            case CharKind::slash:
                if (i + 1 < t.size() && t[i + 1] == '/') {
                    // To the line end as LdfLines cuts lines: a file with "\r" line ends must not
                    // lose everything after its first comment.
                    i = lineEnd(t, i);
                    continue;
                }
                if (i + 1 < t.size() && t[i + 1] == '*') {
                    i = t.find("*/", i + 2);
                    i = i == t.npos ? t.size() : i + 2;
                    continue;
                }
                break;  // a lone "/" starts a word
            case CharKind::word:
                break;
        }
        const std::size_t b = i;
        // The first character is taken untested, so a lone "/" also moves the scan on. Later
        // slashes stay in the word: "km/h" is one token.
        ++i;
        while (i < t.size() && (kindOf(t[i]) == CharKind::word || kindOf(t[i]) == CharKind::slash))
            ++i;
        tok_.push_back(t.substr(b, i - b));
    }
}

std::optional<LdfTokens::Section> LdfTokens::section(std::string_view name) const {
    const auto& tok = tok_;
    int depth = 0;
    for (std::size_t i = 0; i + 1 < tok.size(); ++i) {
        if (tok[i] == "{") ++depth;
        if (tok[i] == "}") --depth;
        // The depth test passes over the same name inside another block. For the tokens Nodes {
        // Master : M ; } the name is at 0 and the result is begin 2, end 6.
        if (depth != 0 || tok[i] != name || tok[i + 1] != "{") continue;
        int d = 0;
        for (std::size_t j = i + 1; j < tok.size(); ++j) {
            if (tok[j] == "{") ++d;
            if (tok[j] == "}" && --d == 0) return Section{i + 2, j};
        }
        return Section{i + 2, tok.size()};
    }
    return std::nullopt;
}

// Counting starts at the opening brace itself, so nested blocks are passed over whole. A block not
// closed before end gives end.
std::size_t LdfTokens::skipBlock(std::size_t i, std::size_t end) const {
    int d = 0;
    for (; i < end; ++i) {
        if (tok_[i] == "{") ++d;
        if (tok_[i] == "}" && --d == 0) return i + 1;
    }
    return end;
}

}  // namespace brenox::db::ldf
