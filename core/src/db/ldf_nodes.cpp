/*
 * Reads what an LDF text says about its nodes and its bus: node addresses, configurable frames,
 * speed, versions and delays. The node queries cut the block of one node out of Node_attributes
 * and search that, so they share its rules on where a block ends. Most values are returned as text
 * or numbers, while getallnad and getIdu16 fill lists of the parser, and getallnad also writes
 * settings. getIdu16 works on the identifiers the frame parsers have gathered and so has to run
 * after them.
 */
#include <algorithm>
#include <cmath>

#include "brenox/db/ldf_parser.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "ldf_text.h"

namespace brenox::db {

using namespace ldf;
namespace keys = settings::keys;

namespace {

// "NodeA {" gives 1, "}" gives -1 and "{ }" gives 0. Braces in a comment do not count.
int braceBalance(std::string_view s) {
    int d = 0;
    for (char c : withoutComment(s)) d += c == '{' ? 1 : c == '}' ? -1 : 0;
    return d;
}

// The attribute lines of one node's block in Node_attributes (empty when there is none). The
// block ends where its braces close, so a node never takes another node's attributes.
std::vector<std::string> nodeBlock(const std::vector<std::string>& lines, const std::string& node) {
    std::vector<std::string> out;
    std::size_t s = findSection(lines, "Node_attributes");
    std::size_t h = s + 1;
    for (; h < lines.size(); ++h)
        if (strip(before(lines[h], "//")) == node) break;
    // An empty name would match the first line that strips to nothing, so it is refused.
    if (s >= lines.size() || h >= lines.size() || node.empty()) return out;
    int depth = braceBalance(lines[h]);
    // When the brace stands on the line after the name, the depth is still 0 there; without this
    // flag the block would end before it began.
    bool opened = depth > 0;
    for (std::size_t i = h + 1; i < lines.size() && !startsWith(lines[i], "}"); ++i) {
        depth += braceBalance(lines[i]);
        opened = opened || depth > 0;
        // The closing line belongs to the block as well; a nested list takes the depth to 2 and
        // back to 1, which does not end it.
        out.push_back(lines[i]);
        if (opened && depth <= 0) break;
    }
    return out;
}

// "configured_NAD = 0x21;" gives "21". The prefix is gone, so a reader has to know that the digits
// are hexadecimal.
std::string attributeValue(std::string_view line) {
    return removeAll(strip(before(withoutComment(after(line, "=")), ";")), "0x");
}

std::vector<std::string> slavesOf(const std::vector<std::string>& lines) {
    auto nodes = LdfParserClass::getLinNodes(lines);
    // getLinNodes puts the master first, and the slaves are what follows.
    if (!nodes.empty()) nodes.erase(nodes.begin());
    return nodes;
}

}  // namespace

// Empty when the node has no block or no such line; getSignals then falls back to 10.
std::string LdfParserClass::getNAD(const std::vector<std::string>& lines, const std::string& node) {
    for (const auto& line : nodeBlock(lines, node))
        if (contains(line, "configured_NAD")) return attributeValue(line);
    return {};
}

LinNadData LdfParserClass::getNADdata(const std::vector<std::string>& lines,
                                      const std::string& node) {
    LinNadData d;
    bool configured = false, initial = false;
    for (const auto& line : nodeBlock(lines, node)) {
        if (!configured && contains(line, "configured_NAD")) {
            d.configuredNad = attributeValue(line);
            configured = true;
        } else if (!initial && contains(line, "initial_NAD")) {
            d.initialNad = attributeValue(line);
            initial = true;
        } else if (contains(line, "product_id")) {
            auto items = split(before(withoutComment(after(line, "=")), ";"), ',');
            d.supplierId = removeAll(strip(items[0]), "0x");
            if (items.size() > 1) d.functionId = removeAll(strip(items[1]), "0x");
            // product_id ends the search, so NAD lines are read if they stand before it.
            // "product_id = 0x1E, 0x1;" gives "1E" and "1".
            break;
        }
    }
    return d;
}

std::vector<std::string> LdfParserClass::configurable_frames(const std::vector<std::string>& lines,
                                                             const std::string& node) {
    std::vector<std::string> out;
    auto block = nodeBlock(lines, node);
    std::size_t i = 0;
    while (i < block.size() && !contains(block[i], "configurable_frames")) ++i;
    // Without the heading `i` is already at the end, and the result is empty.
    for (++i; i < block.size() && !contains(block[i], "}"); ++i) out.push_back(block[i]);
    return out;
}

std::vector<std::string> LdfParserClass::configurable_frames2_0(
    const std::vector<std::string>& lines, const std::string& node) {
    std::vector<std::string> out;
    // One value for each line: those without "=" give "0", which getIdu16 drops because its list
    // already starts with 0.
    for (const auto& line : configurable_frames(lines, node))
        out.push_back(contains(line, "=") ? removeAll(strip(after(line, "=")), "0x") : "0");
    return out;
}

// Builds entries such as "LSM: 21" for the slaves and stores them with the index of the target, or
// -1 when no slave has its name.
void LdfParserClass::getallnad(const std::vector<std::string>& lines, const std::string& target) {
    nadList_.clear();
    settings::StringList list;
    int selected = -1;
    for (const auto& slave : slavesOf(lines)) {
        nadList_.push_back(slave + ": " + getNAD(lines, slave));
        list.push_back(latin1ToUtf8(nadList_.back()));
        // Whole-name match: "LSM" must not select "LSM2: 21".
        if (selected < 0 && startsWith(nadList_.back(), target + ":"))
            selected = static_cast<int>(nadList_.size()) - 1;
    }
    store_.setStringList(keys::kNadList, list);
    store_.setInt(keys::kNadSelected, selected);
}

std::optional<int> LdfParserClass::getBusSpeed(const std::vector<std::string>& lines) {
    std::size_t i = findSection(lines, "LIN_speed");
    if (i >= lines.size()) return std::nullopt;
    std::string_view v = after(lines[i], "=");
    double factor = 1;
    std::string_view num;
    // Tested before "bps", which "kbps" also contains: the other way round the number would keep a
    // "k" and not parse.
    if (contains(v, "kbps")) {
        num = before(v, "kbps");
        factor = 1000;
    } else if (contains(v, "bps")) {
        num = before(v, "bps");
    } else {
        return std::nullopt;
    }
    auto d = parseDouble(trim(num));
    if (!d || *d * factor < 0 || *d * factor > 1e9) return std::nullopt;
    // "19.2 kbps" gives 19200; rounding keeps a product just below the whole number from losing
    // one. The limit of 1e9 above fits an int.
    return static_cast<int>(std::lround(*d * factor));
}

double LdfParserClass::linVersion(const std::vector<std::string>& lines, std::string_view key) {
    std::size_t i = findSection(lines, key);
    // A missing or unreadable version counts as 2.1, so getLinVersion gives 0 for it, as for a
    // written "2.1".
    if (i >= lines.size()) return 2.1;
    std::string v = removeAll(trim(before(after(lines[i], "="), ";")), "\"");
    return parseDouble(v).value_or(2.1);
}

std::array<int, 2> LdfParserClass::getLinVersion(const std::vector<std::string>& lines) {
    return {linVersion(lines, "LIN_protocol_version") != 2.1 ? 1 : 0,
            linVersion(lines, "LIN_language_version") != 2.1 ? 1 : 0};
}

void LdfParserClass::getIdu16(const std::vector<std::string>& lines) {
    if (linVersion(lines, "LIN_protocol_version") >= 2.1) {
        // Copied before 255 is added below, so that each list gets its own end value: 255 in the
        // one, 65535 in the other.
        u16Ids_ = frameIds_;
    } else {
        u16Ids_ = {0};
        for (const auto& slave : slavesOf(lines))
            for (const auto& v : configurable_frames2_0(lines, slave)) {
                int id = static_cast<int>(parseHex(v).value_or(0) & 0xFFFF);
                // Several slaves may list the same identifier; it is kept once, in the order first
                // met.
                if (std::find(u16Ids_.begin(), u16Ids_.end(), id) == u16Ids_.end())
                    u16Ids_.push_back(id);
            }
    }
    frameIds_.push_back(255);
    u16Ids_.push_back(65535);
}

int LdfParserClass::getCycleTime(std::string_view line) {
    // The last "delay" counts, because the frame's name may hold that word too.
    std::size_t p = line.rfind("delay");
    if (p == std::string_view::npos) return 0;
    // " 12.5 ms" is cut to " 12.5 ", then to " 12", and gives 12: fractions are dropped, not
    // rounded.
    std::string v = removeAll(before(before(line.substr(p + 5), "ms"), "."), " ");
    auto n = parseInt(v);
    return n && *n >= 0 && *n <= 0x7FFFFFFF ? static_cast<int>(*n) : 0;
}

// Puts the two LIN parity bits above the six identifier bits. For 1, p0 is 1 and p1 is 1, which
// makes 128 + 64 + 1 = 193. For 0x3D, p0 is 1 and p1 is 0, which makes 0x7D.
std::uint8_t LdfParserClass::calcIdentParity(int id) {
    int b = id & 0x3F;
    auto bit = [b](int k) { return (b >> k) & 1; };
    int p0 = bit(0) ^ bit(1) ^ bit(2) ^ bit(4);
    int p1 = 1 - (bit(1) ^ bit(3) ^ bit(4) ^ bit(5));
    return static_cast<std::uint8_t>(p1 * 128 + p0 * 64 + b);
}

}  // namespace brenox::db
