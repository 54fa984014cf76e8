/*
 * Checks signing and verifying of firmware images for both signature schemes. A signed file is the
 * untouched image, then the signature, then a fixed footer that tells a verifier how to read the
 * rest from the end backwards. The parameterized tests run once per scheme with a fresh key pair,
 * sign a made-up image, and then verify it as it is or after one change. Detached signatures and
 * unusable keys are covered as well.
 */
#include "brenox/maint/firmware_signature.h"

#include <gtest/gtest.h>

#include <numeric>

namespace brenox::maint {
namespace {

// Repeatable content, 3, 10, 17 and so on, wrapping at 256, so that a byte out of place shows up
// in a comparison.
std::vector<std::uint8_t> image(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = std::uint8_t(i * 7 + 3);
    return v;
}

class FirmwareSignature : public ::testing::TestWithParam<SignatureScheme> {
protected:
    void SetUp() override {
        // The public key is derived from the private one, so a failed generation has to stop here.
        key = generatePrivateKeyPem(GetParam());
        ASSERT_FALSE(key.empty());
        pub = publicKeyPemOf(key);
        ASSERT_NE(pub.find("PUBLIC KEY"), std::string::npos);
    }
    std::string key, pub;
};

TEST_P(FirmwareSignature, SignedImageVerifiesAndKeepsTheImageInFront) {
    auto img = image(45000);
    auto s = signFirmware(img, key, 2);
    ASSERT_TRUE(s.ok) << s.error;
    // Strictly greater, as the signature itself lies between image and footer.
    ASSERT_GT(s.bytes.size(), img.size() + kSignatureFooterSize);
    EXPECT_TRUE(std::equal(img.begin(), img.end(), s.bytes.begin()));
    auto footer = std::span(s.bytes).last(kSignatureFooterSize);
    EXPECT_EQ(std::string(footer.begin(), footer.begin() + 8), kSignatureMagic);
    // Bytes 0 to 7 of the footer are the magic, byte 8 the scheme, byte 9 the key version given to
    // signFirmware.
    EXPECT_EQ(footer[8], std::uint8_t(GetParam()));
    EXPECT_EQ(footer[9], 2);
    auto check = verifyFirmware(s.bytes, pub, 2);
    EXPECT_EQ(check.status, SignatureCheck::Valid);
    EXPECT_EQ(check.imageLength, img.size());
}

// Each change a box must refuse, and what it says.
TEST_P(FirmwareSignature, TamperedOrForeignImagesAreRefused) {
    auto img = image(5000);
    auto good = signFirmware(img, key, 1).bytes;
    // Of the same scheme as the right key, so the refusal comes from the signature and not from a
    // key of the wrong kind.
    const std::string otherPub = publicKeyPemOf(generatePrivateKeyPem(GetParam()));
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> change;
        std::string key;
        int version;
        SignatureCheck expected;
    } cases[] = {
        {"one image byte", [](auto& b) { b[100] ^= 1; }, pub, 1, SignatureCheck::BadSignature},
        {"version byte", [](auto& b) { b[b.size() - 7] = 2; }, pub, 0, SignatureCheck::BadSignature},
        {"other key", [](auto&) {}, otherPub, 1, SignatureCheck::BadSignature},
        {"other generation", [](auto&) {}, pub, 2, SignatureCheck::WrongVersion},
        {"bytes appended", [](auto& b) { b.push_back(0); }, pub, 1, SignatureCheck::Unsigned},
        {"length field", [](auto& b) { b[b.size() - 4] ^= 0x10; }, pub, 1, SignatureCheck::Malformed},
        {"cut short", [](auto& b) { b.resize(10); }, pub, 1, SignatureCheck::Unsigned},
        {"bad key text", [](auto&) {}, "not a key", 1, SignatureCheck::BadKey},
    };
    for (const auto& c : cases) {
        // A new copy for each case, so the changes do not add up.
        auto bytes = good;
        c.change(bytes);
        EXPECT_EQ(verifyFirmware(bytes, c.key, c.version).status, c.expected) << c.name;
    }
    EXPECT_EQ(verifyFirmware(img, pub).status, SignatureCheck::Unsigned) << "plain image";
}

TEST_P(FirmwareSignature, DetachedSignatureCoversEveryByte) {
    auto data = image(3000);
    auto sig = signDetached(data, key);
    ASSERT_TRUE(sig.ok);
    EXPECT_TRUE(verifyDetached(data, sig.bytes, pub));
    // Flips one bit of the very last byte, which a signature over only part of the data would
    // miss.
    data[2999] ^= 0x80;
    EXPECT_FALSE(verifyDetached(data, sig.bytes, pub));
    EXPECT_FALSE(verifyDetached(data, {}, pub));
}

INSTANTIATE_TEST_SUITE_P(Schemes, FirmwareSignature,
                         ::testing::Values(SignatureScheme::EcdsaP256, SignatureScheme::Ed25519),
                         [](const auto& info) {
                             // Becomes part of the test name, where googletest takes only letters,
                             // digits and underscores.
                             return info.param == SignatureScheme::Ed25519 ? "Ed25519" : "P256";
                         });

TEST(FirmwareSignatureKeys, UnusableKeysAreRefusedWithAReason) {
    auto img = image(10);
    EXPECT_FALSE(signFirmware(img, "garbage", 1).ok);
    // The key is good here; version 3 is what gets refused, while 1 and 2 are accepted above.
    EXPECT_FALSE(signFirmware(img, generatePrivateKeyPem(SignatureScheme::Ed25519), 3).ok);
    // A public key is no signing key.
    auto pub = publicKeyPemOf(generatePrivateKeyPem(SignatureScheme::EcdsaP256));
    auto r = signFirmware(img, pub, 1);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
}

}  // namespace
}  // namespace brenox::maint
