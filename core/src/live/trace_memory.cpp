/*
 * Keeps the frames of a trace in compact blocks of a fixed number of rows. append packs each entry
 * into the filling block and, once that is full, copies it at its exact size into a large chunk
 * and adds it to full_. Readers unpack entries by block and row or by sequence number, and a
 * snapshot shares the full blocks without copying their frames. Sequence numbers go on rising
 * through removals and clear, so an old number is not given to another frame.
 */
#include "brenox/live/trace_memory.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace brenox::live {
namespace {
// Borrowed bit of the stored flags that carries hexBlanked; append clears it in the frame's own
// flags and unpackInto takes it out again.
constexpr std::uint8_t kStoredBlanked = 0x40;
}

// Hands out memory from one 16 MiB piece by moving an offset forward. Single pieces are not given
// back; the whole is released with the chunk.
class TraceMemory::Chunk {
public:
    static constexpr std::size_t kBytes = std::size_t{16} << 20;

    Chunk() {
#if defined(__linux__)
        void* p = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        ::madvise(p, kBytes, MADV_HUGEPAGE);  // a hint: without it, ordinary pages
        base_ = static_cast<std::byte*>(p);
#else
        base_ = static_cast<std::byte*>(::operator new(kBytes));
#endif
    }
    ~Chunk() {
#if defined(__linux__)
        ::munmap(base_, kBytes);
#else
        ::operator delete(base_);
#endif
    }
    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;

    std::size_t left() const { return kBytes - used_; }
    // Eight-byte aligned; null when it does not fit.
    void* take(std::size_t n) {
        // Rounds up to a multiple of eight: 13 becomes 16 and 16 stays 16.
        n = (n + 7) & ~std::size_t{7};
        if (n > left()) return nullptr;
        void* p = base_ + used_;
        used_ += n;
        return p;
    }
    bool holds(const void* p) const {
        const auto* b = static_cast<const std::byte*>(p);
        return b >= base_ && b < base_ + kBytes;
    }

private:
    std::byte* base_ = nullptr;
    std::size_t used_ = 0;
};

template <class T>
T* TraceMemory::ChunkAllocator<T>::allocate(std::size_t n) {
    if (chunk)
        if (void* p = chunk->take(n * sizeof(T))) return static_cast<T*>(p);
    return static_cast<T*>(::operator new(n * sizeof(T)));
}

template <class T>
void TraceMemory::ChunkAllocator<T>::deallocate(T* p, std::size_t) {
    // The address tells where the memory came from: a piece of the chunk must not reach operator
    // delete, while a fallback allocation has to.
    if (chunk && chunk->holds(p)) return;  // the chunk goes as a whole
    // Unsized: compilers without sized deallocation (clang before 19) do not declare the other.
    ::operator delete(p);
}

template struct TraceMemory::ChunkAllocator<TraceMemory::Stored>;
template struct TraceMemory::ChunkAllocator<std::uint8_t>;

std::uint64_t TraceMemory::append(const TraceEntry& e) {
    Block& b = filling_;
    const trace::TraceFrame& f = e.frame;
    // The data offset is the size of the byte store before this frame's bytes are added, so the
    // record has to be built ahead of the insert.
    Stored s{f.timestampMicros,
             f.deltaMicros,
             e.marks,
             f.identifier,
             f.messageIndex,
             static_cast<std::uint16_t>(b.data.size()),
             f.length,
             static_cast<std::uint8_t>((f.flags & ~kStoredBlanked) |
                                       (e.hexBlanked ? kStoredBlanked : 0))};
    b.data.insert(b.data.end(), f.data.begin(), f.data.begin() + f.length);
    // Few frames need these parts, so they are stored apart under the row number. It is taken
    // before the frame is pushed, and rows are added in rising order, which the binary search in
    // unpackInto depends on.
    const bool lin = std::any_of(f.lin.begin(), f.lin.end(), [](std::uint32_t v) { return v; });
    if (lin || e.verbatim)
        b.extras.push_back(Extra{static_cast<std::uint8_t>(b.frames.size()), f.lin, e.verbatim});
    b.frames.push_back(s);
    if (b.frames.size() == kTraceBlockRows) {
        // The filling block keeps its capacity; the full one is copied at its exact size.
        const std::size_t bytes = b.frames.size() * sizeof(Stored) + b.data.size() + 16;
        if (!chunk_ || chunk_->left() < bytes) chunk_ = std::make_shared<Chunk>();
        auto done = std::make_shared<Block>(Block{
            decltype(Block::frames)(b.frames.begin(), b.frames.end(), ChunkAllocator<Stored>(chunk_)),
            decltype(Block::data)(b.data.begin(), b.data.end(),
                                  ChunkAllocator<std::uint8_t>(chunk_)),
            {}});
        if (!b.extras.empty()) done->extras.assign(b.extras.begin(), b.extras.end());
        full_.push_back(std::move(done));
        b.frames.clear();
        b.data.clear();
        b.extras.clear();
    }
    return nextSeq_++;
}

TraceEntry TraceMemory::unpack(const Block& b, std::size_t row) {
    TraceEntry e;
    unpackInto(b, row, e);
    return e;
}

// Overwrites every field that append stores, so an entry can be reused for one row after another
// without keeping parts of the last. The row has to exist in the block.
void TraceMemory::unpackInto(const Block& b, std::size_t row, TraceEntry& e) {
    const Stored& s = b.frames[row];
    trace::TraceFrame& f = e.frame;
    f.timestampMicros = s.timestamp;
    f.deltaMicros = s.delta;
    f.identifier = s.identifier;
    f.messageIndex = s.messageIndex;
    f.flags = static_cast<std::uint8_t>(s.flags & ~kStoredBlanked);
    f.length = s.length;
    // Bytes beyond the stored length read as zero and not as leftovers of a longer frame.
    f.data = {};
    if (s.length == 8) {  // the common classic frame: a fixed copy, no library call
        std::memcpy(f.data.data(), b.data.data() + s.dataOffset, 8);
    } else {
        std::memcpy(f.data.data(), b.data.data() + s.dataOffset, s.length);
    }
    e.marks = s.marks;
    e.hexBlanked = (s.flags & kStoredBlanked) != 0;
    if (b.extras.empty()) {
        f.lin = {};
        e.verbatim.reset();
        return;
    }
    auto it = std::lower_bound(b.extras.begin(), b.extras.end(), row,
                               [](const Extra& x, std::size_t r) { return x.row < r; });
    if (it != b.extras.end() && it->row == row) {
        f.lin = it->lin;
        e.verbatim = it->verbatim;
    } else {
        f.lin = {};
        e.verbatim.reset();
    }
}

// The index just past the full blocks means the filling block, here and in the methods below. The
// row is not checked.
TraceEntry TraceMemory::entry(std::size_t block, std::size_t row) const {
    return unpack(block < full_.size() ? *full_[block] : filling_, row);
}

std::vector<TraceEntry> TraceMemory::block(std::size_t block) const {
    std::vector<TraceEntry> out;
    if (block > full_.size()) return out;
    out.reserve(kTraceBlockRows);
    const Block& b = block < full_.size() ? *full_[block] : filling_;
    out.resize(b.frames.size());
    for (std::size_t r = 0; r < b.frames.size(); ++r) unpackInto(b, r, out[r]);
    return out;
}

// Finds the frame by arithmetic, which works because each full block holds exactly kTraceBlockRows
// rows. If that were 100, with firstSeq_ 500 the number 712 would give 212: block 2, row 12.
// Numbers already removed or not yet given return false and leave out unchanged.
bool TraceMemory::find(std::uint64_t seq, TraceEntry& out) const {
    if (seq < firstSeq_ || seq >= nextSeq_) return false;
    const std::uint64_t i = seq - firstSeq_;
    const std::size_t block = static_cast<std::size_t>(i / kTraceBlockRows);
    const std::size_t row = static_cast<std::size_t>(i % kTraceBlockRows);
    unpackInto(block < full_.size() ? *full_[block] : filling_, row, out);
    return true;
}

// Drops the oldest full blocks; the filling block stays. firstSeq_ has to move by the same number
// of rows or find would land in the wrong block, and removed_ lets block numbers taken earlier
// still be matched.
void TraceMemory::removeFirstBlocks(std::size_t n) {
    n = std::min(n, full_.size());
    full_.erase(full_.begin(), full_.begin() + static_cast<std::ptrdiff_t>(n));
    firstSeq_ += n * kTraceBlockRows;
    removed_ += n;
}

// Copies pointers to the full blocks, which append no longer changes. The filling block is left
// out, as it is still being written.
TraceMemory::Snapshot TraceMemory::snapshot() const {
    return Snapshot{epoch_, removed_, {full_.begin(), full_.end()}};
}

void TraceMemory::clear() {
    full_.clear();
    filling_ = Block{};
    chunk_.reset();
    // Makes numbers given before the clear fail in find, while counting goes on. The new epoch
    // does the same for filter indexes built earlier.
    firstSeq_ = nextSeq_;
    removed_ = 0;
    ++epoch_;
}

// An estimate from capacities, with the data rounded to eight bytes as the chunk does. The text
// rows that extras point to are not included.
std::size_t TraceMemory::heapBytes() const {
    auto bytes = [](const Block& b) {
        return b.frames.capacity() * sizeof(Stored) + ((b.data.capacity() + 7) & ~std::size_t{7}) +
               b.extras.capacity() * sizeof(Extra);
    };
    std::size_t n = bytes(filling_);
    // make_shared puts the block beside its count: one allocation of both.
    for (const auto& b : full_) n += bytes(*b) + sizeof(Block) + 2 * sizeof(long);
    return n;
}

}  // namespace brenox::live
