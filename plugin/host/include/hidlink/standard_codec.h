#pragma once

// The host's standard byte encoding of values, method calls and answers. Numbers are little
// endian; lengths take one byte below 254, else a marker byte (254: two bytes follow, 255: four);
// numeric lists and reals are aligned to their element size from the start of the message.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hidlink/encodable_value.h"

namespace hidlink {

enum class ValueTag : std::uint8_t {
    Null = 0,
    True = 1,
    False = 2,
    Int32 = 3,
    Int64 = 4,
    Float64 = 6,
    String = 7,
    Uint8List = 8,
    Int32List = 9,
    Int64List = 10,
    Float64List = 11,
    List = 12,
    Map = 13,
    Float32List = 14,
};

struct MethodCall {
    std::string method;
    EncodableValue arguments;
};

// The answer to a method call: success with a value, or an error. The empty answer (a method
// not implemented) has no encoding of its own: it is a message of no bytes.
struct MethodAnswer {
    bool success = true;
    EncodableValue value;  // success
    std::string errorCode;
    EncodableValue errorMessage;  // text or null
    EncodableValue errorDetails;
};

class StandardCodec {
public:
    static std::vector<std::uint8_t> encodeValue(const EncodableValue& value);
    // Nothing when the bytes are not exactly one well-formed value.
    static std::optional<EncodableValue> decodeValue(std::span<const std::uint8_t> bytes);

    static std::vector<std::uint8_t> encodeMethodCall(const MethodCall& call);
    // Nothing unless the bytes are a text method name followed by one argument value.
    static std::optional<MethodCall> decodeMethodCall(std::span<const std::uint8_t> bytes);

    static std::vector<std::uint8_t> encodeSuccess(const EncodableValue& value);
    static std::vector<std::uint8_t> encodeError(const std::string& code,
                                                 const EncodableValue& message,
                                                 const EncodableValue& details);
    // Nothing for the empty answer and for bytes that are no answer.
    static std::optional<MethodAnswer> decodeAnswer(std::span<const std::uint8_t> bytes);
};

}  // namespace hidlink
