#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "config_block.h"

namespace brenox::sim {

// One bus frame the box is about to report.
struct BusFrame {
    std::uint32_t id = 0;
    int channel = 0;
    std::size_t length = 8;
    std::array<std::uint8_t, 64> data{};
    bool received = true;
    // LIN: frame identifier for the checksum, or -1 for a CAN frame.
    int linPid = -1;
};
using FrameSink = std::function<void(const BusFrame&, std::uint64_t timeUs)>;

// Makes payload bytes move over time so that views have something to show: byte 0 counts,
// byte 1 ramps, byte 2 toggles flag bits, byte 3 swings up and down, the rest follow slower.
void animate(std::array<std::uint8_t, 64>& data, std::size_t length, std::uint32_t tick);

// How a field of a database message moves (raw values, as the application decodes them).
// `legacy` is the layout-only movement of animateFields for databases without signal
// descriptions (an LDF's layout); the others follow a DBC signal's name, unit and range.
enum class Motion : std::uint8_t {
    legacy,
    wave,        // straight up to `high` and down to `low`, one round per period
    ramp,        // a smooth swing between `low` and `high`, in step with every ramp of the bus
    square,      // `low` and `high` by turns, each for half the period
    cycle,       // through `values`, each for half the period
    accumulate,  // one raw step more every period, from `low`, back to `low` past `high`
    counter,     // one more per frame, from `low` to `high`, then `low` again
    // The sum of the payload bytes with every checksum field's bits as 0, modulo 2^width;
    // written after every other field of the frame.
    checksum,
};

struct SignalMotion {
    Motion kind = Motion::legacy;
    // Raw bounds; a negative raw value is written in two's complement within the field.
    std::int64_t low = 0;
    std::int64_t high = 0;
    std::uint32_t periodMs = 0;
    std::vector<std::int64_t> values;  // cycle: the raw values of the value table
};

// One field of a database message layout: `width` bits from bit `start`, counted from bit 0 of
// byte 0 upwards (bit b is bit b % 8 of byte b / 8). Reserved fields keep their zeros.
struct LayoutField {
    std::uint32_t start = 0;
    std::uint32_t width = 0;
    bool reserved = false;
    SignalMotion motion;
};

// Where a frame's movement stands: its frame count, its time since the traffic was planned (on
// the message's own cycle, so equal for equal seeds), the simulator's seed and the identifier.
struct MotionTime {
    std::uint32_t tick = 0;
    std::uint64_t elapsedMs = 0;
    std::uint64_t seed = 0;
    std::uint32_t id = 0;
};

// Moves every field of the layout by its motion. Legacy fields move on their own: one-bit fields
// toggle, the others count, ramp, swing up and down or count slowly, each within its width.
void animateFields(std::array<std::uint8_t, 64>& data, std::size_t length,
                   const std::vector<LayoutField>& fields, const MotionTime& time);

struct PeriodicFrame {
    BusFrame frame;
    std::uint64_t periodUs = 100000;
    std::uint64_t nextUs = 0;
    bool animated = false;
    std::vector<LayoutField> fields;  // empty: bytes move as animate() makes them
    std::uint32_t tick = 0;
    std::uint64_t seed = 0;
};

// Frames repeated with a fixed period. Keys keep transmit requests of the application apart from
// the traffic derived from the configuration block.
class PeriodicSet {
public:
    using Key = std::pair<int, std::uint32_t>;  // channel, identifier
    void set(Key key, PeriodicFrame frame) { frames_[key] = frame; }
    bool erase(Key key) { return frames_.erase(key) > 0; }
    void clear() { frames_.clear(); }
    std::size_t size() const { return frames_.size(); }
    // Emits every frame due at `now` (at most `budget` in total); returns how many.
    std::size_t run(std::uint64_t now, std::size_t budget, const FrameSink& sink);
    std::uint64_t nextDue() const;

private:
    std::map<Key, PeriodicFrame> frames_;
};

// A steady stream of animated frames over a list of identifiers at a fixed rate (records per
// second) or as fast as the reader takes them (rate 0). On channel 1 with CAN FD lengths the frame
// length walks through the CAN FD sizes.
class SyntheticGenerator {
public:
    void configure(std::vector<std::uint32_t> ids, double rate);
    void start(std::uint64_t now);
    void stop() { running_ = false; }
    bool running() const { return running_ && !ids_.empty(); }
    bool unpaced() const { return rate_ <= 0; }
    std::size_t run(std::uint64_t now, std::size_t budget, int channel, bool fdLengths,
                    const FrameSink& sink);
    std::uint64_t nextDue() const;

private:
    std::vector<std::uint32_t> ids_;
    double rate_ = 0;
    bool running_ = false;
    std::uint64_t startUs_ = 0;
    std::uint64_t emitted_ = 0;
    std::uint32_t tick_ = 0;
};

// Runs one schedule table of a LIN configuration block: each entry's frame after its delay.
// Frames published by a simulated node (response mode 1) and master requests are transmissions;
// the others are answers of the bus and are reported as received with moving data. A slave
// response with nothing to answer carries the no-answer marker.
class LinScheduler {
public:
    void start(const LinConfig& config, std::size_t table, std::uint64_t now);
    void stop() { entries_.clear(); }
    bool running() const { return !entries_.empty(); }
    std::size_t table() const { return table_; }
    std::size_t run(std::uint64_t now, std::size_t budget, const FrameSink& sink);
    std::uint64_t nextDue() const;

private:
    LinConfig config_;
    std::vector<LinScheduleEntry> entries_;
    std::size_t table_ = 0;
    std::size_t next_ = 0;
    std::uint64_t nextUs_ = 0;
    std::uint32_t tick_ = 0;
};

}  // namespace brenox::sim
