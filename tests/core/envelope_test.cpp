/*
 * Checks the framing of commands on the link. A command's bytes get a 4-byte length in front and
 * zeros behind, the block is encrypted, and the ciphertext goes out behind its own length in
 * clear; EnvelopeReader undoes all this on a stream cut at arbitrary places. Both lengths are
 * little endian, and each frame is encrypted on its own, so frames do not depend on the ones
 * before.
 */
#include <gtest/gtest.h>

#include "brenox/link/envelope.h"
#include "brenox/link/record.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "test_util.h"

using namespace brenox::link;

// With the inner length field the payload takes n + 4 bytes. If that is a multiple of 16 it is the
// block size, otherwise it is rounded up and 16 more are added: 12 gives 16, but 13 gives 17, then
// 32, then 48.
TEST(Envelope, BlockSizeAndFrameLength) {
    struct Case {
        std::size_t n, p;
    } cases[] = {{0, 32}, {12, 16}, {13, 48}, {28, 32}, {44, 48}, {45, 80}, {60, 64}, {61, 96}};
    CanMessageHandler h;
    for (auto c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(envelopeBlockSize(c.n), c.p);
        Bytes payload(c.n, 0x41);
        Bytes frame = h.buildEnvelope(payload);
        ASSERT_EQ(frame.size(), c.p + 4);
        EXPECT_EQ(loadLe32(frame.data()), c.p);  // ciphertext length, not frame or payload length
        // The clear length in front is no part of the ciphertext and has to be skipped before
        // decrypting.
        Bytes plain = h.getDecryptedBuffer(std::span(frame).subspan(4));
        ASSERT_EQ(plain.size(), c.p);
        // The inner length is the only thing that tells payload from fill, as decrypting gives
        // back the whole block.
        EXPECT_EQ(loadLe32(plain.data()), c.n);
        for (std::size_t i = 0; i < c.n; ++i) EXPECT_EQ(plain[4 + i], 0x41);
        for (std::size_t i = 4 + c.n; i < c.p; ++i) EXPECT_EQ(plain[i], 0) << "fill at " << i;
    }
}

TEST(Envelope, ResetCommandMatchesIndependentCiphertext) {
    Bytes plain = envelopePlaintext(commandBytes("RESET_COMMAND"));
    ASSERT_EQ(plain.size(), 48u);
    // 0x0D is the 13 letters of the command. With the 4 length bytes they end at 17, where the
    // zero fill checked below begins.
    const std::uint8_t head[] = {0x0D, 0, 0, 0, 'R', 'E', 'S', 'E', 'T', '_', 'C', 'O', 'M', 'M', 'A', 'N', 'D'};
    EXPECT_TRUE(std::equal(std::begin(head), std::end(head), plain.begin()));
    EXPECT_TRUE(std::all_of(plain.begin() + 17, plain.end(), [](auto b) { return b == 0; }));

    // The expected bytes come from a fixture, so encryption and decryption cannot agree on a
    // shared mistake unnoticed.
    auto expected = brenox::test::fromHex(
        brenox::test::readText(std::string(BRENOX_FIXTURES_DIR) + "/link/reset_command.cipher.hex"));
    ASSERT_EQ(expected.size(), 48u);
    CanMessageHandler h;
    EXPECT_EQ(h.getEncryptedBuffer(plain), expected);

    Bytes frame = h.buildEnvelope("RESET_COMMAND");
    const std::uint8_t frameHead[] = {0x30, 0, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(frameHead), std::end(frameHead), frame.begin()));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), frame.begin() + 4));
    // Every frame restarts the chain from the IV.
    EXPECT_EQ(h.buildEnvelope("RESET_COMMAND"), frame);
}

TEST(Envelope, CipherRefusesPartialBlocks) {
    CanMessageHandler h;
    // The cipher adds no fill itself: input that is not whole 16-byte blocks gives an empty
    // result, and 32 bytes stay 32.
    EXPECT_TRUE(h.getEncryptedBuffer(Bytes(15, 0)).empty());
    EXPECT_EQ(h.getEncryptedBuffer(Bytes(32, 0)).size(), 32u);
}

TEST(Envelope, CommandBytesKeepLowEightBits) {
    // U+0142 loses its high byte and goes out as 0x42, the letter B.
    EXPECT_EQ(commandBytes(u"A\u0142"), (Bytes{0x41, 0x42}));
}

TEST(Envelope, CipherSettingsOverrideAndFallBack) {
    brenox::test::TempDir dir;
    brenox::settings::SettingsStore store(dir / "s.json");
    store.init();
    EXPECT_EQ(CipherConfig::fromSettings(store).key, CipherConfig::defaults().key);

    // The key is taken as the characters of the text, the IV as decimal numbers between commas.
    store.setString(brenox::settings::keys::kLinkCipherKey, "0123456789abcdef");
    store.setString(brenox::settings::keys::kLinkCipherIv, "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15");
    CipherConfig c = CipherConfig::fromSettings(store);
    EXPECT_EQ(c.key[0], '0');
    EXPECT_EQ(c.iv[15], 15);

    // Too few numbers, and 300 does not fit a byte. The whole default IV is used then, not a mix
    // of both.
    store.setString(brenox::settings::keys::kLinkCipherIv, "1,2,300");
    EXPECT_EQ(CipherConfig::fromSettings(store).iv, CipherConfig::defaults().iv);
}

TEST(EnvelopeReader, ReassemblesFramesOverAnyChunking) {
    CanMessageHandler h;
    // The empty command still makes a full frame and must come out as an empty payload, not
    // vanish.
    std::vector<std::string> commands = {"", "RESET_COMMAND", "START_SENDINGchannel0",
                                         std::string(200, 'x')};
    Bytes stream;
    for (auto& c : commands) {
        Bytes f = h.buildEnvelope(c);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    // Sizes 1 and 3 cut through the length field itself. With 84 the first chunk ends 4 bytes
    // before the second frame does, and 4096 brings all four frames in a single feed.
    for (std::size_t chunk : {1u, 3u, 17u, 84u, 4096u}) {
        SCOPED_TRACE(chunk);
        EnvelopeReader reader;
        std::vector<Bytes> got;
        for (std::size_t i = 0; i < stream.size(); i += chunk) {
            auto part = std::span(stream).subspan(i, std::min(chunk, stream.size() - i));
            for (auto& p : reader.feed(part)) got.push_back(std::move(p));
        }
        ASSERT_EQ(got.size(), commands.size());
        for (std::size_t i = 0; i < commands.size(); ++i) EXPECT_EQ(got[i], commandBytes(commands[i]));
        // After the last whole frame nothing may be left over, or the next one would be read from
        // the wrong place.
        EXPECT_EQ(reader.buffered(), 0u);
    }
}
