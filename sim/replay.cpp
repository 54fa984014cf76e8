/*
 * Turns a trace file into frames with offsets from the first one, then hands them to a sink as
 * they fall due. The frame list is shared and read-only, while TraceReplay holds the position and
 * the start time of the current round. configure leaves the replay stopped, so start has to follow
 * it.
 */
#include "replay.h"

#include <algorithm>
#include <limits>

#include "brenox/trace/interchange.h"
#include "brenox/util/atomic_file.h"

namespace brenox::sim {
namespace {

constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

}  // namespace

ReplayFrames loadTraceFile(const std::filesystem::path& path, std::string& error) {
    auto format = trace::formatFromExtension(path);
    if (!format) {
        error = "unknown trace format (.csv, .log or .asc)";
        return nullptr;
    }
    std::string text;
    if (!util::readWholeFile(path, text)) {
        error = "cannot read the file";
        return nullptr;
    }
    trace::Trace t;
    trace::ReadResult r = trace::readTrace(*format, text, t);
    if (!r.ok) {
        error = r.line ? "line " + std::to_string(r.line) + ": " + r.message : r.message;
        return nullptr;
    }
    if (t.frames.empty()) {
        error = "no frame to replay";
        return nullptr;
    }
    auto out = std::make_shared<std::vector<ReplayFrame>>();
    out->reserve(t.frames.size());
    const std::uint64_t first = t.frames.front().timestampMicros;
    std::uint64_t last = 0;
    for (const auto& f : t.frames) {
        ReplayFrame rf;
        rf.frame.id = f.identifier;
        rf.frame.channel = f.channel();
        rf.frame.length = f.length;
        rf.frame.data = f.data;
        rf.frame.received = true;
        // A time stamp that goes back is played at once rather than reordering the trace.
        last = std::max(last, f.timestampMicros > first ? f.timestampMicros - first : 0);
        // Offsets never decrease: time stamps 1000, 1500, 1200, 1800 give 0, 500, 500, 800.
        rf.offsetUs = last;
        out->push_back(rf);
    }
    return out;
}

void TraceReplay::configure(ReplayFrames frames, bool loop) {
    frames_ = std::move(frames);
    loop_ = loop;
    running_ = false;
    if (!frames_ || frames_->empty()) return;
    const std::uint64_t span = frames_->back().offsetUs;
    // Five frames over 40000 us have a spacing of 10000, so a round lasts 50000. A single frame
    // repeats every 100000 us. The floor of 1000 keeps a round from having no length when all
    // offsets are 0.
    const std::uint64_t spacing = frames_->size() > 1 ? span / (frames_->size() - 1) : 100000;
    roundLengthUs_ = span + std::max<std::uint64_t>(spacing, 1000);
}

void TraceReplay::start(std::uint64_t now) {
    running_ = true;
    roundStartUs_ = now;
    next_ = 0;
}

std::size_t TraceReplay::run(std::uint64_t now, std::size_t budget, const FrameSink& sink) {
    std::size_t n = 0;
    while (running() && n < budget) {
        const ReplayFrame& f = (*frames_)[next_];
        const std::uint64_t at = roundStartUs_ + f.offsetUs;
        if (at > now) break;
        // The sink gets the due time, not the current time, so a late call keeps the recorded
        // spacing.
        sink(f.frame, at);
        ++n;
        if (++next_ == frames_->size()) {
            next_ = 0;
            // Adding the round length instead of restarting from now keeps late calls from
            // building up drift over many rounds.
            roundStartUs_ += roundLengthUs_;
            if (!loop_) running_ = false;
        }
    }
    return n;
}

std::uint64_t TraceReplay::nextDue() const {
    return running() ? roundStartUs_ + (*frames_)[next_].offsetUs : kNever;
}

}  // namespace brenox::sim
