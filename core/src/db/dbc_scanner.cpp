#include "dbc_scanner.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace brenox::db {

// Found with memchr: counted a byte at a time, every attribute and comment line of a large file
// took longer than reading its signals.
bool oddQuotes(std::string_view s) {
    bool odd = false;
    const char* p = s.data();
    const char* const end = p + s.size();
    while (p != end && (p = static_cast<const char*>(
                            std::memchr(p, '"', static_cast<std::size_t>(end - p)))) != nullptr) {
        odd = !odd;
        ++p;
    }
    return odd;
}

DbcLines::DbcLines(std::string_view text, bool isFile)
    : DbcLines(text, isFile, isFile && text.find('\r') != text.npos) {}

namespace {

bool isWordChar(char c) { return (c >= 'A' && c <= 'Z') || c == '_'; }

// Keywords are capitals and underscores: the line starts with `keyword` when the run of them
// there is the keyword. Sets `after` to what follows it.
template <std::size_t N>
[[gnu::always_inline]] inline bool startsWithKeyword(const char* p, const char* end,
                                                     const char (&keyword)[N], char& after) {
    constexpr std::size_t n = N - 1;
    if (static_cast<std::size_t>(end - p) < n || std::memcmp(p, keyword, n) != 0) return false;
    if (p + n == end) {
        after = '\n';
        return true;
    }
    if (isWordChar(p[n])) return false;
    after = p[n];
    return true;
}

// Every keyword starts with B, C, E, S or V; the common ones are tried first.
DbcKeyword keywordAt(const char* p, const char* end, char& after) {
    using K = DbcKeyword;
    switch (*p) {
        case 'S':
            if (startsWithKeyword(p, end, "SG_", after)) return K::signal;
            if (startsWithKeyword(p, end, "SIG_VALTYPE_", after)) return K::valueType;
            if (startsWithKeyword(p, end, "SG_MUL_VAL_", after)) return K::muxValues;
            if (startsWithKeyword(p, end, "SIG_GROUP_", after)) return K::signalGroup;
            return K::none;
        case 'B':
            if (startsWithKeyword(p, end, "BA_", after)) return K::attribute;
            if (startsWithKeyword(p, end, "BO_", after)) return K::message;
            if (startsWithKeyword(p, end, "BU_", after)) return K::nodes;
            if (startsWithKeyword(p, end, "BA_DEF_", after)) return K::attributeDef;
            if (startsWithKeyword(p, end, "BA_DEF_DEF_", after)) return K::attributeDefault;
            if (startsWithKeyword(p, end, "BO_TX_BU_", after)) return K::transmitters;
            return K::none;
        case 'C':
            return startsWithKeyword(p, end, "CM_", after) ? K::comment : K::none;
        case 'V':
            if (startsWithKeyword(p, end, "VAL_", after)) return K::values;
            if (startsWithKeyword(p, end, "VAL_TABLE_", after)) return K::valueTableDef;
            return startsWithKeyword(p, end, "VERSION", after) ? K::version : K::none;
        case 'E':
            return startsWithKeyword(p, end, "EV_", after) ? K::environment : K::none;
        default:
            return K::none;
    }
}

}  // namespace

bool DbcScanner::next(DbcStatement& st) {
    std::string_view line;
    if (!lines_.next(line)) return false;
    st.line = line;
    st.number = lines_.number();
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* p = begin;
    while (p != end && (*p == ' ' || *p == '\t')) ++p;
    bool plain = true;
    if (p != end && *p == '\r') {
        plain = false;
        while (p != end && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
    }
    st.lead = static_cast<std::size_t>(p - begin);
    st.plainLead = plain;
    st.text = std::string_view(p, static_cast<std::size_t>(end - p));
    st.after = '\n';
    st.keyword = p != end ? keywordAt(p, end, st.after) : DbcKeyword::none;
    if (!joinTexts_ || st.is(DbcKeyword::message, ' ') ||
        (st.keyword == DbcKeyword::signal && (st.after == ' ' || st.after == '\t')) ||
        !oddQuotes(st.text))
        return true;
    const char* last = end;
    for (bool odd = true; odd && lines_.next(line);) {
        odd = odd != oddQuotes(line);
        last = line.data() + line.size();
    }
    st.text = std::string_view(p, static_cast<std::size_t>(last - p));
    return true;
}

bool forEachFileStatement(const std::filesystem::path& path,
                          const std::function<void(const DbcStatement& st)>& visit) {
    std::error_code ec;
    // A folder opens as a stream on Linux and reads as empty: not a file.
    if (std::filesystem::is_directory(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    constexpr std::size_t kPiece = 256 * 1024;
    std::string buffer;  // the lines not yet complete, then the piece read
    DbcStatement st;
    for (;;) {
        const std::size_t kept = buffer.size();
        buffer.resize(kept + kPiece);
        in.read(buffer.data() + kept, static_cast<std::streamsize>(kPiece));
        buffer.resize(kept + static_cast<std::size_t>(in.gcount()));
        if (in.bad()) return false;
        if (buffer.size() == kept) break;
        // Up to the last line end of the new piece; a "\r" at its very end may be the first
        // half of "\r\n" and waits for the next piece.
        std::size_t cut = buffer.size();
        while (cut > kept && buffer[cut - 1] != '\n' && buffer[cut - 1] != '\r') --cut;
        if (cut == buffer.size() && buffer.back() == '\r')
            for (--cut; cut > kept && buffer[cut - 1] != '\n' && buffer[cut - 1] != '\r';) --cut;
        if (cut == kept) continue;
        for (DbcScanner scan(std::string_view(buffer).substr(0, cut), true); scan.next(st);)
            visit(st);
        buffer.erase(0, cut);
    }
    for (DbcScanner scan(buffer, true); scan.next(st);) visit(st);
    return true;
}

}  // namespace brenox::db
