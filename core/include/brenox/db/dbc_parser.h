#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory_resource>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "brenox/db/can_records.h"
#include "brenox/db/database_file.h"
#include "brenox/util/text.h"

namespace brenox::db {

class DbcIndex;
class LargeText;
struct DbcSignalLines;

// Node name -> selected for simulation.
using NodeSelection = std::map<std::string, bool, std::less<>>;

// Writes the database file (encrypted JSON) and returns an empty text, or a short error text.
// The application passes the database-file writer with its password; the parser only calls it.
using DatabaseWriter =
    std::function<std::string(const std::filesystem::path& path, const nlohmann::json& content)>;
// The same for a text made piece by piece (writeDatabaseText with the password).
using DatabaseTextWriter =
    std::function<std::string(const std::filesystem::path& path, const DatabaseTextSource& text)>;

// Line-oriented reader for the part of the DBC format the application uses. One instance per
// parse run; it is used by one thread only (the parse worker for parseFile).
//
// Source text: a file path when isFile is true (read as ISO 8859-1 lines ending in "\n", "\r\n"
// or "\r"), otherwise the DBC text itself as one byte per character, split at every "\n".
class DbcFileParser {
public:
    // Node names: the "BU_:" line split at single blanks (with "BU_:" and empty pieces) and the
    // transmitters of all messages that it lacks, inserted at the front. Absent when no line
    // contains "BU_:" (such a DBC cannot be offered for node selection).
    static std::optional<std::vector<std::string>> readNodes(std::string_view source, bool isFile);
    // The names a user can choose from: readNodes without empty pieces and without "BU_:".
    static std::vector<std::string> selectableNodes(const std::vector<std::string>& nodes);

    // The whole parse. Returns the database-file object, or {error text: -1} on a fault. When
    // localFolder is not empty and a writer is given, the object is written to databasePath.
    nlohmann::json parseFile(const std::filesystem::path& databasePath, std::string_view source,
                             bool isFile, std::string channel, NodeSelection nodeSelection,
                             std::string localFolder, DatabaseWriter writer = {});

    // parseFile for the parse worker: the database file is written straight from the parse
    // records (the same text parseFile's object gives), and only what the home page reads of the
    // result is returned: "CAN_CHANNEL", "ZurazaZurData" and "obj_dlc" (or the error map).
    nlohmann::json parseToDatabaseFile(const std::filesystem::path& databasePath,
                                       std::string_view source, bool isFile, std::string channel,
                                       NodeSelection nodeSelection, std::string localFolder,
                                       DatabaseTextWriter writer);

    // The body of parseFile with the state already set; throws DbcParseError on a fault. The
    // result is moved out of `result`, which is left empty.
    nlohmann::json parseLocal(std::string_view source, bool isFile);

    DbcFileParser();
    ~DbcFileParser();
    DbcFileParser(const DbcFileParser&) = delete;
    DbcFileParser& operator=(const DbcFileParser&) = delete;

private:
    // Where the records' signal lists lie; declared before them, so that it outlives them.
    std::unique_ptr<std::pmr::memory_resource> recordMemory_;
    // A new memory for the records, its first block `firstBlock` bytes; the value tables move
    // into it.
    void freshRecordMemory(std::size_t firstBlock);

public:
    // Input state, as parseFile sets it; tests may set it before parseLocal.
    NodeSelection nodeSelection;
    std::string channel = "channel0";
    std::filesystem::path databasePath;
    std::string localFolder;
    DatabaseWriter writer;

    // Working state and results of the last parse. writeParametesC and writeParametesD move the
    // header, layout and init lists and the value tables into `result` (they are left empty);
    // only parseLocal fills the header, layout and init lists.
    std::string busType = "CAN";
    std::string canChannel = "CAN";  // "CAN_CHANNEL": "CAN" or "CAN FD"
    std::vector<std::uint8_t> configBlock;
    std::string baudrateText = "500000";
    std::vector<CanNodeOjc> messages;
    std::vector<CanIlMessageClass> ilMessages;
    std::vector<std::int64_t> messageIds;
    std::vector<std::int64_t> messageDlcs;
    std::vector<std::string> headerList;
    std::vector<std::vector<std::string>> layoutList;
    std::vector<std::vector<std::string>> initList;
    // Signal name and the pairs part of its "VAL_" line ("0 \"Off\" 1 \"On\" ;"), a view into
    // sourceText, in parse order; of a name seen again, the first table counts.
    // In the records' memory, like the signal lists.
    std::pmr::vector<std::pair<std::string, std::string_view>> valueTables{recordMemory_.get()};
    // The DBC text, kept from parseRecords to the next parse for the views above and in the
    // records.
    std::unique_ptr<const LargeText> sourceText;
    nlohmann::json result = nlohmann::json::object();

    // Every record of a parse, without the database-file object; throws DbcParseError.
    void parseRecords(std::string_view source, bool isFile);
    // The database-file text of the records of parseRecords, as dump(2) of parseLocal's object.
    void writeDatabaseText(util::JsonTextWriter& out) const;

    // Inner steps in the order parseLocal runs them. buildbasicData needs the text that
    // parseRecords reads and releases after it.
    void buildbasicData();
    void buildIlMessages();
    void writeParametesA();
    void writeParametesC();
    void writeParametesD();
    std::vector<std::uint8_t> buildConfigMessage() const;
    void saveSignalValues();

    // The layout of one kept message: header, layout lines and init lines.
    void parseCanStruct(const CanNodeOjc& message, std::string_view direction);
    // The value table of one signal of the message whose "BO_" identifier is rawId.
    void buildSignalValues(std::int64_t rawId, const std::string& signalName);

private:
    void reset();
    // buildSignalValues with the signal's index entry already looked up (null: none).
    void storeValueTable(const std::string& signalName, const DbcSignalLines* found);
    // The message's "BA_ ... BO_ <id> ..." lines: cleaned lines and the integer attribute map.
    void readMessageAttributes(const std::string& idText, CanNodeOjc& m,
                               CanAttributeMap& attributes) const;
    std::unique_ptr<DbcIndex> index_;
};

// Every field of a kept message's layout in order: field name, width in bits and initial value.
void forEachCanField(
    const CanNodeOjc& message,
    const std::function<void(std::string_view field, std::int64_t width, std::string_view value)>&
        emit);

// Text forms of the database file.
std::string canHeaderText(bool isTx, std::string_view nameToken, std::int64_t id);
std::string canLayoutLine(std::string_view field, std::int64_t width);
std::string canInitLine(std::string_view field, std::string_view value);

// ISO 8859-1 bytes to UTF-8 (JSON texts must be UTF-8).
using util::latin1ToUtf8;

}  // namespace brenox::db
