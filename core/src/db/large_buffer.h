#pragma once

#include <cstddef>
#include <filesystem>
#include <memory_resource>
#include <string_view>
#include <vector>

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

// Memory handed out in order from LargeBuffers and given back only all at once, with the arena:
// for records that live and die together. Small at first; its buffers grow with what it holds.
class LargeArena : public std::pmr::memory_resource {
public:
    // A first block as large as the records are expected to be saves the page faults of small
    // ones; its room not used is never touched.
    explicit LargeArena(std::size_t firstBlock = std::size_t(256) << 10) : first_(firstBlock) {}

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void*, std::size_t, std::size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }

    std::size_t first_;
    std::vector<LargeBuffer> buffers_;
    std::size_t used_ = 0;  // of the last buffer
};

}  // namespace brenox::db
