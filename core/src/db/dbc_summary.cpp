/*
 * Turns a database held as JSON, plus a list of node names, into one plain text made of lines in a
 * fixed order: channel, nodes, messages with their fields, value tables and last the binary
 * configuration block, if there is one. Messages are spread over parallel arrays joined by index,
 * and the id array sets how many are written. The helpers only format or append to the string
 * being built, so no state outlives a call.
 */
#include "brenox/db/dbc_summary.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "brenox/db/can_config.h"
#include "brenox/db/dbc_parser.h"

namespace brenox::db {
namespace {

constexpr std::string_view kSeparator = "  :   ";

std::string q(const std::string& s) { return "\"" + s + "\""; }

// A negative value is printed as its 64-bit two's complement, so -1 gives sixteen F digits; 256
// gives 0x100.
std::string hex(std::int64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(v));
    return buf;
}

// A string comes back bare, since dump() would add quotes and escapes of its own; the number 8
// becomes "8".
std::string text(const nlohmann::json& j) {
    return j.is_string() ? j.get<std::string>() : j.dump();
}

void blockLines(std::string& out, const nlohmann::json& data) {
    std::vector<std::uint8_t> bytes;
    // An element that is not an unsigned number becomes 0 instead of being dropped, so the bytes
    // after it keep their offsets.
    for (const auto& b : data) bytes.push_back(b.is_number_unsigned() ? b.get<std::uint8_t>() : 0);
    auto c = readCanConfigBlock(bytes);
    if (!c) {
        out += "block " + std::to_string(bytes.size()) + " bytes unreadable\n";
        return;
    }
    out += "block " + std::to_string(bytes.size()) + " bytes channel " + q(c->channel) +
           " bit rate " + std::to_string(c->bitRate) + " fd " + std::to_string(c->fdFlag) +
           " receive " + std::to_string(c->receiveIds.size()) + " transmit " +
           std::to_string(c->transmitIds.size()) + " cyclic " + std::to_string(c->cyclic.size()) +
           "\n";
    for (const CanIlMessageClass& il : c->cyclic) {
        out += "cyclic " + hex(il.id) + " cycle " + std::to_string(il.cycleTime) + " fast " +
               std::to_string(il.fastCycleTime) + " delay " + std::to_string(il.delayTime) +
               " il " + std::to_string(il.ilSupport) + " start delay " +
               std::to_string(il.startDelayTime) + " nm " + std::to_string(il.nmMessage) + " nmh " +
               std::to_string(il.nmhMessage) + " dlc " + std::to_string(il.dlc) + " payload ";
        // The line above shows dlc as stored; only the payload loop is bounded. A dlc of -1 prints
        // no bytes and one of 100 prints 64.
        const auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(il.dlc, 0, 64));
        for (std::size_t k = 0; k < n; ++k) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%02X", il.initialPayload[k]);
            out += buf;
        }
        out += "\n";
    }
    out += "file name " + q(latin1ToUtf8(c->databaseName)) + "\n";
}

}  // namespace

std::string summarizeDbc(const nlohmann::json& db, const std::vector<std::string>& nodes) {
    // An object whose single member has the value -1 stands for a failure, with the message as its
    // key. Nothing else is written then.
    if (db.size() == 1 && db.begin().value() == -1) return "error " + q(db.begin().key()) + "\n";
    std::string out = "dbc summary 1\n";
    out += "channel " + q(text(db.value("CAN_CHANNEL", nlohmann::json(""))));
    out += "\nnodes " + std::to_string(nodes.size()) + ":";
    for (const std::string& n : nodes) out += " " + q(latin1ToUtf8(n));
    out += "\n";

    const auto empty = nlohmann::json::array();
    // The contains() checks are needed because operator[] on a const object must not be given a
    // missing key. Both branches are const lvalues, so the arrays are referenced, not copied.
    const auto& ids = db.contains("obj_id") ? db["obj_id"] : empty;
    const auto& dlcs = db.contains("obj_dlc") ? db["obj_dlc"] : empty;
    const auto& headers = db.contains("Header_Map") ? db["Header_Map"] : empty;
    const auto& layouts = db.contains("Data_Map") ? db["Data_Map"] : empty;
    const auto& inits = db.contains("Init_Data_Map") ? db["Init_Data_Map"] : empty;
    const auto senders = db.value("node_sender", nlohmann::json::object());
    out += "messages " + std::to_string(ids.size()) + "\n";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::int64_t id = ids[i].get<std::int64_t>();
        // Senders are keyed by the decimal id although the line shows hex: id 256 prints as 0x100
        // and is looked up as "256".
        out += "message " + hex(id) + " dlc " + (i < dlcs.size() ? text(dlcs[i]) : "?") +
               " sender " + q(senders.value(std::to_string(id), std::string("?"))) + "\n";
        if (i < headers.size()) out += "  header " + q(text(headers[i])) + "\n";
        const auto& layout = i < layouts.size() ? layouts[i] : empty;
        const auto& init = i < inits.size() ? inits[i] : empty;
        // Runs to the longer of the two lists, so an entry without a partner still shows, paired
        // with an empty text.
        for (std::size_t k = 0; k < std::max(layout.size(), init.size()); ++k) {
            const std::string l = k < layout.size() ? text(layout[k]) : "";
            const std::string v = k < init.size() ? text(init[k]) : "";
            out += "  field " + q(l);
            // The init line repeats the field name; show only its value when it does.
            const std::size_t sep = l.find(kSeparator);
            // Compares name and separator together. For "Speed  :   0|8" sep is 5 and the prefix
            // 11 characters, so "Speed  :   12" prints init 12. An init line that is shorter or
            // names another field is printed whole.
            if (sep != l.npos &&
                v.compare(0, sep + kSeparator.size(), l, 0, sep + kSeparator.size()) == 0)
                out += " init " + v.substr(sep + kSeparator.size()) + "\n";
            else
                out += " init line " + q(v) + "\n";
        }
    }

    const auto tables = db.value("Signals_Values_Map", nlohmann::json::object());
    out += "value tables " + std::to_string(tables.size()) + "\n";
    for (const auto& [signal, table] : tables.items()) {
        out += "table " + q(signal) + "\n";
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const auto& [raw, label] : table.items()) pairs.emplace_back(raw, text(label));
        // Object keys iterate in string order, which puts "10" before "2"; sorting by numeric
        // value puts 2 first. Keys that compare equal, such as "1" and "1.0", keep their string
        // order.
        std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
            return std::strtod(a.first.c_str(), nullptr) < std::strtod(b.first.c_str(), nullptr);
        });
        for (const auto& [raw, label] : pairs) out += "  " + raw + " " + q(label) + "\n";
    }
    if (db.contains("ZurazaZurData")) blockLines(out, db["ZurazaZurData"]);
    return out;
}

}  // namespace brenox::db
