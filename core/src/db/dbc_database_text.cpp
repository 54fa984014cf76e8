// The database-file text of a DBC parse, written from the parse records without building the
// JSON object: byte for byte what dump(2) of parseLocal's object gives.
#include <algorithm>
#include <charconv>

#include "brenox/db/dbc_parser.h"
#include "brenox/util/json_text_writer.h"
#include "dbc_fields.h"
#include "dbc_index.h"

namespace brenox::db {
namespace {

// The layout ("  :   <width>") or init ("  :   <value>") line of every field of every message.
void writeFieldLines(util::JsonTextWriter& out, const std::vector<CanNodeOjc>& messages,
                     bool layout) {
    std::string line;
    out.beginArray();
    for (const CanNodeOjc& m : messages) {
        out.beginArray();
        forEachField(m, !layout, [&](std::string_view field, std::int64_t width, std::string_view value) {
            // canLayoutLine / canInitLine, without a new string per line
            line.assign(field).append("  :   ");
            if (layout) {
                char digits[24];
                line.append(digits, std::to_chars(digits, digits + sizeof digits, width).ptr);
            } else {
                line.append(value);
            }
            out.latin1String(line);
        });
        out.endArray();
    }
    out.endArray();
}

}  // namespace

void DbcFileParser::writeDatabaseText(util::JsonTextWriter& out) const {
    // Keys in byte order, as the object sorts them; Latin-1 order is the order of its UTF-8 form.
    out.beginObject();
    out.key("CAN_CHANNEL");
    out.string(canChannel);

    out.key("Data_Map");
    writeFieldLines(out, messages, true);

    out.key("Header_Map");
    out.beginArray();
    for (const CanNodeOjc& m : messages) out.latin1String(canHeaderText(m.isTx, m.nameToken, m.id));
    out.endArray();

    out.key("Init_Data_Map");
    writeFieldLines(out, messages, false);

    out.key("Signals_Values_Map");
    std::vector<const std::pair<std::string, std::string_view>*> tables;
    tables.reserve(valueTables.size());
    for (const auto& entry : valueTables) tables.push_back(&entry);
    std::stable_sort(tables.begin(), tables.end(),
                     [](const auto* a, const auto* b) { return a->first < b->first; });
    // Of a name seen again the first table counts.
    tables.erase(std::unique(tables.begin(), tables.end(),
                             [](const auto* a, const auto* b) { return a->first == b->first; }),
                 tables.end());
    out.beginObject();
    ValuePairs pairs;
    for (const auto* t : tables) {
        out.latin1Key(t->first);
        out.beginObject();
        readValuePairs(t->second, pairs);
        sortValuePairs(pairs);
        for (const auto& [raw, text] : pairs) {
            out.latin1Key(raw);
            out.latin1String(text);
        }
        out.endObject();
    }
    out.endObject();

    out.key("ZurazaZurData");
    out.byteArray(configBlock);

    // Identifiers as decimal texts in text order; a repeated identifier keeps its last sender.
    out.key("node_sender");
    std::vector<std::pair<std::string, const std::string*>> senders;
    senders.reserve(messages.size());
    for (const CanNodeOjc& m : messages) senders.emplace_back(std::to_string(m.id), &m.transmitter);
    std::stable_sort(senders.begin(), senders.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    out.beginObject();
    for (std::size_t i = 0; i < senders.size(); ++i) {
        if (i + 1 < senders.size() && senders[i + 1].first == senders[i].first) continue;
        out.key(senders[i].first);
        out.latin1String(*senders[i].second);
    }
    out.endObject();

    out.key("obj_dlc");
    out.beginArray();
    for (std::int64_t v : messageDlcs) out.integer(v);
    out.endArray();

    out.key("obj_id");
    out.beginArray();
    for (std::int64_t v : messageIds) out.integer(v);
    out.endArray();
    out.endObject();
}

}  // namespace brenox::db
