/*
 * Turns the parsed LIN database into its two outgoing forms: a binary block of tagged sections,
 * and a JSON map holding that block plus per-frame and per-signal display data. The block comes
 * first, since the map takes it as an argument. Both draw on lists the parser has already filled,
 * with the database name and node choices read from the settings store. The path helper at the end
 * also records the database in those settings as known and selected.
 */
#include <algorithm>
#include <filesystem>

#include "brenox/db/ldf_parser.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "ldf_text.h"

namespace brenox::db {

using namespace ldf;
namespace keys = settings::keys;

namespace {

// Appends to `out` without alignment or length prefixes, so a value's position follows solely from
// what was written before it. Numbers go lowest byte first: i16(0x1234) writes 34 12.
class BlockWriter {
public:
    void text(std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }
    void u8(int v) { out.push_back(static_cast<std::uint8_t>(v)); }
    void i16(int v) {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void i32(std::int64_t v) {
        for (int k = 0; k < 4; ++k) u8(static_cast<int>((v >> (8 * k)) & 0xFF));
    }
    template <std::size_t N>
    void bytes(const std::array<std::uint8_t, N>& b) {
        out.insert(out.end(), b.begin(), b.end());
    }
    std::vector<std::uint8_t> out;
};

// Drops the folder and the last extension: "C:\nets\body.v2.ldf" becomes "body.v2". An unset path
// gives an empty name, which callers must expect.
std::string databaseName(const settings::SettingsStore& store) {
    std::string path = store.stringOr(keys::kLdfFilePath, "");
    if (path.empty()) return {};
    // Both separators: the setting may come from a Windows installation.
    std::size_t slash = path.find_last_of("/\\");
    return std::filesystem::path(slash == std::string::npos ? path : path.substr(slash + 1))
        .stem()
        .string();
}

// Only a direction of 0 reads as TX; an unset one falls back to 2 and reads as RX. Id 60 is shown
// as 0x3C.
std::string header(const LinFramesElements& f) {
    return std::string(f.direction.value_or(2) != 0 ? "RX" : "TX") + " Message " + f.name +
           " :  0x" + hex2(static_cast<unsigned>(f.id));
}

}  // namespace

// Sections follow a fixed order, each opened by its ASCII tag with the data directly behind it. No
// section stores its own size, so a new field shifts everything after it. The noted offsets are
// taken past the tag, at the first data byte.
std::vector<std::uint8_t> LdfParserClass::buildLinConfigMessage() {
    std::string names;
    // The list is closed by the character "0", not a zero byte: tables A and B give "A\nB0", and
    // no tables give just "0".
    for (std::size_t k = 0; k < scheduleNames_.size(); ++k)
        names += (k ? "\n" : "") + scheduleNames_[k];
    names += "0";
    std::string fileName = "FILE_NAME" + databaseName(store_);

    BlockWriter w;
    w.text("CONFIG_LIN_ID");
    w.i32(0);  // total, patched below
    diagnostics_.push_back("LIN block: schedule entries at " + std::to_string(w.out.size()));
    for (const auto& e : scheduleData_) {
        // Three zero bytes after the index put the delay 4 bytes into the entry; a missing delay
        // is written as 255.
        w.u8(e.frameIndex);
        w.u8(0), w.u8(0), w.u8(0);
        w.i32(e.delay.value_or(255));
        w.bytes(e.data);
    }
    w.text("CONFIG_LIN_SchedulerDesc");
    diagnostics_.push_back("LIN block: table descriptors at " + std::to_string(w.out.size()));
    for (const auto& d : scheduleDescs_) w.u8(d.entryCount), w.u8(d.kind);
    w.text("LIN_ID_FRAME");
    diagnostics_.push_back("LIN block: frame identifiers at " + std::to_string(w.out.size()));
    for (int id : frameIds_) w.u8(id);
    w.text("CONFIG_LIN_FRAMES");
    diagnostics_.push_back("LIN block: frame descriptors at " + std::to_string(w.out.size()));
    for (const auto& d : frameStructs_) {
        w.u8(d.frameType), w.u8(d.length), w.u8(d.responseMode);
        w.u8(d.dataOffset), w.u8(d.flagOffset), w.u8(d.flagBytes);
        w.bytes(d.extraData);
    }
    w.text("INIT_BUFFER_DATA");
    diagnostics_.push_back("LIN block: initial data at " + std::to_string(w.out.size()));
    for (const auto& f : frames_)
        if (f.initBytes) w.out.insert(w.out.end(), f.initBytes->begin(), f.initBytes->end());
    w.text("INIT_BUS_CHAR");
    w.i32(busSpeed_);
    w.u8(nad_);
    w.u8(versionFlags_[0]);
    w.u8(versionFlags_[1]);
    w.u8(0xAA);
    w.text("INIT_U16_CHAR");
    diagnostics_.push_back("LIN block: 16-bit identifiers at " + std::to_string(w.out.size()));
    for (int id : u16Ids_) w.i16(id);
    w.text("LIN_SCHEDULER_NAMES");
    diagnostics_.push_back("LIN block: table names at " + std::to_string(w.out.size()));
    w.text(names);
    w.text(fileName);

    // The total includes the tag and the length field itself, so it is taken after the last
    // append. It lands at offset 13 because "CONFIG_LIN_ID" has 13 characters; changing that tag
    // means changing the offset. 300 bytes give 2C 01 00 00.
    auto total = static_cast<std::uint32_t>(w.out.size());
    for (int k = 0; k < 4; ++k) w.out[13 + k] = static_cast<std::uint8_t>(total >> (8 * k));
    return w.out;
}

nlohmann::json LdfParserClass::buildMap(const std::vector<std::uint8_t>& block) {
    using nlohmann::json;
    json dataMap = json::array(), initMap = json::array(), headerMap = json::array();
    json ids = json::array(), dlcs = json::array(), senders = json::object();
    // Frames are skipped before anything is pushed, so index k means the same frame in the five
    // arrays. Senders are keyed by decimal id instead, and a later frame with the same id replaces
    // the earlier sender.
    for (const auto& f : frames_) {
        if (!f.direction) continue;  // event-triggered and sporadic frames have no layout
        json layout = json::array(), init = json::array();
        for (const auto& field : f.fields) {
            // JSON text has to be UTF-8: by default nlohmann's dump() throws on stray Latin-1
            // bytes above 0x7F.
            std::string name = latin1ToUtf8(field.name);
            layout.push_back(name + "  :  " + std::to_string(field.size));
            init.push_back(name + "  :  " + std::to_string(field.initValue));
        }
        dataMap.push_back(std::move(layout));
        initMap.push_back(std::move(init));
        headerMap.push_back(latin1ToUtf8(header(f)));
        ids.push_back(f.id);
        dlcs.push_back(f.length);
        senders[std::to_string(f.id)] = latin1ToUtf8(f.publisher);
    }
    json values = json::object();
    for (const auto& s : signals_) {
        // Logical values are required: a signal that has only physical ones gets no entry.
        if (!s.hasEncoding || s.logicalValues.empty()) continue;
        json enc = json::object();
        json logical = json::object();
        for (const auto& [raw, label] : s.logicalValues)
            logical[latin1ToUtf8(raw)] = latin1ToUtf8(label);
        enc["logical_value"] = std::move(logical);
        if (s.physicalValue) {
            json phys = json::object();
            for (const auto& [k, v] : *s.physicalValue) phys[k] = latin1ToUtf8(v);
            enc["physical_value"] = std::move(phys);
        }
        values[latin1ToUtf8(s.name)] = std::move(enc);
    }
    json out = json::object();
    out["VARIANT"] = "LIN";
    out["Data_Map"] = std::move(dataMap);
    out["Init_Data_Map"] = std::move(initMap);
    out["Header_Map"] = std::move(headerMap);
    out["node_sender"] = std::move(senders);
    out["obj_id"] = std::move(ids);
    out["obj_dlc"] = std::move(dlcs);
    out["Signals_Values_Map"] = std::move(values);
    out["nadList"] = store_.getStringList(keys::kNadList).value_or(settings::StringList{});
    out["nadDataPos"] = store_.intOr(keys::kNadSelected, 0);
    out["SCHEDULER_LIST"] =
        store_.getStringList(keys::kSchedulerList).value_or(settings::StringList{});
    out["ZurazaZurData"] = block;
    return out;
}

// Both checks precede the first write, so a missing folder or name leaves the settings untouched.
// Folder "/data" and name "body" give "/data/body.json"; the file itself is neither opened nor
// checked.
std::optional<std::filesystem::path> LdfParserClass::databaseFilePath() {
    std::string folder = store_.stringOr(keys::kApplLocalPath, "");
    if (folder.empty()) return std::nullopt;
    std::string name = databaseName(store_);
    if (name.empty()) return std::nullopt;
    const std::string& utf8 = name;  // settings texts are UTF-8 already
    auto list = store_.getStringList(keys::kLinDatabases).value_or(settings::StringList{});
    if (std::find(list.begin(), list.end(), utf8) == list.end()) {
        list.push_back(utf8);
        store_.setStringList(keys::kLinDatabases, list);
    }
    store_.setString(keys::kLinDatabasesSelected, utf8);
    return std::filesystem::path(folder) / (name + ".json");
}

}  // namespace brenox::db
