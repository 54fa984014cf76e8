/*
 * Checks typed text against character classes and decides which text an input field keeps. A
 * validator judges a whole string, and the formatter turns a refusal into the old text plus a
 * message. formatNadEdit runs the hex validator first and then caps the value for its own field.
 */
#include "brenox/tx/input_validators.h"

#include <algorithm>

#include "brenox/tx/tx_texts.h"

namespace brenox::tx {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isHexOrDash(char c) { return isHex(c) || c == '-'; }
}  // namespace

const RegexValidator HexSubmitRegexValidator{texts::kPatternHex, texts::kMessageHex, &isHex};
const RegexValidator HexSubmitRegexValidator2{texts::kPatternHexBytes, texts::kMessageHexBytes,
                                              &isHexOrDash};
const RegexValidator NumberSubmitRegexValidator{texts::kPatternNumber, texts::kMessageNumber,
                                                &isDigit};

bool RegexValidator::isValid(std::string_view text) const {
    // Empty text is not valid here, so formatEditUpdate tests for it first to let a field be
    // cleared.
    return !text.empty() && std::all_of(text.begin(), text.end(), inClass);
}

FormatResult ValidatorInputFormatter::formatEditUpdate(std::string_view oldText,
                                                       std::string_view newText) const {
    if (newText.empty() || validator.isValid(newText)) return {std::string(newText), std::nullopt};
    return {std::string(oldText), validator.message};
}

FormatResult formatNadEdit(std::string_view oldText, std::string_view newText) {
    FormatResult r =
        ValidatorInputFormatter{HexSubmitRegexValidator}.formatEditUpdate(oldText, newText);
    if (r.toast) return r;
    // Leading zeros may make the text long while the value is small; compare the value.
    auto first = r.text.find_first_not_of('0');
    std::string_view digits =
        first == std::string::npos ? std::string_view{} : std::string_view(r.text).substr(first);
    // "007F" leaves two significant digits and stays as typed, while "100" leaves three, is above
    // 0xFF and becomes the cap text without a toast.
    if (digits.size() > 2) r.text = texts::kNadMaxText;
    return r;
}

}  // namespace brenox::tx
