/*
 * Builds the message lists shown to the user from the selected database file. fnGetListData()
 * finds the file through the settings and reads it, buildParameterCanObj() checks the JSON and
 * turns it into parallel lists sorted by identifier, and ClassIdsObj::getParameter() adds the
 * diagnostic services and publishes the result. Errors travel as texts, an empty one meaning
 * success. A missing file also changes the settings: its name leaves the database list and another
 * one becomes selected.
 */
#include "brenox/db/view_model.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <numeric>

#include "brenox/db/database_file.h"
#include "brenox/db/database_selection.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/console.h"

namespace brenox::db {
namespace {

using nlohmann::json;

constexpr std::int64_t kLinUnusedId = 255;

// At least two digits, with a sign in front of the magnitude: 5 gives "05", 26 gives "1A", -5
// gives "-05". Negating as unsigned also works for the smallest 64-bit number, whose magnitude has
// no signed form.
std::string hexId(std::int64_t id) {
    char buf[24];
    const unsigned long long mag =
        id < 0 ? 0ULL - static_cast<unsigned long long>(id) : static_cast<unsigned long long>(id);
    std::snprintf(buf, sizeof buf, "%s%02llX", id < 0 ? "-" : "", mag);
    return buf;
}

// On false the output may hold the elements before the bad one and must not be used.
bool textList(const json& v, std::vector<std::string>& out) {
    if (!v.is_array()) return false;
    out.clear();
    out.reserve(v.size());
    for (const json& e : v) {
        if (!e.is_string()) return false;
        out.push_back(e.get<std::string>());
    }
    return true;
}

// The pointer leads into file, which must outlive it. The error is written only when the key is
// missing.
const json* member(const json& file, const char* key, std::string& err) {
    auto it = file.find(key);
    if (it == file.end()) {
        err = std::string("database file has no \"") + key + "\"";
        return nullptr;
    }
    return &*it;
}

}  // namespace

// Reads the number after the last colon, so colons within the name do no harm: "Mode: a : +16 "
// gives 16. No value means no colon, nothing after it, or something that is not entirely a number.
std::optional<std::int64_t> layoutLineWidth(const std::string& line) {
    const std::size_t colon = line.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    std::size_t b = colon + 1;
    std::size_t e = line.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (b < e && blank(line[b])) ++b;
    while (e > b && blank(line[e - 1])) --e;
    // std::from_chars does not accept a plus sign.
    if (b < e && line[b] == '+') ++b;
    if (b == e) return std::nullopt;
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(line.data() + b, line.data() + e, v);
    if (ec != std::errc() || p != line.data() + e) return std::nullopt;
    return v;
}

// On success the lists built per message have the same length, and one index means the same
// message in each. On an error the output may be half filled, so fnGetListData() passes the model
// on only after an empty error text.
std::string buildParameterCanObj(const json& file, bool linVariant, ParameterCanObj& out) {
    out = ParameterCanObj{};
    if (!file.is_object()) return "database file is not a JSON object";
    std::string err;
    const json* objId = member(file, "obj_id", err);
    // Each lookup runs only if the one before succeeded, so the error names the first missing key
    // and the last pointer alone tells whether the others are set.
    const json* objDlc = objId ? member(file, "obj_dlc", err) : nullptr;
    const json* headerMap = objDlc ? member(file, "Header_Map", err) : nullptr;
    const json* dataMap = headerMap ? member(file, "Data_Map", err) : nullptr;
    const json* initMap = dataMap ? member(file, "Init_Data_Map", err) : nullptr;
    const json* sender = initMap ? member(file, "node_sender", err) : nullptr;
    if (!sender) return err;
    if (!objId->is_array()) return "\"obj_id\" is not a list";

    std::vector<std::int64_t> rawIds;
    rawIds.reserve(objId->size());
    for (const json& v : *objId) {
        if (!v.is_number_integer()) return "\"obj_id\" holds a value that is not an integer";
        rawIds.push_back(v.get<std::int64_t>());
    }
    // Holds each identifier of the file, also the unused LIN ones that the lists below leave out;
    // its indices therefore need not match theirs.
    out.ids = rawIds;
    std::sort(out.ids.begin(), out.ids.end());

    // Positions keep their index into the per-message lists; a LIN frame with the unused
    // identifier is skipped without shifting the positions after it.
    std::vector<std::size_t> positions;
    positions.reserve(rawIds.size());
    for (std::size_t k = 0; k < rawIds.size(); ++k)
        if (!linVariant || rawIds[k] != kLinUnusedId) positions.push_back(k);
    // Sorts positions instead of identifiers, because the other lists are still in file order.
    // Identifiers [30, 10, 20] give the positions [1, 2, 0]. Being stable, the sort keeps repeated
    // identifiers in file order.
    std::stable_sort(positions.begin(), positions.end(),
                     [&](std::size_t a, std::size_t b) { return rawIds[a] < rawIds[b]; });

    const std::size_t n = positions.size();
    out.headers.reserve(n);
    out.dlcs.reserve(n);
    out.hexIds.reserve(n);
    out.messageIds.reserve(n);
    out.bitLengths.reserve(n);
    out.fieldPlans.reserve(n);
    for (std::size_t k : positions) {
        // The lists of the file may be shorter than the identifier list, so each access is checked
        // before k is used on them.
        auto at = [k](const json* list, const char* name, std::string& e) -> const json* {
            if (!list->is_array() || k >= list->size()) {
                e = std::string("\"") + name + "\" has fewer entries than \"obj_id\"";
                return nullptr;
            }
            return &(*list)[k];
        };
        const json* h = at(headerMap, "Header_Map", err);
        const json* d = h ? at(objDlc, "obj_dlc", err) : nullptr;
        const json* layout = d ? at(dataMap, "Data_Map", err) : nullptr;
        const json* init = layout ? at(initMap, "Init_Data_Map", err) : nullptr;
        if (!init) return err;
        if (!h->is_string()) return "\"Header_Map\" holds a value that is not a text";
        if (!d->is_number_integer()) return "\"obj_dlc\" holds a value that is not an integer";
        std::vector<std::string> layoutLines;
        std::vector<std::string> initLines;
        if (!textList(*layout, layoutLines))
            return "\"Data_Map\" holds an entry that is not a list of texts";
        if (!textList(*init, initLines))
            return "\"Init_Data_Map\" holds an entry that is not a list of texts";

        const std::string header = h->get<std::string>();
        std::vector<std::optional<std::int64_t>> widths;
        std::vector<FieldSpan> plan;
        widths.reserve(layoutLines.size());
        plan.reserve(layoutLines.size());
        std::uint64_t bit = 0;
        for (const std::string& line : layoutLines) {
            auto w = layoutLineWidth(line);
            widths.push_back(w);
            // A missing, zero or negative width takes no room, and the cap at 1048576 bits keeps
            // the cast to 32 bits from cutting a large number.
            const std::uint32_t width =
                w && *w > 0 ? static_cast<std::uint32_t>(std::min<std::int64_t>(*w, 1 << 20)) : 0;
            // Each field starts where the one before ended: widths 8, none and 4 give the spans
            // 0+8, 8+0 and 8+4. The sum runs in 64 bits and is capped only when stored.
            plan.push_back(FieldSpan{
                static_cast<std::uint32_t>(std::min<std::uint64_t>(bit, UINT32_MAX)), width});
            bit += width;
        }
        out.dlcs.push_back(d->get<std::int64_t>());
        // Keyed by header text: of messages with the same header the last in identifier order
        // stays here, while the lists keep an entry for each.
        out.layoutByHeader[header] = std::move(layoutLines);
        out.initByHeader[header] = std::move(initLines);
        out.bitLengths.push_back(std::move(widths));
        out.fieldPlans.push_back(std::move(plan));
        out.headers.push_back(header);
        out.hexIds.push_back(hexId(rawIds[k]));
        out.messageIds.push_back(static_cast<std::uint32_t>(rawIds[k]));
    }

    if (!sender->is_object()) return "\"node_sender\" is not an object";
    for (auto it = sender->begin(); it != sender->end(); ++it) {
        if (!it.value().is_string()) return "\"node_sender\" holds a value that is not a text";
        out.senderById[it.key()] = it.value().get<std::string>();
    }
    return {};
}

// Neither a model nor an error means that there is nothing to show: no LIN database, no valid
// selection or a file that is gone. An error text is set only if the file exists but cannot be
// used.
ListDataResult fnGetListData(settings::SettingsStore& store) {
    namespace keys = settings::keys;
    ListDataResult result;
    const bool lin = isLinVariant(store);
    if (lin && store.getInt(keys::kLinListCount).value_or(0) == 0) return result;

    const DatabaseListKeys k = databaseListKeys(lin);
    const std::string folder = store.stringOr(keys::kApplLocalPath, "");
    const auto selected = store.getString(k.selectedKey);
    std::vector<std::string> names =
        store.getStringList(k.listKey).value_or(settings::StringList{});
    if (folder.empty() || !selected ||
        std::find(names.begin(), names.end(), *selected) == names.end())
        return result;

    const std::filesystem::path path = databaseFilePath(folder, *selected);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        // The vanished file is taken off the list and the first remaining one is selected, to be
        // read by the next call; this call still returns no model. If no name remains, the
        // settings stay as they were.
        names.erase(std::remove(names.begin(), names.end(), *selected), names.end());
        if (!names.empty()) {
            // The first name has to be read before the list is moved away on the next line.
            store.setString(k.selectedKey, names.front());
            store.setStringList(k.listKey, std::move(names));
        }
        return result;
    }

    json file;
    result.error = readDatabaseFile(path, databasePassword(store), file);
    if (!result.error.empty()) return result;
    ParameterCanObj model;
    std::string err = buildParameterCanObj(file, lin, model);
    if (!err.empty()) {
        result.error = "database " + path.string() + ": " + err;
        return result;
    }
    result.model = std::move(model);
    return result;
}

// Each list comes from the settings if stored there and from the built-in fallback otherwise.
std::map<std::string, std::vector<std::string>> fnGetListDataDiagnostic(
    const settings::SettingsStore& store) {
    struct Entry {
        const char* name;
        std::vector<std::string> fallback;
    };
    const Entry entries[] = {
        {"DiagnosticSessionControl",
         {"- UDS Service DID : 10 01 ", "- UDS Service DID : 10 02 ", "- UDS Service DID : 10 03 ",
          "- UDS Service DID : 10 40 "}},
        {"ReadDataByIdentifier",
         {"- UDS Service DID : 22 FF F0 ", "- UDS Service DID : 22 FF F1 "}},
        {"WriteDataByIdentifier",
         {"- UDS Service DID : 2E FF F0 ", "- UDS Service DID : 2E FF F1 "}},
        {"WriteDataByIdentifier_switch", {"- UDS Service DID : 2E FF F0"}},
    };
    std::map<std::string, std::vector<std::string>> out;
    int i = 0;
    for (const Entry& e : entries) {
        // The position in the table above is part of the settings key, so reordering entries or
        // inserting one before the end would attach stored lists to other services.
        const std::string key = std::string(settings::keys::kDiagListPrefix) + std::to_string(i++);
        out[e.name] = store.getStringList(key).value_or(e.fallback);
    }
    return out;
}

// Each call builds a new constant model instead of changing the old one, so whoever still holds an
// earlier pointer keeps a consistent state. Without a model the member is cleared, so no outdated
// data stays visible.
std::shared_ptr<const ParameterCanObj> ClassIdsObj::getParameter(settings::SettingsStore& store) {
    ListDataResult r = fnGetListData(store);
    if (!r.error.empty()) util::consoleLine(r.error);
    if (!r.model) {
        parameters.reset();
        return parameters;
    }
    r.model->diagnosticServices = fnGetListDataDiagnostic(store);
    parameters = std::make_shared<const ParameterCanObj>(std::move(*r.model));
    return parameters;
}

}  // namespace brenox::db
