#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brenox::util {

// Writes JSON text piece by piece in exactly the form nlohmann::json::dump(2) gives the same
// value (two-blank indent, "{}" and "[]" when empty, texts escaped as dump escapes them without
// ensure_ascii), so that a large document never has to exist as a tree. Keys are written in the
// order given: a caller that wants dump's output gives them sorted by their bytes.
//
// The text reaches `sink` in pieces of about 64 KiB; flush() hands over the rest.
class JsonTextWriter {
public:
    using Sink = std::function<void(std::string_view)>;

    explicit JsonTextWriter(Sink sink);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    // UTF-8 texts; an invalid sequence throws std::invalid_argument (dump throws there too).
    void key(std::string_view utf8);
    void string(std::string_view utf8);
    // ISO 8859-1 texts (one byte per character), written as UTF-8.
    void latin1Key(std::string_view latin1);
    void latin1String(std::string_view latin1);

    void integer(std::int64_t v);
    void unsignedInteger(std::uint64_t v);
    // A whole array of bytes as numbers: what unsignedInteger per byte between beginArray and
    // endArray writes, at a fraction of the cost (a configuration block has a million).
    void byteArray(std::span<const std::uint8_t> bytes);
    void number(double v);
    void boolean(bool v);
    void null();

    void flush();

private:
    static constexpr std::size_t kChunk = 64 * 1024;

    void element();  // separator and indent before a key or an array entry
    void newLine(std::size_t depth);
    void beforeValue();
    void afterValue();
    void openText();
    void escapedUtf8(std::string_view text);
    void escapedLatin1(std::string_view text);

    Sink sink_;
    std::string buffer_;
    std::vector<std::uint8_t> empty_;  // per open object or array: nothing written into it yet
    bool afterKey_ = false;
};

}  // namespace brenox::util
