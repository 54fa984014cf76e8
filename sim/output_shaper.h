#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace brenox::sim {

// Transport faults applied to the record stream on its way to the wire.
struct ShaperOptions {
    std::size_t maxChunk = 0;     // > 0: every write is 1..maxChunk bytes long
    std::uint32_t junkEvery = 0;  // > 0: 1..7 junk bytes after every junkEvery-th record
    std::uint64_t dropAfter = 0;  // > 0: the link is dropped after this many records
    std::uint64_t seed = 1;
};

class OutputShaper {
public:
    explicit OutputShaper(ShaperOptions options);

    // Moves whole 84-byte units from `boxOutput` (emptied) to the wire queue. Units that do not
    // start with a record mark (the greeting block) are passed on without counting.
    void push(std::vector<std::uint8_t>& boxOutput);
    // Bytes for the next write (a random prefix when chunking).
    std::span<const std::uint8_t> nextWrite();
    void consumed(std::size_t n);
    std::size_t queued() const { return wire_.size() - head_; }
    // True once the record budget is spent and everything before the cut has been written.
    bool dropDue() const { return cut_ && queued() == 0; }
    std::uint64_t records() const { return records_; }
    // A new link: counters and queue start over.
    void reset();

private:
    ShaperOptions opts_;
    std::mt19937_64 rng_;
    std::vector<std::uint8_t> wire_;
    std::size_t head_ = 0;
    std::uint64_t records_ = 0;
    bool cut_ = false;
};

}  // namespace brenox::sim
