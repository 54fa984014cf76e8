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
    while (p != end &&
           (p = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)))) !=
               nullptr) {
        odd = !odd;
        ++p;
    }
    return odd;
}

DbcLines::DbcLines(std::string_view text, bool isFile)
    : DbcLines(text, isFile, isFile && text.find('\r') != text.npos) {}

namespace {

// The longest keyword told apart; a longer word is none.
constexpr std::size_t kLongestKeyword = 12;

DbcKeyword keywordOf(const char* w, std::size_t n) {
    using K = DbcKeyword;
    auto is = [w](const char* keyword, std::size_t size) {
        return std::memcmp(w, keyword, size) == 0;
    };
    switch (n) {
        case 3:
            if (is("SG_", 3)) return K::signal;
            if (is("BO_", 3)) return K::message;
            if (is("BA_", 3)) return K::attribute;
            if (is("CM_", 3)) return K::comment;
            if (is("BU_", 3)) return K::nodes;
            if (is("EV_", 3)) return K::environment;
            return K::none;
        case 4:
            return is("VAL_", 4) ? K::values : K::none;
        case 7:
            if (is("BA_DEF_", 7)) return K::attributeDef;
            return is("VERSION", 7) ? K::version : K::none;
        case 9:
            return is("BO_TX_BU_", 9) ? K::transmitters : K::none;
        case 10:
            if (is("VAL_TABLE_", 10)) return K::valueTableDef;
            return is("SIG_GROUP_", 10) ? K::signalGroup : K::none;
        case 11:
            if (is("BA_DEF_DEF_", 11)) return K::attributeDefault;
            return is("SG_MUL_VAL_", 11) ? K::muxValues : K::none;
        case 12:
            return is("SIG_VALTYPE_", 12) ? K::valueType : K::none;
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
    bool plain = true;
    for (; p != end && (*p == ' ' || *p == '\t' || *p == '\r'); ++p) plain = plain && *p != '\r';
    st.lead = static_cast<std::size_t>(p - begin);
    st.plainLead = plain;
    st.text = std::string_view(p, static_cast<std::size_t>(end - p));
    // Keywords are capitals and underscores: the run of them is the word. Every keyword starts
    // with one of these letters.
    st.keyword = DbcKeyword::none;
    st.after = '\n';
    if (p != end && (*p == 'S' || *p == 'B' || *p == 'C' || *p == 'V' || *p == 'E')) {
        const char* w = p;
        const char* const limit = end - p > static_cast<std::ptrdiff_t>(kLongestKeyword)
                                      ? p + kLongestKeyword + 1
                                      : end;
        while (w != limit && ((*w >= 'A' && *w <= 'Z') || *w == '_')) ++w;
        const auto n = static_cast<std::size_t>(w - p);
        if (n <= kLongestKeyword) st.keyword = keywordOf(p, n);
        if (w != end) st.after = *w;
    }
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
