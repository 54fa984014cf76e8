// libFuzzer target: any text given to the DBC parser ends in a database or in the error result,
// never in a crash or a hang, a database always has aligned per-message lists, and the text
// written straight from the parse records is the dump of the database object. The physical
// reader takes the same text; every signal it keeps decodes and encodes the fuzz bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "brenox/db/can_config.h"
#include "brenox/db/dbc_parser.h"
#include "brenox/db/dbc_summary.h"
#include "brenox/db/physical_values.h"
#include "brenox/util/json_text_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    brenox::db::DbcFileParser parser;
    nlohmann::json r = parser.parseFile("/fuzz/Fuzz.json", text, false, "channel0",
                                        {{"A", true}, {"B", false}}, "");
    const bool failed = r.size() == 1 && r.begin().value() == -1;
    if (!failed) {
        const std::size_t n = r.at("obj_id").size();
        if (r.at("obj_dlc").size() != n || r.at("Header_Map").size() != n ||
            r.at("Data_Map").size() != n || r.at("Init_Data_Map").size() != n)
            __builtin_trap();
        auto block = r.at("ZurazaZurData").get<std::vector<std::uint8_t>>();
        if (!brenox::db::readCanConfigBlock(block)) __builtin_trap();
    }
    const std::string dumped = r.dump(2);  // every text must be valid UTF-8
    if (!failed) {
        brenox::db::DbcFileParser again;
        again.databasePath = "/fuzz/Fuzz.json";
        again.nodeSelection = {{"A", true}, {"B", false}};
        again.parseRecords(text, false);
        std::string streamed;
        brenox::util::JsonTextWriter out([&streamed](std::string_view p) { streamed.append(p); });
        again.writeDatabaseText(out);
        out.flush();
        if (streamed != dumped) __builtin_trap();
    }
    auto nodes = brenox::db::DbcFileParser::readNodes(text, false);
    (void)brenox::db::summarizeDbc(r, nodes.value_or(std::vector<std::string>{}));
    (void)brenox::db::readCanConfigBlock({data, size});
    namespace db = brenox::db;
    const db::PhysicalDatabase physical = db::readDbcPhysical(text);
    std::uint8_t payload[64] = {};
    for (std::size_t i = 0; i < size && i < sizeof payload; ++i) payload[i] = data[i];
    for (const db::PhysicalMessage& m : physical.messages)
        for (const db::PhysicalSignal& s : m.signals) {
            const std::uint64_t bits = db::rawBits(s, payload);
            (void)db::isPresent(m, s, payload);
            (void)db::physicalText(s, bits);
            const db::EncodeResult e = db::encodePhysical(s, db::physicalFromBits(s, bits), false);
            if (e.status == db::EncodeStatus::ok) db::writeRawBits(s, e.bits, payload);
        }
    return 0;
}
