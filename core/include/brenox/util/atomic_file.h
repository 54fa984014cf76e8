#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace brenox::util {

// Writes the whole content to a temporary file beside `path`, flushes it to disk and renames it
// over `path`, so that a crash or a failed write never leaves a half file and never loses the
// old one. Returns an empty string on success, else a short description of what failed.
std::string writeFileAtomically(const std::filesystem::path& path, std::span<const unsigned char> bytes);
std::string writeFileAtomically(const std::filesystem::path& path, std::string_view text);

// Reads a whole file as bytes. Returns false when it cannot be opened or read.
bool readWholeFile(const std::filesystem::path& path, std::string& out);

}  // namespace brenox::util
