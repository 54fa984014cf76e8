#include "database_input.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "brenox/db/dbc_parser.h"
#include "brenox/db/ldf_parser.h"
#include "brenox/db/view_model.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/atomic_file.h"

namespace brenox::sim {
namespace {

bool isReserved(const std::string& line) {
    std::string name = line.substr(0, line.rfind(':'));
    name.erase(0, name.find_first_not_of(" \t"));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.starts_with("reserved_bits");
}

}  // namespace

std::optional<std::vector<DatabaseMessage>> databaseMessages(
    const nlohmann::json& db, const std::map<std::uint32_t, std::int64_t>& cycles,
    std::string& error) {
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
        if (raw < 0 || raw > 0x1FFFFFFF) continue;
        DatabaseMessage m;
        m.id = static_cast<std::uint32_t>(raw);
        m.length =
            static_cast<std::size_t>(std::clamp<std::int64_t>(dlc.get<std::int64_t>(), 1, 64));
        auto c = cycles.find(m.id);
        m.cycleMs = c != cycles.end() && c->second > 0
                        ? static_cast<std::uint32_t>(std::min<std::int64_t>(c->second, 60000))
                        : kDefaultCycleMs;
        std::uint32_t bit = 0;
        for (const auto& line : (*layouts)[i]) {
            if (!line.is_string()) continue;
            const std::string text = line.get<std::string>();
            const auto width = db::layoutLineWidth(text).value_or(0);
            if (width <= 0) continue;
            const auto w = static_cast<std::uint32_t>(std::min<std::int64_t>(width, 512));
            m.fields.push_back({bit, w, isReserved(text)});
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
    if (!std::filesystem::is_regular_file(path, ec) ||
        (kind == DatabaseKind::ldf && !util::readWholeFile(path, text))) {
        error = "cannot read the file";
        return std::nullopt;
    }
    std::map<std::uint32_t, std::int64_t> cycles;
    nlohmann::json database;
    if (kind == DatabaseKind::dbc) {
        db::DbcFileParser parser;
        database = parser.parseFile(path, path.string(), true, "channel0", {}, "");
        if (database.size() == 1 && database.begin().value() == -1) {
            error = database.begin().key();
            return std::nullopt;
        }
        for (const auto& m : parser.messages) {
            if (m.attributeMaps.empty()) continue;
            const auto& a = m.attributeMaps.front();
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
        for (const auto& n : nodes) selection.emplace_back(n, true);
        db::LdfParserClass parser(store);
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
    return databaseMessages(database, cycles, error);
}

}  // namespace brenox::sim
