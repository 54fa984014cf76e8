/*
 * The tests encrypt text in memory and decrypt it again, so the two directions check each other,
 * while a few fixed bytes pin the file header. The damage tests change or cut a copy of one good
 * file, mostly at offsets counted from its end, and compare the returned status with the cause.
 * Random tests seed their own generator and put the seed into the failure trace.
 */
#include "brenox/crypto/aescrypt.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "test_util.h"

namespace brenox::crypto {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes randomBytes(std::mt19937_64& rng, std::size_t n) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
}

TEST(AesCrypt, RoundTripKeepsEveryLengthAndWritesTheVersion2Header) {
    const auto seed = test::testSeed();
    SCOPED_TRACE("BRENOX_SEED=" + std::to_string(seed));
    std::mt19937_64 rng(seed);
    for (std::string_view pw :
         {"Brx_Db7Kq2Vm9Lw4Tz8Hn3Pc6Rf1Gs5Yj0Xd_Ue", "p\xC3\xA4ss \xE2\x82\xAC", ""}) {
        for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 4097u}) {
            Bytes plain = randomBytes(rng, n);
            AesCryptResult enc = aesCryptEncrypt(plain, pw);
            ASSERT_TRUE(enc.ok());
            ASSERT_GE(enc.data.size(), 5u);
            EXPECT_EQ(Bytes(enc.data.begin(), enc.data.begin() + 5), (Bytes{'A', 'E', 'S', 2, 0}));
            // Bytes 5 and 6 hold the extension's length, so its identifier starts at 7. The
            // explicit 11 keeps the closing NUL, which the literal alone would lose.
            EXPECT_EQ(std::string(enc.data.begin() + 7, enc.data.begin() + 18),
                      std::string("CREATED_BY\0", 11));
            AesCryptResult dec = aesCryptDecrypt(enc.data, pw);
            ASSERT_TRUE(dec.ok()) << aesCryptStatusText(dec.status) << " n=" << n;
            EXPECT_EQ(dec.data, plain) << "n=" << n;
        }
    }
}

TEST(AesCrypt, PiecewiseEncryptionDecryptsToTheWholeText) {
    const auto seed = test::testSeed();
    SCOPED_TRACE("BRENOX_SEED=" + std::to_string(seed));
    std::mt19937_64 rng(seed);
    for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 33u, 70000u, (1u << 20) + 3u}) {
        const Bytes plain = randomBytes(rng, n);
        AesCryptEncryptor enc("pw");
        ASSERT_TRUE(enc.ok());
        Bytes file;
        ASSERT_TRUE(enc.header(file));
        for (std::size_t at = 0; at < n;) {  // pieces of any length, blocks split anywhere
            // The draw can be 0, so empty pieces must be accepted too. A piece has at most 39999
            // bytes, so the 70000-byte text needs at least two calls.
            const std::size_t take = std::min<std::size_t>(n - at, rng() % 40000);
            ASSERT_TRUE(enc.update(std::span(plain).subspan(at, take), file));
            at += take;
        }
        ASSERT_TRUE(enc.finish(file));
        EXPECT_FALSE(enc.update(plain, file)) << "a finished file takes no more text";
        AesCryptResult dec = aesCryptDecrypt(file, "pw");
        ASSERT_TRUE(dec.ok()) << aesCryptStatusText(dec.status) << " n=" << n;
        EXPECT_EQ(dec.data, plain) << "n=" << n;
    }
}

TEST(AesCrypt, TwoEncryptionsOfTheSameTextDiffer) {
    const Bytes plain(40, 'x');
    EXPECT_NE(aesCryptEncrypt(plain, "pw").data, aesCryptEncrypt(plain, "pw").data);
}

TEST(AesCrypt, DamageIsReportedWithItsCause) {
    const Bytes plain(100, 0x5A);
    const Bytes good = aesCryptEncrypt(plain, "secret").data;
    const std::size_t n = good.size();
    // Counted from the end: 33 is the length byte plus the 32-byte content HMAC, 112 is the
    // 100-byte text padded to seven blocks, and 96 is the 16-byte IV, 48 encrypted bytes of inner
    // IV and key, and their 32-byte HMAC.
    const std::size_t header = n - 33 - 112 - 96;  // signature + extensions
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* password;
        AesCryptStatus expected;
    };
    // header + 70 falls in the HMAC at header + 64 to 95, and header + 100 in the ciphertext. A
    // bad header HMAC cannot be told from a wrong password, so both share a status. 0x20 is 32,
    // above the 15 a length byte may hold. Erasing a whole block keeps the sizes plausible, so
    // only the content HMAC shows the loss.
    const Case cases[] = {
        {"wrong password", [](Bytes&) {}, "Secret", AesCryptStatus::kWrongPassword},
        {"header HMAC byte", [&](Bytes& b) { b[header + 70] ^= 1; }, "secret",
         AesCryptStatus::kWrongPassword},
        {"ciphertext byte", [&](Bytes& b) { b[header + 100] ^= 0x80; }, "secret",
         AesCryptStatus::kDamaged},
        {"content HMAC byte", [&](Bytes& b) { b[n - 1] ^= 1; }, "secret", AesCryptStatus::kDamaged},
        {"length byte out of range", [&](Bytes& b) { b[n - 33] = 0x20; }, "secret",
         AesCryptStatus::kDamaged},
        {"cut inside a block", [&](Bytes& b) { b.resize(n - 5); }, "secret",
         AesCryptStatus::kTruncated},
        {"cut by a whole block", [&](Bytes& b) { b.erase(b.end() - 49, b.end() - 33); }, "secret",
         AesCryptStatus::kDamaged},
        {"cut in the extensions", [](Bytes& b) { b.resize(20); }, "secret",
         AesCryptStatus::kTruncated},
        {"empty file", [](Bytes& b) { b.clear(); }, "secret", AesCryptStatus::kNotAesCrypt},
        {"plain JSON",
         [](Bytes& b) {
             b = {'{', '}'};
         },
         "secret", AesCryptStatus::kNotAesCrypt},
        {"version 3", [](Bytes& b) { b[3] = 3; }, "secret", AesCryptStatus::kUnsupportedVersion},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        c.damage(b);
        AesCryptResult r = aesCryptDecrypt(b, c.password);
        EXPECT_EQ(r.status, c.expected) << c.what << ": " << aesCryptStatusText(r.status);
        // A failed decryption must not hand out partial text.
        EXPECT_TRUE(r.data.empty()) << c.what;
    }
}

TEST(AesCrypt, EveryPrefixOfAFileIsRejected) {
    const Bytes good = aesCryptEncrypt(Bytes(33, 1), "pw").data;
    for (std::size_t len = 0; len < good.size(); ++len) {
        AesCryptResult r = aesCryptDecrypt(std::span(good).first(len), "pw");
        EXPECT_FALSE(r.ok()) << "prefix of " << len << " bytes";
    }
}

TEST(AesCrypt, PasswordBecomesUtf16le) {
    struct Case {
        std::string utf8;
        Bytes expected;
    };
    // For U+1D11E, subtracting 0x10000 leaves 0xD11E; its upper ten bits give 0xD834 and its lower
    // ten 0xDD1E, stored low byte first. A rejected byte becomes one U+FFFD, so the two-byte
    // overlong form gives two.
    const Case cases[] = {
        {"A", {0x41, 0x00}},
        {"\xC3\xA9", {0xE9, 0x00}},                      // é
        {"\xE2\x82\xAC", {0xAC, 0x20}},                  // €
        {"\xF0\x9D\x84\x9E", {0x34, 0xD8, 0x1E, 0xDD}},  // U+1D11E, a surrogate pair
        {"\xFF"
         "a",
         {0xFD, 0xFF, 0x61, 0x00}},              // invalid byte
        {"\xC0\x80", {0xFD, 0xFF, 0xFD, 0xFF}},  // overlong form
    };
    for (const Case& c : cases) EXPECT_EQ(utf16leBytes(c.utf8), c.expected) << c.utf8;
}

}  // namespace
}  // namespace brenox::crypto
