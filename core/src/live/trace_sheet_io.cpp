/*
 * Writes trace entries to a text file and loads a candump file into a model, filling in
 * per-identifier time deltas on the way. Both saveTraceEntries overloads feed their blocks through
 * writeEntries, which formats rows into a buffer and commits the atomic file only when no error
 * occurred. On loading, the reader passes each frame to StreamLoad::take, which stamps it with a
 * DeltaClock before the model receives it.
 */
#include "brenox/live/trace_sheet_io.h"

#include <span>
#include <string>

#include "brenox/live/trace_model.h"
#include "brenox/util/atomic_file.h"

namespace brenox::live {

namespace {
std::span<const unsigned char> bytesOf(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}
}  // namespace

namespace {
// `forEach(line)` hands every entry of the trace to `line` in order.
template <class ForEach>
trace::SaveOutcome writeEntries(const std::filesystem::path& path, bool isLin,
                                const trace::RowOptions& options, ForEach forEach) {
    // The first error sticks: later entries are skipped, nothing more is written and commit is not
    // reached. The header goes into the buffer first, so an empty trace still yields a file with
    // its header line.
    trace::SaveOutcome outcome;
    util::AtomicFileWriter writer(path);
    outcome.error = writer.open();
    std::string text(isLin ? trace::kHeaderLin : trace::kHeaderCan);
    text.push_back('\n');
    forEach([&](const TraceEntry& e) {
        if (!outcome.error.empty()) return;
        trace::appendTraceLine(text, entryRow(e, options), isLin);
        // Written in pieces so a large memory never needs one text of its whole size.
        if (text.size() > (1u << 20)) {
            outcome.error = writer.write(bytesOf(text));
            text.clear();
        }
    });
    if (outcome.error.empty() && !text.empty()) outcome.error = writer.write(bytesOf(text));
    if (outcome.error.empty()) outcome.error = writer.commit();
    outcome.ok = outcome.error.empty();
    return outcome;
}
}  // namespace

trace::SaveOutcome saveTraceEntries(const std::filesystem::path& path,
                                    const std::vector<std::vector<TraceEntry>>& blocks, bool isLin,
                                    const trace::RowOptions& options) {
    return writeEntries(path, isLin, options, [&](auto&& line) {
        for (const auto& block : blocks)
            for (const TraceEntry& e : block) line(e);
    });
}

trace::SaveOutcome saveTraceEntries(const std::filesystem::path& path,
                                    const TraceMemory::Snapshot& blocks, bool isLin,
                                    const trace::RowOptions& options) {
    return writeEntries(path, isLin, options, [&](auto&& line) {
        // One entry is reused for all rows. This works because the callback turns it into text
        // before returning, so it must not keep a reference.
        TraceEntry e;
        for (const auto& block : blocks.blocks)
            for (std::size_t r = 0; r < block->size(); ++r) {
                TraceMemory::unpackInto(*block, r, e);
                line(e);
            }
    });
}

// The first frame of an identifier gets its own timestamp as delta, later ones the distance to the
// previous frame: times 1000 and 1500 give 1000 and 500. A timestamp that goes backwards, 1500
// then 1200, wraps in unsigned arithmetic and the cast turns it into -300.
void DeltaClock::stamp(trace::TraceFrame& f) {
    const std::uint64_t key = identifierKey(f);
    if (const std::int64_t small = smallKeyIndex(key); small >= 0) {
        // The table is allocated on the first small key, so it costs nothing until one appears.
        // Keys with a negative index use the last_ map instead.
        if (small_.empty()) small_.assign(std::size_t{kSmallIdentifiers} << 3, kUnseen);
        std::uint64_t& last = small_[static_cast<std::size_t>(small)];
        f.deltaMicros = last == kUnseen ? static_cast<std::int64_t>(f.timestampMicros)
                                        : static_cast<std::int64_t>(f.timestampMicros - last);
        last = f.timestampMicros;
        return;
    }
    auto [it, fresh] = last_.try_emplace(key, f.timestampMicros);
    f.deltaMicros = fresh ? static_cast<std::int64_t>(f.timestampMicros)
                          : static_cast<std::int64_t>(f.timestampMicros - it->second);
    it->second = f.timestampMicros;
}

void fillDeltaTimes(trace::Trace& trace) {
    DeltaClock clock;
    for (trace::TraceFrame& f : trace.frames) clock.stamp(f);
}

namespace {
struct StreamLoad {
    TraceModel& model;
    const std::function<void(std::vector<TraceEntry>)>& firstBlock;
    DeltaClock clock;
    bool shown = false;

    static void take(const trace::TraceFrame& frame, void* user) {
        auto& self = *static_cast<StreamLoad*>(user);
        trace::TraceFrame f = frame;
        self.clock.stamp(f);
        self.model.loadFrame(f);
        // firstBlock fires at most once, in the middle of reading, as soon as one block is full. A
        // file too short to fill a block never triggers it here.
        if (!self.shown && self.model.memory().fullBlockCount() > 0) {
            self.shown = true;
            if (self.firstBlock) self.firstBlock(self.model.memory().block(0));
        }
    }
};
}  // namespace

trace::ReadResult loadCandumpFile(const std::filesystem::path& path, TraceModel& model,
                                  const trace::Progress& progress,
                                  const std::function<void(std::vector<TraceEntry>)>& firstBlock,
                                  std::size_t& skipped) {
    // The sink carries a raw pointer to this local, so it must not be used after this function
    // returns.
    StreamLoad load{model, firstBlock, {}, false};
    trace::ReadResult r =
        trace::readCandumpFile(path, trace::FrameSink{&StreamLoad::take, &load}, skipped, progress);
    return r;
}

}  // namespace brenox::live
