/*
 * Runs a firmware flash from the start command to the verdict, and checks the version, signing and
 * installer helpers around it. A FlashSequence takes the image in start(), hands it out piece by
 * piece through nextChunk(), and compares its byte sum with the one the box returns through
 * onChecksum(). Progress can come from the chunks handed out or from records sent by the box, and
 * both end up in progress(). The remaining tests check free functions on literal input.
 */
#include "brenox/maint/flash_sequence.h"

#include <gtest/gtest.h>

#include <numeric>

#include "brenox/maint/app_update.h"

namespace brenox::maint {
namespace {

// The cast to unsigned comes before the shift, so a negative sum is well defined: -1 becomes eight
// 0xFF bytes.
std::vector<std::uint8_t> le64(std::int64_t v) {
    std::vector<std::uint8_t> out(8);
    for (int i = 0; i < 8; ++i) out[std::size_t(i)] = std::uint8_t(std::uint64_t(v) >> (8 * i));
    return out;
}

TEST(FlashSequence, ImageGoesOutInChunksOfTwentyThousandAndSumsEveryByte) {
    std::vector<std::uint8_t> img(45000);
    // A chunk of 20000 bytes is not a multiple of the 256-byte pattern, so a chunk sent twice or
    // out of place would show up in the comparison with img. Values above 127 would also spoil the
    // sum if they were added as signed bytes.
    for (std::size_t i = 0; i < img.size(); ++i) img[i] = std::uint8_t(255 - i % 256);
    FlashSequence f;
    auto start = f.start(img);
    EXPECT_EQ(std::string(start.begin(), start.begin() + 9), "START_OTA");
    // The image length follows the nine letters, low byte first: 45000 is 0xAFC8.
    EXPECT_EQ(std::vector<std::uint8_t>(start.begin() + 9, start.end()),
              (std::vector<std::uint8_t>{0xC8, 0xAF, 0x00, 0x00}));
    std::vector<std::size_t> sizes;
    std::vector<std::uint8_t> sent;
    for (int i = 0; i < 3; ++i) {
        auto c = f.nextChunk();
        sizes.push_back(c.bytes.size());
        sent.insert(sent.end(), c.bytes.begin(), c.bytes.end());
        // The last chunk reports no change, so the text checked below still stems from the second
        // one: 40000 of 45000 is 88.9, shown as 89 %.
        EXPECT_EQ(c.progressChanged, i < 2);
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{20000, 20000, 5000}));
    EXPECT_EQ(sent, img);
    const std::int64_t sum = std::accumulate(img.begin(), img.end(), std::int64_t{0});
    EXPECT_EQ(f.checksum(), sum);
    // Handing out the last chunk puts the offset back to 0, while the checksum stays available for
    // the box's answer.
    EXPECT_EQ(f.offset(), 0u);
    EXPECT_EQ(f.progress().text, "Flashing Progress :  89 %  ");
}

TEST(FlashSequence, StartCommandCarriesTheLengthLittleEndian) {
    FlashSequence f;
    // 70000 is 0x00011170, a length that does not fit into 16 bits.
    auto cmd = f.start(std::vector<std::uint8_t>(70000, 1));
    EXPECT_EQ(std::vector<std::uint8_t>(cmd.end() - 4, cmd.end()),
              (std::vector<std::uint8_t>{0x70, 0x11, 0x01, 0x00}));
}

TEST(FlashSequence, OnlyTheFirstVerdictCounts) {
    struct Case {
        const char* name;
        std::int64_t boxSum;
        FlashSequence::Verdict first;
    } cases[] = {
        {"equal", 3 * 200, FlashSequence::Verdict::Ok},
        {"different", 3 * 200 + 1, FlashSequence::Verdict::Mismatch},
        {"refused by the box", -1, FlashSequence::Verdict::Mismatch},
    };
    for (const auto& c : cases) {
        FlashSequence f;
        f.start({200, 200, 200});
        f.nextChunk();
        EXPECT_EQ(f.onChecksum(le64(c.boxSum)), c.first) << c.name;
        // The first answer ends the run whichever way it went, so the same bytes arriving again
        // are not judged a second time.
        EXPECT_EQ(f.onChecksum(le64(c.boxSum)), FlashSequence::Verdict::Ignored) << c.name;
        EXPECT_FALSE(f.running());
    }
    // Without start() there is nothing to compare with, so a sum of 0 is not taken as Ok.
    FlashSequence idle;
    EXPECT_EQ(idle.onChecksum(le64(0)), FlashSequence::Verdict::Ignored) << "no flash running";
}

TEST(FlashSequence, ProgressRecordsOfTheBox) {
    FlashSequence f;
    f.start(std::vector<std::uint8_t>(10, 1));
    // Byte 0 is the kind of record, bytes 1 to 4 hold a little-endian number: 0x2710 is 10000.
    std::vector<std::uint8_t> start = {0, 0x10, 0x27, 0, 0};  // total 10000
    EXPECT_EQ(f.onProgressRecord(start, 1000), FlashSequence::ProgressAction::Update);
    // The label runs from byte 5 to the zero byte, so the 'x' is dropped. The first quarter took
    // 4000 - 1000 = 3000 ms, which leaves 9 seconds for the other three.
    std::vector<std::uint8_t> step = {2, 0xC4, 0x09, 0, 0, 'W', 'r', 'i', 't', 'e', 0, 'x'};  // 2500
    EXPECT_EQ(f.onProgressRecord(step, 4000), FlashSequence::ProgressAction::Update);
    EXPECT_DOUBLE_EQ(f.progress().fraction, 0.25);
    EXPECT_EQ(f.progress().text, "Write  :  25 %   Time to finish : 00:09");
    std::vector<std::uint8_t> zero = {2, 0, 0, 0, 0, 0};  // at least 1 done
    f.onProgressRecord(zero, 5000);
    EXPECT_DOUBLE_EQ(f.progress().done, 1);
    // A finish record may be one byte long, while a step record without its full number is turned
    // away.
    EXPECT_EQ(f.onProgressRecord(std::vector<std::uint8_t>{4}, 6000),
              FlashSequence::ProgressAction::FinishLater);
    EXPECT_EQ(f.onProgressRecord(std::vector<std::uint8_t>{2, 1}, 6000),
              FlashSequence::ProgressAction::None)
        << "too short";
}

TEST(FirmwareDocument, VersionsCompareAsNumbers) {
    auto doc = parseFirmwareDocument(R"({"Version":"1.50","File":"http://127.0.0.1/fw.bin"})");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->file, "http://127.0.0.1/fw.bin");
    EXPECT_FALSE(firmwareVersionDiffers(doc->version, "01.50"));
    EXPECT_TRUE(firmwareVersionDiffers("1.51", "01.50"));
    // Reading only the leading digits would make this 1.5 and equal to 01.50; a text that is not
    // wholly a number counts as different.
    EXPECT_TRUE(firmwareVersionDiffers("1.5x", "01.50"));
    EXPECT_FALSE(parseFirmwareDocument("[1]"));
    EXPECT_FALSE(parseFirmwareDocument(R"({"Version":"1"})"));
}

TEST(FirmwareSigning, KeyFileAndVersionFollowTheHardware) {
    EXPECT_EQ(signingChoiceFor("01.15").keyFile, "internalFile.json");
    EXPECT_EQ(signingChoiceFor("01.15").version, 1);
    EXPECT_EQ(signingChoiceFor("03.00").keyFile, "internalFile2.json");
    EXPECT_EQ(signingChoiceFor("03.10").version, 2);
    EXPECT_EQ(signedFirmwarePath("/a/fw.bin"), "/a/fw_signed.bin");
}

TEST(ApplicationVersion, TextComparisonAndInstallerNames) {
    EXPECT_TRUE(isNewerVersion("1.4.1", "1.4.2"));
    EXPECT_TRUE(isNewerVersion("1.4.1", "1.5"));
    // The comparison goes character by character: at the third one '1' sorts before '4', so 1.10
    // does not count as newer.
    EXPECT_FALSE(isNewerVersion("1.4.1", "1.10"));
    EXPECT_FALSE(isNewerVersion("1.4.1", "1.4.1"));
    EXPECT_FALSE(isNewerVersion("1.4.1", ""));
    EXPECT_EQ(installerFileName("1.5.0", util::HostPlatform::Linux), "brenox_1_5_0.deb");
    EXPECT_EQ(installerFileName("1.5.0", util::HostPlatform::Windows), "brenox_1_5_0.exe");
    auto u = parseVersionDocument(
        R"({"version":"1.5.0","description":["a",2,"b"],"BrenoxLinkLinux":"L","brenoxLink":"W"})");
    ASSERT_TRUE(u);
    // The number in the array is skipped and the strings keep their order.
    EXPECT_EQ(u->description, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(installerLink(*u, util::HostPlatform::Linux), "L");
    EXPECT_EQ(installerLink(*u, util::HostPlatform::Windows), "W");
    EXPECT_TRUE(parseVersionDocument("{}")->empty());
}

}  // namespace
}  // namespace brenox::maint
