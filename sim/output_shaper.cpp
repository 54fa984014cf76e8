/*
 * Queues outgoing bytes and distorts them on the way: push copies input in and may add junk or cut
 * the stream after a record, nextWrite offers a piece of the queue, and consumed retires what was
 * really written. Live bytes run from head_ to the end of wire_.
 */
#include "output_shaper.h"

#include <algorithm>

#include "brenox/link/record.h"

namespace brenox::sim {

OutputShaper::OutputShaper(ShaperOptions options) : opts_(options), rng_(options.seed) {}

// rng_ is not reseeded, so a later link continues the random sequence.
void OutputShaper::reset() {
    wire_.clear();
    head_ = 0;
    records_ = 0;
    cut_ = false;
}

void OutputShaper::push(std::vector<std::uint8_t>& in) {
    if (cut_) {
        in.clear();
        return;
    }
    if (opts_.junkEvery == 0 && opts_.dropAfter == 0) {
        wire_.insert(wire_.end(), in.begin(), in.end());
        in.clear();
        return;
    }
    // The greeting (82 bytes) puts records off the 84-byte grid: find them by their marks and
    // pass every other byte through as it is.
    std::size_t p = 0;
    while (p < in.size()) {
        // The length test comes first so that neither mark is read past the end. A record has to
        // arrive whole in one call to be counted.
        const bool record = p + link::kRecordSize <= in.size() &&
                            link::loadLe16(&in[p]) == link::kStartMark &&
                            link::loadLe16(&in[p + link::kOffsetEndMark]) == link::kEndMark;
        if (!record) {
            wire_.push_back(in[p++]);
            continue;
        }
        wire_.insert(wire_.end(), in.begin() + static_cast<std::ptrdiff_t>(p),
                     in.begin() + static_cast<std::ptrdiff_t>(p + link::kRecordSize));
        p += link::kRecordSize;
        ++records_;
        if (opts_.junkEvery && records_ % opts_.junkEvery == 0) {
            std::size_t n = 1 + rng_() % 7;
            // Junk never holds a start-mark byte, so it cannot be mistaken for a record.
            for (std::size_t i = 0; i < n; ++i) {
                auto b = static_cast<std::uint8_t>(rng_());
                wire_.push_back(b == 0x0A ? 0x5A : b);
            }
        }
        // Junk due here is already queued: with junkEvery 2 and dropAfter 4 it follows records 2
        // and 4, then comes the cut.
        if (opts_.dropAfter && records_ >= opts_.dropAfter) {
            cut_ = true;
            break;
        }
    }
    in.clear();
}

std::span<const std::uint8_t> OutputShaper::nextWrite() {
    std::size_t n = queued();
    if (opts_.maxChunk && n > 0) n = std::min<std::size_t>(n, 1 + rng_() % opts_.maxChunk);
    return {wire_.data() + head_, n};
}

// Compacts only when more than half the queue is spent, so an erase moves fewer bytes than it
// frees.
void OutputShaper::consumed(std::size_t n) {
    head_ += n;
    if (head_ == wire_.size()) {
        wire_.clear();
        head_ = 0;
    } else if (head_ > (1u << 20) && head_ > wire_.size() / 2) {
        wire_.erase(wire_.begin(), wire_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
}

}  // namespace brenox::sim
