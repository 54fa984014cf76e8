#pragma once

#include <stdexcept>
#include <string>

namespace brenox::db {

// A fault of the LDF text that ends the parse (non-numeric signal size or physical value).
class LdfError : public std::runtime_error {
public:
    explicit LdfError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace brenox::db
