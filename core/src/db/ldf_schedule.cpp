/*
 * Turns the Schedule_tables section into three parallel results: table names, one descriptor per
 * table, and one flat run of entries that the tables consume in order. Two built-in tables come
 * first, so a table of the file has an index two above its place in the names.
 * linScheduleTablesParser drives it all: it parses the signals and frames again, seeds the
 * built-in tables, then turns each "delay" line into exactly one entry. Diagnostic commands become
 * MasterReq data bytes or special entries, and the other tokens are looked up as frames. The table
 * names finally go to the settings store.
 */
#include "brenox/db/ldf_parser.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "ldf_text.h"

namespace brenox::db {

using namespace ldf;

namespace {

// Returns nothing without "{", and reads to the end of the line when "}" is missing. "{LSM, 1, 2}"
// gives three items. Empty braces give one empty item, so a size of 1 does not prove that a name
// is there.
std::vector<std::string> braceItems(std::string_view line) {
    std::vector<std::string> items;
    std::size_t ob = line.find('{');
    if (ob == std::string_view::npos) return items;
    std::size_t cb = line.find('}', ob);
    std::string_view inner =
        line.substr(ob + 1, cb == std::string_view::npos ? std::string_view::npos : cb - ob - 1);
    for (auto& item : split(inner, ',')) items.push_back(strip(item));
    return items;
}

// Text that does not parse becomes 0, and a larger value keeps its low byte: "0x1234" gives 0x34.
// Digits without a prefix are read as hex here, so "16" is 22, while intByte makes it 16.
std::uint8_t hexByte(const std::string& text) {
    return static_cast<std::uint8_t>(parseHex(text).value_or(0));
}

std::uint8_t intByte(const std::string& text) {
    return static_cast<std::uint8_t>(parseInt(text).value_or(0));
}

// Names listed in a node's configurable_frames lines ("Name;" or "Name = 0x12;", several a line).
std::vector<std::string> configurableNames(const std::vector<std::string>& raw) {
    std::vector<std::string> names;
    for (const auto& line : raw)
        for (auto& entry : split(withoutComment(line), ';')) {
            // Cutting at "=" leaves the name alone, so "Name = 0x12" gives "Name". The piece after
            // the last ";" is empty and is dropped by the test below.
            std::string name = strip(before(entry, "="));
            if (!name.empty()) names.push_back(name);
        }
    return names;
}

}  // namespace

// Looks the node up once and then answers from the cache, since several schedule lines may name
// the same node. The node name is the whole key, so lines matters only on the first call for a
// node. The reference points into the cache.
const std::string& LdfParserClass::nadOf(const std::vector<std::string>& lines,
                                         const std::string& node) {
    auto it = nadCache_.find(node);
    if (it == nadCache_.end()) it = nadCache_.emplace(node, getNAD(lines, node)).first;
    return it->second;
}

const LinNadData& LdfParserClass::nadDataOf(const std::vector<std::string>& lines,
                                            const std::string& node) {
    auto it = nadDataCache_.find(node);
    if (it == nadDataCache_.end()) it = nadDataCache_.emplace(node, getNADdata(lines, node)).first;
    return it->second;
}

// Writes the two built-in tables, so it must run on empty lists. The first descriptor counts 0
// entries although a data row is pushed for it; whoever walks the rows by count has to allow for
// that row.
void LdfParserClass::initNullGotoData() {
    scheduleDescs_.push_back({0, 0});
    scheduleDescs_.push_back({1, 3});
    LinScheduleData idle;
    idle.frameIndex = 0;
    idle.delay = 0;
    idle.data = {};
    scheduleData_.push_back(idle);
    LinScheduleData sleep;
    // The index is looked up by name, so the frames must be parsed before this runs. The data
    // below, 0x00 followed by seven 0xFF, is the LIN go-to-sleep command.
    sleep.frameIndex = frameIndex("MasterReq");
    sleep.delay = 75;
    sleep.data = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    scheduleData_.push_back(sleep);
}

void LdfParserClass::updateSchedulePosition(const std::string& tableName, int position) {
    for (const auto& t : eventTables_) {
        if (t.tableName != tableName) continue;
        auto& extra = frameStructs_[t.descriptorIndex].extraData;
        // extra[0] serves as a count, and the slot after that many is written; the count itself is
        // not changed here. Position 0, the first table of the file, is stored as 2 because the
        // built-in tables hold 0 and 1. A count of 7 or more leaves no slot and nothing is
        // written.
        std::size_t k = static_cast<std::size_t>(extra[0]) + 1;
        if (k < 8) extra[k] = static_cast<std::uint8_t>(position + 2);
    }
}

// Searches all lines, not just the schedule, for one holding both the token and "{". The first hit
// adds a scheduler element with the second brace item as its publisher, or an empty one. False
// means that nothing was added.
bool LdfParserClass::linAddSchedulerSpecial(const std::vector<std::string>& lines,
                                            const std::string& token, int delay) {
    for (const auto& line : lines) {
        if (!contains(line, token) || !contains(line, "{")) continue;
        auto items = braceItems(line);
        schedulerElements_.push_back({token, items.size() > 1 ? items[1] : std::string(), delay});
        return true;
    }
    return false;
}

void LdfParserClass::linScheduleTablesParser(const std::vector<std::string>& lines) {
    std::string target;
    if (!nodeSelection_.empty()) target = nodeSelection_.back().first;
    // The last node that is not simulated becomes the target. If all are simulated, the last node
    // of the selection stays.
    for (const auto& [name, simulated] : nodeSelection_)
        if (!simulated) target = name;

    // The order counts: the event tables must exist before updateSchedulePosition is called, and
    // the frames before any frameIndex lookup, including the one in initNullGotoData.
    clearFrames();
    signalParser(lines);
    framesParser(lines);
    eventFramesParser(lines);
    framesDiagParser(lines, target, master_);
    sporadicFramesParser(lines);

    scheduleNames_.clear();
    schedulerElements_.clear();
    scheduleData_.clear();
    scheduleDescs_.clear();
    initNullGotoData();

    bool sawMasterReq = false, sawSlaveResp = false;
    // A missing section gives lines.size() + 1 here, which the loop condition turns into no tables
    // at all.
    std::size_t i = findSection(lines, "Schedule_tables") + 1;
    while (i < lines.size() && !contains(lines[i], "}")) {
        // A comment after the table name is not part of it.
        std::string name = strip(withoutComment(lines[i]));
        ++i;
        if (name.empty()) continue;
        scheduleNames_.push_back(name);
        updateSchedulePosition(name, static_cast<int>(scheduleNames_.size()) - 1);
        // The brace may stand on its own line or after the name. In the second case strip has
        // already taken it off the name and there is no line to skip.
        if (i < lines.size() && trim(lines[i]) == "{") ++i;

        std::size_t tableStart = scheduleData_.size();
        int count = 0;
        std::string firstFrame;
        // A table is the unbroken run of lines containing "delay"; the first line without it ends
        // the table. Such a line is not blank, so tokens[0] exists.
        for (; i < lines.size() && contains(lines[i], "delay"); ++i, ++count) {
            const std::string& line = lines[i];
            auto tokens = splitWhitespace(line);
            std::string token = strip(tokens[0]);
            auto items = braceItems(line);
            auto item = [&items](std::size_t k) {
                return k < items.size() ? items[k] : std::string();
            };
            int delay = getCycleTime(removeAll(line, "\t"));

            LinScheduleData d;
            d.delay = delay;
            std::string frameName, publisher;
            bool known = true;
            if (token == "DataDump") {
                frameName = "MasterReq";
                publisher = master_;
                d.data[0] = hexByte(nadOf(lines, item(0)));
                d.data[1] = 0x06;
                d.data[2] = 0xB4;
                std::size_t pos = 3;
                // Item 0 is the node, so values start at item 1 and fill bytes 3 to 7, five at
                // most. An item that is no number takes no byte, and the next one moves up.
                for (std::size_t k = 1; k < items.size() && pos < 8; ++k)
                    if (auto v = parseInt(items[k])) d.data[pos++] = static_cast<std::uint8_t>(*v);
            } else if (token == "FreeFormat") {
                frameName = "MasterReq";
                publisher = master_;
                for (std::size_t k = 0; k < items.size() && k < 8; ++k)
                    d.data[k] = intByte(items[k]);
            } else if (token == "ConditionalChangeNAD") {
                frameName = publisher = "ConditionalChangeNAD";
            } else if (token == "AssignNAD") {
                frameName = publisher = "AssignNAD";
                const LinNadData& nd = nadDataOf(lines, item(0));
                // Without initial_NAD the node answers on its configured NAD.
                std::string initial = nd.initialNad.empty() ? nd.configuredNad : nd.initialNad;
                auto supplier = parseHex(nd.supplierId).value_or(0);
                auto function = parseHex(nd.functionId).value_or(0);
                // The two ids go in low byte first: a supplier of 0x1234 becomes 0x34, 0x12. The
                // new address comes last, after the one the node answers on now.
                d.data = {hexByte(initial),
                          0x06,
                          0xB0,
                          static_cast<std::uint8_t>(supplier),
                          static_cast<std::uint8_t>(supplier >> 8),
                          static_cast<std::uint8_t>(function),
                          static_cast<std::uint8_t>(function >> 8),
                          hexByte(nd.configuredNad)};
            } else if (token == "SaveConfiguration") {
                frameName = "MasterReq";
                int mr = frameIndex("MasterReq");
                publisher = mr >= 0 ? frames_[static_cast<std::size_t>(mr)].publisher : master_;
                d.data[0] = hexByte(nadOf(lines, item(0)));
                d.data[1] = 0x01;
                d.data[2] = 0xB6;
            } else if (token == "AssignFrameId") {
                // The frame is the second item, after the node, or the only item when there is
                // one. If the file lacks it, known turns false and the entry is handled as a pause
                // below.
                int f = frameIndex(items.size() > 1 ? items[1] : item(0));
                known = f >= 0;
                if (known) {
                    frameName = "MasterReq";
                    publisher = frames_[static_cast<std::size_t>(f)].publisher;
                }
            } else if (token == "AssignFrameIdRange") {
                frameName = "MasterReq";
                publisher = master_;
                d.data[0] = hexByte(nadOf(lines, item(0)));
                d.data[1] = 0x06;
                d.data[2] = 0xB7;
                std::size_t pos = 3;
                if (items.size() > 2) {
                    // Item 1 goes unchanged into byte 3 as the start index; the items after it are
                    // frame ids and pass through calcIdentParity into bytes 4 to 7.
                    for (std::size_t k = 1; k < items.size() && pos < 8; ++k, ++pos) {
                        auto v = static_cast<int>(parseInt(items[k]).value_or(0));
                        d.data[pos] = pos == 3 ? static_cast<std::uint8_t>(v) : calcIdentParity(v);
                    }
                } else {
                    // A name that is no frame of the file keeps its slot as "do not care".
                    for (const auto& name :
                         configurableNames(configurable_frames(lines, item(0)))) {
                        if (pos >= 8) break;
                        int f = frameIndex(name);
                        d.data[pos++] =
                            f >= 0 ? calcIdentParity(frames_[static_cast<std::size_t>(f)].id)
                                   : 0xFF;
                    }
                }
            } else if (int f = frameIndex(token); f >= 0) {
                frameName = token;
                publisher = frames_[static_cast<std::size_t>(f)].publisher;
            } else {
                known = false;
            }

            std::string entryFrame = known ? frameName : token;
            if (count == 0) firstFrame = entryFrame;
            sawMasterReq = sawMasterReq || entryFrame == "MasterReq";
            sawSlaveResp = sawSlaveResp || entryFrame == "SlaveResp";
            if (known) {
                schedulerElements_.push_back({frameName, publisher, delay});
                d.frameIndex = frameIndex(frameName);
            } else {
                // Every counted line writes one entry, or later tables would shift in the block.
                // An entry nothing describes is a pause of its own length: copying the previous
                // entry would send that entry's frame or command again, with its delay. A frame
                // assignment for a frame the file lacks is such a pause too: repeating the
                // command before it (an AssignNAD, a SaveConfiguration) would configure a node
                // twice.
                const bool described = linAddSchedulerSpecial(lines, token, delay);
                // The size test keeps the copy within this table: for its first entry, back()
                // would belong to the table before or to the built-in sleep entry.
                if (described && token != "AssignFrameId" && scheduleData_.size() > tableStart) {
                    d = scheduleData_.back();
                } else {
                    d.frameIndex = -1;
                }
            }
            scheduleData_.push_back(d);
        }
        if (i < lines.size()) ++i;  // the line that ended the table
        // Kind 2 marks a table whose single entry is sent as MasterReq or SlaveResp. One DataDump
        // line therefore gives {1, 2}, as its frame is MasterReq, while one AssignNAD line or two
        // MasterReq lines give kind 1.
        scheduleDescs_.push_back(
            {count,
             count == 1 && (firstFrame == "MasterReq" || firstFrame == "SlaveResp") ? 2 : 1});
    }
    if (!sawMasterReq) messages_.push_back("no MasterReq is scheduled ");
    if (!sawSlaveResp) messages_.push_back("no SlaveResp is scheduled ");
    settings::StringList names;
    // Only the stored copy is converted to UTF-8; scheduleNames_ keeps the bytes of the file.
    for (const auto& n : scheduleNames_) names.push_back(latin1ToUtf8(n));
    store_.setStringList(settings::keys::kSchedulerList, names);
}

}  // namespace brenox::db
