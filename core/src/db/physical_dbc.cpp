#include <algorithm>
#include <charconv>
#include <iterator>
#include <map>

#include "brenox/db/physical_values.h"
#include "dbc_scanner.h"

namespace brenox::db {
namespace {

// Multiplexer indicator of a signal line: "M", "m<n>" or "m<n>M".
struct MuxMark {
    bool isMultiplexer = false;
    bool multiplexed = false;
    std::int64_t value = 0;
};

bool readMuxMark(std::string_view w, MuxMark& mark) {
    if (w == "M") {
        mark.isMultiplexer = true;
        return true;
    }
    // A lone "m" is written for "M" by some tools; the extended multiplexing lines then name it
    // as the switch.
    if (w == "m") {
        mark.isMultiplexer = true;
        return true;
    }
    if (w.size() < 2 || w.front() != 'm') return false;
    w.remove_prefix(1);
    if (w.back() == 'M') {
        mark.isMultiplexer = true;
        w.remove_suffix(1);
    }
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), mark.value);
    mark.multiplexed = ec == std::errc() && end == w.data() + w.size();
    return mark.multiplexed;
}

bool readSignal(std::string_view line, PhysicalSignal& s, MuxMark& mark) {
    DbcTokens c{line, 3};  // past "SG_", which a blank or tab ends
    s.name = std::string(c.word(":"));
    if (s.name.empty()) return false;
    if (!c.eat(':')) {
        if (!readMuxMark(c.word(":"), mark) || !c.eat(':')) return false;
    }
    std::uint32_t start = 0, length = 0;
    if (!c.integer(start, "|") || !c.eat('|') || !c.integer(length, "@") || !c.eat('@'))
        return false;
    if (c.i + 2 > line.size()) return false;
    const char order = line[c.i], sign = line[c.i + 1];
    c.i += 2;
    if ((order != '0' && order != '1') || (sign != '+' && sign != '-')) return false;
    s.startBit = start;
    s.length = length;
    s.order = order == '1' ? ByteOrder::intel : ByteOrder::motorola;
    s.kind = sign == '-' ? ValueKind::signedInteger : ValueKind::unsignedInteger;
    if (!c.eat('(') || !c.number(s.factor, ",") || !c.eat(',') || !c.number(s.offset, ")") ||
        !c.eat(')'))
        return false;
    if (!c.eat('[') || !c.number(s.minimum, "|") || !c.eat('|') || !c.number(s.maximum, "]") ||
        !c.eat(']'))
        return false;
    c.quoted(s.unit);  // a missing unit leaves it empty
    return length > 0 && length <= 64 && start < 64 * 8 * 8;
}

using ValueTable = std::vector<std::pair<std::int64_t, std::string>>;

// "VAL_ <id> <signal> <n> "<text>" ... ;"
// Read into `out`, a buffer kept across tables, and copied at its final size: a table grown
// pair by pair cost three allocations where one does.
void readValueTable(std::string_view pairs, PhysicalSignal& s, ValueTable& out) {
    DbcTokens c{pairs};
    out.clear();
    for (;;) {
        c.skip();
        if (c.i >= pairs.size() || pairs[c.i] == ';') break;
        double v = 0;
        std::string text;
        if (!c.number(v, "\"") || !c.quoted(text)) break;
        out.emplace_back(static_cast<std::int64_t>(v), std::move(text));
    }
    // Tables are mostly written in order, either way: a stable sort of their texts cost more
    // than reading them. Reversing keeps the outcome only when no number repeats.
    auto byNumber = [](const auto& a, const auto& b) { return a.first < b.first; };
    auto descending = [](const auto& a, const auto& b) { return a.first <= b.first; };
    if (std::adjacent_find(out.begin(), out.end(), descending) == out.end())
        std::reverse(out.begin(), out.end());
    else if (!std::is_sorted(out.begin(), out.end(), byNumber))
        std::stable_sort(out.begin(), out.end(), byNumber);
    out.erase(std::unique(out.begin(), out.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; }),
              out.end());
    s.valueTable.assign(std::make_move_iterator(out.begin()), std::make_move_iterator(out.end()));
}

// A statement read before its signal is known: views into the text.
struct Pending {
    std::uint32_t rawId;
    std::string_view signal;
    std::string_view text;
};

}  // namespace

PhysicalDatabase readDbcPhysical(std::string_view text, std::string* error) {
    PhysicalDatabase db;
    std::map<std::uint32_t, std::size_t> byRawId;
    // The marks of all signals in order, resolved once every line is read; a message's begin at
    // firstMark of its index.
    std::vector<MuxMark> marks;
    std::vector<std::size_t> firstMark;
    std::vector<Pending> tables, floats, extended;
    // Signal lines go to the last message, and only while it is open.
    bool open = false;
    // Its signals, moved into it at their final count when the next message begins or the text
    // ends: a list grown signal by signal in place cost six allocations per message and most of
    // the first-touch page faults of a large file.
    std::vector<PhysicalSignal> signals;
    auto closeLastMessage = [&] {
        if (signals.empty()) return;
        db.messages.back().signals.assign(std::make_move_iterator(signals.begin()),
                                          std::make_move_iterator(signals.end()));
        signals.clear();
    };

    // Lines end at "\n" alone. A text that runs over several lines (comments, attribute texts)
    // is one statement: a comment line must not read as a message or signal.
    DbcScanner scan(text, true, false, true);
    DbcStatement st;
    while (scan.next(st)) {
        const std::string_view line = st.text;
        if (st.is(DbcKeyword::message, ' ')) {
            DbcTokens c{line, 3};  // past "BO_ "
            std::uint32_t rawId = 0;
            if (!c.integer(rawId)) {
                open = false;
                continue;
            }
            PhysicalMessage m;
            m.id = rawId & 0x7FFFFFFFu;
            m.extended = (rawId & 0x80000000u) != 0;
            m.name = std::string(c.word(":"));
            c.eat(':');
            c.integer(m.length);
            if (byRawId.count(rawId)) {
                open = false;  // a repeated message: its first definition counts
                continue;
            }
            closeLastMessage();
            byRawId.emplace(rawId, db.messages.size());
            db.messages.push_back(std::move(m));
            firstMark.push_back(marks.size());
            open = true;
        } else if (st.keyword == DbcKeyword::signal && (st.after == ' ' || st.after == '\t')) {
            if (!open) continue;
            PhysicalSignal s;
            MuxMark mark;
            if (!readSignal(line, s, mark)) {
                if (error != nullptr && error->empty())
                    *error = "signal line not read: " + std::string(line.substr(0, 80));
                continue;
            }
            signals.push_back(std::move(s));
            marks.push_back(mark);
        } else if (st.is(DbcKeyword::values, ' ') || st.is(DbcKeyword::valueType, ' ') ||
                   st.is(DbcKeyword::muxValues, ' ')) {
            open = false;
            DbcTokens c{line};
            c.word();  // the keyword
            std::uint32_t rawId = 0;
            if (!c.integer(rawId)) continue;
            const std::string_view name = c.word(":");
            auto& list = st.keyword == DbcKeyword::values      ? tables
                         : st.keyword == DbcKeyword::muxValues ? extended
                                                               : floats;
            list.push_back({rawId, name, line.substr(c.i)});
        } else if (!line.empty() && line.substr(0, 3) != "SG_") {
            open = false;
        }
    }

    closeLastMessage();

    auto signalOf = [&](const Pending& p) -> std::pair<PhysicalMessage*, int> {
        auto it = byRawId.find(p.rawId);
        if (it == byRawId.end()) return {nullptr, -1};
        PhysicalMessage& m = db.messages[it->second];
        return {&m, m.signalIndex(p.signal)};
    };
    ValueTable scratch;
    for (const Pending& p : tables) {
        auto [m, i] = signalOf(p);
        // Of a signal with two tables the first counts.
        if (m != nullptr && i >= 0 && m->signals[static_cast<std::size_t>(i)].valueTable.empty())
            readValueTable(p.text, m->signals[static_cast<std::size_t>(i)], scratch);
    }
    for (const Pending& p : floats) {
        auto [m, i] = signalOf(p);
        if (m == nullptr || i < 0) continue;
        PhysicalSignal& s = m->signals[static_cast<std::size_t>(i)];
        // The bit length says which float: 32 or 64 bits.
        if (s.length == 32) s.kind = ValueKind::float32;
        if (s.length == 64) s.kind = ValueKind::float64;
    }
    for (std::size_t mi = 0; mi < db.messages.size(); ++mi) {
        PhysicalMessage& m = db.messages[mi];
        const MuxMark* mark = marks.data() + firstMark[mi];
        int plain = -1;  // the "M" signal
        for (std::size_t i = 0; i < m.signals.size(); ++i) {
            m.signals[i].isMultiplexer = mark[i].isMultiplexer;
            if (mark[i].isMultiplexer && !mark[i].multiplexed && plain < 0)
                plain = static_cast<int>(i);
        }
        for (std::size_t i = 0; i < m.signals.size(); ++i) {
            if (!mark[i].multiplexed) continue;
            m.signals[i].selector = plain;
            m.signals[i].selectorValues = {{mark[i].value, mark[i].value}};
        }
    }
    // Extended multiplexing names the selector and its values outright.
    for (const Pending& p : extended) {
        auto [m, i] = signalOf(p);
        if (m == nullptr || i < 0) continue;
        DbcTokens c{p.text};
        const int selector = m->signalIndex(c.word());
        if (selector < 0 || selector == i) continue;
        std::vector<std::pair<std::int64_t, std::int64_t>> values;
        for (;;) {
            std::int64_t lo = 0, hi = 0;
            if (!c.integer(lo, "-") || !c.eat('-') || !c.integer(hi, ",;")) break;
            values.emplace_back(lo, hi);
            if (!c.eat(',')) break;
        }
        if (values.empty()) continue;
        PhysicalSignal& s = m->signals[static_cast<std::size_t>(i)];
        s.selector = selector;
        s.selectorValues = std::move(values);
    }
    db.finish();
    return db;
}

}  // namespace brenox::db
