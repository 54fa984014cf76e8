#include "dbc_scanner.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace brenox::db {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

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

const char* dbcLineEnd(const char* from, const char* end, bool cr) {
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

DbcLines::DbcLines(std::string_view text, bool isFile)
    : DbcLines(text, isFile, isFile && text.find('\r') != text.npos) {}

DbcLines::DbcLines(std::string_view text, bool isFile, bool lineEndCr)
    : text_(text), isFile_(isFile), lineEndCr_(lineEndCr) {}

const char* DbcLines::endOfLine(const char* from) const {
    return dbcLineEnd(from, text_.data() + text_.size(), lineEndCr_);
}

bool DbcLines::next(std::string_view& line) {
    if (done_) return false;
    const std::size_t size = text_.size();
    if (isFile_ && pos_ >= size) {  // a final line end opens no further line
        done_ = true;
        return false;
    }
    const std::size_t end = static_cast<std::size_t>(endOfLine(text_.data() + pos_) - text_.data());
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

namespace {

// The longest keyword told apart; a longer word is none.
constexpr std::size_t kLongestKeyword = 12;

DbcKeyword keywordOf(std::string_view w) {
    using K = DbcKeyword;
    switch (w.front()) {
        case 'B':
            if (w == "BO_") return K::message;
            if (w == "BA_") return K::attribute;
            if (w == "BU_") return K::nodes;
            if (w == "BA_DEF_") return K::attributeDef;
            if (w == "BA_DEF_DEF_") return K::attributeDefault;
            if (w == "BO_TX_BU_") return K::transmitters;
            return K::none;
        case 'S':
            if (w == "SG_") return K::signal;
            if (w == "SIG_VALTYPE_") return K::valueType;
            if (w == "SG_MUL_VAL_") return K::muxValues;
            if (w == "SIG_GROUP_") return K::signalGroup;
            return K::none;
        case 'C':
            return w == "CM_" ? K::comment : K::none;
        case 'V':
            if (w == "VAL_") return K::values;
            if (w == "VAL_TABLE_") return K::valueTableDef;
            if (w == "VERSION") return K::version;
            return K::none;
        case 'E':
            return w == "EV_" ? K::environment : K::none;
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
    std::size_t lead = 0;
    bool plain = true;
    for (; lead < line.size(); ++lead) {
        const char c = line[lead];
        if (c == '\r')
            plain = false;
        else if (c != ' ' && c != '\t')
            break;
    }
    st.lead = lead;
    st.plainLead = plain;
    st.text = line.substr(lead);
    const std::string_view t = st.text;
    st.keyword = DbcKeyword::none;
    st.after = '\n';
    if (!t.empty()) {
        const std::size_t limit = std::min(t.size(), kLongestKeyword + 1);
        std::size_t n = 0;
        while (n < limit && !isSpace(t[n]) && t[n] != ':') ++n;
        if (n > 0 && n <= kLongestKeyword) {
            st.keyword = keywordOf(t.substr(0, n));
            if (n < t.size()) st.after = t[n];
        }
    }
    if (!joinTexts_ || st.is(DbcKeyword::message, ' ') ||
        (st.keyword == DbcKeyword::signal && (st.after == ' ' || st.after == '\t')) ||
        !oddQuotes(t))
        return true;
    const char* end = t.data() + t.size();
    for (bool odd = true; odd && lines_.next(line);) {
        odd = odd != oddQuotes(line);
        end = line.data() + line.size();
    }
    st.text = std::string_view(t.data(), static_cast<std::size_t>(end - t.data()));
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
