#pragma once

// The validators shared by the application's hexadecimal and number fields, as pure functions:
// a text field hands over its previous and its edited text and shows what comes back.

#include <optional>
#include <string>
#include <string_view>

namespace brenox::tx {

// A whole-text pattern of one character class ("^[...]+$") and the message shown on rejection.
struct RegexValidator {
    std::string_view pattern;
    std::string_view message;
    bool (*inClass)(char);

    // True when the whole text matches: not empty, every character in the class.
    bool isValid(std::string_view text) const;
};

extern const RegexValidator HexSubmitRegexValidator;   // identifier text, LIN node address
extern const RegexValidator HexSubmitRegexValidator2;  // data bytes with "-"
extern const RegexValidator NumberSubmitRegexValidator;

struct FormatResult {
    std::string text;                       // what the field holds now
    std::optional<std::string_view> toast;  // shown for 3 s when the edit was rejected
};

// Accepts the edit when the new text is empty or valid; otherwise keeps the old text.
struct ValidatorInputFormatter {
    const RegexValidator& validator;
    FormatResult formatEditUpdate(std::string_view oldText, std::string_view newText) const;
};

// The typed node address of the LIN dialog: hex digits only, and a value above 255 becomes "FF".
FormatResult formatNadEdit(std::string_view oldText, std::string_view newText);

}  // namespace brenox::tx
