#include "brenox/link/record_stream.h"

#include <cassert>
#include <cstring>

namespace brenox::link {

RecordStream::RecordStream(RecordSink sink, StartupCheck startupCheck, IdentifierIndex identifiers)
    : sink_(std::move(sink)),
      startupCheck_(std::move(startupCheck)),
      identifiers_(std::move(identifiers)) {}

bool RecordStream::onComingData(std::span<const std::uint8_t> chunk) {
    assert(!dispatching_ && "a record sink must not feed its own stream");
    if (disposed_) return false;
    if (!startupDone_) {
        if (chunk.empty()) return false;
        startup_.insert(startup_.end(), chunk.begin(), chunk.end());
        // The box's greeting and information block are 82 bytes, and the box waits for our
        // answer before it sends records: a check runs as soon as bytes come, not at 84.
        if (startup_.size() < kRecordSize && !startupCheck_) return false;
        std::optional<std::size_t> used =
            startupCheck_ ? startupCheck_(std::span<const std::uint8_t>(startup_))
                          : std::optional<std::size_t>(startup_.size());
        if (!used) return false;
        startupDone_ = true;
        if (*used >= startup_.size()) return false;
        chunk = std::span<const std::uint8_t>(startup_).subspan(*used);
    }
    compact();
    buf_.insert(buf_.end(), chunk.begin(), chunk.end());
    // Large chunks are queued as their first record's worth plus the rest, so a step can start
    // on the next chunk without joining more than two entries.
    if (chunk.size() > kRecordSize) ends_.push_back(buf_.size() - chunk.size() + kRecordSize);
    ends_.push_back(buf_.size());
    return true;
}

std::size_t RecordStream::processStep() {
    if (disposed_ || pendingEntries() < 2) return 0;
    std::size_t joinedEnd = ends_[entryHead_ + 1];
    if (joinedEnd - head_ < kRecordSize) {
        ++entryHead_;  // the first two entries become one
        return 0;
    }
    return scanAndDispatch(joinedEnd, 2);
}

std::size_t RecordStream::drain() {
    std::size_t total = 0;
    while (!disposed_ && pendingEntries() >= 2) total += processStep();
    return total;
}

std::size_t RecordStream::flush() {
    std::size_t total = drain();
    if (!disposed_ && pendingEntries() == 1 && pendingBytes() >= kRecordSize)
        total += scanAndDispatch(ends_[entryHead_], 1);
    return total;
}

std::size_t RecordStream::scanAndDispatch(std::size_t end, std::size_t entriesConsumed) {
    std::span<const std::uint8_t> joined(buf_.data() + head_, end - head_);
    checkPatternInArray(joined, identifiers_, seq_);
    entryHead_ += entriesConsumed;

    std::size_t carryStart = seq_.hasRemainder ? seq_.remainderStart : joined.size();
    skipped_ += carryStart - seq_.size() * kRecordSize;
    std::size_t carry = joined.size() - carryStart;
    if (carry > kCarryBound) {
        std::size_t cut = carry - (kRecordSize - 1);
        carryStart += cut;
        carry -= cut;
        skipped_ += cut;
    }
    // The carried tail sits right before the next entry, so it becomes that entry's front (or
    // the only entry) by moving the read position alone.
    head_ += carryStart;
    if (carry > 0 && pendingEntries() == 0) ends_.push_back(end);

    records_ += seq_.size();
    if (junkSink_) {
        std::size_t from = 0;
        for (std::size_t i = 0; i <= seq_.size(); ++i) {
            std::size_t to = i < seq_.size() ? seq_.startIndexes[i] : carryStart;
            if (to > from) junkSink_(joined.subspan(from, to - from));
            if (i < seq_.size()) from = seq_.startIndexes[i] + kRecordSize;
        }
    }
    if (!sink_) return seq_.size();
    dispatching_ = true;
    std::size_t handed = 0;
    // A sink may dispose the page (a restart request); the page then gets nothing more.
    for (; handed < seq_.size() && !disposed_; ++handed) {
        sink_(FoundRecord{seq_.messageIndexes[handed], seq_.identifiers[handed], joined,
                          seq_.startIndexes[handed]});
    }
    dispatching_ = false;
    return handed;
}

void RecordStream::compact() {
    if (entryHead_ > 0) {
        ends_.erase(ends_.begin(), ends_.begin() + static_cast<std::ptrdiff_t>(entryHead_));
        entryHead_ = 0;
    }
    if (head_ == 0) return;
    std::size_t pending = buf_.size() - head_;
    // Move only when it costs no more than what was consumed since, so each byte moves O(1) times.
    if (pending > head_) return;
    if (pending > 0) std::memmove(buf_.data(), buf_.data() + head_, pending);
    buf_.resize(pending);
    for (std::size_t& e : ends_) e -= head_;
    head_ = 0;
}

}  // namespace brenox::link
