/*
 * Builds the physical view of an LDF: messages with their signals, value tables and scaling
 * ranges. Signal sizes, encodings and the signal-to-encoding links are first collected in maps by
 * name, and the frame pass then joins them, so those three sections must be read before any frame.
 * Each pass walks the token list by index and steps one token ahead where the expected punctuation
 * is missing. An absent section just leaves its map or message list without entries.
 */
#include <algorithm>
#include <charconv>
#include <map>

#include "brenox/db/physical_values.h"
#include "ldf_scanner.h"

namespace brenox::db {
namespace {

// The whole text must be a number: "0x1F" gives 31, while "-5", "12a", a bare "0x" and values
// beyond 64 bits give nullopt. from_chars does not accept the prefix itself, so it is cut off
// first.
std::optional<std::uint64_t> unsignedOf(std::string_view s) {
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Hexadecimal goes through unsignedOf() because from_chars would stop at the "x". It also rejects
// a leading "+", which is therefore removed: "+0.5" gives 0.5.
std::optional<double> realOf(std::string_view s) {
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        auto v = unsignedOf(s);
        return v ? std::optional<double>(static_cast<double>(*v)) : std::nullopt;
    }
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

std::string unquoted(std::string_view s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return std::string(s);
}

struct LinSignalDef {
    std::uint32_t size = 0;
};

struct Encoding {
    std::vector<std::pair<std::int64_t, std::string>> logical;
    std::vector<PhysicalRange> ranges;
};

}  // namespace

PhysicalDatabase readLdfPhysical(std::string_view text, std::string* error) {
    const ldf::LdfTokens tok(text);
    PhysicalDatabase db;

    std::map<std::string, LinSignalDef, std::less<>> signalDefs;
    if (auto sec = tok.section("Signals")) {
        // name : size , init , publisher , subscribers ;   (init may be a { } list)
        for (std::size_t i = sec->begin; i + 2 < sec->end;) {
            const std::string_view name = tok[i];
            if (tok[i + 1] != ":") {
                ++i;
                continue;
            }
            // An unreadable size adds no entry, so the frame pass later sees length 0 and leaves
            // the signal out.
            if (auto size = unsignedOf(tok[i + 2])) signalDefs[std::string(name)].size =
                static_cast<std::uint32_t>(*size);
            std::size_t j = i + 3;
            // A braced initial value is jumped over whole, so that the search for the closing ";"
            // resumes behind it.
            while (j < sec->end && tok[j] != ";") j = tok[j] == "{" ? tok.skipBlock(j, sec->end)
                                                                   : j + 1;
            i = j + 1;
        }
    }

    std::map<std::string, Encoding, std::less<>> encodings;
    if (auto sec = tok.section("Signal_encoding_types")) {
        for (std::size_t i = sec->begin; i + 1 < sec->end;) {
            if (tok[i + 1] != "{") {
                ++i;
                continue;
            }
            // A repeated encoding name adds to the existing entry rather than replacing it.
            Encoding& enc = encodings[std::string(tok[i])];
            const std::size_t close = tok.skipBlock(i + 1, sec->end) - 1;
            std::vector<std::string_view> fields;
            // Tokens gather until ";" completes a statement: logical_value , 3 , "On" ; leaves
            // three fields and yields the pair (3, On). Other keywords are ignored, and so is a
            // last statement without its ";".
            for (std::size_t j = i + 2; j < close; ++j) {
                if (tok[j] == ",") continue;
                if (tok[j] != ";") {
                    fields.push_back(tok[j]);
                    continue;
                }
                if (!fields.empty() && fields[0] == "logical_value" && fields.size() >= 2) {
                    if (auto v = unsignedOf(fields[1]))
                        enc.logical.emplace_back(static_cast<std::int64_t>(*v),
                                                 fields.size() >= 3 ? unquoted(fields[2]) : "");
                } else if (!fields.empty() && fields[0] == "physical_value" &&
                           fields.size() >= 5) {
                    // A range counts only if all four numbers are readable; otherwise it is
                    // dropped, the first such failure is reported and reading goes on. The limits
                    // are unsigned, while scale and offset may be negative or fractional.
                    auto lo = unsignedOf(fields[1]), hi = unsignedOf(fields[2]);
                    auto scale = realOf(fields[3]), offset = realOf(fields[4]);
                    if (lo && hi && scale && offset)
                        enc.ranges.push_back({*lo, *hi, *scale, *offset,
                                              fields.size() >= 6 ? unquoted(fields[5]) : ""});
                    else if (error != nullptr && error->empty())
                        *error = "physical encoding not read in " + std::string(tok[i]);
                }
                fields.clear();
            }
            i = close + 1;
        }
    }

    std::map<std::string, std::string, std::less<>> representation;  // signal -> encoding
    if (auto sec = tok.section("Signal_representation")) {
        for (std::size_t i = sec->begin; i + 1 < sec->end;) {
            if (tok[i + 1] != ":") {
                ++i;
                continue;
            }
            // The encoding comes first: "Enc : A , B ;" links both A and B to Enc. emplace keeps
            // the first link of a signal listed twice.
            const std::string enc(tok[i]);
            std::size_t j = i + 2;
            for (; j < sec->end && tok[j] != ";"; ++j)
                if (tok[j] != ",") representation.emplace(std::string(tok[j]), enc);
            i = j + 1;
        }
    }

    // With a header, "F : 0x10 , Node , 4 {" gives id 16 and length 4, the second header field.
    // Without one, or when that field is missing or unreadable, the length is 8. An unreadable id
    // becomes 0.
    auto addFrames = [&](std::string_view sectionName, bool withHeader) {
        auto sec = tok.section(sectionName);
        if (!sec) return;
        for (std::size_t i = sec->begin; i + 2 < sec->end;) {
            if (tok[i + 1] != ":") {
                ++i;
                continue;
            }
            PhysicalMessage m;
            m.name = std::string(tok[i]);
            m.id = static_cast<std::uint32_t>(unsignedOf(tok[i + 2]).value_or(0));
            m.length = 8;
            std::size_t j = i + 3;
            // Frames: ", publisher, length"; diagnostic frames carry neither.
            std::vector<std::string_view> head;
            while (j < sec->end && tok[j] != "{") {
                if (tok[j] != ",") head.push_back(tok[j]);
                ++j;
            }
            if (withHeader && head.size() >= 2)
                m.length = static_cast<std::uint32_t>(unsignedOf(head[1]).value_or(8));
            const std::size_t close = tok.skipBlock(j, sec->end) - 1;
            // Takes "signal , offset" triples and the ";" after each. The offset must lie before
            // the closing brace; a token that starts no such triple is stepped over.
            for (std::size_t k = j + 1; k + 2 < close + 1;) {
                // signal , offset ;
                if (tok[k + 1] != "," || k + 2 >= close) {
                    ++k;
                    continue;
                }
                PhysicalSignal s;
                s.name = std::string(tok[k]);
                s.startBit = static_cast<std::uint32_t>(unsignedOf(tok[k + 2]).value_or(0));
                auto def = signalDefs.find(s.name);
                // Length 0 marks a signal with no known size. Lacking an encoding, by contrast,
                // does not exclude a signal: it is added without table or ranges.
                s.length = def == signalDefs.end() ? 0 : def->second.size;
                // Byte arrays are longer than a number holds; they stay raw.
                if (s.length > 0 && s.length <= 64) {
                    auto rep = representation.find(s.name);
                    if (rep != representation.end()) {
                        auto enc = encodings.find(rep->second);
                        if (enc != encodings.end()) {
                            s.valueTable = enc->second.logical;
                            // Pairs compare by number, then by text, so repeated numbers stay in
                            // the table in text order.
                            std::sort(s.valueTable.begin(), s.valueTable.end());
                            s.ranges = enc->second.ranges;
                            // With several ranges no single unit fits the whole signal, so each
                            // range keeps its own and the signal's is left unset.
                            if (s.ranges.size() == 1) s.unit = s.ranges.front().unit;
                        }
                    }
                    m.signals.push_back(std::move(s));
                }
                k += 3;
                if (k < close && tok[k] == ";") ++k;
            }
            db.messages.push_back(std::move(m));
            i = close + 1;
        }
    };
    addFrames("Frames", true);
    addFrames("Diagnostic_frames", false);
    db.finish();
    return db;
}

}  // namespace brenox::db
