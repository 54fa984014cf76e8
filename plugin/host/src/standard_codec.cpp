/*
 * Turns EncodableValue trees into bytes and back. Writer appends to one growing buffer and Reader
 * walks a span with one position; both recurse through value() for lists and maps. Both count
 * alignment from the message start, so whatever precedes a value changes its padding. The
 * StandardCodec functions string these together: a method call is two values in a row, an answer
 * is a kind byte followed by one value or three. Reader steps return false when the bytes do not
 * fit, and the decoders then return nothing.
 */
#include "hidlink/standard_codec.h"

#include <cstring>
#include <type_traits>

namespace hidlink {
namespace {

// Deeper nesting than any real call needs; bounds the decoder's recursion on hostile input.
constexpr int kMaxDepth = 64;

// Builds one message. A whole message must go through the same Writer, since align() pads by the
// buffer's current size.
class Writer {
public:
    std::vector<std::uint8_t> bytes;

    void byte(std::uint8_t b) { bytes.push_back(b); }
    template <typename T>
    void number(T v) {
        std::uint8_t raw[sizeof(T)];
        std::memcpy(raw, &v, sizeof(T));  // both ends are little endian
        bytes.insert(bytes.end(), raw, raw + sizeof(T));
    }
    // 253 is written as the byte FD, 254 as FE FE 00, and 65536 as FF 00 00 01 00.
    void size(std::size_t n) {
        if (n < 254) {
            byte(static_cast<std::uint8_t>(n));
        } else if (n <= 0xffff) {
            byte(254);
            number(static_cast<std::uint16_t>(n));
        } else {
            byte(255);
            number(static_cast<std::uint32_t>(n));
        }
    }
    // With 3 bytes written, align(8) adds five zeros; with 8 written it adds none.
    void align(std::size_t to) {
        while (bytes.size() % to != 0) byte(0);
    }
    // The padding comes after the length. An Int32List of one item at the message start is the
    // tag, a length of 1, two zeros and four bytes of number, eight in all. An empty list is
    // padded as well, and Reader::numbers expects that.
    template <typename T>
    void numbers(ValueTag tag, const std::vector<T>& list) {
        byte(static_cast<std::uint8_t>(tag));
        size(list.size());
        align(sizeof(T));
        for (T v : list) number(v);
    }

    // Writes the tag, then the payload for the type held; lists and maps call back into this
    // method for their items.
    void value(const EncodableValue& v) {
        std::visit(
            [this](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, std::monostate>) {
                    byte(static_cast<std::uint8_t>(ValueTag::Null));
                } else if constexpr (std::is_same_v<T, bool>) {
                    byte(static_cast<std::uint8_t>(x ? ValueTag::True : ValueTag::False));
                } else if constexpr (std::is_same_v<T, std::int32_t>) {
                    byte(static_cast<std::uint8_t>(ValueTag::Int32));
                    number(x);
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    byte(static_cast<std::uint8_t>(ValueTag::Int64));
                    number(x);
                } else if constexpr (std::is_same_v<T, double>) {
                    byte(static_cast<std::uint8_t>(ValueTag::Float64));
                    // At the message start the tag is byte 0, so seven zeros follow and the number
                    // fills bytes 8 to 15. Behind an answer's kind byte, six zeros are enough.
                    align(8);
                    number(x);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    byte(static_cast<std::uint8_t>(ValueTag::String));
                    // The length counts bytes, not characters.
                    size(x.size());
                    bytes.insert(bytes.end(), x.begin(), x.end());
                } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
                    byte(static_cast<std::uint8_t>(ValueTag::Uint8List));
                    size(x.size());
                    bytes.insert(bytes.end(), x.begin(), x.end());
                } else if constexpr (std::is_same_v<T, std::vector<std::int32_t>>) {
                    numbers(ValueTag::Int32List, x);
                } else if constexpr (std::is_same_v<T, std::vector<std::int64_t>>) {
                    numbers(ValueTag::Int64List, x);
                } else if constexpr (std::is_same_v<T, std::vector<float>>) {
                    numbers(ValueTag::Float32List, x);
                } else if constexpr (std::is_same_v<T, std::vector<double>>) {
                    numbers(ValueTag::Float64List, x);
                } else if constexpr (std::is_same_v<T, EncodableList>) {
                    byte(static_cast<std::uint8_t>(ValueTag::List));
                    size(x.size());
                    for (const auto& item : x) value(item);
                } else {
                    // A type added to EncodableValue without a branch above stops the build here
                    // instead of being written as a map.
                    static_assert(std::is_same_v<T, EncodableMap>);
                    byte(static_cast<std::uint8_t>(ValueTag::Map));
                    size(x.size());
                    for (const auto& [key, item] : x) {
                        value(key);
                        value(item);
                    }
                }
            },
            v.variant());
    }
};

// Reads one message from bytes it does not own. Each step checks left() before it moves pos_, so
// pos_ never passes the end and the subtraction in left() cannot wrap. After a failed step the
// position may be partway through a value, so the decoders give up at once.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool atEnd() const { return pos_ == bytes_.size(); }
    std::size_t left() const { return bytes_.size() - pos_; }

    bool byte(std::uint8_t& out) {
        if (left() < 1) return false;
        out = bytes_[pos_++];
        return true;
    }
    template <typename T>
    bool number(T& out) {
        if (left() < sizeof(T)) return false;
        // Copied rather than read through a cast pointer, because a plain Int32 or Int64 has no
        // padding and may start at an odd position.
        std::memcpy(&out, bytes_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        return true;
    }
    // Reads the count only; the callers compare it with the bytes left before they use it.
    bool size(std::size_t& out) {
        std::uint8_t first = 0;
        if (!byte(first)) return false;
        if (first < 254) {
            out = first;
        } else if (first == 254) {
            std::uint16_t n = 0;
            if (!number(n)) return false;
            out = n;
        } else {
            std::uint32_t n = 0;
            if (!number(n)) return false;
            out = n;
        }
        return true;
    }
    bool align(std::size_t to) {
        // At position 3 with to = 8 the pad is 5; at position 8 the outer remainder turns 8 into
        // 0. The skipped bytes are not examined.
        std::size_t pad = (to - pos_ % to) % to;
        if (left() < pad) return false;
        pos_ += pad;
        return true;
    }
    // Hands out a pointer into the input without copying, so the caller must copy what it keeps.
    bool raw(std::size_t n, const std::uint8_t*& at) {
        if (left() < n) return false;
        at = bytes_.data() + pos_;
        pos_ += n;
        return true;
    }
    template <typename T>
    bool numbers(std::vector<T>& out) {
        std::size_t n = 0;
        // Dividing the bytes left, instead of multiplying n, cannot overflow, and checking before
        // resize keeps a false count from allocating. With 10 bytes left, at most two 32-bit items
        // pass.
        if (!size(n) || !align(sizeof(T)) || left() / sizeof(T) < n) return false;
        out.resize(n);
        // The result can be ignored: the check above has made sure that all n numbers are there.
        for (auto& v : out) number(v);
        return true;
    }

    bool value(EncodableValue& out, int depth) {
        // The outermost value has depth 0, so values down to depth 64 are read and one at 65 is
        // refused.
        if (depth > kMaxDepth) return false;
        std::uint8_t tag = 0;
        if (!byte(tag)) return false;
        switch (static_cast<ValueTag>(tag)) {
            case ValueTag::Null:
                out = std::monostate{};
                return true;
            case ValueTag::True:
                out = true;
                return true;
            case ValueTag::False:
                out = false;
                return true;
            case ValueTag::Int32: {
                std::int32_t v = 0;
                if (!number(v)) return false;
                out = v;
                return true;
            }
            case ValueTag::Int64: {
                std::int64_t v = 0;
                if (!number(v)) return false;
                out = v;
                return true;
            }
            case ValueTag::Float64: {
                double v = 0;
                if (!align(8) || !number(v)) return false;
                out = v;
                return true;
            }
            case ValueTag::String:
            case ValueTag::Uint8List: {
                std::size_t n = 0;
                const std::uint8_t* at = nullptr;
                if (!size(n) || !raw(n, at)) return false;
                // Both kinds share the same layout of length and bytes; the tag only decides the
                // type that is stored.
                if (tag == static_cast<std::uint8_t>(ValueTag::String))
                    out = std::string(reinterpret_cast<const char*>(at), n);
                else
                    out = std::vector<std::uint8_t>(at, at + n);
                return true;
            }
            case ValueTag::Int32List:
                return numbersInto<std::int32_t>(out);
            case ValueTag::Int64List:
                return numbersInto<std::int64_t>(out);
            case ValueTag::Float32List:
                return numbersInto<float>(out);
            case ValueTag::Float64List:
                return numbersInto<double>(out);
            case ValueTag::List: {
                std::size_t n = 0;
                // Every item takes at least its tag byte: a count beyond that is a lie.
                if (!size(n) || n > left()) return false;
                EncodableList list(n);
                for (auto& item : list)
                    if (!value(item, depth + 1)) return false;
                // Stored only once every item has been read; a failure inside the list leaves out
                // as it was.
                out = std::move(list);
                return true;
            }
            case ValueTag::Map: {
                std::size_t n = 0;
                // An entry takes at least two bytes, one tag for the key and one for the item, so
                // 7 bytes left allow at most 3 entries.
                if (!size(n) || n > left() / 2) return false;
                EncodableMap map(n);
                // Entries are filled in message order and keys are not compared, so repeated keys
                // stay as separate entries.
                for (auto& [key, item] : map)
                    if (!value(key, depth + 1) || !value(item, depth + 1)) return false;
                out = std::move(map);
                return true;
            }
        }
        return false;  // a tag this codec does not know
    }

private:
    template <typename T>
    bool numbersInto(EncodableValue& out) {
        std::vector<T> list;
        if (!numbers(list)) return false;
        out = std::move(list);
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// First byte of an answer. These are not value tags: a success holding null is the two bytes 00
// 00.
constexpr std::uint8_t kSuccess = 0;
constexpr std::uint8_t kError = 1;

}  // namespace

std::vector<std::uint8_t> StandardCodec::encodeValue(const EncodableValue& value) {
    Writer w;
    w.value(value);
    // The move is needed to avoid a copy, since a member of a local object is not moved on return
    // by itself.
    return std::move(w.bytes);
}

std::optional<EncodableValue> StandardCodec::decodeValue(std::span<const std::uint8_t> bytes) {
    Reader r(bytes);
    EncodableValue v;
    // Bytes left over after the value also make the decoding fail.
    if (!r.value(v, 0) || !r.atEnd()) return std::nullopt;
    return v;
}

std::vector<std::uint8_t> StandardCodec::encodeMethodCall(const MethodCall& call) {
    Writer w;
    // The method "a" with null arguments becomes 07 01 61 00.
    w.value(call.method);
    w.value(call.arguments);
    return std::move(w.bytes);
}

std::optional<MethodCall> StandardCodec::decodeMethodCall(std::span<const std::uint8_t> bytes) {
    Reader r(bytes);
    EncodableValue name;
    MethodCall call;
    // The name is an ordinary value on the wire, so its type has to be checked before std::get
    // below.
    if (!r.value(name, 0) || !std::holds_alternative<std::string>(name)) return std::nullopt;
    if (!r.value(call.arguments, 0) || !r.atEnd()) return std::nullopt;
    call.method = std::get<std::string>(std::move(name));
    return call;
}

std::vector<std::uint8_t> StandardCodec::encodeSuccess(const EncodableValue& value) {
    Writer w;
    w.byte(kSuccess);
    w.value(value);
    return std::move(w.bytes);
}

std::vector<std::uint8_t> StandardCodec::encodeError(const std::string& code,
                                                     const EncodableValue& message,
                                                     const EncodableValue& details) {
    Writer w;
    w.byte(kError);
    // The order of code, message and details is fixed; decodeAnswer reads them back by position.
    w.value(code);
    w.value(message);
    w.value(details);
    return std::move(w.bytes);
}

std::optional<MethodAnswer> StandardCodec::decodeAnswer(std::span<const std::uint8_t> bytes) {
    Reader r(bytes);
    std::uint8_t kind = 0;
    // An empty answer ends here and looks the same as a malformed one, so a caller that must tell
    // them apart checks the byte count itself.
    if (!r.byte(kind)) return std::nullopt;
    MethodAnswer a;
    if (kind == kSuccess) {
        if (!r.value(a.value, 0) || !r.atEnd()) return std::nullopt;
        return a;
    }
    if (kind != kError) return std::nullopt;
    a.success = false;
    EncodableValue code;
    if (!r.value(code, 0) || !std::holds_alternative<std::string>(code)) return std::nullopt;
    if (!r.value(a.errorMessage, 0) || !r.value(a.errorDetails, 0) || !r.atEnd())
        return std::nullopt;
    // The details may be of any type, but the message must be text or null.
    if (!a.errorMessage.isNull() && !std::holds_alternative<std::string>(a.errorMessage))
        return std::nullopt;
    a.errorCode = std::get<std::string>(std::move(code));
    return a;
}

}  // namespace hidlink
