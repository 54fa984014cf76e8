/*
 * Covers the steps around a DBC parse: choosing nodes, preparing the arguments, running the
 * supplied parse function and storing its result. The settings store links the two ends, because
 * the path saved during preparation is read back when the finished database is registered. A parse
 * failure travels as an ordinary JSON reply, which the finishing step recognises by the absence of
 * a data block.
 */
#include "brenox/db/parse_worker.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "brenox/db/database_file.h"
#include "brenox/db/database_selection.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"

namespace brenox::db {
namespace {
namespace keys = settings::keys;
using nlohmann::json;
}  // namespace

// Empty names go too, since all_of is true for an empty range. Order is kept: {"BU_:", "ECU", " "}
// becomes {"ECU"}. The unsigned char parameter matters, as isspace is undefined for negative
// values.
std::vector<std::string> cleanNodeNames(std::vector<std::string> names) {
    auto drop = [](const std::string& n) {
        return std::all_of(n.begin(), n.end(),
                           [](unsigned char c) { return std::isspace(c) != 0; }) ||
               n.find("BU_:") != std::string::npos;
    };
    names.erase(std::remove_if(names.begin(), names.end(), drop), names.end());
    return names;
}

NodeChoices selectAllNodes(const std::vector<std::string>& names) {
    NodeChoices out;
    out.reserve(names.size());
    for (const auto& n : names) out.emplace_back(n, true);
    return out;
}

// The path is stored before the folder check, so it stays changed even when nullopt is returned.
// Without a file, the demo asset supplies the path and save name, while args.fileName still
// carries `source`.
std::optional<ParseWorkerArgs> makeParseWorkerArgs(settings::SettingsStore& store,
                                                   const std::string& source, bool isFile,
                                                   NodeChoices nodes) {
    const std::string dbcPath = isFile ? source : std::string(kDemoCanAsset);
    store.setString(keys::kDbcFilePath, dbcPath);
    const std::string folder = store.stringOr(keys::kApplLocalPath, "");
    if (folder.empty()) return std::nullopt;
    ParseWorkerArgs args;
    args.fileSave = databaseFilePath(folder, databaseName(dbcPath)).string();
    args.fileName = source;
    args.isStringList = isFile;
    args.stringReturned = store.stringOr(keys::kCanChannel, settings::defaults::kChannel0);
    args.nodeList = std::move(nodes);
    args.localPath = folder;
    return args;
}

json runParseWorker(const ParseWorkerArgs& args, const DbcParseFunction& parse) {
    try {
        return parse(args);
    } catch (const std::exception& e) {
        // Builds an object with the error text as key and -1 as value, so callers get a reply
        // instead of an exception.
        return json{{e.what(), -1}};
    } catch (...) {
        return json{{std::string(kParseFailedText), -1}};
    }
}

WriteCanPref::WriteCanPref(settings::SettingsStore& store, const json& result) : store_(store) {
    auto dlc = result.find("obj_dlc");
    store_.setString(keys::kPrefCanNumber,
                     std::to_string(dlc != result.end() && dlc->is_array() ? dlc->size() : 0));
    auto ch = result.find("CAN_CHANNEL");
    if (ch != result.end() && ch->is_string()) canChannel_ = ch->get<std::string>();
}

// Only "CAN FD" changes the stored channel; any other value leaves it alone. The database is
// registered only if both a DBC path and a local folder are set.
void WriteCanPref::mainWrite() {
    if (canChannel_ == "CAN FD")
        store_.setString(keys::kCanChannel, std::string(settings::defaults::kChannel1));
    store_.setString(keys::kCanLin, std::string(settings::defaults::kVariantCan));
    const auto dbcPath = store_.getString(keys::kDbcFilePath);
    if (dbcPath && !store_.stringOr(keys::kApplLocalPath, "").empty())
        addAndSelectDatabase(store_, false, databaseName(*dbcPath));
}

ParseOutcome finishDbcParse(settings::SettingsStore& store, const json& reply, bool boxConnected) {
    ParseOutcome out;
    auto it = reply.is_object() ? reply.find("ZurazaZurData") : reply.end();
    if (reply.is_object() && it != reply.end() && (it->is_array() || it->is_binary())) {
        WriteCanPref pref(store, reply);
        if (it->is_binary()) {
            out.block.assign(it->get_binary().begin(), it->get_binary().end());
        } else {
            // A non-integer element becomes 0 rather than being dropped, so later bytes keep their
            // positions. Integers keep their low 8 bits: -1 becomes 255.
            for (const json& b : *it)
                out.block.push_back(b.is_number_integer() ? static_cast<std::uint8_t>(b.get<int>())
                                                          : 0);
        }
        // Read before mainWrite() may overwrite it, so the note appears only on a real change, not
        // when the FD channel was already set.
        const std::string before = store.stringOr(keys::kCanChannel, "");
        pref.mainWrite();
        out.parsed = true;
        if (store.stringOr(keys::kCanChannel, "") != before) out.channelNote = kFdChannelNote;
    }
    // The connection message takes precedence, even after a successful parse; success is told by
    // `parsed`, not by an empty message.
    if (!boxConnected)
        out.message = kBoxNotConnectedText;
    else if (!out.parsed)
        out.message = kParseFailedText;
    return out;
}

}  // namespace brenox::db
