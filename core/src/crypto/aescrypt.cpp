#include "brenox/crypto/aescrypt.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <cstring>
#include <memory>

namespace brenox::crypto {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Key = std::array<std::uint8_t, 32>;
using Mac = std::array<std::uint8_t, 32>;

constexpr std::size_t kBlock = 16;
constexpr int kRounds = 8192;
constexpr std::size_t kTrailer = 1 + 32;  // length byte + content HMAC

struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

bool deriveKey(std::span<const std::uint8_t> iv, std::span<const std::uint8_t> password, Key& key) {
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx) return false;
    key.fill(0);
    std::memcpy(key.data(), iv.data(), kBlock);
    for (int i = 0; i < kRounds; ++i) {
        unsigned int len = 0;
        if (EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1 ||
            EVP_DigestUpdate(ctx.get(), key.data(), key.size()) != 1 ||
            EVP_DigestUpdate(ctx.get(), password.data(), password.size()) != 1 ||
            EVP_DigestFinal_ex(ctx.get(), key.data(), &len) != 1)
            return false;
    }
    return true;
}

bool hmac(const Key& key, std::span<const std::uint8_t> data, Mac& out) {
    unsigned int len = 0;
    return HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data.data(), data.size(),
                out.data(), &len) != nullptr &&
           len == out.size();
}

// AES-256-CBC without padding; `in` is whole blocks.
bool aesCbc(bool encrypt, const Key& key, std::span<const std::uint8_t> iv,
            std::span<const std::uint8_t> in, std::uint8_t* out) {
    if (in.empty()) return true;
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return false;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(),
                          encrypt ? 1 : 0) != 1)
        return false;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    int len = 0;
    int fin = 0;
    if (EVP_CipherUpdate(ctx.get(), out, &len, in.data(), static_cast<int>(in.size())) != 1)
        return false;
    if (EVP_CipherFinal_ex(ctx.get(), out + len, &fin) != 1) return false;
    return static_cast<std::size_t>(len + fin) == in.size();
}

void putBig16(Bytes& out, std::size_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

AesCryptResult fail(AesCryptStatus s) { return AesCryptResult{s, {}}; }

}  // namespace

std::string_view aesCryptStatusText(AesCryptStatus status) {
    switch (status) {
        case AesCryptStatus::kOk:
            return "ok";
        case AesCryptStatus::kNotAesCrypt:
            return "not an AES Crypt file";
        case AesCryptStatus::kUnsupportedVersion:
            return "unsupported AES Crypt version (only version 2 is read)";
        case AesCryptStatus::kTruncated:
            return "file is truncated";
        case AesCryptStatus::kWrongPassword:
            return "wrong password or damaged file header";
        case AesCryptStatus::kDamaged:
            return "file is damaged (content check failed)";
        case AesCryptStatus::kFailed:
            break;
    }
    return "encryption library failure";
}

std::vector<std::uint8_t> utf16leBytes(std::string_view s) {
    Bytes out;
    out.reserve(s.size() * 2);
    auto put = [&out](std::uint32_t u) {
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    };
    std::size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = 0xFFFD;
        std::size_t n = b < 0x80           ? 1
                        : (b >> 5) == 0x6  ? 2
                        : (b >> 4) == 0xE  ? 3
                        : (b >> 3) == 0x1E ? 4
                                           : 0;
        bool good = n > 0 && i + n <= s.size();
        if (good) {
            cp = n == 1 ? b : n == 2 ? (b & 0x1Fu) : n == 3 ? (b & 0x0Fu) : (b & 0x07u);
            for (std::size_t k = 1; k < n && good; ++k) {
                auto c = static_cast<unsigned char>(s[i + k]);
                good = (c & 0xC0) == 0x80;
                cp = (cp << 6) | (c & 0x3Fu);
            }
            static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
            good = good && cp >= kMin[n] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        }
        if (!good) {
            cp = 0xFFFD;
            n = 1;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 | (cp >> 10));
            put(0xDC00 | (cp & 0x3FF));
        } else {
            put(cp);
        }
        i += n;
    }
    return out;
}

AesCryptResult aesCryptEncrypt(std::span<const std::uint8_t> plain, std::string_view password,
                               std::string_view createdBy) {
    const Bytes pw = utf16leBytes(password);
    std::array<std::uint8_t, kBlock> iv1{};
    std::array<std::uint8_t, kBlock> iv2{};
    Key sessionKey{};
    if (RAND_bytes(iv1.data(), kBlock) != 1 || RAND_bytes(iv2.data(), kBlock) != 1 ||
        RAND_bytes(sessionKey.data(), sessionKey.size()) != 1)
        return fail(AesCryptStatus::kFailed);

    Key passwordKey{};
    if (!deriveKey(iv1, pw, passwordKey)) return fail(AesCryptStatus::kFailed);

    Bytes out = {'A', 'E', 'S', 0x02, 0x00};
    const std::string tag = "CREATED_BY";
    putBig16(out, tag.size() + 1 + createdBy.size());
    out.insert(out.end(), tag.begin(), tag.end());
    out.push_back(0);
    out.insert(out.end(), createdBy.begin(), createdBy.end());
    putBig16(out, 128);  // empty container another tool may fill in place
    out.insert(out.end(), 128, 0);
    putBig16(out, 0);

    out.insert(out.end(), iv1.begin(), iv1.end());
    std::array<std::uint8_t, 48> session{};
    std::memcpy(session.data(), iv2.data(), kBlock);
    std::memcpy(session.data() + kBlock, sessionKey.data(), sessionKey.size());
    std::array<std::uint8_t, 48> sessionEnc{};
    Mac mac{};
    if (!aesCbc(true, passwordKey, iv1, session, sessionEnc.data()) ||
        !hmac(passwordKey, sessionEnc, mac))
        return fail(AesCryptStatus::kFailed);
    out.insert(out.end(), sessionEnc.begin(), sessionEnc.end());
    out.insert(out.end(), mac.begin(), mac.end());

    // The last partial block is zero-filled; the length byte tells the reader where data ends.
    const std::size_t padded = (plain.size() + kBlock - 1) / kBlock * kBlock;
    Bytes block(plain.begin(), plain.end());
    block.resize(padded, 0);
    const std::size_t cipherAt = out.size();
    out.resize(cipherAt + padded);
    if (!aesCbc(true, sessionKey, iv2, block, out.data() + cipherAt) ||
        !hmac(sessionKey, std::span(out).subspan(cipherAt, padded), mac))
        return fail(AesCryptStatus::kFailed);
    out.push_back(static_cast<std::uint8_t>(plain.size() % kBlock));
    out.insert(out.end(), mac.begin(), mac.end());
    return AesCryptResult{AesCryptStatus::kOk, std::move(out)};
}

AesCryptResult aesCryptDecrypt(std::span<const std::uint8_t> file, std::string_view password) {
    if (file.size() < 3 || std::memcmp(file.data(), "AES", 3) != 0)
        return fail(AesCryptStatus::kNotAesCrypt);
    if (file.size() < 5) return fail(AesCryptStatus::kTruncated);
    if (file[3] != 0x02) return fail(AesCryptStatus::kUnsupportedVersion);

    std::size_t pos = 5;
    for (;;) {
        if (pos + 2 > file.size()) return fail(AesCryptStatus::kTruncated);
        const std::size_t len = (std::size_t{file[pos]} << 8) | file[pos + 1];
        pos += 2;
        if (len == 0) break;
        if (pos + len > file.size()) return fail(AesCryptStatus::kTruncated);
        pos += len;
    }
    if (file.size() - pos < kBlock + 48 + 32 + kTrailer) return fail(AesCryptStatus::kTruncated);
    const auto iv1 = file.subspan(pos, kBlock);
    const auto sessionEnc = file.subspan(pos + kBlock, 48);
    const auto sessionMac = file.subspan(pos + kBlock + 48, 32);
    pos += kBlock + 48 + 32;
    const std::size_t cipherLen = file.size() - pos - kTrailer;
    // A cut file almost never ends on a block boundary; one that does fails the content HMAC.
    if (cipherLen % kBlock != 0) return fail(AesCryptStatus::kTruncated);
    const auto cipher = file.subspan(pos, cipherLen);
    const std::uint8_t lastLen = file[pos + cipherLen];
    const auto contentMac = file.subspan(pos + cipherLen + 1, 32);

    Key passwordKey{};
    Mac mac{};
    if (!deriveKey(iv1, utf16leBytes(password), passwordKey) || !hmac(passwordKey, sessionEnc, mac))
        return fail(AesCryptStatus::kFailed);
    if (CRYPTO_memcmp(mac.data(), sessionMac.data(), mac.size()) != 0)
        return fail(AesCryptStatus::kWrongPassword);

    std::array<std::uint8_t, 48> session{};
    if (!aesCbc(false, passwordKey, iv1, sessionEnc, session.data()))
        return fail(AesCryptStatus::kFailed);
    Key sessionKey{};
    std::memcpy(sessionKey.data(), session.data() + kBlock, sessionKey.size());
    if (!hmac(sessionKey, cipher, mac)) return fail(AesCryptStatus::kFailed);
    if (CRYPTO_memcmp(mac.data(), contentMac.data(), mac.size()) != 0)
        return fail(AesCryptStatus::kDamaged);
    if (lastLen >= kBlock || (cipherLen == 0 && lastLen != 0))
        return fail(AesCryptStatus::kDamaged);

    Bytes plain(cipherLen);
    if (!aesCbc(false, sessionKey, std::span(session).first(kBlock), cipher, plain.data()))
        return fail(AesCryptStatus::kFailed);
    if (lastLen != 0) plain.resize(cipherLen - kBlock + lastLen);
    return AesCryptResult{AesCryptStatus::kOk, std::move(plain)};
}

}  // namespace brenox::crypto
