/*
 * Writes and reads AES Crypt version 2 containers on top of OpenSSL. The password, as UTF-16LE, is
 * hashed together with a random IV into a password key. That key protects a small block holding a
 * second IV and a random session key, and the session key in turn encrypts the content and keys
 * its HMAC. The encryptor works in pieces and needs its calls in file order: header, then update
 * as often as needed, then finish once, with one ok flag that a failure or finish clears for good.
 * Decryption takes the whole file in memory and checks each HMAC before it decrypts the data under
 * it.
 */
#include "brenox/crypto/aescrypt.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace brenox::crypto {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Key = std::array<std::uint8_t, 32>;
using Mac = std::array<std::uint8_t, 32>;

constexpr std::size_t kBlock = 16;
// Writer and reader share this count. With another value the derived key differs, and existing
// files would be answered with kWrongPassword.
constexpr int kRounds = 8192;
constexpr std::size_t kTrailer = 1 + 32;  // length byte + content HMAC

struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct MacCtxFree {
    void operator()(EVP_MAC_CTX* c) const { EVP_MAC_CTX_free(c); }
};

// The key starts as the 16 IV bytes followed by 16 zero bytes; each round replaces it with
// SHA-256(key, password). The IV must have at least kBlock bytes, since that many are copied
// without a check.
bool deriveKey(std::span<const std::uint8_t> iv, std::span<const std::uint8_t> password, Key& key) {
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx) return false;
    key.fill(0);
    std::memcpy(key.data(), iv.data(), kBlock);
    for (int i = 0; i < kRounds; ++i) {
        unsigned int len = 0;
        // Writing the digest back into `key` is fine because both updates have consumed their
        // input by then. The one context is initialised anew in each round.
        if (EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1 ||
            EVP_DigestUpdate(ctx.get(), key.data(), key.size()) != 1 ||
            EVP_DigestUpdate(ctx.get(), password.data(), password.size()) != 1 ||
            EVP_DigestFinal_ex(ctx.get(), key.data(), &len) != 1)
            return false;
    }
    return true;
}

// One-shot HMAC for data that is already complete: the 48-byte session block, and the whole
// ciphertext when decrypting.
bool hmac(const Key& key, std::span<const std::uint8_t> data, Mac& out) {
    unsigned int len = 0;
    return HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data.data(), data.size(),
                out.data(), &len) != nullptr &&
           len == out.size();
}

// An HMAC-SHA256 under `key` that takes its data in pieces.
std::unique_ptr<EVP_MAC_CTX, MacCtxFree> newHmac(const Key& key) {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (!mac) return nullptr;
    std::unique_ptr<EVP_MAC_CTX, MacCtxFree> ctx(EVP_MAC_CTX_new(mac));
    EVP_MAC_free(mac);  // the context keeps its own reference
    if (!ctx) return nullptr;
    // The parameter constructor takes a non-const char pointer, hence the local array; the size 0
    // makes it measure the string itself. The array has to live until EVP_MAC_init has read the
    // parameters.
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    if (EVP_MAC_init(ctx.get(), key.data(), key.size(), params) != 1) return nullptr;
    return ctx;
}

// AES-256-CBC without padding; `in` is whole blocks.
bool aesCbc(bool encrypt, const Key& key, std::span<const std::uint8_t> iv,
            std::span<const std::uint8_t> in, std::uint8_t* out) {
    // An empty content has no ciphertext, so this counts as success and leaves `out` untouched,
    // which may then be a null pointer.
    if (in.empty()) return true;
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return false;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(),
                          encrypt ? 1 : 0) != 1)
        return false;
    // With padding on, encryption would add a block and decryption would look for padding bytes
    // the format does not have. The trailer's length byte does that job instead.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    int len = 0;
    int fin = 0;
    if (EVP_CipherUpdate(ctx.get(), out, &len, in.data(), static_cast<int>(in.size())) != 1)
        return false;
    if (EVP_CipherFinal_ex(ctx.get(), out + len, &fin) != 1) return false;
    // Without padding the output is exactly as long as the input; anything else is reported as a
    // failure.
    return static_cast<std::size_t>(len + fin) == in.size();
}

// High byte first, the order in which aesCryptDecrypt reads the extension lengths.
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
    // Reached through kFailed, and also by a value that none of the cases names.
    return "encryption library failure";
}

// Gives the password bytes that go into deriveKey, without a byte order mark or terminator.
// Malformed UTF-8 does not fail: each offending byte becomes U+FFFD. Example: C3 A9 gives E9 00.
std::vector<std::uint8_t> utf16leBytes(std::string_view s) {
    Bytes out;
    out.reserve(s.size() * 2);
    // Takes one 16-bit unit, low byte first. Larger code points must be split into two units
    // before they get here.
    auto put = [&out](std::uint32_t u) {
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    };
    std::size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = 0xFFFD;
        // The lead byte fixes the sequence length. A continuation byte (10xxxxxx) in this place
        // matches no pattern and gives 0, which marks it as malformed.
        std::size_t n = b < 0x80           ? 1
                        : (b >> 5) == 0x6  ? 2
                        : (b >> 4) == 0xE  ? 3
                        : (b >> 3) == 0x1E ? 4
                                           : 0;
        bool good = n > 0 && i + n <= s.size();
        if (good) {
            // Keeps the payload bits of the lead byte; each following byte adds six more. For C3
            // A9: 0xC3 & 0x1F is 3, then (3 << 6) | 0x29 is 0xE9.
            cp = n == 1 ? b : n == 2 ? (b & 0x1Fu) : n == 3 ? (b & 0x0Fu) : (b & 0x07u);
            for (std::size_t k = 1; k < n && good; ++k) {
                auto c = static_cast<unsigned char>(s[i + k]);
                good = (c & 0xC0) == 0x80;
                cp = (cp << 6) | (c & 0x3Fu);
            }
            // Smallest code point that needs n bytes, indexed by n. It rejects overlong forms: C0
            // 80 decodes to 0, which is below 0x80. The range D800 to DFFF is refused as well,
            // being reserved for surrogates.
            static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
            good = good && cp >= kMin[n] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        }
        // Only one byte is skipped, so the byte after it is tried as a new start: C3 41 gives
        // U+FFFD and then "A".
        if (!good) {
            cp = 0xFFFD;
            n = 1;
        }
        // Above the 16-bit range a surrogate pair is written. Example U+1F600: less 0x10000 leaves
        // 0xF600, whose upper ten bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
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

// What has to survive between the calls. `ok` is true from a successful init until the first
// failure or the end of finish, and the public methods refuse to work without it.
struct AesCryptEncryptor::State {
    bool ok = false;
    Bytes header;
    // Used twice: as the AES key of the content and as the key of the content HMAC.
    Key sessionKey{};
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> cipher;
    std::unique_ptr<EVP_MAC_CTX, MacCtxFree> mac;
    // Total of all update calls; finish needs its remainder modulo 16.
    std::uint64_t plainSize = 0;

    bool init(std::string_view password, std::string_view createdBy);
    // Encrypts whole blocks as they fill up (the library holds a partial one back) and feeds the
    // ciphertext to the content HMAC.
    bool encrypt(const std::uint8_t* in, std::size_t n, Bytes& out);
};

// Builds the complete header in memory and opens the cipher and HMAC for the content, so nothing
// about the header depends on the data that follows.
bool AesCryptEncryptor::State::init(std::string_view password, std::string_view createdBy) {
    const Bytes pw = utf16leBytes(password);
    std::array<std::uint8_t, kBlock> iv1{};
    std::array<std::uint8_t, kBlock> iv2{};
    if (RAND_bytes(iv1.data(), kBlock) != 1 || RAND_bytes(iv2.data(), kBlock) != 1 ||
        RAND_bytes(sessionKey.data(), sessionKey.size()) != 1)
        return false;

    Key passwordKey{};
    if (!deriveKey(iv1, pw, passwordKey)) return false;

    header = {'A', 'E', 'S', 0x02, 0x00};
    const std::string tag = "CREATED_BY";
    // The length covers the tag, the zero byte after it and the value: a six-character createdBy
    // gives 10 + 1 + 6 = 17, stored as 00 11.
    putBig16(header, tag.size() + 1 + createdBy.size());
    header.insert(header.end(), tag.begin(), tag.end());
    header.push_back(0);
    header.insert(header.end(), createdBy.begin(), createdBy.end());
    putBig16(header, 128);  // empty container another tool may fill in place
    header.insert(header.end(), 128, 0);
    // A zero length ends the extension list; the loop in aesCryptDecrypt stops on it.
    putBig16(header, 0);

    header.insert(header.end(), iv1.begin(), iv1.end());
    // IV and session key together are 48 bytes, three whole blocks, as aesCbc requires.
    std::array<std::uint8_t, 48> session{};
    std::memcpy(session.data(), iv2.data(), kBlock);
    std::memcpy(session.data() + kBlock, sessionKey.data(), sessionKey.size());
    std::array<std::uint8_t, 48> sessionEnc{};
    Mac sessionMac{};
    // The HMAC is taken over the encrypted block, so a reader can recognise a wrong password
    // before decrypting anything.
    if (!aesCbc(true, passwordKey, iv1, session, sessionEnc.data()) ||
        !hmac(passwordKey, sessionEnc, sessionMac))
        return false;
    header.insert(header.end(), sessionEnc.begin(), sessionEnc.end());
    header.insert(header.end(), sessionMac.begin(), sessionMac.end());

    // The content runs under the session key and iv2, not iv1. The context stays open between
    // updates, so the CBC chain continues across pieces.
    cipher.reset(EVP_CIPHER_CTX_new());
    if (!cipher || EVP_CipherInit_ex(cipher.get(), EVP_aes_256_cbc(), nullptr, sessionKey.data(),
                                     iv2.data(), 1) != 1)
        return false;
    EVP_CIPHER_CTX_set_padding(cipher.get(), 0);
    mac = newHmac(sessionKey);
    return mac != nullptr;
}

bool AesCryptEncryptor::State::encrypt(const std::uint8_t* in, std::size_t n, Bytes& out) {
    constexpr std::size_t kSlice = 1 << 20;  // the library counts in int
    while (n > 0) {
        const std::size_t take = std::min(n, kSlice);
        const std::size_t at = out.size();
        // One block of extra room, because the output can exceed the input: with 15 bytes held
        // back, one more byte releases 16. The resize below cuts the buffer to what was really
        // written.
        out.resize(at + take + kBlock);
        int len = 0;
        if (EVP_CipherUpdate(cipher.get(), out.data() + at, &len, in, static_cast<int>(take)) != 1)
            return false;
        out.resize(at + static_cast<std::size_t>(len));
        // A small piece may complete no block; then there is no ciphertext to authenticate yet.
        if (len > 0 && EVP_MAC_update(mac.get(), out.data() + at, out.size() - at) != 1)
            return false;
        in += take;
        n -= take;
    }
    return true;
}

AesCryptEncryptor::AesCryptEncryptor(std::string_view password, std::string_view createdBy)
    : state_(std::make_unique<State>()) {
    // A failed init does not throw. It shows in ok(), and header, update and finish then return
    // false.
    state_->ok = state_->init(password, createdBy);
}

AesCryptEncryptor::~AesCryptEncryptor() = default;

bool AesCryptEncryptor::ok() const { return state_->ok; }

bool AesCryptEncryptor::header(Bytes& out) const {
    if (!state_->ok) return false;
    out.insert(out.end(), state_->header.begin(), state_->header.end());
    return true;
}

bool AesCryptEncryptor::update(std::span<const std::uint8_t> plain, Bytes& out) {
    if (!state_->ok) return false;
    state_->plainSize += plain.size();
    // The result is stored as well as returned, so one failure blocks all later calls. `out` may
    // then already hold part of the piece's ciphertext.
    return state_->ok = state_->encrypt(plain.data(), plain.size(), out);
}

bool AesCryptEncryptor::finish(Bytes& out) {
    if (!state_->ok) return false;
    // The last partial block is zero-filled; the length byte tells the reader where data ends.
    const auto rest = static_cast<std::uint8_t>(state_->plainSize % kBlock);
    // After 20 bytes `rest` is 4 and 12 zeros complete the second block; after 32 bytes it is 0,
    // which means the last block is full. The fill goes through encrypt so that its ciphertext
    // enters the HMAC before that is closed.
    const std::array<std::uint8_t, kBlock> zeros{};
    if (rest != 0 && !state_->encrypt(zeros.data(), kBlock - rest, out)) return state_->ok = false;
    Mac mac{};
    std::size_t macLen = 0;
    if (EVP_MAC_final(state_->mac.get(), mac.data(), &macLen, mac.size()) != 1 ||
        macLen != mac.size())
        return state_->ok = false;
    out.push_back(rest);
    out.insert(out.end(), mac.begin(), mac.end());
    state_->ok = false;  // finished: no more pieces
    return true;
}

AesCryptResult aesCryptEncrypt(std::span<const std::uint8_t> plain, std::string_view password,
                               std::string_view createdBy) {
    AesCryptEncryptor enc(password, createdBy);
    Bytes out;
    if (!enc.ok()) return fail(AesCryptStatus::kFailed);
    // The header takes 246 bytes plus createdBy, so 256 fits up to ten characters; a longer one
    // merely may cost a reallocation. The last kBlock is the spare room encrypt asks for.
    out.reserve(256 + (plain.size() + kBlock - 1) / kBlock * kBlock + kTrailer + kBlock);
    if (!enc.header(out) || !enc.update(plain, out) || !enc.finish(out))
        return fail(AesCryptStatus::kFailed);
    return AesCryptResult{AesCryptStatus::kOk, std::move(out)};
}

// Plaintext is returned only after both HMACs have matched. The order of the checks decides the
// status: first the file type, then the version, the length, the password and the content.
AesCryptResult aesCryptDecrypt(std::span<const std::uint8_t> file, std::string_view password) {
    if (file.size() < 3 || std::memcmp(file.data(), "AES", 3) != 0)
        return fail(AesCryptStatus::kNotAesCrypt);
    if (file.size() < 5) return fail(AesCryptStatus::kTruncated);
    if (file[3] != 0x02) return fail(AesCryptStatus::kUnsupportedVersion);

    std::size_t pos = 5;
    // Extensions are skipped by their length, without looking at their contents. Each turn moves
    // at least two bytes on or leaves, so the loop ends on any input.
    for (;;) {
        if (pos + 2 > file.size()) return fail(AesCryptStatus::kTruncated);
        const std::size_t len = (std::size_t{file[pos]} << 8) | file[pos + 1];
        pos += 2;
        if (len == 0) break;
        if (pos + len > file.size()) return fail(AesCryptStatus::kTruncated);
        pos += len;
    }
    // Needs 16 + 48 + 32 + 33 = 129 more bytes. This keeps the fixed-size views inside the file
    // and the subtraction for cipherLen from wrapping.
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
    // A wrong password gives another passwordKey and so another HMAC; a damaged header looks the
    // same from here. CRYPTO_memcmp takes the same time wherever the first difference is.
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
    // A remainder of 16 or more cannot occur, and an empty ciphertext has no last block to
    // shorten. The second test also keeps the final resize from wrapping below zero.
    if (lastLen >= kBlock || (cipherLen == 0 && lastLen != 0))
        return fail(AesCryptStatus::kDamaged);

    Bytes plain(cipherLen);
    // The first 16 bytes of the decrypted session block are the content's IV, the rest was the
    // session key.
    if (!aesCbc(false, sessionKey, std::span(session).first(kBlock), cipher, plain.data()))
        return fail(AesCryptStatus::kFailed);
    // Drops the zero fill: 32 bytes of ciphertext with a last length of 4 leave 32 - 16 + 4 = 20.
    if (lastLen != 0) plain.resize(cipherLen - kBlock + lastLen);
    return AesCryptResult{AesCryptStatus::kOk, std::move(plain)};
}

}  // namespace brenox::crypto
