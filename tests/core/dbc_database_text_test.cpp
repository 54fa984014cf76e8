// The database-file text written straight from the parse records equals dump(2) of the parse
// object, and the worker's road (parse, streamed encryption, file) gives back that object.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "brenox/db/database_file.h"
#include "brenox/db/dbc_parser.h"
#include "brenox/util/json_text_writer.h"
#include "test_util.h"

namespace brenox::db {
namespace {

namespace fs = std::filesystem;

// One input for both tests. With isFile false, text holds the DBC content itself and name serves
// just for the trace.
struct Source {
    std::string name;
    std::string text;  // a path when isFile
    bool isFile = true;
    NodeSelection selection;
};

// A DBC that reaches every kind of record: Latin-1 names and texts, control characters and
// backslashes in value texts, a repeated identifier, extended identifiers, short and CAN FD
// lengths, a signal past the message end, long and big-endian signals, start values, value
// tables with repeated numbers, broken ones and ones of signals of the same name, a message
// without signals.
std::string richDbc(bool canFd) {
    std::string s = "VERSION \"\"\n\nBU_: Gateway Engine Body M\xF6tor\n\n";
    // Attributes, comments and value tables are gathered apart while the messages are written,
    // then appended behind them, so every reference follows the message it points to.
    std::string attrs, comments, values;
    for (int m = 0; m < 120; ++m) {
        // Messages 7, 47 and 87 share identifier 0x107. Other odd ones get bit 31, the mark of an
        // extended identifier: 9 becomes 2147483657. Even ones keep their number.
        const std::string id = std::to_string(m % 40 == 7 ? 0x107 : m % 2 ? 0x80000000u + m : m);
        // The test for 5 comes first, so message 15 has 3 bytes and message 9 has 64.
        const int dlc = m % 5 == 0 ? 3 : m % 3 == 0 ? 64 : 8;
        const char* sender = m % 4 == 0 ? "M\xF6tor" : m % 4 == 1 ? "Body" : "Engine";
        s += "BO_ " + id + " Msg_" + std::to_string(m) + (m % 9 == 0 ? "\xE9" : "") + ": " +
             std::to_string(dlc) + " " + sender + "\n";
        // Every eleventh message has no signals; the others have one to seven, for example seven
        // in message 13.
        const int signals = m % 11 == 0 ? 0 : 1 + m % 7;
        for (int k = 0; k < signals; ++k) {
            // Signal 4 shares its name with other messages: the first valid table counts.
            const std::string name =
                k == 4 ? "Shared" + std::to_string(m % 3)
                       : "S" + std::to_string(m) + "_" + std::to_string(k) + (k == 2 ? "\xE4" : "");
            // Starts lie nine bits apart while signal 3 is 40 bits long, so signals overlap and
            // some pass the end: in message 5, with 3 bytes, signal 3 starts at bit 29 of 24.
            const int start = k * 9 + (m % 3);
            const int length = k == 3 ? 40 : 1 + (m + k) % 12;
            s += " SG_ " + name + (k == 1 ? " M" : "") + " : " + std::to_string(start) + "|" +
                 std::to_string(length) + (k % 2 ? "@0+" : "@1-") +
                 " (0.5,-10) [-10|117.5] \"u\" Gateway,Body\n";
            // Even signals get a start value that differs by message and signal, such as 93 for
            // signal 2 of message 13, so a mixed-up lookup shows in the text.
            if (k % 2 == 0)
                attrs += "BA_ \"GenSigStartValue\" SG_ " + id + " " + name + " " +
                         std::to_string(m * 7 + k) + ";\n";
            // The literal is split after \xB0 because a hexadecimal escape would otherwise take
            // the C as another digit.
            if (k == 1) comments += "CM_ SG_ " + id + " " + name + " \"Note \xB0" + "C\";\n";
            // Number 1 normally occurs twice in a table. Message 4 instead breaks the table of its
            // signal Shared1 with an x where a number belongs; the next message with that signal,
            // 13, has a sound one.
            if (k != 1)
                values += "VAL_ " + id + " " + name + " 0 \"Off\\tpath\" 1 \"\x1B On \xA7\" " +
                          std::to_string(2 + k) + " \"Err/" + id + "\" " +
                          (k == 4 && m % 5 == 4 ? "x \"broken\"" : "1 \"again\"") + " ;\n";
        }
        s += "\n";
        attrs += "BA_ \"GenMsgCycleTime\" BO_ " + id + " " + std::to_string(10 * (m % 4)) + ";\n";
    }
    // The bus type is the only difference between the two variants of the text.
    if (canFd) attrs += "BA_ \"BusType\" \"CAN FD\";\n";
    return s + comments + "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 65535;\n" + attrs + values;
}

std::vector<Source> sources() {
    std::vector<Source> out;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(BRENOX_DATA_DIR "/dbc"))
        if (e.path().extension() == ".dbc") files.push_back(e.path());
    for (const auto& e : fs::directory_iterator(BRENOX_FIXTURES_DIR "/dbc"))
        if (e.path().extension() == ".dbc") files.push_back(e.path());
    files.push_back(fs::path(BRENOX_FIXTURES_DIR) / ".." / ".." / "sim" / "assets" /
                    "demo_can.dbc");
    // Directory iteration has no fixed order; sorting makes each run visit the files in the same
    // sequence.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) out.push_back({f.filename().string(), f.string(), true, {}});
    // Both built texts go in as content, with selections that name some of the nodes and leave
    // others out.
    out.push_back({"rich", richDbc(false), false, {{"Engine", true}, {"Body", false}}});
    out.push_back({"rich CAN FD", richDbc(true), false, {{"M\xF6tor", false}}});
    return out;
}

// The reference for both tests: the object that the ordinary parse returns for this source.
nlohmann::json objectOf(const Source& s) {
    DbcFileParser p;
    return p.parseFile("/local/Db.json", s.text, s.isFile, "channel0", s.selection, "");
}

TEST(DbcDatabaseText, EqualsTheDumpOfTheParseObject) {
    for (const Source& s : sources()) {
        SCOPED_TRACE(s.name);
        const nlohmann::json object = objectOf(s);
        // A failed parse gives an object with a single entry, the message with -1, so more than
        // one key means there is a real database to compare.
        ASSERT_GT(object.size(), 1u) << object.dump();

        DbcFileParser p;
        // parseFile takes the path and the selection as arguments; calling parseRecords directly
        // means setting them by hand first.
        p.databasePath = "/local/Db.json";
        p.nodeSelection = s.selection;
        p.parseRecords(s.text, s.isFile);
        std::string text;
        util::JsonTextWriter out([&text](std::string_view piece) { text.append(piece); });
        p.writeDatabaseText(out);
        // The text must be complete before the comparison, so the writer is flushed first.
        out.flush();
        // Compared with == inside EXPECT_TRUE so that a difference reports a byte position instead
        // of printing two whole databases.
        EXPECT_TRUE(text == object.dump(2))
            << "first difference at byte "
            << std::mismatch(text.begin(), text.end(), object.dump(2).begin()).first - text.begin();
    }
}

TEST(DbcDatabaseText, WorkerRoadWritesTheSameDatabaseAndAShortReply) {
    // Holds a two-byte UTF-8 character, so writing and reading must treat a non-ASCII password
    // alike.
    const std::string password = "pw \xC3\xA4";
    for (const Source& s : sources()) {
        SCOPED_TRACE(s.name);
        const nlohmann::json object = objectOf(s);
        test::TempDir dir;
        const fs::path path = databaseFilePath(dir.path(), "Db");
        DbcFileParser p;
        // The parser gets a callback in place of a password: it hands over the path and a source
        // of text, and the callback does the encrypted writing.
        const nlohmann::json reply = p.parseToDatabaseFile(
            path, s.text, s.isFile, "channel0", s.selection, dir.path().string(),
            [&password](const fs::path& at, const DatabaseTextSource& text) {
                return writeDatabaseText(at, text, password);
            });
        // The reply carries three entries only. The block travels as binary here, while the object
        // and the file hold it as an array of numbers.
        EXPECT_EQ(
            reply,
            (nlohmann::json{
                {"CAN_CHANNEL", object["CAN_CHANNEL"]},
                {"ZurazaZurData",
                 nlohmann::json::binary(object["ZurazaZurData"].get<std::vector<std::uint8_t>>())},
                {"obj_dlc", object["obj_dlc"]}}));
        // Equality is checked on the decrypted, parsed content, not on the bytes of the file.
        nlohmann::json back;
        ASSERT_EQ(readDatabaseFile(path, password, back), "");
        EXPECT_TRUE(back == object);
    }
}

TEST(DbcDatabaseText, WorkerRoadReportsAFaultWithoutWriting) {
    test::TempDir dir;
    int calls = 0;
    DbcFileParser p;
    // The x stands where the message length belongs, which fails the parse. The callback would
    // report success, so the -1 in the reply can only come from the parse.
    const nlohmann::json reply =
        p.parseToDatabaseFile(dir / "Db.json", "BO_ 1 M: x E\n", false, "channel0", {},
                              dir.path().string(), [&calls](const fs::path&, const auto&) {
                                  ++calls;
                                  return std::string();
                              });
    ASSERT_EQ(reply.size(), 1u);
    EXPECT_EQ(reply.begin().value(), -1);
    // The writer is not called on a fault, so a database already at that path stays as it was.
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace brenox::db
