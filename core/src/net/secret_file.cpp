/*
 * Reads a password from the first line of a small file, after checking that the file is a regular
 * one, is closed to group and others and, outside Windows, belongs to the effective user. Each
 * failed check returns at once with a message that starts with the path, and ok is set only after
 * the last one.
 */
#include "brenox/net/secret_file.h"

#include <fstream>
#include <iterator>
#include <system_error>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace brenox::net {

namespace fs = std::filesystem;

namespace {
constexpr std::uintmax_t kMaxSecretFile = 4096;
}

SecretFileResult readSecretFile(const fs::path& path) {
    SecretFileResult out;
    const std::string name = path.string();
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) {
        out.error = name + ": no such file";
        return out;
    }
    if (!fs::is_regular_file(st)) {
        out.error = name + ": not a regular file";
        return out;
    }
    const fs::perms others = fs::perms::group_all | fs::perms::others_all;
    if ((st.permissions() & others) != fs::perms::none) {
        out.error = name + ": readable by others; allow only its owner (chmod 600)";
        return out;
    }
#if !defined(_WIN32)
    struct stat info {};
    // The mode bits alone do not tell who the owner is, so the owner is compared separately.
    if (::stat(name.c_str(), &info) != 0 || info.st_uid != ::geteuid()) {
        out.error = name + ": not owned by this user";
        return out;
    }
#endif
    const auto size = fs::file_size(path, ec);
    if (ec || size > kMaxSecretFile) {
        out.error = name + ": too large for a password file";
        return out;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Catches a failed open, which sets the fail bit without the end-of-file bit.
    if (!in && !in.eof()) {
        out.error = name + ": cannot be read";
        return out;
    }
    // Without a line break, find_first_of gives npos and the whole text is kept.
    text = text.substr(0, text.find_first_of("\r\n"));
    if (text.empty()) {
        out.error = name + ": empty";
        return out;
    }
    out.secret = std::move(text);
    out.ok = true;
    return out;
}

}  // namespace brenox::net
