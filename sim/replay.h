#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "traffic.h"

namespace brenox::sim {

// A recorded frame and its time after the first frame of the recording.
struct ReplayFrame {
    BusFrame frame;
    std::uint64_t offsetUs = 0;
};
using ReplayFrames = std::shared_ptr<const std::vector<ReplayFrame>>;

// Reads a trace file (the format by its extension: .csv project, .log candump, .asc) into frames
// to replay, all of them as received. Null and an error text on a file that cannot be read, is
// malformed or holds no frame.
ReplayFrames loadTraceFile(const std::filesystem::path& path, std::string& error);

// Plays the frames with their original spacing from the moment it is started, once or over and
// over (a loop starts again one mean frame spacing after the last frame).
class TraceReplay {
public:
    void configure(ReplayFrames frames, bool loop);
    void start(std::uint64_t now);
    void stop() { running_ = false; }
    bool running() const { return running_ && frames_ && !frames_->empty(); }
    std::size_t run(std::uint64_t now, std::size_t budget, const FrameSink& sink);
    std::uint64_t nextDue() const;

private:
    ReplayFrames frames_;
    bool loop_ = false;
    bool running_ = false;
    std::uint64_t roundStartUs_ = 0;
    std::uint64_t roundLengthUs_ = 0;
    std::size_t next_ = 0;
};

}  // namespace brenox::sim
