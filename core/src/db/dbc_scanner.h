#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// Internal to the DBC readers: the text cut into lines and statements, once for the raw layout and
// once for the physical values. Each reader then applies its own rules to the statements.
namespace brenox::db {

// Where the line from `from` ends: at the first "\n", or also at a "\r" when cr is set.
inline const char* dbcLineEnd(const char* from, const char* end, bool cr) {
    // An empty text has no buffer: memchr must not see its null pointer.
    if (from == end) return end;
    const auto* nl =
        static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from)));
    if (nl == nullptr) nl = end;
    if (!cr) return nl;
    const auto* r =
        static_cast<const char*>(std::memchr(from, '\r', static_cast<std::size_t>(nl - from)));
    return r == nullptr ? nl : r;
}

// The lines of a DBC text one after another, without a list of them. A file (isFile) ends a
// line at "\n", "\r\n" or "\r" and a final line end opens no further line; a text given as it
// is ends a line at every "\n" only.
class DbcLines {
public:
    DbcLines(std::string_view text, bool isFile);
    // The same when the text is known to hold a "\r" (lineEndCr) or not.
    DbcLines(std::string_view text, bool isFile, bool lineEndCr)
        : text_(text), isFile_(isFile), lineEndCr_(lineEndCr) {}
    // The next line; false after the last.
    bool next(std::string_view& line) {
        if (done_) return false;
        const std::size_t size = text_.size();
        if (isFile_ && pos_ >= size) {  // a final line end opens no further line
            done_ = true;
            return false;
        }
        const auto end = static_cast<std::size_t>(endOfLine(text_.data() + pos_) - text_.data());
        line = text_.substr(pos_, end - pos_);
        ++number_;
        if (end == size) {
            done_ = true;
        } else {
            pos_ = end + 1;
            if (text_[end] == '\r' && pos_ < size && text_[pos_] == '\n') ++pos_;
        }
        return true;
    }
    // Zero-based number of the line last returned.
    std::size_t number() const { return number_ - 1; }
    // Where the line after the one last returned starts.
    std::size_t offset() const { return pos_; }
    // Goes on from the line that starts at `offset` and has the zero-based `number`.
    void seek(std::size_t offset, std::size_t number) {
        pos_ = offset;
        number_ = number;
        done_ = false;
    }
    // Where the line that starts at `from` ends (before its line end).
    const char* endOfLine(const char* from) const {
        return dbcLineEnd(from, text_.data() + text_.size(), lineEndCr_);
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t number_ = 0;
    bool isFile_;
    bool lineEndCr_ = false;  // a "\r" ends lines too
    bool done_ = false;
};

// The word a statement starts with.
enum class DbcKeyword : std::uint8_t {
    none,              // a blank line, or a word that is no keyword
    version,           // VERSION
    nodes,             // BU_
    valueTableDef,     // VAL_TABLE_
    message,           // BO_
    signal,            // SG_
    transmitters,      // BO_TX_BU_
    environment,       // EV_
    comment,           // CM_
    attributeDef,      // BA_DEF_
    attributeDefault,  // BA_DEF_DEF_
    attribute,         // BA_
    values,            // VAL_
    valueType,         // SIG_VALTYPE_
    muxValues,         // SG_MUL_VAL_
    signalGroup,       // SIG_GROUP_
};

// One statement: a line, or with joinTexts a line whose quotes do not close and the lines that
// close them. Views into the scanned text.
struct DbcStatement {
    std::string_view line;  // its first line, whole
    // From the keyword on: the first line without its lead, and for a joined statement on to the
    // end of its last line (the line ends between stay in it).
    std::string_view text;
    std::size_t number = 0;  // zero-based number of its first line
    std::size_t lead = 0;    // blanks, tabs and "\r" before the keyword
    bool plainLead = true;   // the lead holds blanks and tabs only
    DbcKeyword keyword = DbcKeyword::none;
    // The character after the keyword's capitals and underscores (a blank, tab, ":" ...);
    // '\n' when the line ends there.
    char after = '\n';

    bool is(DbcKeyword k, char end) const { return keyword == k && after == end; }
};

// Blanks, tabs and line ends, as a trim removes them.
inline bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
// An odd count of quotes leaves a text open.
bool oddQuotes(std::string_view s);

// The statements of a text in order, linear in its length and without allocating. Lines are cut
// as DbcLines cuts them. With joinTexts a text in quotes that runs over several lines (comments,
// value tables, attribute texts) is one statement, so that none of its lines reads as a message
// or signal; a message or signal line is always one line, whatever its quotes.
class DbcScanner {
public:
    DbcScanner(std::string_view text, bool isFile, bool lineEndCr, bool joinTexts = false)
        : lines_(text, isFile, lineEndCr), joinTexts_(joinTexts) {}
    DbcScanner(std::string_view text, bool isFile) : lines_(text, isFile), joinTexts_(false) {}

    // The next statement; false after the last.
    bool next(DbcStatement& st);
    // Goes on from the line that starts at `offset` and has the zero-based `number`.
    void seek(std::size_t offset, std::size_t number) { lines_.seek(offset, number); }
    // Where the line that starts at `from` ends (before its line end).
    const char* endOfLine(const char* from) const { return lines_.endOfLine(from); }

private:
    DbcLines lines_;
    bool joinTexts_;
};

// The statements of a file as DbcScanner cuts them (without joined texts), read piece by piece:
// a pass over a large file that needs no more than its lines. False when the file cannot be read.
bool forEachFileStatement(const std::filesystem::path& path,
                          const std::function<void(const DbcStatement& st)>& visit);

// A cursor over the tokens of one statement: words up to a blank or a stop character,
// punctuation eaten one character at a time, numbers and quoted texts.
struct DbcTokens {
    std::string_view s;
    std::size_t i = 0;

    static bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    void skip() {
        while (i < s.size() && blank(s[i])) ++i;
    }
    bool eat(char c) {
        skip();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    // Up to a blank or one of `stops`.
    std::string_view word(std::string_view stops = {}) {
        skip();
        const std::size_t b = i;
        while (i < s.size() && !blank(s[i]) && !isStop(s[i], stops)) ++i;
        return s.substr(b, i - b);
    }
    // A loop, not find(): a library call per character of every number cost more than the
    // number's conversion.
    static bool isStop(char c, std::string_view stops) {
        for (char stop : stops)
            if (c == stop) return true;
        return false;
    }
    bool number(double& v, std::string_view stops) {
        std::string_view w = word(stops);
        if (!w.empty() && w.front() == '+') w.remove_prefix(1);
        if (plainDecimal(w, v)) return true;
        auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
        return !w.empty() && ec == std::errc() && end == w.data() + w.size();
    }
    // "-12", "0.5": digits, at most one point with digits on both sides. Read as the quotient of
    // two exact doubles, which one division rounds exactly as from_chars does, at a fraction of
    // its cost; false for anything else (exponents, long mantissas, ".5"), left to from_chars.
    static bool plainDecimal(std::string_view w, double& v) {
        static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        constexpr std::uint64_t kExact = std::uint64_t(1) << 53;
        std::size_t i = 0;
        const bool negative = !w.empty() && w.front() == '-';
        if (negative) ++i;
        std::uint64_t mantissa = 0;
        std::size_t whole = 0, fraction = 0;
        for (; i < w.size() && w[i] >= '0' && w[i] <= '9'; ++i, ++whole) {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(w[i] - '0');
            if (mantissa > kExact) return false;
        }
        if (whole == 0) return false;
        if (i < w.size() && w[i] == '.') {
            for (++i; i < w.size() && w[i] >= '0' && w[i] <= '9'; ++i, ++fraction) {
                mantissa = mantissa * 10 + static_cast<std::uint64_t>(w[i] - '0');
                if (mantissa > kExact || fraction >= 22) return false;
            }
            if (fraction == 0) return false;
        }
        if (i != w.size()) return false;
        const double q = static_cast<double>(mantissa) / kPowers[fraction];
        v = negative ? -q : q;
        return true;
    }
    template <typename T>
    bool integer(T& v, std::string_view stops = {}) {
        std::string_view w = word(stops);
        auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
        return !w.empty() && ec == std::errc() && end == w.data() + w.size();
    }
    bool quoted(std::string& out) {
        skip();
        if (i >= s.size() || s[i] != '"') return false;
        const std::size_t close = s.find('"', i + 1);
        if (close == s.npos) return false;
        out.assign(s.substr(i + 1, close - i - 1));
        i = close + 1;
        return true;
    }
};

}  // namespace brenox::db
