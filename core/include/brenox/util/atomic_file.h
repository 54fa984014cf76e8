#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace brenox::util {

// Writes the whole content to a temporary file beside `path`, flushes it to disk and renames it
// over `path`, so that a crash or a failed write never leaves a half file and never loses the
// old one. Returns an empty string on success, else a short description of what failed.
// A symbolic link at `path` is written through (its target is replaced, the link stays); a
// path that holds anything but a regular file (folder, FIFO, device) is refused. The file
// keeps the mode it had; a new one gets `newFileMode`.
std::string writeFileAtomically(const std::filesystem::path& path, std::span<const unsigned char> bytes,
                                unsigned newFileMode = 0644);
std::string writeFileAtomically(const std::filesystem::path& path, std::string_view text,
                                unsigned newFileMode = 0644);

// writeFileAtomically for content that arrives in pieces: open() creates the temporary file,
// write() appends to it, commit() flushes it and renames it over the target. Each returns "" or
// the text writeFileAtomically gives for that failure; after a failure, or when the writer is
// destroyed without a commit, the temporary file is removed and the target is untouched.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::filesystem::path path, unsigned newFileMode = 0644);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    std::string open();
    std::string write(std::span<const unsigned char> bytes);
    std::string commit();

private:
    std::string abandon(std::string error);

    std::filesystem::path path_;  // the target after following symbolic links
    std::filesystem::path tmp_;
    unsigned newFileMode_;
    int fd_ = -1;
};

// Reads a whole file as bytes. Returns false when it cannot be opened or read, and for a folder.
bool readWholeFile(const std::filesystem::path& path, std::string& out);

}  // namespace brenox::util
