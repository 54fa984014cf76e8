#pragma once

// A password handed to a program that has no one to ask (a headless logger): read from a file
// that only its owner can read. A file others can read, or that is not a small regular file of
// the user, is refused, so a leaked secret is noticed rather than used.

#include <filesystem>
#include <string>

namespace brenox::net {

struct SecretFileResult {
    bool ok = false;
    std::string secret;  // the first line, without its line end
    std::string error;   // why the file is refused; never holds the secret
};
SecretFileResult readSecretFile(const std::filesystem::path& path);

}  // namespace brenox::net
