/*
 * Drives the encrypted JSON database files end to end in temporary folders: a document or streamed
 * text is written, read back, edited in place or damaged, and what is left on disk is compared.
 * The functions report failure through a returned string that is empty on success, so tests expect
 * "" or search the text for the cause. A recurring rule is that a failed call leaves the old file
 * and the caller's output as they were. The tests share the password kPw but no files, so they
 * need no order among themselves.
 */
#include "brenox/db/database_file.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "brenox/crypto/aescrypt.h"
#include "brenox/settings/keys.h"
#include "brenox/util/json_text_writer.h"
#include "test_util.h"

namespace brenox::db {
namespace {

using nlohmann::json;
constexpr std::string_view kPw = settings::defaults::kDatabasePassword;

// Decrypts without going through readDatabaseFile, so a test can compare the exact text in the
// file, including indentation and member order, which parsing would hide.
std::string decryptRaw(const std::filesystem::path& p, std::string_view pw) {
    const std::string raw = test::readText(p);
    auto r = crypto::aesCryptDecrypt(
        std::span(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()), pw);
    return std::string(r.data.begin(), r.data.end());
}

TEST(DatabaseFile, WritesTwoBlankIndentedJsonAndReadsItBack) {
    test::TempDir dir;
    const auto path = databaseFilePath(dir.path(), "Demo");
    EXPECT_EQ(path, dir.path() / "Demo.json");
    // A braced list whose items are pairs starting with a string becomes an object, so node_sender
    // is an object, while {256, 5} stays an array.
    const json content = {{"obj_id", {256, 5}}, {"node_sender", {{"5", "G\xC3\xA9rte"}}}};
    ASSERT_EQ(writeDatabaseFile(path, content, kPw), "");

    // json keeps members sorted by name, so node_sender comes first although obj_id was given
    // first. The accented letter must appear as its two UTF-8 bytes, not as an escape.
    EXPECT_EQ(decryptRaw(path, kPw),
              "{\n  \"node_sender\": {\n    \"5\": \"G\xC3\xA9rte\"\n  },\n  \"obj_id\": [\n"
              "    256,\n    5\n  ]\n}");
    json back;
    ASSERT_EQ(readDatabaseFile(path, kPw, back), "");
    EXPECT_EQ(back, content);
    // Nothing beside the file: the temporary file was renamed into place.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(DatabaseFile, UnreadableFilesGiveAClearErrorAndStayUntouched) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        std::string_view password;
        const char* message;
    };
    // The flipped bit lies 40 bytes from the end, ahead of the 32-byte HMAC that closes an AES
    // Crypt file, so the password is still accepted and only the integrity check can notice.
    const Case cases[] = {
        {"wrong password", [](std::string&) {}, "not the password", "wrong password"},
        {"truncated", [](std::string& s) { s.resize(s.size() - 7); }, kPw, "truncated"},
        {"flipped byte", [](std::string& s) { s[s.size() - 40] ^= 4; }, kPw, "damaged"},
        {"not encrypted", [](std::string& s) { s = "{\"obj_id\": []}"; }, kPw,
         "not an AES Crypt file"},
        // Validly encrypted, but nested a million deep: the JSON library recurses on such.
        {"nested deep",
         [](std::string& s) {
             // The million arrays are never closed and the bracket after them sits inside a
             // string, so the text is malformed as well as deep. The expected message is the one
             // about depth, so depth has to be judged before the parser gets the text.
             const std::string deep = "{\"a\":" + std::string(1000000, '[') + "\"]\"}";
             auto enc = crypto::aesCryptEncrypt(
                 std::span(reinterpret_cast<const std::uint8_t*>(deep.data()), deep.size()), kPw);
             s.assign(enc.data.begin(), enc.data.end());
         },
         kPw, "nested deeper than a database file can be"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const auto path = dir / "Db.json";
        ASSERT_EQ(writeDatabaseFile(path, json{{"obj_id", {1, 2, 3}}}, kPw), "");
        std::string bytes = test::readText(path);
        c.damage(bytes);
        test::writeText(path, bytes);

        json out = "unchanged";
        const std::string err = readDatabaseFile(path, c.password, out);
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
        EXPECT_NE(err.find(path.string()), std::string::npos) << c.what;
        EXPECT_EQ(out, "unchanged") << c.what;

        bool edited = false;
        // The update must stop at the failed read: it returns the same error text, does not run
        // the callback and leaves the encrypted bytes alone.
        EXPECT_EQ(updateDatabaseFile(path, c.password, [&](json&) { edited = true; }), err);
        EXPECT_FALSE(edited) << c.what;
        EXPECT_EQ(test::readText(path), bytes) << c.what;
    }
}

TEST(DatabaseFile, FailedWriteKeepsTheOldDatabase) {
    test::TempDir dir;
    const auto path = dir / "Db.json";
    ASSERT_EQ(writeDatabaseFile(path, json{{"obj_id", {7}}}, kPw), "");
    const std::string before = test::readText(path);
    // A text that is not UTF-8 cannot be serialised: the write must fail before touching the file.
    EXPECT_NE(writeDatabaseFile(path, json{{"obj_id", "\xFF\xFE"}}, kPw), "");
    EXPECT_EQ(test::readText(path), before);
    // A folder that does not exist: no file appears anywhere.
    EXPECT_NE(writeDatabaseFile(dir / "missing" / "Db.json", json::object(), kPw), "");
}

TEST(DatabaseFile, StreamedTextIsWrittenAndAFailureMidwayKeepsTheOldDatabase) {
    test::TempDir dir;
    const auto path = dir / "Db.json";
    ASSERT_EQ(writeDatabaseFile(path, json{{"obj_id", {7}}}, kPw), "");
    const std::string before = test::readText(path);
    // Long enough that several pieces reach the temporary file before the fault.
    auto lines = [](util::JsonTextWriter& out, bool fault) {
        out.beginObject();
        out.key("Header_Map");
        out.beginArray();
        for (int i = 0; i < 30000; ++i) out.string("TX CAN Message  M" + std::to_string(i));
        // The bad text comes after 30000 good ones, roughly 700 KB of output, so the failure
        // arises when much has already been written.
        if (fault) out.string("\xFF");
        out.endArray();
        out.endObject();
    };
    const std::string err =
        writeDatabaseText(path, [&](util::JsonTextWriter& out) { lines(out, true); }, kPw);
    // rfind with start position 0 can match only at the beginning, so this tests a prefix and
    // leaves the rest of the message open.
    EXPECT_EQ(err.rfind("cannot write database " + path.string() + ": invalid UTF-8", 0), 0u)
        << err;
    EXPECT_EQ(test::readText(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
        << "the temporary file is removed";

    ASSERT_EQ(writeDatabaseText(path, [&](util::JsonTextWriter& out) { lines(out, false); }, kPw),
              "");
    json back;
    ASSERT_EQ(readDatabaseFile(path, kPw, back), "");
    ASSERT_EQ(back["Header_Map"].size(), 30000u);
    EXPECT_EQ(back["Header_Map"][29999], "TX CAN Message  M29999");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // The temporary file cannot be created in a folder that is not there, and the message says so
    // instead of blaming the content.
    const std::string missing = writeDatabaseText(
        dir / "missing" / "Db.json", [&](util::JsonTextWriter& out) { lines(out, false); }, kPw);
    EXPECT_EQ(missing.rfind("cannot write database: cannot create", 0), 0u) << missing;
}

TEST(DatabaseFile, UpdateRewritesWithTheEdit) {
    test::TempDir dir;
    const auto path = dir / "Db.json";
    ASSERT_EQ(writeDatabaseFile(path, json{{"obj_id", {7}}}, kPw), "");
    ASSERT_EQ(updateDatabaseFile(path, kPw, [](json& j) { j["SET_PLOT_ELEMENTSList"] = {"0/"}; }),
              "");
    json back;
    ASSERT_EQ(readDatabaseFile(path, kPw, back), "");
    EXPECT_EQ(back, (json{{"obj_id", {7}}, {"SET_PLOT_ELEMENTSList", {"0/"}}}));
}

TEST(DatabaseFile, ReadsAFileWrittenByAnotherImplementation) {
    json content;
    ASSERT_EQ(readDatabaseFile(std::filesystem::path(BRENOX_FIXTURES_DIR) / "db" / "door.json.aes",
                               kPw, content),
              "");
    // json{...} around a single text makes an array of one, not a plain string.
    EXPECT_EQ(content["Header_Map"], (json{"TX CAN Message  Door:  0x123"}));
    EXPECT_EQ(content["Signals_Values_Map"]["Open"]["1"], "Open");
    EXPECT_EQ(content["ZurazaZurData"], (json{1, 2, 3}));
}

TEST(DatabaseFile, MissingFileIsNamed) {
    test::TempDir dir;
    json out;
    EXPECT_NE(readDatabaseFile(dir / "nope.json", kPw, out).find("not found"), std::string::npos);
}

TEST(DatabaseFile, NameIsTheSourceFileWithoutFolderAndExtension) {
    // Only the last path component counts, with its extension removed; spaces stay, and a name
    // without a dot is returned whole.
    const std::pair<const char*, const char*> cases[] = {
        {"images/demo_can.dbc", "demo_can"},
        {"/home/u/cars/Vehicle A.dbc", "Vehicle A"},
        {"lin22.ldf", "lin22"},
        {"noext", "noext"},
    };
    for (auto [src, name] : cases) EXPECT_EQ(databaseName(src), name) << src;
}

}  // namespace
}  // namespace brenox::db
