#include "brenox/util/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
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

// The few file calls that differ between systems. Each sets errno when it fails.
#ifdef _WIN32
// -1 when nothing is there; 0 for anything but a regular file; else 1, with its mode.
int regularFile(const std::filesystem::path& p, unsigned& mode) {
    struct _stat64 st {};
    if (::_wstat64(p.c_str(), &st) != 0) return -1;
    mode = st.st_mode & 0777;
    return (st.st_mode & _S_IFMT) == _S_IFREG ? 1 : 0;
}
int createExclusive(const std::filesystem::path& p) {
    return ::_wopen(p.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
}
// Windows files have no mode bits of their own: the folder's access rules apply.
int setMode(int, unsigned) { return 0; }
long writeSome(int fd, const unsigned char* p, std::size_t n) {
    return ::_write(fd, p, static_cast<unsigned>(std::min<std::size_t>(n, INT_MAX)));
}
int flushToDisk(int fd) { return ::_commit(fd); }
int closeFile(int fd) { return ::_close(fd); }
void removeFile(const std::filesystem::path& p) { ::_wunlink(p.c_str()); }
// rename() refuses an existing target here; replacing it is the whole point.
int replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    const DWORD e = ::GetLastError();
    errno = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? ENOENT
            : e == ERROR_ACCESS_DENIED || e == ERROR_SHARING_VIOLATION ? EACCES
                                                                       : EIO;
    return -1;
}
unsigned processId() { return static_cast<unsigned>(::_getpid()); }
#else
int regularFile(const std::filesystem::path& p, unsigned& mode) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return -1;
    mode = st.st_mode & 07777;
    return S_ISREG(st.st_mode) ? 1 : 0;
}
int createExclusive(const std::filesystem::path& p) {
    return ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}
int setMode(int fd, unsigned mode) { return ::fchmod(fd, static_cast<mode_t>(mode)); }
long writeSome(int fd, const unsigned char* p, std::size_t n) { return ::write(fd, p, n); }
int flushToDisk(int fd) { return ::fsync(fd); }
int closeFile(int fd) { return ::close(fd); }
void removeFile(const std::filesystem::path& p) { ::unlink(p.c_str()); }
int replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::rename(from.c_str(), to.c_str());
}
unsigned processId() { return static_cast<unsigned>(::getpid()); }
#endif

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::filesystem::path path, unsigned newFileMode)
    : path_(followLinks(std::move(path))), newFileMode_(newFileMode) {}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ >= 0) abandon({});
}

std::string AtomicFileWriter::abandon(std::string error) {
    if (fd_ >= 0) closeFile(fd_);
    fd_ = -1;
    removeFile(tmp_);
    return error;
}

std::string AtomicFileWriter::open() {
    static std::atomic<unsigned> counter{0};
    unsigned mode = newFileMode_;
    unsigned existing = 0;
    const int kind = regularFile(path_, existing);
    // Renaming over a FIFO or a device would replace it, not write to it.
    if (kind == 0) return "cannot write " + path_.string() + ": not a regular file";
    if (kind == 1) mode = existing;
    tmp_ = path_;
    tmp_ += ".tmp" + std::to_string(processId()) + "_" + std::to_string(counter++);
    fd_ = createExclusive(tmp_);
    if (fd_ < 0) return errnoText("cannot create", tmp_);
    // Not through the umask: a file that was private stays private.
    if (setMode(fd_, mode) != 0) return abandon(errnoText("cannot set the mode of", tmp_));
    return {};
}

std::string AtomicFileWriter::write(std::span<const unsigned char> bytes) {
    const unsigned char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const long w = writeSome(fd_, p, left);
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
    if (flushToDisk(fd_) != 0) return abandon(errnoText("cannot flush", tmp_));
    const int fd = fd_;
    fd_ = -1;
    if (closeFile(fd) != 0) return abandon(errnoText("cannot close", tmp_));
    if (replaceFile(tmp_, path_) != 0)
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
