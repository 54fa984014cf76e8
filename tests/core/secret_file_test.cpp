/*
 * Checks that readSecretFile yields a secret only from a regular, small, non-empty file that group
 * and others cannot read. Each table row is written into a per-process temporary directory with
 * its own mode and read back. Refusals are matched by a fragment of the error text.
 */
#include "brenox/net/secret_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

namespace brenox::net {
namespace {

namespace fs = std::filesystem;

fs::path writeFile(const fs::path& dir, const char* name, const std::string& bytes, mode_t mode) {
    const fs::path p = dir / name;
    // The unnamed stream closes at the end of this statement, so the bytes are written before
    // chmod sets the mode. The explicit chmod also keeps the umask from changing it.
    std::ofstream(p, std::ios::binary) << bytes;
    ::chmod(p.c_str(), mode);
    return p;
}

TEST(SecretFile, OnlyAFileOfTheOwnerAloneIsRead) {
    const fs::path dir =
        fs::temp_directory_path() / ("secret_file_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Case {
        const char* name;
        std::string bytes;
        mode_t mode;
        // Holds the secret when ok is true, otherwise a fragment of the error. Only the first line
        // counts: "abc\r\nsecond line" gives "abc".
        const char* secretOrError;
        bool ok;
    } cases[] = {
        {"plain", "pa/ss word\n", 0600, "pa/ss word", true},
        {"owner read only", "abc\r\nsecond line", 0400, "abc", true},
        {"group readable", "abc\n", 0640, "readable by others", false},
        {"world readable", "abc\n", 0644, "readable by others", false},
        {"empty", "\n", 0600, "empty", false},
        {"too large", std::string(5000, 'x'), 0600, "too large", false},
    };
    for (const auto& c : cases) {
        auto r = readSecretFile(writeFile(dir, c.name, c.bytes, c.mode));
        EXPECT_EQ(r.ok, c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(r.secret, c.secretOrError) << c.name;
        } else {
            EXPECT_NE(r.error.find(c.secretOrError), std::string::npos)
                << c.name << ": " << r.error;
            EXPECT_TRUE(r.secret.empty());
            EXPECT_EQ(r.error.find("abc"), std::string::npos) << "the secret leaked into the error";
        }
    }
    EXPECT_NE(readSecretFile(dir / "missing").error.find("no such file"), std::string::npos);
    EXPECT_NE(readSecretFile(dir).error.find("not a regular file"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace brenox::net
