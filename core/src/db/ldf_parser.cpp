/*
 * Runs the whole parse of an LDF text, from raw text to the finished result, and holds the parts
 * for nodes, signals and encodings. parseLdfText splits the text into lines, finds the nodes and
 * hands both to getSignals, which calls the section parsers in a fixed order. They pass data on
 * through the parser's members: signals feed the frames, and the frames feed the identifier lists.
 * A fault in the text is thrown as LdfError, caught in getSignals and returned as an error
 * message, to which locateLdfError adds the line number.
 */
#include "brenox/db/ldf_parser.h"

#include <algorithm>
#include <map>

#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "ldf_error.h"
#include "ldf_text.h"

namespace brenox::db {

using namespace ldf;
namespace keys = settings::keys;

LdfParserClass::LdfParserClass(settings::SettingsStore& store) : store_(store) {}

// The lines are copies, so they do not depend on `text` staying alive.
std::vector<std::string> LdfParserClass::prepareLines(std::string_view text) {
    std::vector<std::string> out;
    std::string_view line;
    for (LdfLines lines(text); lines.nextContent(line);) out.emplace_back(line);
    return out;
}

namespace {

// Value of a "Master:" / "Slaves:" line: the piece after ":", or the next line.
std::string nodeValue(const std::vector<std::string>& lines, std::size_t& i, bool dropSemicolon) {
    std::string s;
    // Without blanks, "Master: Seq, 5 ms;" becomes "Master:Seq,5ms" and the piece after the colon
    // is "Seq,5ms"; getLinNodes cuts it at the comma.
    for (char c : lines[i])
        if (c != ' ' && c != '\t' && c != '{' && !(dropSemicolon && c == ';')) s.push_back(c);
    std::vector<std::string> pieces;
    for (auto& p : split(s, ':'))
        if (!trim(p).empty()) pieces.push_back(p);
    if (pieces.size() >= 2) return pieces[1];
    // The next line comes back as it is, with its semicolon, and `i` moves on to it so that the
    // caller does not read it twice.
    if (i + 1 < lines.size()) return lines[++i];
    return {};
}

}  // namespace

std::vector<std::string> LdfParserClass::getLinNodes(const std::vector<std::string>& lines) {
    std::vector<std::string> nodes;
    std::size_t n = findSection(lines, "Nodes");
    std::size_t i = n + 1;
    while (i < lines.size() && !contains(trim(lines[i]), "Master")) ++i;
    // Without the section or a master line the list is empty. Otherwise the master is the first
    // entry, which callers such as parseLdfText count on.
    if (n >= lines.size() || i >= lines.size()) return nodes;
    std::string value = nodeValue(lines, i, true);
    nodes.push_back(strip(before(before(withoutComment(value), ";"), ",")));
    for (++i; i < lines.size(); ++i) {
        if (!contains(trim(lines[i]), "Slaves")) continue;
        // The semicolon is kept here because it tells the loop below where the list ends.
        std::string v = nodeValue(lines, i, false);
        // A list may run over several lines: "Slaves: LSM," and "CPM;" join to "LSM,CPM;".
        // Comments are cut from the added lines first, as a semicolon in one would end the list
        // early.
        while (!contains(v, ";") && i + 1 < lines.size())
            v += std::string(withoutComment(lines[++i]));
        for (auto& piece : split(before(v, ";"), ',')) {
            std::string name = strip(trim(withoutComment(piece)));
            if (!name.empty()) nodes.push_back(name);
        }
    }
    return nodes;
}

// The pointer leads into signals_, so it holds until that vector grows or is cleared. A name that
// is not known gives null.
const LinSignalsElements* LdfParserClass::findSignal(std::string_view name) const {
    auto it = signalIndex_.find(name);
    return it == signalIndex_.end() ? nullptr : &signals_[it->second];
}

// The position holds for the present order of frames_, which updateLINPreference changes. The
// first frame of a name wins, and -1 means there is none.
int LdfParserClass::frameIndex(std::string_view name) const {
    for (std::size_t i = 0; i < frames_.size(); ++i)
        if (frames_[i].name == name) return static_cast<int>(i);
    return -1;
}

namespace {

struct EncodingType {
    std::map<std::string, std::string> logical;
    // Empty when the type has no physical_value line, as with types that have logical values
    // alone.
    std::optional<std::map<std::string, std::string>> physical;
};

// Signal_representation: signal name -> encoding type name (the last line naming it wins).
std::map<std::string, std::string, std::less<>> representations(
    const std::vector<std::string>& lines) {
    std::map<std::string, std::string, std::less<>> out;
    std::size_t s = findSection(lines, "Signal_representation");
    if (s >= lines.size()) return out;
    std::size_t e = sectionEnd(lines, s + 1);
    for (std::size_t i = s + 1; i < e; ++i) {
        if (!contains(lines[i], ":")) continue;
        std::string enc = trim(before(lines[i], ":"));
        for (auto& item : split(before(after(lines[i], ":"), ";"), ',')) out[strip(item)] = enc;
    }
    return out;
}

// A missing item ends the parse just as an unreadable one does. The line goes with the error so
// that its number can be found later.
double number(const std::vector<std::string>& items, std::size_t k, const std::string& line) {
    auto v = k < items.size() ? parseDouble(strip(items[k])) : std::nullopt;
    if (!v) throw LdfError("physical_value is not a number: " + shown(line), line);
    return *v;
}

EncodingType readEncoding(const std::vector<std::string>& lines, const std::string& name) {
    EncodingType enc;
    std::size_t s = findSection(lines, "Signal_encoding_types");
    if (s >= lines.size()) return enc;
    std::size_t i = s + 1;
    while (i < lines.size() && !contains(lines[i], name)) ++i;
    // Reads up to the first closing brace. For "physical_value, 0, 200, 0.1, 0" the items are
    // smallest and largest raw value, scale and offset, and a unit may follow. A second
    // physical_value line replaces the first.
    for (++i; i < lines.size() && !contains(lines[i], "}"); ++i) {
        auto items = split(lines[i], ',');
        std::string kind = trim(items[0]);
        if (kind == "physical_value") {
            double mn = number(items, 1, lines[i]), mx = number(items, 2, lines[i]);
            double scale = number(items, 3, lines[i]), offset = number(items, 4, lines[i]);
            std::string unit = items.size() > 5 ? strip(items[5]) : "";
            auto range = LdfParserClass::MaxValueConversion(mn, mx, scale, offset, unit);
            enc.physical = std::map<std::string, std::string>{{"Scaling", items[3]},
                                                              {"Offset", strip(items[4])},
                                                              {"Unit", unit},
                                                              {"MinRange", range[0]},
                                                              {"MaxRange", range[1]}};
        } else if (kind == "logical_value" && items.size() > 1) {
            // The raw value is the key and stays text; a value without a description maps to an
            // empty one.
            enc.logical[trim(items[1])] = items.size() > 2 ? strip(items[2]) : "";
        }
    }
    return enc;
}

}  // namespace

std::array<std::string, 2> LdfParserClass::MaxValueConversion(double min, double max, double scale,
                                                              double offset,
                                                              const std::string& unit) {
    std::string minRange = formatReal(min == 4 ? min : offset);
    // The upper bound depends on the unit, which is compared with its quotation marks. In "V" a
    // largest raw value of 200 with scale 0.1 gives 20; a unit not named here leaves the value
    // unscaled.
    double maxRange = max;
    if (unit == "\"?C\"" || unit == "\"A\"")
        maxRange = max - scale;
    else if (unit == "\"1/min\"" || unit == "\"V\"")
        maxRange = scale * max;
    return {minRange, formatReal(maxRange)};
}

void LdfParserClass::signalParser(const std::vector<std::string>& lines) {
    std::size_t s = findSection(lines, "Signals");
    if (s >= lines.size()) return;
    std::size_t e = sectionEnd(lines, s + 1);
    auto reps = representations(lines);
    // Signals often share an encoding type, so each type is read from the lines once and kept for
    // the rest of this call.
    std::map<std::string, EncodingType, std::less<>> encodings;
    for (std::size_t i = s + 1; i < e; ++i) {
        const std::string& line = lines[i];
        if (!contains(line, ":")) continue;
        LinSignalsElements sig;
        sig.name = strip(before(line, ":"));
        std::string body(before(after(line, ":"), ";"));
        // A byte-array initial value holds commas of its own: keep it as one item.
        std::string arrayText;
        // The closing brace is searched from the opening one, so that the two form a pair.
        std::size_t ob = body.find('{'), cb = body.find('}', ob == std::string::npos ? 0 : ob);
        if (ob != std::string::npos && cb != std::string::npos) {
            arrayText = body.substr(ob + 1, cb - ob - 1);
            // "{1, 2}" shrinks to "{}", which holds the place of the start value: in "16, {1, 2},
            // Seq, LSM" the subscriber is still the fourth item.
            body = body.substr(0, ob) + "{}" + body.substr(cb + 1);
        }
        auto items = split(body, ',');
        auto size = parseInt(strip(items[0]));
        if (!size) throw LdfError("signal size is not a number: " + shown(line), line);
        // A LIN signal is a scalar of 1 to 16 bits or a byte array of at most 8 bytes.
        if (*size < 1 || *size > 64)
            throw LdfError("signal size out of range (1 to 64 bits): " + shown(line), line);
        sig.bitSize = static_cast<int>(*size);
        if (sig.bitSize > 0 && ob != std::string::npos && cb != std::string::npos) {
            auto elements = split(arrayText, ',');
            for (std::size_t k = 0; k < elements.size() && k < 8; ++k) {
                auto v = parseInt(strip(elements[k]));
                // The first element goes into the lowest byte, so {1, 2} gives 0x0201. An element
                // that is no number counts as 0, and those past the eighth are ignored.
                sig.initValue |= static_cast<std::uint64_t>(v.value_or(0) & 0xFF) << (8 * k);
            }
        } else if (items.size() > 1) {
            sig.initValue = static_cast<std::uint64_t>(parseInt(strip(items[1])).value_or(0));
        }
        // The second item is the start value, the third the publisher. Of several subscribers the
        // first one is kept.
        if (items.size() >= 4) sig.subscriber = items[3];
        if (auto r = reps.find(sig.name); r != reps.end()) {
            sig.encodingName = r->second;
            auto it = encodings.find(sig.encodingName);
            if (it == encodings.end())
                it = encodings.emplace(sig.encodingName, readEncoding(lines, sig.encodingName))
                         .first;
            // Set as soon as the signal is assigned a type, even if that type turns out to have no
            // values.
            sig.hasEncoding = true;
            sig.logicalValues = it->second.logical;
            sig.physicalValue = it->second.physical;
        }
        // The index is the size before the push. When a name comes twice both signals are stored,
        // but findSignal keeps leading to the first.
        signalIndex_.emplace(sig.name, signals_.size());
        signals_.push_back(std::move(sig));
    }
}

void LdfParserClass::updateLINPreference() {
    store_.setInt(keys::kLinListCount, static_cast<std::int64_t>(frames_.size()));
    // Frames with the same identifier keep their order. Just frames_ is sorted: frameIds_ and
    // frameStructs_ stay in the order of parsing, so one index no longer serves all of them.
    std::stable_sort(
        frames_.begin(), frames_.end(),
        [](const LinFramesElements& a, const LinFramesElements& b) { return a.id < b.id; });
    store_.setString(keys::kCanLin, std::string(settings::defaults::kVariantLin));
    store_.setBool(keys::kCanLinSw, true);
}

void LdfParserClass::clearFrames() {
    frames_.clear();
    signals_.clear();
    signalIndex_.clear();
    frameStructs_.clear();
    // The list starts again with a leading 0 instead of empty; getIdu16 begins its own list for
    // versions before 2.1 in the same way.
    frameIds_ = {0};
    eventTables_.clear();
}

// The order of the steps matters: signals before frames, which look them up; all frame sections
// before getIdu16, which copies and closes the identifier list; and the block before the map made
// from it.
LdfParseResult LdfParserClass::getSignals(const std::vector<std::string>& lines,
                                          const std::string& fallbackSlave,
                                          const std::string& masterName,
                                          const LinNodeSelection& selection) {
    LdfParseResult result;
    nodeSelection_ = selection;
    master_ = masterName;
    targetSlave_ = fallbackSlave;
    // The last node that is not simulated becomes the target. When all are simulated, as
    // parseLdfText asks, the fallback stays.
    for (const auto& [name, simulated] : nodeSelection_)
        if (!simulated) targetSlave_ = name;
    try {
        // Checked before anything is parsed so that a failed parse leaves every setting alone.
        auto speed = getBusSpeed(lines);
        if (!speed) throw LdfError("LIN_speed cannot be read");
        // signalParser and framesParser can throw but write no settings. framesDiagParser is the
        // first step here that writes one, so it has to stay behind them.
        signalParser(lines);
        framesParser(lines);
        framesDiagParser(lines, targetSlave_, master_);
        updateLINPreference();
        linScheduleTablesParser(lines);
        busSpeed_ = *speed;
        versionFlags_ = getLinVersion(lines);
        // A target without a readable NAD gets 10; a wider value is cut to its low byte.
        nad_ = static_cast<int>(parseHex(getNAD(lines, targetSlave_)).value_or(10) & 0xFF);
        getIdu16(lines);
        getallnad(lines, targetSlave_);
        result.block = buildLinConfigMessage();
        result.database = buildMap(result.block);
        result.databasePath = databaseFilePath();
        store_.setString(keys::kCanLin, std::string(settings::defaults::kVariantLin));
        result.ok = true;
    } catch (const LdfError& e) {
        // Faults in the text end here, with result.ok not set to true. Other exceptions, such as
        // std::bad_alloc, go on to the caller.
        result.error = e.what();
        result.errorLine = e.line();
    }
    // Handed over after a failed parse as well, so that what was noted up to the fault is not
    // lost.
    result.messages = messages_;
    result.diagnostics = diagnostics_;
    return result;
}

// Goes through the text again, because the prepared lines carry no numbers. An error without a
// line, such as an unreadable LIN_speed, keeps its message as it is.
void locateLdfError(std::string_view text, LdfParseResult& result) {
    if (result.ok || result.errorLine.empty()) return;
    const std::string wanted = trim(result.errorLine);
    std::string_view line;
    for (LdfLines lines(text); lines.next(line);) {
        // Both sides are trimmed, so indentation makes no difference. If the same line occurs
        // twice, the first one is reported.
        if (trim(line) == wanted) {
            result.error = "line " + std::to_string(lines.number()) + ": " + result.error;
            return;
        }
    }
}

// Parses with each node marked as simulated, the first node as master and the second, the first
// slave, as target. Where the file has no such node an empty name is passed on.
LdfParseResult parseLdfText(std::string_view text, settings::SettingsStore& store) {
    auto lines = LdfParserClass::prepareLines(text);
    auto nodes = LdfParserClass::getLinNodes(lines);
    LinNodeSelection selection;
    for (const auto& n : nodes) selection.emplace_back(n, true);
    LdfParserClass parser(store);
    LdfParseResult result = parser.getSignals(lines, nodes.size() > 1 ? nodes[1] : std::string(),
                                              nodes.empty() ? std::string() : nodes[0], selection);
    locateLdfError(text, result);
    return result;
}

}  // namespace brenox::db
