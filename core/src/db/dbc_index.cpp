/*
 * Goes through a DBC text once and indexes its lines, so that the lines of a message or signal are
 * found without searching the text again. The constructor loads the text and runs build, which
 * collects message positions, network attributes, attribute lines by message identifier and a
 * sorted array of signal entries. Lookups return views into the text held by the index, so they
 * must not outlive it. signal also remembers the range of the last identifier although it is
 * const, so threads sharing an index need a lock. The free functions at the top are the text and
 * number helpers for this work.
 */
#include "dbc_index.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <stdexcept>

#include "brenox/util/atomic_file.h"
#include "brenox/util/console.h"

namespace brenox::db {

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Accepts blanks around the number and one leading plus sign, so " +42 " gives 42. The text must
// be used up entirely: "12a", an empty text and a value beyond 64 bits give no result.
std::optional<std::int64_t> parseInteger(std::string_view text) {
    text = trim(text);
    // from_chars does not take a plus sign, so it is removed first; a second one is refused below.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

namespace {

// "-12", "0.5", "-.25", "3.": the decimals a database mostly holds, which are numbers without
// converting them. Short, so that no run of digits can leave a double's range.
bool isPlainDecimal(std::string_view t) {
    if (t.size() > 40) return false;
    std::size_t i = !t.empty() && t.front() == '-' ? 1 : 0;
    std::size_t digits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // A sign or point alone is not a number; at least one digit is needed.
    return digits > 0;
}

}  // namespace

bool isNumber(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return false;
    if (isPlainDecimal(text)) return true;
    // Reached by exponents such as "1e5", by longer texts and by text that is no number. A value
    // outside the range of a double is refused through the error code.
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && end == text.data() + text.size();
}

// Splits at each single blank and keeps empty pieces: "a  b" with two blanks gives "a", "" and
// "b", and an empty text gives one empty piece. Callers that count positions depend on this;
// firstTokens is the one that skips runs of whitespace.
std::vector<std::string_view> splitBlank(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t p = s.find(' ', start);
        if (p == std::string_view::npos) {
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, p - start));
        start = p + 1;
    }
}

std::string removeAll(std::string_view s, std::string_view what) {
    std::string out;
    out.reserve(s.size());
    std::size_t start = 0;
    for (;;) {
        // An empty pattern would be found at the same place again and again, so it is treated as
        // not found and the text is returned whole.
        std::size_t p = what.empty() ? std::string_view::npos : s.find(what, start);
        if (p == std::string_view::npos) {
            out.append(s.substr(start));
            return out;
        }
        out.append(s.substr(start, p - start));
        start = p + what.size();
    }
}

void eraseAll(std::string& s, std::string_view what) {
    if (what.empty()) return;
    // Compacted in place: the search runs ahead of the writing, over text not yet moved.
    std::size_t write = 0, read = 0;
    // Removing "--" from "a--b--c": the first match at 1 leaves write 1 and read 3, the second at
    // 4 moves "b" to position 1 and leaves write 2 and read 6. The tail "c" then goes to position
    // 2 and the size becomes 2 + 7 - 6 = 3.
    for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, read)) {
        // Source and target can overlap, which move allows and a plain copy does not.
        std::char_traits<char>::move(s.data() + write, s.data() + read, p - read);
        write += p - read;
        read = p + what.size();
    }
    if (read == 0) return;
    std::char_traits<char>::move(s.data() + write, s.data() + read, s.size() - read);
    s.resize(write + s.size() - read);
}

std::string hexUpper(std::int64_t v) {
    static const char* digits = "0123456789ABCDEF";
    bool negative = v < 0;
    // Negated as unsigned, because the smallest 64-bit value has no positive counterpart. -26
    // gives "-1A".
    std::uint64_t u = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    std::string out;
    // The body runs at least once, so zero becomes "0" and not an empty text.
    do {
        out.insert(out.begin(), digits[u & 0xF]);
        u >>= 4;
    } while (u);
    if (negative) out.insert(out.begin(), '-');
    return out;
}

namespace {

// Whitespace-separated tokens, at most `n`; returns how many.
std::size_t firstTokens(std::string_view s, std::string_view* out, std::size_t n) {
    std::size_t count = 0;
    std::size_t i = 0;
    while (count < n) {
        while (i < s.size() && isSpace(s[i])) ++i;
        // Whitespace at the end yields no empty token.
        if (i >= s.size()) break;
        std::size_t b = i;
        while (i < s.size() && !isSpace(s[i])) ++i;
        out[count++] = s.substr(b, i - b);
    }
    return count;
}

constexpr std::string_view kStartValuePrefix = "BA_ \"GenSigStartValue\" SG_ ";

}  // namespace

DbcIndex::DbcIndex(std::string_view source, bool isFile) : isFile_(isFile) {
    if (isFile) {
        // An unreadable source must fail the parse: an empty one would replace a good database.
        if (!text_->readFile(std::filesystem::path(std::string(source))))
            throw std::runtime_error("cannot read " + std::string(source));
    } else {
        *text_ = LargeText(source);
    }
    const std::string_view text = text_->view();
    // Must be set before build, which finds the end of names through nameAt and this pointer.
    textEnd_ = text.data() + text.size();
    lineEndCr_ = isFile && text.find('\r') != std::string_view::npos;
    build();
}

// Packs identifier, name and kind into one number: the identifier in the upper 32 bits, 30 bits of
// the name's hash below it and the kind in the lowest two. Sorting by it therefore groups the
// entries by message, then by name, then by kind. A fifth kind would not fit into its two bits.
std::uint64_t DbcIndex::keyOf(std::uint32_t id, std::string_view name, Kind kind) {
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    // Only the low bits are kept below, so the upper half is mixed into them first.
    h ^= h >> 32;
    return static_cast<std::uint64_t>(id) << 32 | (h & 0x3FFFFFFF) << 2 |
           static_cast<std::uint64_t>(kind);
}

// Entries store just where a name starts, so its end is found again here. Indexing and lookup must
// use the same rule, or stored hashes would not match; a start value's name may also end at a
// semicolon.
std::string_view DbcIndex::nameAt(Kind kind, const char* name) const {
    const char* end = name;
    while (end != textEnd_ && !isSpace(*end) && !(kind == Kind::startValue && *end == ';')) ++end;
    return {name, static_cast<std::size_t>(end - name)};
}

void DbcIndex::build() {
    const std::string_view text = text_->view();
    // Room for an entry per 64 characters to start with, doubled when full: counting the lines
    // first took as long as reading them.
    std::size_t room = text.size() / 64 + 64;
    signalMemory_ = LargeBuffer(room * sizeof(SignalEntry));
    auto* entries = reinterpret_cast<SignalEntry*>(signalMemory_.data());
    std::size_t count = 0;
    // Lines of identifiers that no message can have are left out.
    auto add = [&](std::string_view idText, Kind kind, std::string_view name) {
        auto id = parseInteger(idText);
        if (!id || *id < 0 || *id > 0xFFFFFFFFLL || name.empty()) return;
        if (count == room) {
            room *= 2;
            LargeBuffer larger(room * sizeof(SignalEntry));
            std::memcpy(larger.data(), signalMemory_.data(), count * sizeof(SignalEntry));
            signalMemory_ = std::move(larger);
            // The old buffer is gone after the move, so the pointer must be taken anew before the
            // next entry is written.
            entries = reinterpret_cast<SignalEntry*>(signalMemory_.data());
        }
        new (&entries[count++])
            SignalEntry{keyOf(static_cast<std::uint32_t>(*id), name, kind), name.data()};
        // Adds one for a value table and nothing for the other kinds. Repeated tables for the same
        // signal count again.
        valueTables_ += kind == Kind::values;
    };
    DbcStatement st;
    for (DbcScanner all = statements(); all.next(st);) {
        // Only statements at the start of their line count; the signal lines are read with
        // their message.
        if (st.lead != 0) continue;
        const std::string_view line = st.line;
        switch (st.keyword) {
            case DbcKeyword::message:
                if (st.after == ' ')
                    messageLines_.push_back(
                        {static_cast<std::size_t>(line.data() - text.data()), st.number});
                break;
            case DbcKeyword::attribute: {
                if (st.after != ' ') break;
                constexpr std::string_view kBusType = "BA_ \"BusType\"";
                constexpr std::string_view kBaudrate = "BA_ \"Baudrate\"";
                // The first line with the attribute counts; what follows the attribute name is
                // stored unparsed.
                if (!busType_ && line.substr(0, kBusType.size()) == kBusType)
                    busType_ = line.substr(kBusType.size());
                if (!baudrate_ && line.substr(0, kBaudrate.size()) == kBaudrate)
                    baudrate_ = line.substr(kBaudrate.size());
                for (std::size_t p = line.find(" BO_ "); p != std::string_view::npos;
                     p = line.find(" BO_ ", p + 1)) {
                    std::size_t idStart = p + 5;
                    std::size_t idEnd = line.find(' ', idStart);
                    if (idEnd == std::string_view::npos) break;
                    // Filed under the identifier as it is written, so messageAttributeLines must
                    // be asked with the same spelling: "0100" would not find "100".
                    auto& list = messageAttributes_[line.substr(idStart, idEnd - idStart)];
                    // A line that names the same identifier twice is listed once. Comparing with
                    // the last entry is enough, since lines arrive one after another.
                    if (list.empty() || list.back().data() != line.data()) list.push_back(line);
                }
                if (line.substr(0, kStartValuePrefix.size()) == kStartValuePrefix) {
                    std::string_view rest = line.substr(kStartValuePrefix.size());
                    std::size_t idEnd = rest.find(' ');
                    // For "BA_ "GenSigStartValue" SG_ 100 Speed 5;" the identifier is "100" and
                    // the name starts behind the next blank, where nameAt ends it after "Speed".
                    if (idEnd != std::string_view::npos)
                        add(rest.substr(0, idEnd), Kind::startValue,
                            nameAt(Kind::startValue, rest.data() + idEnd + 1));
                }
                break;
            }
            case DbcKeyword::values:
            case DbcKeyword::comment: {
                if (!isSpace(st.after) || st.after == '\n') break;
                std::string_view t[4];
                const std::size_t n = firstTokens(line, t, 4);
                if (n < 3) break;
                // The identifier is the second token of a value table, as in "VAL_ 100 Gear 1
                // ...", but the third of a signal comment, as in "CM_ SG_ 100 Gear ...". A table
                // that has a name in place of the identifier is dropped by add, because the name
                // does not parse as a number.
                if (st.keyword == DbcKeyword::values)
                    add(t[1], Kind::values, t[2]);
                else if (t[1] == "SG_" && n == 4)
                    add(t[2], Kind::comment, t[3]);
                break;
            }
            default:
                break;
        }
    }
    // Taken only after the loop, because growing the buffer moves the entries.
    signals_ = std::span(entries, count);
    std::sort(signals_.begin(), signals_.end(), [](const SignalEntry& a, const SignalEntry& b) {
        // The names point into one text, so comparing addresses puts lines with equal keys in file
        // order. signal relies on this to let the first line win.
        return a.key != b.key ? a.key < b.key : a.name < b.name;
    });
}

std::optional<std::string_view> DbcIndex::networkAttribute(std::string_view name) const {
    if (name == "BusType") return busType_;
    if (name == "Baudrate") return baudrate_;
    return std::nullopt;
}

const std::vector<std::string_view>& DbcIndex::messageAttributeLines(
    std::string_view idText) const {
    // Gives unknown identifiers an empty list that outlives the call, as a reference is returned.
    static const std::vector<std::string_view> kNone;
    auto it = messageAttributes_.find(idText);
    return it == messageAttributes_.end() ? kNone : it->second;
}

std::optional<DbcIndex::SignalLines> DbcIndex::signal(std::int64_t rawId,
                                                      std::string_view name) const {
    // The cast to 32 bits below would turn a larger identifier into that of another message.
    if (rawId < 0 || rawId > 0xFFFFFFFFLL) return std::nullopt;
    const auto id = static_cast<std::uint64_t>(rawId);
    // Lookups for one message tend to follow each other, so the range of its entries is kept and
    // only searched anew when the identifier changes.
    if (!haveLast_ || lastId_ != rawId) {
        // equal_range compares in both directions, entry with identifier and identifier with
        // entry, hence two overloads.
        struct ById {
            bool operator()(const SignalEntry& e, std::uint64_t id) const {
                return (e.key >> 32) < id;
            }
            bool operator()(std::uint64_t id, const SignalEntry& e) const {
                return id < (e.key >> 32);
            }
        };
        auto [b, e] = std::equal_range(signals_.begin(), signals_.end(), id, ById{});
        lastId_ = rawId;
        lastBegin_ = static_cast<std::size_t>(b - signals_.begin());
        lastEnd_ = static_cast<std::size_t>(e - signals_.begin());
        haveLast_ = true;
    }
    // The search starts at the startValue key and runs upwards, so startValue must stay the lowest
    // kind; otherwise entries of lower kinds would be missed.
    const std::uint64_t first = keyOf(static_cast<std::uint32_t>(id), name, Kind::startValue);
    auto it = std::lower_bound(signals_.begin() + lastBegin_, signals_.begin() + lastEnd_, first,
                               [](const SignalEntry& e, std::uint64_t k) { return e.key < k; });
    const auto end = signals_.begin() + lastEnd_;
    std::optional<SignalLines> out;
    // Key order holds the kinds apart and each kind's lines in file order: the first counts.
    for (; it != end && (it->key >> 2) == (first >> 2); ++it) {
        const auto kind = static_cast<Kind>(it->key & 3);
        const std::string_view found = nameAt(kind, it->name);
        if (found != name) continue;  // another name with the same hash
        // Created at the first real match, so an empty result means that the signal has no indexed
        // line, while a filled one may still lack some kinds.
        if (!out) out.emplace();
        const char* stop = dbcLineEnd(found.data(), textEnd_, lineEndCr_);
        auto from = [stop](const char* p) {
            return std::string_view(p, static_cast<std::size_t>(stop - p));
        };
        switch (kind) {
            case Kind::startValue:
                if (!out->startValue) out->startValue = from(found.data() + found.size());
                break;
            case Kind::comment:
                // Unlike the other two, this view begins at the signal name and not behind it, so
                // a reader of the comment has to step over the name.
                if (!out->comment) out->comment = from(found.data());
                break;
            case Kind::values:
                if (!out->values) out->values = from(found.data() + found.size());
                break;
        }
    }
    return out;
}

}  // namespace brenox::db
