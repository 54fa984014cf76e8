#pragma once

// LdfParserClass: a line-oriented reader of the LDF sections the box needs. It fills the LIN
// records, builds the LIN configuration block and the LIN database-file object, and writes the
// LIN settings. One instance per parse; not thread-safe (it runs on the UI thread).

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brenox/db/lin_records.h"

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::db {

struct LdfParseResult {
    bool ok = false;
    std::string error;                // set when !ok; then no setting was changed
    std::string errorLine;            // the offending line's text, when one is to blame
    std::vector<std::uint8_t> block;  // the LIN configuration block
    nlohmann::json database;          // the LIN database-file object
    // Where the database file goes (APPL_LOCALPATH/<name>.json); absent when it must not be
    // written (no local folder or no database name). The caller writes it.
    std::optional<std::filesystem::path> databasePath;
    std::vector<std::string> messages;     // short on-screen messages, in order
    std::vector<std::string> diagnostics;  // console lines, in order
};

// "line N: " before the error of `result` when its offending line is found in `text` (the
// parser sees the text without blank and comment lines, so it cannot count lines itself).
void locateLdfError(std::string_view text, LdfParseResult& result);

struct LinNadData {
    std::string configuredNad;  // hexadecimal digits, "" when missing
    std::string initialNad;     // "" when missing
    std::string supplierId;
    std::string functionId;
};

class LdfParserClass {
public:
    explicit LdfParserClass(settings::SettingsStore& store);

    // Splits Latin-1 text at CR, LF and CRLF and drops empty and comment-only lines.
    static std::vector<std::string> prepareLines(std::string_view text);
    static std::vector<std::string> getLinNodes(const std::vector<std::string>& lines);

    // The whole parse. Never throws; a malformed file gives ok == false.
    LdfParseResult getSignals(const std::vector<std::string>& lines,
                              const std::string& fallbackSlave, const std::string& masterName,
                              const LinNodeSelection& selection);

    // Section readers (they throw LdfError on a fatal fault of the text).
    void signalParser(const std::vector<std::string>& lines);
    void framesParser(const std::vector<std::string>& lines);
    void eventFramesParser(const std::vector<std::string>& lines);
    void sporadicFramesParser(const std::vector<std::string>& lines);
    void framesDiagParser(const std::vector<std::string>& lines, const std::string& target,
                          const std::string& master);
    void linScheduleTablesParser(const std::vector<std::string>& lines);
    static std::optional<int> getBusSpeed(const std::vector<std::string>& lines);
    static double linVersion(const std::vector<std::string>& lines, std::string_view key);
    static std::array<int, 2> getLinVersion(const std::vector<std::string>& lines);
    void getIdu16(const std::vector<std::string>& lines);
    void getallnad(const std::vector<std::string>& lines, const std::string& target);
    static std::string getNAD(const std::vector<std::string>& lines, const std::string& node);
    static LinNadData getNADdata(const std::vector<std::string>& lines, const std::string& node);
    static std::vector<std::string> configurable_frames(const std::vector<std::string>& lines,
                                                        const std::string& node);
    static std::vector<std::string> configurable_frames2_0(const std::vector<std::string>& lines,
                                                           const std::string& node);
    static int getCycleTime(std::string_view line);
    static std::uint8_t calcIdentParity(int id);
    static std::array<std::string, 2> MaxValueConversion(double min, double max, double scale,
                                                         double offset, const std::string& unit);

    std::vector<std::uint8_t> buildLinConfigMessage();
    nlohmann::json buildMap(const std::vector<std::uint8_t>& block);
    // Registers the database name in the settings and returns the file path (see above).
    std::optional<std::filesystem::path> databaseFilePath();

    const std::vector<LinSignalsElements>& signals() const { return signals_; }
    const std::vector<LinFramesElements>& frames() const { return frames_; }
    const std::vector<LinFrameStruct>& frameStructs() const { return frameStructs_; }
    const std::vector<int>& frameIds() const { return frameIds_; }
    const std::vector<int>& u16Ids() const { return u16Ids_; }
    const std::vector<std::string>& scheduleNames() const { return scheduleNames_; }
    const std::vector<LinSchedulerElements>& schedulerElements() const {
        return schedulerElements_;
    }
    const std::vector<LinScheduleData>& scheduleData() const { return scheduleData_; }
    const std::vector<LinScheduleDesc>& scheduleDescs() const { return scheduleDescs_; }
    int busSpeed() const { return busSpeed_; }
    int nad() const { return nad_; }
    const std::string& targetSlave() const { return targetSlave_; }
    const std::vector<std::string>& nadList() const { return nadList_; }
    std::array<int, 2> versionFlags() const { return versionFlags_; }

private:
    struct EventTable {
        std::string tableName;
        std::size_t descriptorIndex;
    };

    void clearFrames();
    int frameIndex(std::string_view name) const;
    const LinSignalsElements* findSignal(std::string_view name) const;
    void initNullGotoData();
    void updateSchedulePosition(const std::string& tableName, int position);
    // False when no line holds the token and "{" (then nothing is added).
    bool linAddSchedulerSpecial(const std::vector<std::string>& lines, const std::string& token,
                                int delay);
    void updateLINPreference();
    int cycleTimeOf(const std::vector<std::string>& lines, const std::string& frameName);
    // Memoised getNAD / getNADdata: schedule tables may name the same node on every line.
    const std::string& nadOf(const std::vector<std::string>& lines, const std::string& node);
    const LinNadData& nadDataOf(const std::vector<std::string>& lines, const std::string& node);

    settings::SettingsStore& store_;
    LinNodeSelection nodeSelection_;
    std::string master_;
    std::vector<LinSignalsElements> signals_;
    std::vector<LinFramesElements> frames_;
    std::vector<LinFrameStruct> frameStructs_;
    std::vector<int> frameIds_{0};
    std::vector<int> u16Ids_;
    std::vector<std::string> scheduleNames_;
    std::vector<LinSchedulerElements> schedulerElements_;
    std::vector<LinScheduleData> scheduleData_;
    std::vector<LinScheduleDesc> scheduleDescs_;
    std::vector<EventTable> eventTables_;
    std::optional<std::vector<std::pair<std::string, int>>> delays_;
    std::map<std::string, std::string> nadCache_;
    std::map<std::string, std::size_t, std::less<>> signalIndex_;  // first signal of a name
    std::map<std::string, LinNadData> nadDataCache_;               // first schedule line per name
    int busSpeed_ = 0;
    int nad_ = 10;
    std::string targetSlave_;
    std::vector<std::string> nadList_;
    std::array<int, 2> versionFlags_{0, 0};
    std::vector<std::string> messages_;
    std::vector<std::string> diagnostics_;
};

// Parses a whole LDF text with every node simulated (the selection a new import starts with).
LdfParseResult parseLdfText(std::string_view text, settings::SettingsStore& store);

}  // namespace brenox::db
