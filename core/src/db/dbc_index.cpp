#include "dbc_index.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <stdexcept>

#include "brenox/util/atomic_file.h"
#include "brenox/util/console.h"

namespace brenox::db {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

bool isNumber(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return false;
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && end == text.data() + text.size();
}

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
        std::size_t p = what.empty() ? std::string_view::npos : s.find(what, start);
        if (p == std::string_view::npos) {
            out.append(s.substr(start));
            return out;
        }
        out.append(s.substr(start, p - start));
        start = p + what.size();
    }
}

std::string hexUpper(std::int64_t v) {
    static const char* digits = "0123456789ABCDEF";
    bool negative = v < 0;
    std::uint64_t u = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    std::string out;
    do {
        out.insert(out.begin(), digits[u & 0xF]);
        u >>= 4;
    } while (u);
    if (negative) out.insert(out.begin(), '-');
    return out;
}

std::vector<std::string_view> splitLines(std::string_view text, bool isFile) {
    std::vector<std::string_view> lines;
    // Sized once: a growing list of a large file briefly holds one and a half copies.
    std::size_t ends = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    if (isFile)  // a lone "\r" ends a line too
        for (std::size_t p = text.find('\r'); p != text.npos; p = text.find('\r', p + 1))
            ends += p + 1 == text.size() || text[p + 1] != '\n';
    lines.reserve(ends + 1);
    std::size_t start = 0;
    if (!isFile) {
        for (;;) {
            std::size_t p = text.find('\n', start);
            if (p == std::string_view::npos) {
                lines.push_back(text.substr(start));
                return lines;
            }
            lines.push_back(text.substr(start, p - start));
            start = p + 1;
        }
    }
    // A final line end does not open another (empty) line.
    if (text.find('\r') == std::string_view::npos) {
        // Only "\n" ends lines: let find skip to each line end.
        for (std::size_t p = text.find('\n'); p != std::string_view::npos;
             p = text.find('\n', start)) {
            lines.push_back(text.substr(start, p - start));
            start = p + 1;
        }
        if (start < text.size()) lines.push_back(text.substr(start));
        return lines;
    }
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\n' || c == '\r') {
            lines.push_back(text.substr(start, i - start));
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

namespace {

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Whitespace-separated tokens, at most n.
std::vector<std::string_view> firstTokens(std::string_view s, std::size_t n) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (out.size() < n) {
        while (i < s.size() && isSpace(s[i])) ++i;
        if (i >= s.size()) break;
        std::size_t b = i;
        while (i < s.size() && !isSpace(s[i])) ++i;
        out.push_back(s.substr(b, i - b));
    }
    return out;
}

constexpr std::string_view kStartValuePrefix = "BA_ \"GenSigStartValue\" SG_ ";

}  // namespace

DbcIndex::DbcIndex(std::string_view source, bool isFile) {
    if (isFile) {
        // An unreadable source must fail the parse: an empty one would replace a good database.
        if (!util::readWholeFile(std::filesystem::path(std::string(source)), *text_))
            throw std::runtime_error("cannot read " + std::string(source));
    } else {
        text_->assign(source);
    }
    lines_ = splitLines(*text_, isFile);
    build();
}

void DbcIndex::build() {
    std::size_t candidates = 0;
    for (std::string_view line : lines_)
        candidates += startsWith(line, "CM_") || startsWith(line, "VAL_") ||
                      startsWith(line, kStartValuePrefix);
    signals_.reserve(candidates);
    for (std::size_t li = 0; li < lines_.size(); ++li) {
        std::string_view line = lines_[li];
        if (startsWith(line, "BA_ ")) {
            if (!busType_ && startsWith(line, "BA_ \"BusType\"")) busType_ = line.substr(13);
            if (!baudrate_ && startsWith(line, "BA_ \"Baudrate\"")) baudrate_ = line.substr(14);
            for (std::size_t p = line.find(" BO_ "); p != std::string_view::npos;
                 p = line.find(" BO_ ", p + 1)) {
                std::size_t idStart = p + 5;
                std::size_t idEnd = line.find(' ', idStart);
                if (idEnd == std::string_view::npos) break;
                auto& list = messageAttributes_[line.substr(idStart, idEnd - idStart)];
                if (list.empty() || list.back() != li) list.push_back(li);
            }
            if (startsWith(line, kStartValuePrefix)) {
                std::string_view rest = line.substr(kStartValuePrefix.size());
                std::size_t idEnd = rest.find(' ');
                if (idEnd == std::string_view::npos) continue;
                auto id = parseInteger(rest.substr(0, idEnd));
                std::string_view tail = rest.substr(idEnd + 1);
                std::size_t nameEnd = 0;
                while (nameEnd < tail.size() && !isSpace(tail[nameEnd]) && tail[nameEnd] != ';')
                    ++nameEnd;
                if (!id || nameEnd == 0) continue;
                // The start value is the rest of the line after the name.
                signals_.push_back({*id, tail.substr(0, nameEnd), li, Kind::startValue});
            }
            continue;
        }
        if (startsWith(line, "CM_") || startsWith(line, "VAL_")) {
            auto t = firstTokens(line, 4);
            if (t.size() < 3) continue;
            if (t[0] == "VAL_") {
                if (auto id = parseInteger(t[1])) signals_.push_back({*id, t[2], li, Kind::values});
            } else if (t[0] == "CM_" && t[1] == "SG_" && t.size() == 4) {
                if (auto id = parseInteger(t[2]))
                    signals_.push_back({*id, t[3], li, Kind::comment});
            }
        }
    }
    std::sort(signals_.begin(), signals_.end(), [](const SignalEntry& a, const SignalEntry& b) {
        if (a.id != b.id) return a.id < b.id;
        if (a.name != b.name) return a.name < b.name;
        return a.line < b.line;
    });
}

std::size_t DbcIndex::valueTableCount() const {
    return static_cast<std::size_t>(
        std::count_if(signals_.begin(), signals_.end(),
                      [](const SignalEntry& e) { return e.kind == Kind::values; }));
}

std::optional<std::string_view> DbcIndex::networkAttribute(std::string_view name) const {
    if (name == "BusType") return busType_;
    if (name == "Baudrate") return baudrate_;
    return std::nullopt;
}

const std::vector<std::size_t>& DbcIndex::messageAttributeLines(std::string_view idText) const {
    static const std::vector<std::size_t> kNone;
    auto it = messageAttributes_.find(idText);
    return it == messageAttributes_.end() ? kNone : it->second;
}

std::optional<DbcIndex::SignalLines> DbcIndex::signal(std::int64_t rawId,
                                                      std::string_view name) const {
    if (!haveLast_ || lastId_ != rawId) {
        struct ById {
            bool operator()(const SignalEntry& e, std::int64_t id) const { return e.id < id; }
            bool operator()(std::int64_t id, const SignalEntry& e) const { return id < e.id; }
        };
        auto [b, e] = std::equal_range(signals_.begin(), signals_.end(), rawId, ById{});
        lastId_ = rawId;
        lastBegin_ = static_cast<std::size_t>(b - signals_.begin());
        lastEnd_ = static_cast<std::size_t>(e - signals_.begin());
        haveLast_ = true;
    }
    auto it = std::lower_bound(signals_.begin() + lastBegin_, signals_.begin() + lastEnd_, name,
                               [](const SignalEntry& e, std::string_view n) { return e.name < n; });
    const auto end = signals_.begin() + lastEnd_;
    if (it == end || it->name != name) return std::nullopt;
    SignalLines out;
    for (; it != end && it->name == name; ++it) {  // file order: the first of each kind wins
        switch (it->kind) {
            case Kind::startValue:
                if (!out.startValue) {
                    std::string_view line = lines_[it->line];
                    const char* from = it->name.data() + it->name.size();
                    out.startValue = std::string_view(
                        from, static_cast<std::size_t>(line.data() + line.size() - from));
                }
                break;
            case Kind::comment:
                if (!out.comment) out.comment = it->line;
                break;
            case Kind::values:
                if (!out.values) out.values = it->line;
                break;
        }
    }
    return out;
}

}  // namespace brenox::db
