#pragma once

#include <stdexcept>
#include <string>

namespace brenox::db {

// A fault of the LDF text that ends the parse (a number that is none or does not fit). `line`
// is the offending line as the parser saw it, so that the caller with the file's text can say
// where it is.
class LdfError : public std::runtime_error {
public:
    explicit LdfError(const std::string& what, std::string line = {})
        : std::runtime_error(what), line_(std::move(line)) {}
    const std::string& line() const { return line_; }

private:
    std::string line_;
};

}  // namespace brenox::db
