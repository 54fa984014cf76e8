// libFuzzer target for the database-file reader. With BRENOX_FUZZ_JSON=0 the input is a whole
// database file (AES Crypt, default password) as written by the library; with 1 it is the JSON
// text inside one, so that mutations reach the view model past the content HMAC. Either way the
// result is a model or an error text, and a model always has its per-message lists aligned.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>

#include "brenox/db/database_file.h"
#include "brenox/db/view_model.h"
#include "brenox/settings/keys.h"

namespace {

void buildBoth(const nlohmann::json& content) {
    for (bool lin : {false, true}) {
        brenox::db::ParameterCanObj m;
        if (!brenox::db::buildParameterCanObj(content, lin, m).empty()) continue;
        const std::size_t n = m.headers.size();
        if (m.dlcs.size() != n || m.hexIds.size() != n || m.bitLengths.size() != n ||
            m.fieldPlans.size() != n)
            __builtin_trap();
        for (std::size_t k = 0; k < n; ++k) {
            if (m.fieldPlans[k].size() != m.bitLengths[k].size()) __builtin_trap();
            if (!m.layoutByHeader.count(m.headers[k]) || !m.initByHeader.count(m.headers[k]))
                __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
#if BRENOX_FUZZ_JSON
    nlohmann::json content = nlohmann::json::parse(data, data + size, nullptr, false);
    if (content.is_discarded()) return 0;
    buildBoth(content);
#else
    nlohmann::json content;
    const std::string err =
        brenox::db::decodeDatabase(std::span(data, size),
                                   brenox::settings::defaults::kDatabasePassword, "fuzz", content);
    if (err.empty()) buildBoth(content);
#endif
    return 0;
}
