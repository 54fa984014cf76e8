#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

// Internal to the database readers: memory for a whole source text or a large table. A 40 MB
// file read into ordinary 4 KiB pages costs ten thousand page faults, which on a virtual machine
// take longer than the parse; on Linux this memory asks for 2 MiB pages instead.
namespace brenox::db {

class LargeBuffer {
public:
    LargeBuffer() = default;
    // `bytes` of uninitialised memory; throws std::bad_alloc.
    explicit LargeBuffer(std::size_t bytes);
    ~LargeBuffer();
    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& other) noexcept;
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    char* data() { return data_; }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    void release();

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;  // bytes mapped from the system; 0: from the free store
};

// A text in a LargeBuffer.
class LargeText {
public:
    LargeText() = default;
    explicit LargeText(std::string_view text);
    // The whole file; false when it cannot be read (a folder, missing, unreadable).
    bool readFile(const std::filesystem::path& path);

    std::string_view view() const { return {buffer_.data(), size_}; }

private:
    LargeBuffer buffer_;
    std::size_t size_ = 0;
};

}  // namespace brenox::db
