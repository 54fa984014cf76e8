/*
 * Gets and frees large blocks of memory, and builds two users on top of them: a holder for a whole
 * text and an arena that hands out pieces in order. A block has one owner, and a move hands the
 * memory over and leaves the source empty. Whether mapped_ is above zero decides how a block is
 * freed, so it has to travel with data_.
 */
#include "large_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace brenox::db {
namespace {

#if defined(__linux__)
constexpr std::size_t kHugePage = std::size_t(2) << 20;
#endif

}  // namespace

LargeBuffer::LargeBuffer(std::size_t bytes) : size_(bytes) {
    if (bytes == 0) return;
#if defined(__linux__)
    // Below two large pages, 4 MiB, the free store serves. For 5 MiB, length becomes 6 MiB and 8
    // MiB are mapped.
    if (bytes >= 2 * kHugePage) {
        // Mapped with a large page's room to spare and cut to a large page boundary: only
        // whole aligned 2 MiB ranges can get large pages.
        const std::size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* p = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        auto* base = static_cast<char*>(p);
        const auto address = reinterpret_cast<std::uintptr_t>(base);
        // With an address 4 KiB past a boundary, head is 2 MiB less 4 KiB and 4 KiB are cut from
        // the end. On a boundary head is 0 and the whole spare 2 MiB goes from the end.
        const std::size_t head = (kHugePage - address % kHugePage) % kHugePage;
        if (head > 0) ::munmap(base, head);
        if (kHugePage - head > 0) ::munmap(base + head + length, kHugePage - head);
        data_ = base + head;
        // The length left after both cuts, which release() needs for munmap; size_ stays at what
        // was asked for.
        mapped_ = length;
        ::madvise(data_, length, MADV_HUGEPAGE);  // a hint: without it the pages are small
        return;
    }
#endif
    data_ = static_cast<char*>(::operator new(bytes));
}

LargeBuffer::~LargeBuffer() { release(); }

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

// size_ and mapped_ keep their values here: the destructor ends the object and the move assignment
// overwrites them at once.
void LargeBuffer::release() {
    if (data_ == nullptr) return;
#if defined(__linux__)
    if (mapped_ > 0) {
        ::munmap(data_, mapped_);
        data_ = nullptr;
        return;
    }
#endif
    ::operator delete(data_);
    data_ = nullptr;
}

LargeText::LargeText(std::string_view text) : buffer_(text.size()), size_(text.size()) {
    if (!text.empty()) std::memcpy(buffer_.data(), text.data(), text.size());
}

bool LargeText::readFile(const std::filesystem::path& path) {
    std::error_code ec;
    // A folder opens as a stream on Linux and reads as empty: not a file.
    if (std::filesystem::is_directory(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const auto expected = std::filesystem::file_size(path, ec);
    // One byte more than the file has: a read that fills it tells that the file grew.
    LargeBuffer buffer(ec ? std::size_t(64) << 10 : static_cast<std::size_t>(expected) + 1);
    std::size_t size = 0;
    for (;;) {
        in.read(buffer.data() + size, static_cast<std::streamsize>(buffer.size() - size));
        size += static_cast<std::size_t>(in.gcount());
        if (in.bad()) return false;
        // A file of 100 bytes gets room for 101, so the read stops at 100 and the loop ends. A
        // full buffer may have more to come: it is doubled and the read goes on behind `size`.
        if (size < buffer.size()) break;
        LargeBuffer larger(buffer.size() * 2);
        std::memcpy(larger.data(), buffer.data(), size);
        buffer = std::move(larger);
    }
    // Assigned last, so a failed read leaves the text held before.
    buffer_ = std::move(buffer);
    size_ = size;
    return true;
}

void* LargeArena::do_allocate(std::size_t bytes, std::size_t alignment) {
    if (!buffers_.empty()) {
        const auto at = reinterpret_cast<std::uintptr_t>(buffers_.back().data()) + used_;
        // An address of 19 with alignment 8 leaves 3 over, so 5 bytes are skipped.
        const std::size_t skip = (alignment - at % alignment) % alignment;
        if (used_ + skip + bytes <= buffers_.back().size()) {
            used_ += skip + bytes;
            return buffers_.back().data() + (used_ - bytes);
        }
    }
    constexpr std::size_t kMost = std::size_t(16) << 20;
    const std::size_t grown =
        buffers_.empty() ? first_ : std::min(2 * buffers_.back().size(), std::max(kMost, first_));
    // The extra `alignment` leaves room for the skip even when one request fills the block.
    // Growing the vector moves the LargeBuffers but not their memory, so pointers handed out
    // earlier stay good.
    buffers_.emplace_back(std::max(grown, bytes + alignment));
    const auto at = reinterpret_cast<std::uintptr_t>(buffers_.back().data());
    used_ = (alignment - at % alignment) % alignment + bytes;
    return buffers_.back().data() + (used_ - bytes);
}

}  // namespace brenox::db
