/*
 * Signs firmware images and plain data with Ed25519 or ECDSA keys in PEM form, and checks such
 * signatures through OpenSSL. A signed image is the image, the signature, then a footer holding
 * magic, scheme, version and both lengths; signFirmware writes this layout and verifyFirmware
 * reads it back from the end, so the two must change together. The detached functions cover the
 * bare data and add no footer. OpenSSL objects are held in unique_ptr types, so early returns
 * release them.
 */
#include "brenox/maint/firmware_signature.h"

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <memory>

namespace brenox::maint {
namespace {

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct CtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using Bio = std::unique_ptr<BIO, BioFree>;
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

// The BIO reads the caller's memory without copying it, so text must outlive the returned Bio.
Bio memBio(std::string_view text) {
    return Bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

Key readPrivate(std::string_view pem) {
    Bio bio = memBio(pem);
    if (!bio) return nullptr;
    // No pass phrase prompt: the key arrives already decrypted from its container.
    return Key(PEM_read_bio_PrivateKey(bio.get(), nullptr, [](char*, int, int, void*) { return 0; },
                                       nullptr));
}

Key readPublic(std::string_view pem) {
    Bio bio = memBio(pem);
    if (!bio) return nullptr;
    return Key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
}

// The scheme of a key, or 0 for a kind we do not sign with.
int schemeOf(EVP_PKEY* key) {
    if (EVP_PKEY_get_id(key) == EVP_PKEY_ED25519) return int(SignatureScheme::Ed25519);
    if (EVP_PKEY_get_id(key) == EVP_PKEY_EC && EVP_PKEY_get_bits(key) == 256)
        return int(SignatureScheme::EcdsaP256);
    return 0;
}

// Ed25519 does its own hashing and OpenSSL requires a null digest for it; the other keys use
// SHA-256. It is also why sign and verify use the one-shot calls, since Ed25519 does not support
// feeding data in pieces.
const EVP_MD* digestFor(EVP_PKEY* key) {
    return EVP_PKEY_get_id(key) == EVP_PKEY_ED25519 ? nullptr : EVP_sha256();
}

bool sign(EVP_PKEY* key, std::span<const std::uint8_t> data, std::vector<std::uint8_t>& sig) {
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    std::size_t len = 0;
    // The call with a null output only asks for the largest possible signature size, which sizes
    // the buffer for the real call below.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, digestFor(key), nullptr, key) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &len, data.data(), data.size()) != 1)
        return false;
    sig.resize(len);
    if (EVP_DigestSign(ctx.get(), sig.data(), &len, data.data(), data.size()) != 1) return false;
    // An ECDSA signature is DER encoded and varies in length, so the buffer is cut to the length
    // really written.
    sig.resize(len);
    return true;
}

bool verify(EVP_PKEY* key, std::span<const std::uint8_t> data,
            std::span<const std::uint8_t> sig) {
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    return ctx &&
           EVP_DigestVerifyInit(ctx.get(), nullptr, digestFor(key), nullptr, key) == 1 &&
           EVP_DigestVerify(ctx.get(), sig.data(), sig.size(), data.data(), data.size()) == 1;
}

// Scheme and version are signed along with the image, so changing either byte in the footer makes
// the check fail. Signing and verifying must both build their input here.
std::vector<std::uint8_t> signedPart(std::span<const std::uint8_t> image, int scheme,
                                     int version) {
    std::vector<std::uint8_t> out(image.begin(), image.end());
    out.push_back(static_cast<std::uint8_t>(scheme));
    out.push_back(static_cast<std::uint8_t>(version));
    return out;
}

std::string pemOf(EVP_PKEY* key, bool priv) {
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio) return {};
    int ok = priv ? PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)
                  : PEM_write_bio_PUBKEY(bio.get(), key);
    if (ok != 1) return {};
    char* data = nullptr;
    // data points into the BIO's own buffer, so the text is copied out before bio is freed on
    // return. The private key is written without encryption.
    long len = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(len));
}

}  // namespace

SignOutcome signFirmware(std::span<const std::uint8_t> image, std::string_view privateKeyPem,
                         int signingVersion) {
    SignOutcome out;
    if (signingVersion != 1 && signingVersion != 2) {
        out.error = "signing version must be 1 or 2";
        return out;
    }
    // The footer stores the image length in four bytes, so a larger image could not be described.
    if (image.size() > 0xFFFFFFFFu) {
        out.error = "image too large";
        return out;
    }
    Key key = readPrivate(privateKeyPem);
    if (!key) {
        out.error = "the key file holds no readable private key";
        return out;
    }
    const int scheme = schemeOf(key.get());
    if (scheme == 0) {
        out.error = "the key is neither P-256 nor Ed25519";
        return out;
    }
    std::vector<std::uint8_t> sig;
    if (!sign(key.get(), signedPart(image, scheme, signingVersion), sig)) {
        out.error = "signing failed";
        return out;
    }
    out.bytes.assign(image.begin(), image.end());
    out.bytes.insert(out.bytes.end(), sig.begin(), sig.end());
    out.bytes.insert(out.bytes.end(), kSignatureMagic.begin(), kSignatureMagic.end());
    out.bytes.push_back(static_cast<std::uint8_t>(scheme));
    out.bytes.push_back(static_cast<std::uint8_t>(signingVersion));
    // Both lengths are stored low byte first: a 64-byte signature gives 40 00 and an image of
    // 0x12345 bytes gives 45 23 01 00, in hex.
    out.bytes.push_back(static_cast<std::uint8_t>(sig.size()));
    out.bytes.push_back(static_cast<std::uint8_t>(sig.size() >> 8));
    for (int i = 0; i < 4; ++i) out.bytes.push_back(static_cast<std::uint8_t>(image.size() >> (8 * i)));
    out.ok = true;
    return out;
}

// Signs data exactly as given, without the scheme and version bytes that signFirmware adds, so its
// result matches verifyDetached and not the firmware check.
SignOutcome signDetached(std::span<const std::uint8_t> data, std::string_view privateKeyPem) {
    SignOutcome out;
    Key key = readPrivate(privateKeyPem);
    if (!key || schemeOf(key.get()) == 0) {
        out.error = "the key file holds no usable private key";
        return out;
    }
    out.ok = sign(key.get(), data, out.bytes);
    if (!out.ok) out.error = "signing failed";
    return out;
}

std::string_view signatureCheckText(SignatureCheck c) {
    switch (c) {
        case SignatureCheck::Valid: return "signature valid";
        case SignatureCheck::Unsigned: return "image is not signed";
        case SignatureCheck::Malformed: return "signature block is malformed";
        case SignatureCheck::WrongVersion: return "image is signed for other hardware";
        case SignatureCheck::BadSignature: return "signature does not match";
        case SignatureCheck::BadKey: return "public key is not readable";
    }
    return "signature check failed";
}

// Works from the end of the input: footer, lengths, key, signature, then version. Input that is
// too short or lacks the magic returns with the default status, and imageLength is set only when
// the status is Valid.
FirmwareCheck verifyFirmware(std::span<const std::uint8_t> signedImage,
                             std::string_view publicKeyPem, int expectedVersion) {
    FirmwareCheck out;
    const std::size_t total = signedImage.size();
    if (total < kSignatureFooterSize) return out;
    auto footer = signedImage.subspan(total - kSignatureFooterSize);
    if (!std::equal(kSignatureMagic.begin(), kSignatureMagic.end(), footer.begin())) return out;
    const int scheme = footer[8];
    const int version = footer[9];
    const std::size_t sigLen = footer[10] | (std::size_t(footer[11]) << 8);
    std::size_t imageLen = 0;
    // Each byte is widened before the shift, as shifting a promoted int by 24 could run into its
    // sign bit.
    for (int i = 0; i < 4; ++i) imageLen |= std::size_t(footer[12 + i]) << (8 * i);
    // The parts must fill the input exactly: a 1000-byte image with a 64-byte signature needs a
    // total of 1064 plus the footer. Extra or missing bytes count as malformed.
    if (imageLen + sigLen + kSignatureFooterSize != total || sigLen == 0) {
        out.status = SignatureCheck::Malformed;
        return out;
    }
    Key key = readPublic(publicKeyPem);
    if (!key) {
        out.status = SignatureCheck::BadKey;
        return out;
    }
    auto image = signedImage.first(imageLen);
    // The footer's scheme must agree with the key's kind before the signature is tried; a mismatch
    // is reported as BadSignature too.
    if (scheme != schemeOf(key.get()) ||
        !verify(key.get(), signedPart(image, scheme, version), signedImage.subspan(imageLen, sigLen))) {
        out.status = SignatureCheck::BadSignature;
        return out;
    }
    // Tested after the signature, so WrongVersion is reported only for an image whose signature
    // matched. An expectedVersion of 0 accepts any version.
    if (expectedVersion != 0 && version != expectedVersion) {
        out.status = SignatureCheck::WrongVersion;
        return out;
    }
    out.status = SignatureCheck::Valid;
    out.imageLength = imageLen;
    return out;
}

// Returns false alike for an unreadable key, an unsupported kind, an empty signature and a
// mismatch.
bool verifyDetached(std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature,
                    std::string_view publicKeyPem) {
    Key key = readPublic(publicKeyPem);
    return key && schemeOf(key.get()) != 0 && !signature.empty() &&
           verify(key.get(), data, signature);
}

std::string generatePrivateKeyPem(SignatureScheme scheme) {
    std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(
        scheme == SignatureScheme::Ed25519 ? EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr)
                                           : EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr));
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1) return {};
    // The curve must be set after keygen_init and before keygen; Ed25519 has no such parameter.
    if (scheme == SignatureScheme::EcdsaP256 &&
        EVP_PKEY_CTX_set_ec_paramgen_curve_nid(ctx.get(), NID_X9_62_prime256v1) != 1)
        return {};
    EVP_PKEY* raw = nullptr;
    if (EVP_PKEY_keygen(ctx.get(), &raw) != 1) return {};
    Key key(raw);
    return pemOf(key.get(), true);
}

// An empty string means the private key could not be read or the public key could not be written.
std::string publicKeyPemOf(std::string_view privateKeyPem) {
    Key key = readPrivate(privateKeyPem);
    return key ? pemOf(key.get(), false) : std::string();
}

}  // namespace brenox::maint
