/*
 * Defines a variant that can hold lists and maps of itself, with null as the default value.
 */
#pragma once

// The values the standard method codec carries.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace hidlink {

// Declared first because the aliases below name it while it is incomplete, which std::vector
// allows.
struct EncodableValue;
using EncodableList = std::vector<EncodableValue>;
// Pairs in the order they were written; keys may be any value.
using EncodableMap = std::vector<std::pair<EncodableValue, EncodableValue>>;

using EncodableVariant =
    std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::string,
                 std::vector<std::uint8_t>, std::vector<std::int32_t>, std::vector<std::int64_t>,
                 std::vector<float>, std::vector<double>, EncodableList, EncodableMap>;

struct EncodableValue : EncodableVariant {
    using EncodableVariant::EncodableVariant;
    using EncodableVariant::operator=;
    EncodableValue() = default;
    // Turns a literal into the string alternative, not a bool; text must not be null.
    EncodableValue(const char* text) : EncodableVariant(std::string(text)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(*this); }
    const EncodableVariant& variant() const { return *this; }
    // Type and value must both agree: an int32 1 and an int64 1 differ, and so do maps with the
    // same pairs in another order.
    friend bool operator==(const EncodableValue& a, const EncodableValue& b) {
        return a.variant() == b.variant();
    }
};

}  // namespace hidlink
