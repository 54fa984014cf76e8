#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::link {

using Bytes = std::vector<std::uint8_t>;

class IdentifierIndex;    // brenox/link/record_scan.h
struct MessagesParseSeq;  // brenox/link/record_scan.h

// AES-128 key and initialisation vector shared with the box firmware.
struct CipherConfig {
    std::array<std::uint8_t, 16> key{};
    std::array<std::uint8_t, 16> iv{};

    static CipherConfig defaults();
    // Key: 16 characters, one byte each. IV: 16 decimal byte values separated by ",".
    // Unset or malformed settings fall back to the defaults (and say so on the console).
    static CipherConfig fromSettings(const settings::SettingsStore& store);
    static bool parseKey(std::string_view text, std::array<std::uint8_t, 16>& out);
    static bool parseIv(std::string_view text, std::array<std::uint8_t, 16>& out);
};

// Size P of the plaintext block for an n-byte payload: n + 4 rounded up to whole cipher blocks,
// plus one whole zero block unless n + 4 already fits exactly.
std::size_t envelopeBlockSize(std::size_t payloadLength);

// A text command as payload bytes: the low 8 bits of each character.
Bytes commandBytes(std::string_view text);
Bytes commandBytes(std::u16string_view text);

// Builds the plaintext block: n (LE32), payload, zero fill to P.
Bytes envelopePlaintext(std::span<const std::uint8_t> payload);

// Encrypts and decrypts link frames. Stateless between calls: the CBC chain restarts from the
// configured IV for each block.
class CanMessageHandler {
public:
    explicit CanMessageHandler(CipherConfig config = CipherConfig::defaults());

    // AES-128-CBC without padding. Returns an empty buffer when the length is not a multiple
    // of 16 (never the case for an envelope block).
    Bytes getEncryptedBuffer(std::span<const std::uint8_t> plaintext) const;
    // The inverse, for the box side (simulator) and for tests.
    Bytes getDecryptedBuffer(std::span<const std::uint8_t> ciphertext) const;

    // The whole frame on the wire: P (LE32) followed by the ciphertext of the plaintext block.
    Bytes buildEnvelope(std::span<const std::uint8_t> payload) const;
    Bytes buildEnvelope(std::string_view command) const;

    const CipherConfig& config() const { return config_; }

    // Record scan of the box's stream; see brenox/link/record_scan.h (include it to call this).
    static MessagesParseSeq checkPatternInArray(std::span<const std::uint8_t> buffer,
                                                const IdentifierIndex& identifiers);

private:
    CipherConfig config_;
};

// Box side: pulls whole frames out of a byte stream of envelopes (any chunking) and decrypts
// them to their payloads.
class EnvelopeReader {
public:
    explicit EnvelopeReader(CipherConfig config = CipherConfig::defaults(),
                            std::size_t maxBlock = 1u << 20);

    // Appends bytes; returns every payload completed by them, in order. A frame whose length
    // field is not a multiple of 16, is above maxBlock, or whose inner length does not fit is
    // dropped and counted; reading resumes after it.
    std::vector<Bytes> feed(std::span<const std::uint8_t> bytes);
    std::size_t rejectedFrames() const { return rejected_; }
    std::size_t buffered() const { return buffer_.size(); }

private:
    CanMessageHandler handler_;
    std::size_t maxBlock_;
    Bytes buffer_;
    std::size_t rejected_ = 0;
};

}  // namespace brenox::link
