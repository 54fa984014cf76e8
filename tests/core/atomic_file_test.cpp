/*
 * Runs the atomic writer and the whole-file reader on a temporary directory that holds a folder, a
 * FIFO and links, and checks what is left there after refused and accepted calls.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "brenox/util/atomic_file.h"
#include "test_util.h"

using brenox::test::TempDir;
namespace util = brenox::util;

// Renaming over anything but a regular file would replace it; a link is written through.
TEST(AtomicFile, WritesThroughLinksAndRefusesWhatIsNoFile) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const char* name : {"folder", "fifo"}) {
        SCOPED_TRACE(name);
        // symlink_status does not follow links, so a path replaced by a regular file or a link
        // would show as a changed type.
        const auto type = std::filesystem::symlink_status(dir / name).type();
        EXPECT_NE(util::writeFileAtomically(dir / name, "x").find("not a regular file"),
                  std::string::npos);
        EXPECT_EQ(std::filesystem::symlink_status(dir / name).type(), type);
    }
    std::filesystem::create_symlink("fifo", dir / "to-fifo");
    EXPECT_FALSE(util::writeFileAtomically(dir / "to-fifo", "x").empty());
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "to-fifo"));

    brenox::test::writeText(dir / "real", "old");
    std::filesystem::create_directory(dir / "sub");
    // A relative target is resolved from the directory of the link itself: b leads to sub/a, and
    // from inside sub, ../real leads to the file beside b.
    std::filesystem::create_symlink("../real", dir / "sub" / "a");
    std::filesystem::create_symlink("sub/a", dir / "b");  // a chain of two links
    ASSERT_EQ(util::writeFileAtomically(dir / "b", "new"), "");
    EXPECT_EQ(brenox::test::readText(dir / "real"), "new");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "b"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "sub" / "a"));

    // A failed read must leave the caller's string as it was.
    std::string out = "unchanged";
    EXPECT_FALSE(util::readWholeFile(dir / "folder", out));
    EXPECT_EQ(out, "unchanged");
}
