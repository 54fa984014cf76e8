/*
 * Wraps payloads for the link in encrypted envelopes and unpacks them again from a byte stream. On
 * the way out, the payload gets an inner length and zero fill, is encrypted with AES-128-CBC, and
 * is prefixed with the ciphertext length. EnvelopeReader reverses this, keeping incomplete input
 * in buffer_ between calls to feed. Both lengths are 32-bit little-endian, and both ends need the
 * same key and IV from CipherConfig.
 */
#include "brenox/link/envelope.h"

#include <openssl/evp.h>

#include <charconv>
#include <cstring>
#include <memory>

#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "brenox/util/console.h"

namespace brenox::link {
namespace {

void putLe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint32_t getLe32(const std::uint8_t* p) {
    // Each byte is widened to unsigned before shifting; as a plain int, a high byte of 0x80 or
    // more would be shifted into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// Runs one whole buffer through the cipher, starting from the configured IV each time, so calls do
// not depend on one another. An empty result stands for failure as well as for empty input.
Bytes runCipher(const CipherConfig& cfg, std::span<const std::uint8_t> in, bool encrypt) {
    if (in.size() % 16 != 0) return {};
    if (in.empty()) return {};
    std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return {};
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, cfg.key.data(), cfg.iv.data(),
                          encrypt ? 1 : 0) != 1)
        return {};
    // With padding off, the output is as long as the input, and the input must be whole 16-byte
    // blocks. The inner length field, not cipher padding, tells where the payload ends.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    Bytes out(in.size());
    int len = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &len, in.data(), static_cast<int>(in.size())) != 1)
        return {};
    int tail = 0;
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + len, &tail) != 1) return {};
    out.resize(static_cast<std::size_t>(len + tail));
    return out;
}

}  // namespace

CipherConfig CipherConfig::defaults() {
    CipherConfig c;
    parseKey(settings::defaults::kLinkCipherKey, c.key);
    parseIv(settings::defaults::kLinkCipherIv, c.iv);
    return c;
}

// Takes the 16 characters as raw key bytes, not as hex digits. On any other length, out keeps its
// previous value.
bool CipherConfig::parseKey(std::string_view text, std::array<std::uint8_t, 16>& out) {
    if (text.size() != 16) return false;
    for (std::size_t i = 0; i < 16; ++i) out[i] = static_cast<std::uint8_t>(text[i]);
    return true;
}

// Reads 16 decimal byte values separated by commas, spaces or a mix of both. They are gathered in
// a local array and copied at the end, so a failed parse leaves out unchanged; fromSettings relies
// on this to keep the default.
bool CipherConfig::parseIv(std::string_view text, std::array<std::uint8_t, 16>& out) {
    std::array<std::uint8_t, 16> iv{};
    std::size_t count = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        while (p < end && (*p == ' ' || *p == ',')) ++p;
        if (p == end) break;
        unsigned v = 0;
        auto [next, ec] = std::from_chars(p, end, v);
        // Testing count here, before the store below, keeps a seventeenth value from being written
        // past the array.
        if (ec != std::errc() || v > 255 || count == 16) return false;
        iv[count++] = static_cast<std::uint8_t>(v);
        p = next;
        if (p < end && *p != ',' && *p != ' ') return false;
    }
    if (count != 16) return false;
    out = iv;
    return true;
}

CipherConfig CipherConfig::fromSettings(const settings::SettingsStore& store) {
    CipherConfig c = defaults();
    if (auto key = store.getString(settings::keys::kLinkCipherKey)) {
        if (!parseKey(*key, c.key))
            util::consoleLine("link: the cipher key setting is not 16 characters; using the default");
    }
    if (auto iv = store.getString(settings::keys::kLinkCipherIv)) {
        if (!parseIv(*iv, c.iv))
            util::consoleLine("link: the cipher IV setting is not 16 byte values; using the default");
    }
    return c;
}

std::size_t envelopeBlockSize(std::size_t payloadLength) {
    std::size_t m = payloadLength + 4;
    std::size_t r = m % 16;
    // An uneven size is rounded up and then gets one more whole block. A payload of 12 gives 16
    // and stays at 16, while a payload of 5 gives 9 + 7 + 16 = 32.
    return r == 0 ? m : m + (16 - r) + 16;
}

Bytes commandBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Bytes commandBytes(std::u16string_view text) {
    Bytes out(text.size());
    // Only the low byte of each UTF-16 unit is kept, so 0x0141 becomes 0x41.
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<std::uint8_t>(text[i] & 0xFF);
    return out;
}

Bytes envelopePlaintext(std::span<const std::uint8_t> payload) {
    Bytes block(envelopeBlockSize(payload.size()), 0);
    putLe32(block.data(), static_cast<std::uint32_t>(payload.size()));
    if (!payload.empty()) std::memcpy(block.data() + 4, payload.data(), payload.size());
    return block;
}

CanMessageHandler::CanMessageHandler(CipherConfig config) : config_(config) {}

Bytes CanMessageHandler::getEncryptedBuffer(std::span<const std::uint8_t> plaintext) const {
    return runCipher(config_, plaintext, true);
}

Bytes CanMessageHandler::getDecryptedBuffer(std::span<const std::uint8_t> ciphertext) const {
    return runCipher(config_, ciphertext, false);
}

Bytes CanMessageHandler::buildEnvelope(std::span<const std::uint8_t> payload) const {
    Bytes cipher = getEncryptedBuffer(envelopePlaintext(payload));
    Bytes frame(cipher.size() + 4);
    // The outer length counts the ciphertext without its own 4 bytes: a 5-byte payload makes 32
    // bytes of ciphertext and a 36-byte frame.
    putLe32(frame.data(), static_cast<std::uint32_t>(cipher.size()));
    std::memcpy(frame.data() + 4, cipher.data(), cipher.size());
    return frame;
}

Bytes CanMessageHandler::buildEnvelope(std::string_view command) const {
    return buildEnvelope(commandBytes(command));
}

EnvelopeReader::EnvelopeReader(CipherConfig config, std::size_t maxBlock)
    : handler_(config), maxBlock_(maxBlock) {}

std::vector<Bytes> EnvelopeReader::feed(std::span<const std::uint8_t> bytes) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    std::vector<Bytes> out;
    std::size_t pos = 0;
    while (buffer_.size() - pos >= 4) {
        std::uint32_t p = getLe32(buffer_.data() + pos);
        if (p == 0 || p % 16 != 0 || p > maxBlock_) {
            // Out of step: skip one byte and look for the next plausible length field.
            ++rejected_;
            ++pos;
            continue;
        }
        // The envelope has not fully arrived. Its length field stays in the buffer and is read
        // again on the next call.
        if (buffer_.size() - pos - 4 < p) break;
        Bytes plain = handler_.getDecryptedBuffer(
            std::span(buffer_.data() + pos + 4, static_cast<std::size_t>(p)));
        // The whole envelope is stepped over before its content is judged, so a bad one is dropped
        // without losing the position of the next.
        pos += 4 + p;
        std::uint32_t n = plain.size() >= 4 ? getLe32(plain.data()) : 0xFFFFFFFFu;
        // The size test must come first, since the subtraction would wrap for fewer than 4 bytes.
        // A length of 0 is valid and yields an empty payload.
        if (plain.size() < 4 || n > plain.size() - 4) {
            ++rejected_;
            continue;
        }
        out.emplace_back(plain.begin() + 4, plain.begin() + 4 + n);
    }
    // Consumed bytes are removed once, after the loop, because pos counts from the start of the
    // buffer as it was during the loop.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos));
    return out;
}

}  // namespace brenox::link
