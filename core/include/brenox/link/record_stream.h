#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "brenox/link/record.h"
#include "brenox/link/record_scan.h"

namespace brenox::link {

// One record found by a processing step. `buffer` is the joined buffer of that step and is only
// valid during the sink call.
struct FoundRecord {
    int messageIndex = -1;  // position in the model's identifier list, -1 when absent
    std::uint32_t identifier = 0;
    std::span<const std::uint8_t> buffer;
    std::size_t start = 0;

    std::size_t dataOffset() const { return start + kOffsetData; }
    std::size_t flagsOffset() const { return start + kOffsetFlags; }
    std::size_t timeOffset() const { return start + kOffsetTime; }
    std::span<const std::uint8_t, kRecordSize> bytes() const {
        return buffer.subspan(start).first<kRecordSize>();
    }
    RecordView view() const { return RecordView(buffer.data() + start); }
};

// Receive state of the message cards page: the first bytes go to the start-up check, later chunks
// are queued and scanned into records. Owned by one page and used from one thread; free of any
// event loop, so the application schedules the steps and the simulator can drain directly.
//
// Pending entries live back to back in one buffer (a carried tail is always directly followed by
// the next entry), so joining two entries and carrying a tail copy nothing.
class RecordStream {
public:
    // Must not call back into the same stream.
    using RecordSink = std::function<void(const FoundRecord&)>;
    // Called after every non-empty chunk of start-up bytes while it answers nothing ("needs
    // more bytes"). An answer ends
    // start-up: the number of leading bytes the check used; the bytes after them are queued as
    // records, so records that arrive in the same chunk as the greeting are not lost.
    // No check means start-up swallows the first kRecordSize or more bytes.
    using StartupCheck =
        std::function<std::optional<std::size_t>(std::span<const std::uint8_t> startupBytes)>;

    // A carried tail longer than this is cut to its last kRecordSize - 1 bytes. That loses nothing:
    // the scan tried every earlier start in the tail, so only those bytes can still begin a record.
    static constexpr std::size_t kCarryBound = 2 * kRecordSize;

    explicit RecordStream(RecordSink sink = {}, StartupCheck startupCheck = {},
                          IdentifierIndex identifiers = {});

    void setSink(RecordSink sink) { sink_ = std::move(sink); }
    // Bytes skipped between records, one call per run, before the records behind them are
    // handed over. On a serial link the box's answer to a greeting can come between records
    // it was already streaming; the owner looks for it here.
    using JunkSink = std::function<void(std::span<const std::uint8_t> bytes)>;
    void setJunkSink(JunkSink sink) { junkSink_ = std::move(sink); }
    void setStartupCheck(StartupCheck check) { startupCheck_ = std::move(check); }
    void setIdentifiers(IdentifierIndex identifiers) { identifiers_ = std::move(identifiers); }

    // One chunk of the transport. Returns true when the caller should schedule one processStep()
    // for it (false while start-up runs and after dispose).
    bool onComingData(std::span<const std::uint8_t> chunk);
    // Joins and scans at most the first two pending entries; hands the records found to the sink.
    // Returns the number of records handed over.
    std::size_t processStep();
    // Steps until fewer than two entries are pending. A lone last entry waits for the next chunk.
    std::size_t drain();
    // drain(), then scans a lone last entry too: for the end of a stream.
    std::size_t flush();
    // Later chunks are ignored, steps do nothing, and a step under way hands over no more records.
    void dispose() { disposed_ = true; }

    bool startupDone() const { return startupDone_; }
    bool disposed() const { return disposed_; }
    std::span<const std::uint8_t> startupBuffer() const { return startup_; }
    std::size_t pendingEntries() const { return ends_.size() - entryHead_; }
    std::size_t pendingBytes() const { return buf_.size() - head_; }
    // Bytes dropped while out of step (between records, or cut from an over-long tail).
    std::uint64_t skippedBytes() const { return skipped_; }
    std::uint64_t recordsFound() const { return records_; }

private:
    std::size_t scanAndDispatch(std::size_t end, std::size_t entriesConsumed);
    void compact();

    RecordSink sink_;
    JunkSink junkSink_;
    StartupCheck startupCheck_;
    IdentifierIndex identifiers_;

    std::vector<std::uint8_t> startup_;
    bool startupDone_ = false;
    bool disposed_ = false;
    bool dispatching_ = false;

    std::vector<std::uint8_t> buf_;  // pending bytes are [head_, buf_.size())
    std::size_t head_ = 0;
    std::vector<std::size_t> ends_;  // end offset in buf_ of each entry; live from entryHead_
    std::size_t entryHead_ = 0;

    MessagesParseSeq seq_;
    std::uint64_t skipped_ = 0;
    std::uint64_t records_ = 0;
};

}  // namespace brenox::link
