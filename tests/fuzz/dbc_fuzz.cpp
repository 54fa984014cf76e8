// libFuzzer target: any text given to the DBC parser ends in a database or in the error result,
// never in a crash or a hang, and a database always has aligned per-message lists.
#include <cstddef>
#include <cstdint>
#include <string>

#include "brenox/db/can_config.h"
#include "brenox/db/dbc_parser.h"
#include "brenox/db/dbc_summary.h"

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
    (void)r.dump(2);  // every text must be valid UTF-8
    auto nodes = brenox::db::DbcFileParser::readNodes(text, false);
    (void)brenox::db::summarizeDbc(r, nodes.value_or(std::vector<std::string>{}));
    (void)brenox::db::readCanConfigBlock({data, size});
    return 0;
}
