/*
 * Writes indented JSON into a buffer and hands it to a sink whenever a finished value leaves it at
 * kChunk or more. empty_ holds one flag per open container, telling whether it has no entry yet,
 * and afterKey_ marks that a key awaits its value; together they decide the separator. Values run
 * beforeValue, their text, then afterValue, while keys call element themselves. Begin and end
 * calls must pair up, and a last flush is needed for text still below the chunk size.
 */
#include "brenox/util/json_text_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace brenox::util {
namespace {

// The two-character escape of c, or 0 when it has none.
char shortEscape(unsigned char c) {
    switch (c) {
        case '\b':
            return 'b';
        case '\t':
            return 't';
        case '\n':
            return 'n';
        case '\f':
            return 'f';
        case '\r':
            return 'r';
        case '"':
        case '\\':
            return static_cast<char>(c);
        default:
            return 0;
    }
}

// Also true for bytes from 0x80 up, so callers test for those first.
bool plain(unsigned char c) { return c >= 0x20 && c != '"' && c != '\\'; }

// Leading bytes of text[i...] that are plain ASCII, tested eight at a time: names and comments
// are mostly such runs, and the per-byte tests dominated writing a large database.
std::size_t skipPlain(std::string_view text, std::size_t i) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    // Non-zero if some byte of w is zero: taking 1 from it borrows and sets its high bit, while ~w
    // masks out bytes that had that bit already. XOR with a repeated character turns each match
    // into such a zero byte.
    auto hasZero = [](std::uint64_t w) { return (w - kOnes) & ~w & kHighs; };
    while (i + 8 <= text.size()) {
        std::uint64_t w;
        // memcpy allows a load from any alignment. In the test below, subtracting 0x20 sets the
        // high bit of a control byte: 0x0A gives 0xEA, while 'A' gives 0x21.
        std::memcpy(&w, text.data() + i, 8);
        // Any byte >= 0x80, < 0x20, '"' or '\\' ends the fast part.
        if ((w & kHighs) || ((w - kOnes * 0x20) & kHighs) || hasZero(w ^ (kOnes * '"')) ||
            hasZero(w ^ (kOnes * '\\')))
            break;
        i += 8;
    }
    // The byte here may still be plain: the scan stops before a whole block of eight, or with
    // fewer than eight left. Callers go on byte by byte.
    return i;
}

void putEscape(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    if (char e = shortEscape(c)) {
        out.push_back('\\');
        out.push_back(e);
    } else {
        out.append("\\u00");
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
}

// Length of the valid UTF-8 sequence at text[i] (lead byte >= 0x80), or 0.
std::size_t utf8Length(std::string_view text, std::size_t i) {
    // Reading past the end gives 0, which is no continuation byte, so a cut-off sequence fails
    // without a length test.
    auto at = [&](std::size_t k) -> unsigned {
        return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
    };
    const unsigned b = at(0);
    auto cont = [&](std::size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) {
        return at(k) >= lo && at(k) <= hi;
    };
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
    if (b >= 0xC2 && b <= 0xDF) return cont(1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        // The raised lower bound after 0xE0 refuses overlong forms; the lowered upper bound after
        // 0xED refuses surrogates.
        const unsigned lo = b == 0xE0 ? 0xA0 : 0x80;
        const unsigned hi = b == 0xED ? 0x9F : 0xBF;
        return cont(1, lo, hi) && cont(2) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        // Likewise 0xF0 refuses overlong forms, and 0xF4 stops at U+10FFFF.
        const unsigned lo = b == 0xF0 ? 0x90 : 0x80;
        const unsigned hi = b == 0xF4 ? 0x8F : 0xBF;
        return cont(1, lo, hi) && cont(2) && cont(3) ? 4 : 0;
    }
    return 0;
}

}  // namespace

JsonTextWriter::JsonTextWriter(Sink sink) : sink_(std::move(sink)) {
    buffer_.reserve(kChunk + 4096);
}

namespace {

// A separator, a line end and the indent of the deepest levels our documents reach.
constexpr std::string_view kBreak = ",\n                                ";

}  // namespace

void JsonTextWriter::element() {
    // A top-level value has no container and gets no separator.
    if (empty_.empty()) return;
    const std::size_t blanks = 2 * empty_.size();
    const bool first = empty_.back() != 0;
    empty_.back() = 0;
    if (blanks + 2 <= kBreak.size()) {  // separator, line end and indent in one go
        // Two levels deep, blanks is 4: the first entry takes 5 characters from index 1, a line
        // end and the indent, and later ones take 6 from index 0, comma included.
        buffer_.append(kBreak.substr(first ? 1 : 0, (first ? 1 : 2) + blanks));
        return;
    }
    if (!first) buffer_.push_back(',');
    newLine(empty_.size());
}

void JsonTextWriter::newLine(std::size_t depth) {
    const std::size_t blanks = 2 * depth;
    if (blanks + 2 <= kBreak.size()) {
        buffer_.append(kBreak.substr(1, 1 + blanks));
    } else {
        buffer_.push_back('\n');
        buffer_.append(blanks, ' ');
    }
}

// After a key the value stays on the same line, as the key has already placed the separator.
void JsonTextWriter::beforeValue() {
    if (afterKey_)
        afterKey_ = false;
    else
        element();
}

void JsonTextWriter::afterValue() {
    if (buffer_.size() >= kChunk) flush();
}

void JsonTextWriter::beginObject() {
    beforeValue();
    buffer_.push_back('{');
    empty_.push_back(true);
}

void JsonTextWriter::beginArray() {
    beforeValue();
    buffer_.push_back('[');
    empty_.push_back(true);
}

void JsonTextWriter::endObject() {
    const bool wasEmpty = empty_.back();
    // Popped before newLine, so the bracket lines up with the parent's entries; an empty object
    // stays "{}".
    empty_.pop_back();
    if (!wasEmpty) newLine(empty_.size());
    buffer_.push_back('}');
    afterValue();
}

void JsonTextWriter::endArray() {
    const bool wasEmpty = empty_.back();
    empty_.pop_back();
    if (!wasEmpty) newLine(empty_.size());
    buffer_.push_back(']');
    afterValue();
}

void JsonTextWriter::key(std::string_view utf8) {
    element();
    buffer_.push_back('"');
    escapedUtf8(utf8);
    buffer_.append("\": ");
    afterKey_ = true;
}

void JsonTextWriter::latin1Key(std::string_view latin1) {
    element();
    buffer_.push_back('"');
    escapedLatin1(latin1);
    buffer_.append("\": ");
    afterKey_ = true;
}

void JsonTextWriter::string(std::string_view utf8) {
    beforeValue();
    buffer_.push_back('"');
    escapedUtf8(utf8);
    buffer_.push_back('"');
    afterValue();
}

void JsonTextWriter::latin1String(std::string_view latin1) {
    beforeValue();
    buffer_.push_back('"');
    escapedLatin1(latin1);
    buffer_.push_back('"');
    afterValue();
}

void JsonTextWriter::integer(std::int64_t v) {
    beforeValue();
    // The longest 64-bit value, sign included, takes 20 characters.
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    buffer_.append(digits, end);
    afterValue();
}

void JsonTextWriter::unsignedInteger(std::uint64_t v) {
    beforeValue();
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    buffer_.append(digits, end);
    afterValue();
}

void JsonTextWriter::byteArray(std::span<const std::uint8_t> bytes) {
    beginArray();
    if (bytes.empty()) {
        endArray();
        return;
    }
    // Each entry: separator, line end, indent and up to three digits, written by hand.
    const std::size_t blanks = 2 * empty_.size();
    // Built after beginArray, so the indent already counts the new level.
    std::string lead = ",\n";
    lead.append(blanks, ' ');
    // Runs of a few KiB keep the pieces handed to the sink near their usual size.
    const std::size_t kRun = std::max<std::size_t>(1, 8192 / (lead.size() + 3));
    // With a 6-byte lead an entry needs at most 9 bytes, which makes runs of 910 entries.
    for (std::size_t from = 0; from < bytes.size(); from += kRun) {
        const std::size_t n = std::min(kRun, bytes.size() - from);
        const std::size_t at = buffer_.size();
        // Grows by the worst case of three digits per entry. The write pointer is taken
        // afterwards, because resizing may move the buffer.
        buffer_.resize(at + n * (lead.size() + 3));
        char* out = buffer_.data() + at;
        for (std::size_t i = from; i < from + n; ++i) {
            // Skips the comma for the first entry of the whole array, not of each run.
            const bool first = i == 0;
            std::memcpy(out, lead.data() + first, lead.size() - first);
            out += lead.size() - first;
            const unsigned v = bytes[i];
            if (v >= 100) *out++ = static_cast<char>('0' + v / 100);
            if (v >= 10) *out++ = static_cast<char>('0' + v / 10 % 10);
            *out++ = static_cast<char>('0' + v % 10);
        }
        // Cuts off the unused room before afterValue may hand the buffer to the sink.
        buffer_.resize(static_cast<std::size_t>(out - buffer_.data()));
        afterValue();
    }
    // The entries bypassed element, so the flag is cleared by hand; otherwise endArray would put
    // the bracket on the last entry's line.
    empty_.back() = 0;
    endArray();
}

void JsonTextWriter::number(double v) {
    // Rare in our documents; the library's own shortest form keeps the text identical.
    beforeValue();
    // NaN and infinities come out as null, and 3.0 keeps its ".0".
    buffer_.append(nlohmann::json(v).dump());
    afterValue();
}

void JsonTextWriter::boolean(bool v) {
    beforeValue();
    buffer_.append(v ? "true" : "false");
    afterValue();
}

void JsonTextWriter::null() {
    beforeValue();
    buffer_.append("null");
    afterValue();
}

void JsonTextWriter::flush() {
    if (buffer_.empty()) return;
    sink_(buffer_);
    buffer_.clear();
}

// Copies unescaped stretches in one go: run marks where the pending stretch starts and moves past
// each escaped byte. Invalid UTF-8 throws when the opening quote and earlier stretches may already
// be in the buffer, so the output is left unfinished.
void JsonTextWriter::escapedUtf8(std::string_view text) {
    std::size_t run = 0;  // start of the bytes not yet copied
    std::size_t i = 0;
    while (i < text.size()) {
        i = skipPlain(text, i);
        if (i == text.size()) break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (plain(c)) {
                ++i;
                continue;
            }
            buffer_.append(text.substr(run, i - run));
            putEscape(buffer_, c);
            run = ++i;
            continue;
        }
        const std::size_t n = utf8Length(text, i);
        if (n == 0) {
            char hex[8];
            auto end = std::to_chars(hex, hex + sizeof hex, c, 16).ptr;
            throw std::invalid_argument("invalid UTF-8 byte at index " + std::to_string(i) +
                                        ": 0x" + std::string(hex, end));
        }
        i += n;
    }
    buffer_.append(text.substr(run));
}

void JsonTextWriter::escapedLatin1(std::string_view text) {
    std::size_t run = 0;
    for (std::size_t i = skipPlain(text, 0); i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80 && plain(c)) {
            // The minus one makes up for the loop's own ++i.
            i = skipPlain(text, i + 1) - 1;
            continue;
        }
        buffer_.append(text.substr(run, i - run));
        if (c >= 0x80) {
            // Latin-1 bytes equal their code points, so two UTF-8 bytes are enough: 0xE9 becomes
            // 0xC3 0xA9.
            buffer_.push_back(static_cast<char>(0xC0 | (c >> 6)));
            buffer_.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            putEscape(buffer_, c);
        }
        run = i + 1;
    }
    buffer_.append(text.substr(run));
}

}  // namespace brenox::util
