#pragma once

// The trace memory: every frame the trace list received, in blocks of 100 in arrival order,
// stored compactly (a fixed 40-byte record, the data bytes at their length in a per-block byte
// store, and side entries only for the rare frames with extra texts or LIN values). Unbounded,
// as the trace list keeps it; saved blocks leave from the front. UI thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "brenox/live/trace_entry.h"

namespace brenox::live {

inline constexpr std::size_t kTraceBlockRows = 100;

class TraceMemory {
public:
    // Appends a frame; returns its sequence number (counts every frame ever added).
    std::uint64_t append(const TraceEntry& e);

    std::size_t fullBlockCount() const { return full_.size(); }
    std::size_t fillingCount() const { return filling_.frames.size(); }
    std::size_t frameCount() const { return full_.size() * kTraceBlockRows + fillingCount(); }
    bool empty() const { return frameCount() == 0; }

    // Full blocks and, when it holds frames, the filling block after them: what browsing shows.
    std::size_t blockCount() const { return full_.size() + (filling_.frames.empty() ? 0 : 1); }
    std::size_t blockSize(std::size_t block) const {
        return block < full_.size() ? kTraceBlockRows : fillingCount();
    }
    // Block fullBlockCount() is the filling block.
    TraceEntry entry(std::size_t block, std::size_t row) const;
    std::vector<TraceEntry> block(std::size_t block) const;
    // The frame with that sequence number, when it is still held.
    bool find(std::uint64_t seq, TraceEntry& out) const;

    // Saved blocks leave from the front.
    void removeFirstBlocks(std::size_t n);
    // Full blocks are never changed once full: a worker may read them from a snapshot while
    // frames keep arriving and saved blocks leave.
    struct Snapshot;
    Snapshot snapshot() const;
    // Full blocks removed from the front since the last clear; with `epoch` it names a block
    // across removals.
    std::size_t removedBlocks() const { return removed_; }
    std::uint64_t epoch() const { return epoch_; }
    void clear();
    // Heap bytes held, for the memory figure.
    std::size_t heapBytes() const;

private:
    struct Stored {
        std::uint64_t timestamp;
        std::int64_t delta;
        std::uint64_t marks;
        std::uint32_t identifier;
        std::int32_t messageIndex;
        std::uint16_t dataOffset;
        std::uint8_t length;
        std::uint8_t flags;  // trace::TraceFrame flags; kStoredBlanked marks a blanked field 3
    };
    static_assert(sizeof(Stored) == 40);
    struct Extra {
        std::uint8_t row = 0;
        std::array<std::uint32_t, 6> lin{};
        std::shared_ptr<const trace::TraceRow> verbatim;
    };
    // Full blocks are carved from large chunks the kernel may back with huge pages: millions
    // of frames would otherwise cost a page fault every 4 KiB. A chunk lives while any block
    // carved from it does.
    class Chunk;
    template <class T>
    struct ChunkAllocator {
        using value_type = T;
        std::shared_ptr<Chunk> chunk;  // null: the ordinary heap
        ChunkAllocator() = default;
        explicit ChunkAllocator(std::shared_ptr<Chunk> c) : chunk(std::move(c)) {}
        template <class U>
        ChunkAllocator(const ChunkAllocator<U>& o) : chunk(o.chunk) {}
        T* allocate(std::size_t n);
        void deallocate(T* p, std::size_t n);
        template <class U>
        bool operator==(const ChunkAllocator<U>& o) const { return chunk == o.chunk; }
    };

public:
    struct Block {
        std::vector<Stored, ChunkAllocator<Stored>> frames;
        std::vector<std::uint8_t, ChunkAllocator<std::uint8_t>> data;
        std::vector<Extra> extras;  // ascending by row
        std::uint32_t identifier(std::size_t row) const { return frames[row].identifier; }
        std::size_t size() const { return frames.size(); }
    };
    static void unpackInto(const Block& b, std::size_t row, TraceEntry& out);

private:
    static TraceEntry unpack(const Block& b, std::size_t row);

    std::deque<std::shared_ptr<const Block>> full_;
    Block filling_;
    std::shared_ptr<Chunk> chunk_;  // the one blocks are carved from now
    std::size_t removed_ = 0;
    std::uint64_t epoch_ = 0;
    std::uint64_t firstSeq_ = 0;  // sequence number of the first held frame
    std::uint64_t nextSeq_ = 0;
};

struct TraceMemory::Snapshot {
    std::uint64_t epoch = 0;
    std::size_t firstBlock = 0;  // removedBlocks() when taken
    std::vector<std::shared_ptr<const Block>> blocks;
};

}  // namespace brenox::live
