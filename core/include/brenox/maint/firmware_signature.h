#pragma once

// Signatures of firmware images and of downloaded installers, on OpenSSL.
//
// A signed firmware image is the image followed by its signature and a 16-byte footer, so that
// the box finds everything from the end of what it received:
//
//   image (n bytes) | signature (s bytes) | footer (16 bytes)
//   footer: "BRXSIGN1" (8) | scheme (1) | signing version (1) | s (LE16) | n (LE32)
//
// scheme 1: ECDSA on P-256 over SHA-256, the signature in DER form; scheme 2: Ed25519 (64 bytes).
// The signature covers the image bytes followed by the scheme and version bytes, so that neither
// can be changed without breaking it. The signing version is 1 for hardware below "03.00", 2
// from there on (the box refuses an image made for the other generation).
//
// A detached signature (installers) is the bare signature over the whole file: DER for ECDSA,
// 64 bytes for Ed25519.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brenox::maint {

enum class SignatureScheme : std::uint8_t { EcdsaP256 = 1, Ed25519 = 2 };

inline constexpr std::string_view kSignatureMagic = "BRXSIGN1";
inline constexpr std::size_t kSignatureFooterSize = 16;

struct SignOutcome {
    bool ok = false;
    std::vector<std::uint8_t> bytes;  // the signed image, or the detached signature
    std::string error;
};

// Signs with a PEM private key (P-256 or Ed25519, PKCS#8 or the traditional EC form).
SignOutcome signFirmware(std::span<const std::uint8_t> image, std::string_view privateKeyPem,
                         int signingVersion);
SignOutcome signDetached(std::span<const std::uint8_t> data, std::string_view privateKeyPem);

enum class SignatureCheck {
    Valid,
    Unsigned,      // no footer
    Malformed,     // a footer whose lengths do not fit the file
    WrongVersion,  // signed for the other hardware generation
    BadSignature,  // the image or footer was changed, or another key signed it
    BadKey,        // the public key could not be read
};
std::string_view signatureCheckText(SignatureCheck c);

struct FirmwareCheck {
    SignatureCheck status = SignatureCheck::Unsigned;
    std::size_t imageLength = 0;  // the bytes to flash, when valid
};
// `expectedVersion` 0 accepts either signing version.
FirmwareCheck verifyFirmware(std::span<const std::uint8_t> signedImage,
                             std::string_view publicKeyPem, int expectedVersion = 0);
bool verifyDetached(std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature,
                    std::string_view publicKeyPem);

// Key pairs for tests and for the one-time set-up of a signing key: PEM texts, empty on failure.
std::string generatePrivateKeyPem(SignatureScheme scheme);
std::string publicKeyPemOf(std::string_view privateKeyPem);

}  // namespace brenox::maint
