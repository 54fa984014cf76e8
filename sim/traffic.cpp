/*
 * Produces timed bus frames on request and hands them to a sink callback. Three sources share one
 * pattern: run() emits what is due at `now`, at most `budget` frames, and nextDue() names the next
 * moment worth calling it. Time comes in as microseconds from the caller; nothing here reads a
 * clock or sleeps. Payloads are built either byte by byte or field by field from a layout, with a
 * per-source tick that counts emitted frames.
 */
#include "traffic.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "brenox/link/record.h"

namespace brenox::sim {
namespace {

// The largest value, so std::min over due times lets a real deadline win over an idle source.
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
// The generator indexes this table with a literal % 8, so both must change together.
constexpr std::array<std::size_t, 8> kFdLengths = {8, 12, 16, 20, 24, 32, 48, 64};

// The splitmix64 step; multiplications wrap by design. Equal inputs give equal outputs, which
// makes the movement repeatable for a given seed.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Writes v with its lowest bit first and clears as well as sets, because d still holds the
// previous frame. Start 6, width 4, v 0b1011 sets bits 6 and 7 of byte 0, clears bit 0 of byte 1
// and sets bit 1. Bits past the payload end are dropped; `bits` may be at most 512.
void putBits(std::array<std::uint8_t, 64>& d, std::uint64_t bits, const LayoutField& f,
             std::uint64_t v) {
    // A shift of v by 64 or more would be undefined.
    const std::uint32_t w = std::min<std::uint32_t>(f.width, 64);
    for (std::uint32_t b = 0; b < w; ++b) {
        const std::uint64_t at = std::uint64_t{f.start} + b;
        if (at >= bits) break;
        const auto mask = static_cast<std::uint8_t>(1u << (at % 8));
        if ((v >> b) & 1)
            d[at / 8] |= mask;
        else
            d[at / 8] &= static_cast<std::uint8_t>(~mask);
    }
}

// k selects the movement, so neighbouring fields differ. The caller must skip width 0, where `2 *
// top` would be a zero divisor.
std::uint64_t legacyValue(const LayoutField& f, std::uint32_t k, std::uint32_t tick) {
    // With 32 bits at most, the products below stay within 64 bits.
    const std::uint32_t w = std::min<std::uint32_t>(f.width, 32);
    const std::uint64_t range = std::uint64_t{1} << w;
    std::uint64_t v = 0;
    if (w == 1) {
        v = tick >> (k % 2);
    } else {
        const std::uint64_t top = range - 1;
        switch (k % 4) {
            case 0:
                v = tick;
                break;
            case 1:
                // An 8-bit field steps by 256 / 64 = 4 and wraps after 64 frames.
                v = std::uint64_t{tick} * std::max<std::uint64_t>(1, range / 64);
                break;
            case 2: {
                // For 8 bits top is 255, the step 10 and the round 510: tick 25 gives 250, tick 30
                // gives position 300 and so 510 - 300 = 210.
                const std::uint64_t pos =
                    std::uint64_t{tick} * std::max<std::uint64_t>(1, top / 25) % (2 * top);
                v = pos <= top ? pos : 2 * top - pos;
                break;
            }
            default:
                v = tick / 2;
        }
    }
    return v % range;
}

// A phase for a motion that changes in steps of `step` ms: the first change comes within half
// a step, so that a short look already sees the value move.
std::uint64_t earlyPhase(std::uint64_t h, std::uint64_t step, std::uint64_t steps) {
    step = std::max<std::uint64_t>(step, 2);
    // A step of 500 gives an offset of 250 to 499 within the step, so the first change comes after
    // 1 to 250 ms. The upper half of the hash picks the starting step.
    return step / 2 + h % (step / 2) + step * ((h >> 32) % std::max<std::uint64_t>(steps, 1));
}

// Depends on its arguments alone, with no stored state. `high` must not lie below `low`, since the
// span is used as unsigned.
std::int64_t motionValue(const SignalMotion& m, std::uint64_t h, const MotionTime& t) {
    const std::int64_t span = m.high - m.low;
    // The floor of 2 keeps `period / 2` from becoming a zero divisor.
    const std::uint64_t period = std::max<std::uint32_t>(m.periodMs, 2);
    switch (m.kind) {
        case Motion::wave: {
            const std::uint64_t pos = (t.elapsedMs + h % period) % period;
            // Period 1000 and span 100: positions 250 and 750 both give up = 500, hence low + 50;
            // position 500 gives exactly `high`.
            const std::uint64_t up = 2 * pos < period ? 2 * pos : 2 * (period - pos);
            return m.low +
                   static_cast<std::int64_t>(static_cast<std::uint64_t>(span) * up / period);
        }
        case Motion::ramp: {
            // One phase for the whole bus: speeds rise and fall together. They start on the
            // steep part of the rise, where every frame differs from the one before.
            const std::uint64_t start =
                period / 8 + mix(t.seed) % std::max<std::uint64_t>(period / 4, 1);
            const std::uint64_t pos = (t.elapsedMs + start) % period;
            const double x =
                (1 - std::cos(2 * std::numbers::pi * static_cast<double>(pos) / period)) / 2;
            return m.low + std::llround(static_cast<double>(span) * x);
        }
        case Motion::square: {
            const std::uint64_t half = period / 2;
            return ((t.elapsedMs + earlyPhase(h, half, 2)) / half) % 2 ? m.high : m.low;
        }
        case Motion::cycle: {
            // An empty list would make the modulo below divide by zero.
            if (m.values.empty()) return m.low;
            const std::uint64_t half = period / 2;
            const std::uint64_t n = m.values.size();
            return m.values[(t.elapsedMs + earlyPhase(h, half, n)) / half % n];
        }
        case Motion::accumulate:
            // The + 1 makes `high` itself reachable: 0 to 9 is ten values.
            return m.low + static_cast<std::int64_t>(t.elapsedMs / period %
                                                     (static_cast<std::uint64_t>(span) + 1));
        case Motion::counter:
            return m.low +
                   static_cast<std::int64_t>((h + t.tick) % (static_cast<std::uint64_t>(span) + 1));
        case Motion::legacy:
        case Motion::checksum:
            break;
    }
    return 0;
}

}  // namespace

void animate(std::array<std::uint8_t, 64>& d, std::size_t length, std::uint32_t tick) {
    auto at = [&](std::size_t i, std::uint32_t v) {
        if (i < length) d[i] = static_cast<std::uint8_t>(v);
    };
    at(0, tick);
    at(1, tick * 5);
    at(2, ((tick / 4) & 1 ? 0x01 : 0) | ((tick / 10) & 1 ? 0x80 : 0));
    // Tick 30 and tick 70 both give 150; the peak at tick 50 is 250, which still fits a byte.
    std::uint32_t swing = tick % 100;
    at(3, (swing < 50 ? swing : 100 - swing) * 5);
    // Byte 4 changes every 16 frames and byte 7 every 128, while byte 8 is back to every frame.
    for (std::size_t i = 4; i < length; ++i) at(i, (tick >> (i % 8)) + i * 0x11);
}

// Works in place: bits outside the moving fields keep what the frame held before.
void animateFields(std::array<std::uint8_t, 64>& d, std::size_t length,
                   const std::vector<LayoutField>& fields, const MotionTime& time) {
    const std::uint64_t bits = length * 8;
    std::uint32_t k = 0;  // position among the moving fields
    bool checksums = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const LayoutField& f = fields[i];
        if (f.reserved || f.width == 0) continue;
        // The list index, identifier and seed together give each field its own phase, repeatable
        // between runs.
        const std::uint64_t h = mix(time.seed ^ mix(time.id) ^ (i << 48));
        switch (f.motion.kind) {
            case Motion::legacy:
                putBits(d, bits, f, legacyValue(f, k, time.tick));
                break;
            case Motion::checksum:
                // Clears the checksum of the previous frame, which would otherwise enter the new
                // sum.
                putBits(d, bits, f, 0);
                checksums = true;
                break;
            default:
                putBits(d, bits, f, static_cast<std::uint64_t>(motionValue(f.motion, h, time)));
        }
        ++k;
    }
    if (!checksums) return;
    std::uint64_t sum = 0;
    for (std::size_t b = 0; b < length && b < d.size(); ++b) sum += d[b];
    // The sum is complete before the first checksum is written, so several checksum fields do not
    // affect each other. A sum of 0x1F3 is stored as 0xF3 in 8 bits; width 64 is split off because
    // that shift would be undefined.
    for (const LayoutField& f : fields)
        if (!f.reserved && f.width > 0 && f.motion.kind == Motion::checksum)
            putBits(d, bits, f, f.width >= 64 ? sum : sum % (std::uint64_t{1} << f.width));
}

// Goes through the frames in key order and catches up each one before the next, so a tight budget
// serves low keys first. The sink gets the planned time, not `now`.
std::size_t PeriodicSet::run(std::uint64_t now, std::size_t budget, const FrameSink& sink) {
    std::size_t n = 0;
    for (auto& [key, p] : frames_) {
        while (p.nextUs <= now && n < budget) {
            if (p.animated) {
                if (p.fields.empty())
                    animate(p.frame.data, p.frame.length, p.tick);
                else
                    animateFields(p.frame.data, p.frame.length, p.fields,
                                  {p.tick, p.tick * p.periodUs / 1000, p.seed, p.frame.id});
                ++p.tick;
            }
            sink(p.frame, p.nextUs);
            ++n;
            // Counting from the planned time avoids drift. With a period of 10000 us, a frame
            // still over 100000 us behind is replanned to now + 10000.
            p.nextUs += p.periodUs;
            // A reader that fell far behind does not get a burst of stale frames.
            if (p.nextUs + 10 * p.periodUs < now) p.nextUs = now + p.periodUs;
        }
    }
    return n;
}

std::uint64_t PeriodicSet::nextDue() const {
    std::uint64_t t = kNever;
    for (auto& [key, p] : frames_) t = std::min(t, p.nextUs);
    return t;
}

void SyntheticGenerator::configure(std::vector<std::uint32_t> ids, double rate) {
    ids_ = std::move(ids);
    rate_ = rate;
}

// tick_ is kept, so payloads continue where the last run stopped.
void SyntheticGenerator::start(std::uint64_t now) {
    running_ = true;
    startUs_ = now;
    emitted_ = 0;
}

std::size_t SyntheticGenerator::run(std::uint64_t now, std::size_t budget, int channel,
                                    bool fdLengths, const FrameSink& sink) {
    if (!running()) return 0;
    std::uint64_t want = budget;
    if (!unpaced()) {
        // Measured from the start, so rounding does not add up: at 1000 per second, 50 ms make 50
        // due, and with 40 emitted 10 are wanted.
        auto due = static_cast<std::uint64_t>(static_cast<double>(now - startUs_) * rate_ / 1e6);
        want = due > emitted_ ? std::min<std::uint64_t>(due - emitted_, budget) : 0;
        // Stay on the clock rather than bursting to catch up after a stall of the reader.
        if (due > emitted_ + 4 * budget) emitted_ = due - budget;
    }
    BusFrame f;
    f.channel = channel;
    f.received = true;
    for (std::uint64_t i = 0; i < want; ++i) {
        f.id = ids_[tick_ % ids_.size()];
        // Length and payload tick advance once per round of the list, so every identifier sees
        // consecutive values.
        f.length = (fdLengths && channel == 1) ? kFdLengths[(tick_ / ids_.size()) % 8] : 8;
        animate(f.data, f.length, tick_ / static_cast<std::uint32_t>(ids_.size()));
        sink(f, now);
        ++tick_;
    }
    emitted_ += want;
    return static_cast<std::size_t>(want);
}

std::uint64_t SyntheticGenerator::nextDue() const {
    if (!running()) return kNever;
    if (unpaced()) return 0;
    return startUs_ + static_cast<std::uint64_t>(static_cast<double>(emitted_ + 1) * 1e6 / rate_);
}

void LinScheduler::start(const LinConfig& config, std::size_t table, std::uint64_t now) {
    config_ = config;
    auto entries = config_.tableEntries(table);
    entries_.assign(entries.begin(), entries.end());
    table_ = table;
    next_ = 0;
    nextUs_ = now;
}

std::size_t LinScheduler::run(std::uint64_t now, std::size_t budget, const FrameSink& sink) {
    std::size_t n = 0;
    while (running() && nextUs_ <= now && n < budget) {
        const LinScheduleEntry& e = entries_[next_];
        // Advancing before the checks lets a skipped entry still use up its slot time.
        next_ = (next_ + 1) % entries_.size();
        std::uint64_t at = nextUs_;
        // The delay floor of 1 ms also ends this loop: skipped entries do not count against the
        // budget, so only time moving past `now` stops them.
        nextUs_ += static_cast<std::uint64_t>(std::clamp(e.delayMs, 1, 10000)) * 1000;
        if (nextUs_ + 100000 < now) nextUs_ = now;
        auto id = config_.frameId(e.frameIndex);
        if (e.frameIndex == 0xFF || !id || e.frameIndex >= config_.frames.size()) continue;
        const LinFrameDesc& d = config_.frames[e.frameIndex];
        if (d.frameType == 1 || d.frameType == 16) continue;  // event-triggered, sporadic
        BusFrame f;
        f.id = *id;
        f.linPid = *id;
        f.length = std::clamp<std::size_t>(d.length, 1, 8);
        if (*id == 0x3C) {
            std::copy(e.data.begin(), e.data.end(), f.data.begin());
            f.received = false;
        } else if (*id == 0x3D) {
            std::copy(link::kNoAnswer.begin(), link::kNoAnswer.end(), f.data.begin());
            f.length = 8;
        } else {
            std::size_t off = d.dataOffset;
            for (std::size_t i = 0; i < f.length && off + i < config_.initData.size(); ++i)
                f.data[i] = config_.initData[off + i];
            // Received frames have these initial bytes overwritten by animate(); transmitted ones
            // keep them.
            f.received = d.responseMode != 1;
            if (f.received) animate(f.data, f.length, tick_);
        }
        ++tick_;
        sink(f, at);
        ++n;
    }
    return n;
}

std::uint64_t LinScheduler::nextDue() const { return running() ? nextUs_ : kNever; }

}  // namespace brenox::sim
