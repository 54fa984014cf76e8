#include "brenox/util/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace brenox::util {
namespace {

std::string errnoText(const char* what, const std::filesystem::path& p) {
    return std::string(what) + " " + p.string() + ": " + std::strerror(errno);
}

// The file a chain of symbolic links ends at (the path itself when it is none).
std::filesystem::path followLinks(std::filesystem::path p) {
    std::error_code ec;
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(p, ec); ++hops) {
        const auto target = std::filesystem::read_symlink(p, ec);
        if (ec) break;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return p;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::filesystem::path path, unsigned newFileMode)
    : path_(followLinks(std::move(path))), newFileMode_(newFileMode) {}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ >= 0) abandon({});
}

std::string AtomicFileWriter::abandon(std::string error) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ::unlink(tmp_.c_str());
    return error;
}

std::string AtomicFileWriter::open() {
    static std::atomic<unsigned> counter{0};
    struct stat st {};
    mode_t mode = static_cast<mode_t>(newFileMode_);
    if (::stat(path_.c_str(), &st) == 0) {
        // Renaming over a FIFO or a device would replace it, not write to it.
        if (!S_ISREG(st.st_mode)) return "cannot write " + path_.string() + ": not a regular file";
        mode = st.st_mode & 07777;
    }
    tmp_ = path_;
    tmp_ += ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0) return errnoText("cannot create", tmp_);
    // Not through the umask: a file that was private stays private.
    if (::fchmod(fd_, mode) != 0) return abandon(errnoText("cannot set the mode of", tmp_));
    return {};
}

std::string AtomicFileWriter::write(std::span<const unsigned char> bytes) {
    const unsigned char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t w = ::write(fd_, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            return abandon(errnoText("cannot write", tmp_));
        }
        p += w;
        left -= static_cast<std::size_t>(w);
    }
    return {};
}

std::string AtomicFileWriter::commit() {
    if (::fsync(fd_) != 0) return abandon(errnoText("cannot flush", tmp_));
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return abandon(errnoText("cannot close", tmp_));
    if (::rename(tmp_.c_str(), path_.c_str()) != 0)
        return abandon(errnoText("cannot rename into", path_));
    return {};
}

std::string writeFileAtomically(const std::filesystem::path& path,
                                std::span<const unsigned char> bytes, unsigned newFileMode) {
    AtomicFileWriter file(path, newFileMode);
    std::string err = file.open();
    if (err.empty()) err = file.write(bytes);
    if (err.empty()) err = file.commit();
    return err;
}

std::string writeFileAtomically(const std::filesystem::path& path, std::string_view text,
                                unsigned newFileMode) {
    return writeFileAtomically(
        path, std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()),
        newFileMode);
}

bool readWholeFile(const std::filesystem::path& path, std::string& out) {
    std::error_code dirEc;
    // A folder opens as a stream on Linux and reads as empty: not a file.
    if (std::filesystem::is_directory(path, dirEc)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string data;
    std::error_code ec;
    // One allocation of the final size: a growing buffer would briefly hold the text twice.
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec) data.reserve(size);
    char piece[64 * 1024];
    while (in.read(piece, sizeof piece) || in.gcount() > 0)
        data.append(piece, static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return false;
    out = std::move(data);
    return true;
}

}  // namespace brenox::util
