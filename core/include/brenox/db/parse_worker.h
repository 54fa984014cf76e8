#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brenox::settings {
class SettingsStore;
}

// The DBC parse that runs in a background worker: what the worker is given, what it answers,
// and what the home page does with the answer.
namespace brenox::db {

inline constexpr std::string_view kParseFailedText = "can't parse dbc file ";
inline constexpr std::string_view kBoxNotConnectedText = "ZurazaZur is not connected";

// Node name -> simulated by the box, in the order the nodes were read.
using NodeChoices = std::vector<std::pair<std::string, bool>>;

// The worker's arguments, copied into it (it shares nothing with the UI thread).
struct ParseWorkerArgs {
    std::string fileSave;        // path of the database file to write
    std::string fileName;        // the DBC path, or the whole DBC text
    bool isStringList = true;    // true when fileName is a path
    std::string stringReturned;  // CAN channel: "channel0" or "channel1"
    NodeChoices nodeList;
    std::string localPath;  // APPL_LOCALPATH; empty: no database file is written
};

// Node names for the node dialog: drops names that are empty once whitespace is removed and
// names containing "BU_:".
std::vector<std::string> cleanNodeNames(std::vector<std::string> names);

// Every node selected for simulation, in the given order.
NodeChoices selectAllNodes(const std::vector<std::string>& names);

// Arguments for a parse of `source` (a path when isFile, else the DBC text of the demo);
// stores DBC_FILE_PATH (the path, or the demo asset name). Absent when APPL_LOCALPATH is
// empty: the parse does not start then.
std::optional<ParseWorkerArgs> makeParseWorkerArgs(settings::SettingsStore& store,
                                                   const std::string& source, bool isFile,
                                                   NodeChoices nodes);

// The parser entry the worker calls (DbcFileParser::parseFile): returns the result map, or
// the error map {error text: -1}.
using DbcParseFunction = std::function<nlohmann::json(const ParseWorkerArgs&)>;

// Body of the worker thread. An exception of the parser becomes the error map.
nlohmann::json runParseWorker(const ParseWorkerArgs& args, const DbcParseFunction& parse);

// Settings a CAN parse result changes: constructing sets PREF_CAN_NUMBER to the number of
// "obj_dlc" entries; mainWrite switches to channel1 for a CAN FD result, sets the CAN variant
// and lists and selects the database named by DBC_FILE_PATH.
class WriteCanPref {
public:
    WriteCanPref(settings::SettingsStore& store, const nlohmann::json& result);
    void mainWrite();

private:
    settings::SettingsStore& store_;
    std::string canChannel_;
};

struct ParseOutcome {
    bool parsed = false;              // the result holds a configuration block
    std::vector<std::uint8_t> block;  // to send when a box is connected
    std::string message;              // text for the user, or ""
    // Why the CAN channel changed (a CAN FD database while channel0 was selected), or "".
    std::string channelNote;
};

inline constexpr std::string_view kFdChannelNote =
    "CAN FD database: channel1 is selected now, the box carries CAN FD on channel1 only";

// The home page's handling of the worker's reply: a result with "ZurazaZurData" (a list of
// numbers, or bytes as parseToDatabaseFile gives them) runs WriteCanPref; the message says what
// the user must know.
ParseOutcome finishDbcParse(settings::SettingsStore& store, const nlohmann::json& reply,
                            bool boxConnected);

}  // namespace brenox::db
