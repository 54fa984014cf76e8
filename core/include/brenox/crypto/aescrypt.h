#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The AES Crypt file format, version 2: a password-protected container that other tools of that
// format can open. Layout: "AES", 0x02, 0x00, extensions (each a big-endian 16-bit length and an
// identifier\0content, ended by a zero length), IV1 (16), the session IV and key encrypted with
// the password key (48), HMAC-SHA256 of those 48 bytes (32), the AES-256-CBC ciphertext, one byte
// "plaintext length mod 16", HMAC-SHA256 of the ciphertext under the session key (32).
// The password key is 8192 rounds of SHA-256 over (previous digest || password as UTF-16LE),
// starting from IV1 padded with zeros to 32 bytes.
namespace brenox::crypto {

enum class AesCryptStatus {
    kOk,
    kNotAesCrypt,         // no "AES" signature
    kUnsupportedVersion,  // a version other than 2
    kTruncated,           // the file ends before its parts are complete
    kWrongPassword,       // the header HMAC does not match: wrong password or damaged header
    kDamaged,             // the content HMAC or the length byte does not match
    kFailed,              // the cryptographic library failed
};

struct AesCryptResult {
    AesCryptStatus status = AesCryptStatus::kFailed;
    std::vector<std::uint8_t> data;
    bool ok() const { return status == AesCryptStatus::kOk; }
};

// A short sentence for the user ("wrong password or damaged file header", ...).
std::string_view aesCryptStatusText(AesCryptStatus status);

// Encrypts `plain` with fresh random IVs and session key. The password is UTF-8 and is turned
// into UTF-16LE as the format requires. `createdBy` goes into the CREATED_BY extension; a
// 128-byte empty extension container follows it, as the format recommends.
AesCryptResult aesCryptEncrypt(std::span<const std::uint8_t> plain, std::string_view password,
                               std::string_view createdBy = "brenox");

// aesCryptEncrypt for plaintext that arrives in pieces, so that neither the whole plaintext nor
// the whole file has to be in memory: header() once, then update() per piece, then finish().
// Each appends the file bytes it completes to `out`; false means the library failed (the bytes
// given out so far are then of no use).
class AesCryptEncryptor {
public:
    explicit AesCryptEncryptor(std::string_view password, std::string_view createdBy = "brenox");
    ~AesCryptEncryptor();
    AesCryptEncryptor(const AesCryptEncryptor&) = delete;
    AesCryptEncryptor& operator=(const AesCryptEncryptor&) = delete;

    // False when the keys could not be made; nothing else works then.
    bool ok() const;
    bool header(std::vector<std::uint8_t>& out) const;
    bool update(std::span<const std::uint8_t> plain, std::vector<std::uint8_t>& out);
    bool finish(std::vector<std::uint8_t>& out);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Checks both HMACs before returning any plaintext.
AesCryptResult aesCryptDecrypt(std::span<const std::uint8_t> file, std::string_view password);

// UTF-8 to UTF-16LE bytes; an invalid sequence becomes U+FFFD.
std::vector<std::uint8_t> utf16leBytes(std::string_view utf8);

}  // namespace brenox::crypto
