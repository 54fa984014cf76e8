#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::db {

// One field of a message's layout: payload bits startBit ... startBit + width - 1, least
// significant bit first (bit k is bit k % 8 of byte k / 8).
struct FieldSpan {
    std::uint32_t startBit = 0;
    std::uint32_t width = 0;  // 0 where the layout line carries no number
};

// View model of the selected database, read by every screen. Built once from the database
// file; never updated in place. The per-message lists (headers, dlcs, hexIds, bitLengths,
// fieldPlans) are index-aligned and in ascending identifier order.
struct ParameterCanObj {
    std::map<std::string, std::vector<std::string>> layoutByHeader;
    std::map<std::string, std::vector<std::string>> initByHeader;
    std::vector<std::string> headers;
    std::vector<std::int64_t> ids;  // every "obj_id" entry, sorted
    std::vector<std::int64_t> dlcs;
    std::vector<std::string> hexIds;
    // The identifier of each message, index-aligned with `headers`: the one list that the record
    // scan and the frame dispatch both index by (`ids` also holds frames that are no message).
    std::vector<std::uint32_t> messageIds;
    std::vector<std::vector<std::optional<std::int64_t>>> bitLengths;
    std::map<std::string, std::vector<std::string>> diagnosticServices;
    std::map<std::string, std::string> senderById;
    // Decode plan: per message, every layout line's field with its start bit and width, so
    // that the live view decodes a field with one shift and mask.
    std::vector<std::vector<FieldSpan>> fieldPlans;
};

// Builds the model from the content of a database file. In the LIN variant frames with
// identifier 255 are left out. Returns "" or a description of what the content lacks (a
// missing key, a list shorter than "obj_id", a value of the wrong kind); `out` is then
// unspecified.
std::string buildParameterCanObj(const nlohmann::json& file, bool linVariant, ParameterCanObj& out);

// Width of a layout line ("Name  :   8" -> 8): the number after the last ":", blanks ignored.
std::optional<std::int64_t> layoutLineWidth(const std::string& line);

struct ListDataResult {
    std::optional<ParameterCanObj> model;  // absent when the rules give no model
    std::string error;                     // set when the selected file could not be read
};

// The model of the selected database of the current variant (settings CAN/LIN, the database
// list and selected name of that variant, LIN_LIST_COUNT, APPL_LOCALPATH). A selected file
// that is missing leaves the database list: the name is removed and, when names remain, the
// list is stored and its first name selected. Reads and writes settings only.
ListDataResult fnGetListData(settings::SettingsStore& store);

// The four UDS request lists of the diagnose screens, from DIAG_LIST0 ... DIAG_LIST3 or their
// built-in defaults.
std::map<std::string, std::vector<std::string>> fnGetListDataDiagnostic(
    const settings::SettingsStore& store);

// Holder of the current view model for the life of one screen tree; the home page and the
// screens share the model through the pointer.
class ClassIdsObj {
public:
    std::shared_ptr<const ParameterCanObj> parameters;

    // Rebuilds `parameters` from the selected database file (with its diagnostic lists) and
    // returns it; null when there is no model. A file that cannot be read is reported on the
    // console and gives no model.
    std::shared_ptr<const ParameterCanObj> getParameter(settings::SettingsStore& store);

    static std::map<std::string, std::vector<std::string>> fnGetListDataDiagnostic(
        const settings::SettingsStore& store) {
        return db::fnGetListDataDiagnostic(store);
    }
};

}  // namespace brenox::db
