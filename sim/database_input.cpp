/*
 * Turns a DBC or LDF file into the messages the simulator sends, with identifier, length, cycle
 * time and bit fields. loadDatabaseFile lets the matching library parser build a JSON database,
 * gathers the cycle times and passes both to databaseMessages, which lays out the fields. For a
 * DBC the text is also scanned by readSignalFacts for scaling, range, unit and value lists.
 * chooseMotion combines these facts with the signal's name and width to decide how its raw value
 * moves. An LDF brings no such facts, so its fields keep the default motion.
 */
#include "database_input.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "brenox/db/dbc_parser.h"
#include "brenox/db/ldf_parser.h"
#include "brenox/db/view_model.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/atomic_file.h"

namespace brenox::sim {
namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes above 0x7F can be.
std::string lowered(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Takes the text before the last colon without outer blanks, so "EngineSpeed : 16" gives
// "EngineSpeed". Without a colon the whole line is the name, and a blank line gives an empty one.
std::string fieldName(const std::string& line) {
    std::string name = line.substr(0, line.rfind(':'));
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t") + 1);
    return name;
}

bool isReserved(const std::string& line) {
    return lowered(fieldName(line)).starts_with("reserved_bits");
}

// The whole text must be a finite number. std::strtod skips leading blanks, so " 8000" passes, but
// "8000 " and "8000x" do not. The copy gives it the closing zero it needs.
std::optional<double> number(std::string_view text) {
    std::string s(text);
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Stricter than number: std::from_chars takes no leading blank or plus sign, and a value that
// overflows is refused.
std::optional<std::int64_t> integer(std::string_view text) {
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// Gives an empty view both when a mark is missing and when nothing stands between the marks. The
// close mark is sought after the open one, so the same character, such as a quote, can serve as
// both.
std::string_view between(std::string_view s, char open, char close, std::size_t from = 0) {
    std::size_t a = s.find(open, from);
    std::size_t b = a == s.npos ? s.npos : s.find(close, a + 1);
    return b == s.npos ? std::string_view() : s.substr(a + 1, b - a - 1);
}

// The words are views into s, so they must not outlive its text; readValueLine also relies on this
// to find a word's position in its line.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        std::size_t start = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

// "SG_ Name [m0|M] : 0|16@1+ (0.25,0) [0|8000] "rpm" Receivers".
void readSignalLine(std::string_view line, std::uint32_t id, SignalBook& book) {
    std::size_t colon = line.find(':');
    if (colon == line.npos) return;
    auto head = words(line.substr(0, colon));
    if (head.size() < 2) return;
    std::string_view rest = line.substr(colon + 1);
    std::size_t at = rest.find('@');
    std::string_view scale = between(rest, '(', ')');
    // The position is kept because the unit is sought from here on, after the range.
    std::size_t rangeAt = rest.find('[');
    std::string_view range = between(rest, '[', ']');
    std::size_t comma = scale.find(',');
    std::size_t bar = range.find('|');
    if (at == rest.npos || comma == scale.npos || bar == range.npos) return;
    SignalFacts f;
    // One digit for the byte order stands between '@' and the sign: in "0|16@1+" the sign is two
    // places after '@'.
    f.isSigned = at + 2 < rest.size() && rest[at + 2] == '-';
    auto factor = number(scale.substr(0, comma));
    auto offset = number(scale.substr(comma + 1));
    auto minimum = number(range.substr(0, bar));
    auto maximum = number(range.substr(bar + 1));
    // chooseMotion divides by the factor, so a signal with factor 0 is not booked. Unreadable
    // limits count as 0, and a range of 0 to 0 is later taken as no range.
    if (!factor || *factor == 0 || !offset) return;
    f.factor = *factor;
    f.offset = *offset;
    f.minimum = minimum.value_or(0);
    f.maximum = maximum.value_or(0);
    f.unit = std::string(between(rest, '"', '"', rangeAt));
    book[{id, std::string(head[1])}] = std::move(f);
}

// "VAL_ 201 EngineState 0 "Off" 1 "Idle" ;".
void readValueLine(std::string_view line, SignalBook& book) {
    // The part before the first quote must hold the tag, the identifier, the signal name and the
    // first value. Cutting there keeps blanks in the quoted texts from adding words.
    auto head = words(line.substr(0, line.find('"')));
    if (head.size() < 4) return;
    auto id = integer(head[1]);
    if (!id) return;
    auto it =
        book.find(std::pair{static_cast<std::uint32_t>(*id & 0x7FFFFFFF), std::string(head[2])});
    // Values for a signal that was not booked are dropped, since there is no scaling to keep them
    // with.
    if (it == book.end()) return;
    std::vector<std::int64_t> values;
    std::size_t pos = static_cast<std::size_t>(head[2].data() - line.data()) + head[2].size();
    while (pos < line.size()) {
        std::size_t quote = line.find('"', pos);
        if (quote == line.npos) break;
        // Exactly one integer must stand before a quoted text. Anything else ends the list, and
        // the values read so far are kept.
        auto value = words(line.substr(pos, quote - pos));
        if (value.size() != 1 || !integer(value[0])) break;
        values.push_back(*integer(value[0]));
        std::size_t close = line.find('"', quote + 1);
        if (close == line.npos) break;
        pos = close + 1;
    }
    // chooseMotion takes the first and last value as the lowest and highest, so the list must be
    // sorted.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    it->second.values = std::move(values);
}

bool hasAny(const std::string& text, std::initializer_list<std::string_view> parts) {
    return std::any_of(parts.begin(), parts.end(),
                       [&](std::string_view p) { return text.find(p) != std::string::npos; });
}

// "WheelSpeedFL" -> wheel speed fl; "CRC_Value" -> crc value; "ABSActive" -> abs active.
std::vector<std::string> nameWords(std::string_view name) {
    std::vector<std::string> out;
    std::string cur;
    auto flush = [&] {
        if (!cur.empty()) out.push_back(lowered(cur));
        cur.clear();
    };
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!std::isalnum(c)) {
            flush();
            continue;
        }
        if (std::isupper(c) && !cur.empty()) {
            const bool afterLower = std::islower(static_cast<unsigned char>(cur.back()));
            // The last capital of a run belongs to the next word when a small letter follows,
            // which splits "ABSActive" before the second A. A digit is neither case, so "Temp2Max"
            // stays one word, temp2max.
            const bool endsCapitals = i + 1 < name.size() &&
                                      std::islower(static_cast<unsigned char>(name[i + 1])) &&
                                      std::isupper(static_cast<unsigned char>(cur.back()));
            if (afterLower || endsCapitals) flush();
        }
        cur.push_back(static_cast<char>(c));
    }
    flush();
    return out;
}

// FNV-1a in 32 bits, with the overflow wrapping as unsigned arithmetic does. Unlike std::hash it
// does not depend on the library, so a signal gets the same period in every run.
std::uint32_t nameHash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

}  // namespace

// Signal lines count while a message is open. Blank lines leave it open, and another kind of line,
// apart from a value line, closes it. The collected value lines are views into text, which has to
// stay in place until they are read.
SignalBook readSignalFacts(std::string_view text) {
    SignalBook book;
    std::uint32_t id = 0;
    bool inMessage = false;
    std::vector<std::string_view> valueLines;
    std::size_t start = 0;
    while (start < text.size()) {
        // The last line may lack a line break; the minimum turns npos into the end of the text.
        std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front())))
            line.remove_prefix(1);
        if (line.starts_with("BO_ ")) {
            auto w = words(line);
            auto raw = w.size() > 1 ? integer(w[1]) : std::nullopt;
            // A message with an unreadable identifier is left closed, so its signals are skipped
            // instead of being booked under 0.
            inMessage = raw.has_value();
            // A DBC marks extended identifiers with bit 31, and the mask removes it: 2147484160
            // becomes 0x200. readValueLine masks the same way, or its lookups would miss.
            id = static_cast<std::uint32_t>(raw.value_or(0) & 0x7FFFFFFF);
        } else if (line.starts_with("SG_ ")) {
            if (inMessage) readSignalLine(line, id, book);
        } else if (line.starts_with("VAL_ ")) {
            valueLines.push_back(line);
        } else if (!line.empty()) {
            inMessage = false;
        }
    }
    // Value lines follow every message in a DBC; they refer to signals read above.
    for (auto line : valueLines) readValueLine(line, book);
    return book;
}

// Works in raw values and returns at the first rule that fits, so the order of the tests matters:
// checksums and counters by name, then lamps, value lists, single bits, units and other names, and
// last a slow wave. facts may be null, which leaves factor 1, offset 0 and the full range of the
// width.
SignalMotion chooseMotion(std::string_view name, std::uint32_t width, const SignalFacts* facts) {
    SignalMotion m;
    // The clamp keeps the shifts below well inside 64 bits; a wider field is treated as one of 32
    // bits.
    const std::uint32_t w = std::clamp<std::uint32_t>(width, 1, 32);
    // A single bit counts as unsigned, or its range would be -1 to 0 instead of 0 to 1.
    const bool isSigned = facts && facts->isSigned && w > 1;
    std::int64_t lo = isSigned ? -(std::int64_t{1} << (w - 1)) : 0;
    std::int64_t hi = isSigned ? (std::int64_t{1} << (w - 1)) - 1 : (std::int64_t{1} << w) - 1;
    const double factor = facts ? facts->factor : 1;
    const double offset = facts ? facts->offset : 0;
    // The physical limits are turned into raw ones: 0 to 8000 with factor 0.25 gives 0 to 32000. A
    // negative factor reverses them, hence the swap, and the small margin keeps rounding errors
    // from losing a step at either end.
    if (facts && (facts->minimum != 0 || facts->maximum != 0)) {
        double a = (facts->minimum - offset) / factor;
        double b = (facts->maximum - offset) / factor;
        if (a > b) std::swap(a, b);
        const auto rlo = static_cast<std::int64_t>(std::max<double>(std::ceil(a - 1e-6), lo));
        const auto rhi = static_cast<std::int64_t>(std::min<double>(std::floor(b + 1e-6), hi));
        // A range that leaves fewer than two raw values cannot move, so the range of the width
        // stays.
        if (rlo < rhi) lo = rlo, hi = rhi;
    }
    // Clamping before the cast keeps the double inside what the integer can hold. With factor 0.25
    // and offset 0, 800 becomes 3200.
    auto raw = [&](double physical) {
        const double r = std::round((physical - offset) / factor);
        return static_cast<std::int64_t>(std::clamp<double>(r, lo, hi));
    };
    // The limits may come in either order, as a negative factor makes raw(800) larger than
    // raw(4500).
    auto within = [&](Motion kind, std::int64_t low, std::int64_t high, std::uint32_t period) {
        m.kind = kind;
        m.low = std::clamp(std::min(low, high), lo, hi);
        m.high = std::clamp(std::max(low, high), lo, hi);
        m.periodMs = period;
        return m;
    };
    const std::string lower = lowered(name);
    const auto parts = nameWords(name);
    // Compares whole words, where hasAny also finds parts of words. Short marks need this:
    // "Physics" contains "cs", "Electric" contains "ctr" and "Return" contains "turn".
    auto word = [&](std::initializer_list<std::string_view> ws) {
        return std::any_of(parts.begin(), parts.end(), [&](const std::string& p) {
            return std::find(ws.begin(), ws.end(), p) != ws.end();
        });
    };
    const std::string unit = facts ? lowered(facts->unit) : std::string();

    // These names are tested before the value lists and units, so a checksum or counter that has
    // either is still treated as what it is.
    if (hasAny(lower, {"checksum", "crc"}) || word({"cs", "chks", "chksum"}))
        return within(Motion::checksum, lo, hi, 0);
    if (hasAny(lower, {"counter", "cnt", "alive"}) || word({"ctr"}))
        return within(Motion::counter, lo, hi, 0);
    // Lamps of one bit switch twice as fast as other single bits. A wider signal such as a light
    // level goes on to the later rules.
    if (w == 1 &&
        (hasAny(lower, {"blink", "indicator", "hazard", "light", "lamp"}) || word({"turn"})))
        return within(Motion::square, lo, hi, 2000);
    // Values outside the raw range are dropped, and fewer than two leave nothing to step through,
    // so the later rules decide.
    if (facts) {
        std::vector<std::int64_t> values;
        for (auto v : facts->values)
            if (v >= lo && v <= hi) values.push_back(v);
        if (values.size() >= 2) {
            m.kind = Motion::cycle;
            m.low = values.front();
            m.high = values.back();
            m.periodMs = 5000;
            m.values = std::move(values);
            return m;
        }
    }
    if (w == 1) return within(Motion::square, lo, hi, 4000);
    // The value climbs from a plausible physical start, converted to raw steps, towards the top of
    // the range.
    if (hasAny(lower, {"odometer", "mileage", "energy", "timestamp", "operatinghours"})) {
        const double start = hasAny(lower, {"odometer", "mileage"}) ? 12345.0
                             : hasAny(lower, {"energy"})            ? 2.5
                                                                    : 3600.0;
        return within(Motion::accumulate, raw(start), hi, unit == "s" ? 1000 : 500);
    }
    // Engine speed has to come before the general speed rule, because "enginespeed" contains
    // "speed".
    const bool rpm = unit == "rpm" || unit == "1/min" || hasAny(lower, {"rpm", "enginespeed"});
    if (rpm) return within(Motion::ramp, raw(800), raw(4500), 20000);
    if (unit == "km/h" || unit == "kph") return within(Motion::ramp, raw(0), raw(130), 20000);
    if (unit == "mph") return within(Motion::ramp, raw(0), raw(80), 20000);
    if (unit == "m/s") return within(Motion::ramp, raw(0), raw(36), 20000);
    // Without a known speed unit the signal moves between 10 and 70 percent of its raw range: 0 to
    // 255 gives 25 to 178.
    if (hasAny(lower, {"speed", "velocity"}))
        return within(Motion::ramp, lo + (hi - lo) / 10, lo + (hi - lo) * 7 / 10, 20000);
    // "degC", "deg C", "C", and the degree sign: one byte in ISO 8859-1, the DBC's usual
    // encoding, two in UTF-8.
    std::string_view degrees = unit;
    // The form with the blank comes first, or "deg c" would keep a blank in front of the c. One
    // prefix at most is removed.
    for (std::string_view sign : {"deg ", "deg", "\xC2\xB0", "\xB0"}) {
        if (degrees.starts_with(sign)) {
            degrees.remove_prefix(sign.size());
            break;
        }
    }
    const bool celsius = degrees == "c";
    if (celsius || hasAny(lower, {"temp"})) {
        // Without a Celsius unit the wave lies at 40 percent of the raw range: 0 to 255 gives 102,
        // plus or minus 8.
        std::int64_t base = lo + (hi - lo) * 2 / 5;
        std::int64_t amplitude = std::max<std::int64_t>(2, (hi - lo) / 30);
        if (celsius) {
            // The first group that matches decides, so "EngineAirTemp" takes 90 from "engine" and
            // not 21 from "air".
            const double at = hasAny(lower, {"engine", "coolant", "oil", "motor"}) ? 90
                              : hasAny(lower, {"cell", "batt", "pack"})            ? 28
                              : hasAny(lower, {"cabin", "interior", "inside", "target", "ambient",
                                               "outside", "air"})
                                  ? 21
                                  : 40;
            base = raw(at);
            // Four degrees either way, but at least two raw steps so that a coarse factor still
            // moves. With 8 unsigned bits, factor 1 and offset -40, 90 degrees is raw 130, which
            // gives 126 to 134 and a period of 16000 ms.
            amplitude = std::max<std::int64_t>(2, std::llround(4 / std::abs(factor)));
        }
        const std::int64_t low = std::max(lo, base - amplitude);
        const std::int64_t high = std::min(hi, base + amplitude);
        // At least one raw step a second, at most 40 s a round.
        const auto period = static_cast<std::uint32_t>(
            std::min<std::int64_t>(40000, std::max<std::int64_t>(2000, 2 * (high - low) * 1000)));
        return within(Motion::wave, low, high, period);
    }
    // Negative values are rare on a bus at rest; positive ones read better in raw form.
    const std::int64_t from = lo < 0 && hi > 0 ? 0 : lo;
    // The wave covers the middle three fifths: for a signed byte from is 0 and hi 127, which gives
    // 25 to 101.
    std::int64_t low = from + (hi - from) / 5;
    std::int64_t high = from + (hi - from) * 4 / 5;
    // In a range of two values both divisions give the same number; 0 to 1 would stand still at 0
    // without this.
    if (high <= low) low = from, high = std::min(hi, from + 1);
    // The name spreads the periods over 8000 to 19999 ms, so signals do not move in step. Narrow
    // ranges are shortened below: two raw steps give 4000 ms.
    const std::uint32_t period = 8000 + nameHash(name) % 12000;
    return within(Motion::wave, low, high,
                  static_cast<std::uint32_t>(std::min<std::int64_t>(
                      period, std::max<std::int64_t>(2000, 2 * (high - low) * 1000))));
}

// Joins three parallel lists in which the same index means the same message. An unusable entry is
// passed over without shifting the others; missing or short lists, or no usable message at all,
// fail the call.
std::optional<std::vector<DatabaseMessage>> databaseMessages(
    const nlohmann::json& db, const std::map<std::uint32_t, std::int64_t>& cycles,
    std::string& error, const SignalBook* book) {
    // Gives null for a missing key as well as for one that holds no array, so one test covers
    // both.
    const auto list = [&](const char* key) -> const nlohmann::json* {
        auto it = db.find(key);
        return it != db.end() && it->is_array() ? &*it : nullptr;
    };
    const nlohmann::json* ids = list("obj_id");
    const nlohmann::json* dlcs = list("obj_dlc");
    const nlohmann::json* layouts = list("Data_Map");
    if (!ids || !dlcs || !layouts || dlcs->size() < ids->size() || layouts->size() < ids->size()) {
        error = "the database lacks its message lists";
        return std::nullopt;
    }
    std::vector<DatabaseMessage> out;
    for (std::size_t i = 0; i < ids->size(); ++i) {
        const auto& id = (*ids)[i];
        const auto& dlc = (*dlcs)[i];
        if (!id.is_number_integer() || !dlc.is_number_integer()) continue;
        const auto raw = id.get<std::int64_t>();
        // 0x1FFFFFFF is the largest 29-bit identifier. loadDatabaseFile sets identifiers to -1 to
        // have them dropped here.
        if (raw < 0 || raw > 0x1FFFFFFF) continue;
        DatabaseMessage m;
        m.id = static_cast<std::uint32_t>(raw);
        // 64 bytes is the CAN FD maximum, and a length of 0 is raised to 1.
        m.length =
            static_cast<std::size_t>(std::clamp<std::int64_t>(dlc.get<std::int64_t>(), 1, 64));
        auto c = cycles.find(m.id);
        // A missing, zero or negative cycle time falls back to the default, and a long one is cut
        // to a minute.
        m.cycleMs = c != cycles.end() && c->second > 0
                        ? static_cast<std::uint32_t>(std::min<std::int64_t>(c->second, 60000))
                        : kDefaultCycleMs;
        // The start bit is the sum of the widths before it: fields of 8, 4 and 12 bits start at 0,
        // 8 and 12. Reserved fields must count too, or later ones would start too early; lines
        // without a width do not.
        std::uint32_t bit = 0;
        for (const auto& line : (*layouts)[i]) {
            if (!line.is_string()) continue;
            const std::string text = line.get<std::string>();
            const auto width = db::layoutLineWidth(text).value_or(0);
            if (width <= 0) continue;
            const auto w = static_cast<std::uint32_t>(std::min<std::int64_t>(width, 512));
            LayoutField f{bit, w, isReserved(text), {}};
            if (book && !f.reserved) {
                const std::string name = fieldName(text);
                auto facts = book->find(std::pair{m.id, name});
                // A signal missing from the book still gets a motion, chosen from its name and
                // width alone.
                f.motion = chooseMotion(name, w, facts == book->end() ? nullptr : &facts->second);
            }
            m.fields.push_back(std::move(f));
            bit += w;
        }
        out.push_back(std::move(m));
    }
    if (out.empty()) {
        error = "the database holds no message";
        return std::nullopt;
    }
    return out;
}

std::optional<std::vector<DatabaseMessage>> loadDatabaseFile(const std::filesystem::path& path,
                                                             DatabaseKind kind,
                                                             std::string& error) {
    std::string text;
    std::error_code ec;
    // The error_code form reports a missing path as false instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec) || !util::readWholeFile(path, text)) {
        error = "cannot read the file";
        return std::nullopt;
    }
    std::map<std::uint32_t, std::int64_t> cycles;
    nlohmann::json database;
    std::optional<SignalBook> book;
    if (kind == DatabaseKind::dbc) {
        book = readSignalFacts(text);
        db::DbcFileParser parser;
        database = parser.parseFile(path, path.string(), true, "channel0", {}, "");
        // The parser reports a failure as an object with a single member of value -1, whose key is
        // the error text.
        if (database.size() == 1 && database.begin().value() == -1) {
            error = database.begin().key();
            return std::nullopt;
        }
        for (const auto& m : parser.messages) {
            if (m.attributeMaps.empty()) continue;
            const auto& a = m.attributeMaps.front();
            // The normal cycle time comes first; the fast one is used when the normal one is
            // missing or not positive. emplace keeps the first entry if an identifier repeats.
            for (const char* name : {"GenMsgCycleTime", "GenMsgCycleTimeFast"}) {
                auto it = a.find(name);
                if (it != a.end() && it->second && *it->second > 0) {
                    cycles.emplace(static_cast<std::uint32_t>(m.id), *it->second);
                    break;
                }
            }
        }
    } else {
        settings::SettingsStore store("");
        store.init();
        store.setString(settings::keys::kCanLin, std::string(settings::defaults::kVariantLin));
        auto lines = db::LdfParserClass::prepareLines(text);
        auto nodes = db::LdfParserClass::getLinNodes(lines);
        db::LinNodeSelection selection;
        // Every node of the file is selected.
        for (const auto& n : nodes) selection.emplace_back(n, true);
        db::LdfParserClass parser(store);
        // A file with fewer than two nodes passes empty names instead of reading past the list.
        auto result = parser.getSignals(lines, nodes.size() > 1 ? nodes[1] : std::string(),
                                        nodes.empty() ? std::string() : nodes[0], selection);
        if (!result.ok) {
            error = result.error;
            return std::nullopt;
        }
        for (const auto& f : parser.frames()) cycles.emplace(f.id, f.cycleTime);
        database = std::move(result.database);
        // Diagnostic frames are answered by the box's own diagnostics; identifiers above them
        // are not frames of the bus. Out-of-range identifiers are passed over below.
        for (auto& id : database["obj_id"])
            if (id.is_number_integer() && id.get<std::int64_t>() >= 0x3C) id = -1;
    }
    // The book exists for a DBC alone; the null pointer tells databaseMessages to choose no
    // motions.
    return databaseMessages(database, cycles, error, book ? &*book : nullptr);
}

}  // namespace brenox::sim
