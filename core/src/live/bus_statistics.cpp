/*
 * Estimates the bus load from the number of frames in a time window and words bus state reports
 * for display. calcuBusLoad counts one frame per call, and tooltip shows the figure of the last
 * window that closed.
 */
#include "brenox/live/bus_statistics.h"

#include <cstdio>

#include "brenox/live/statistics_texts.h"

namespace brenox::live {

namespace {
constexpr std::uint64_t kWindowMicros = 1'000'000;
constexpr double kFrameMicros = 250.0;
}  // namespace

// Returns true only when a window closes, which takes a frame more than one second after its
// start. That frame is still counted, then the count restarts. Each frame stands for 250
// microseconds, so 2000 frames give 50 %.
bool BusLoad::calcuBusLoad(std::uint64_t t) {
    ++count_;
    if (!windowStart_) windowStart_ = t;
    if (t > *windowStart_ + kWindowMicros) {
        windowStart_ = t;
        percent_ = static_cast<double>(count_) * kFrameMicros / 1e6 * 100.0;
        count_ = 0;
        return true;
    }
    return false;
}

std::string busLoadFigure(double percent) {
    char buf[96];
    if (percent > 100.0) {
        std::snprintf(buf, sizeof buf, "100.00%s%s%.2f%s", texts::kBusLoadSuffix.data(),
                      texts::kAboveCapacityPrefix.data(), percent,
                      texts::kAboveCapacitySuffix.data());
    } else {
        std::snprintf(buf, sizeof buf, "%.2f%s", percent, texts::kBusLoadSuffix.data());
    }
    return buf;
}

std::string BusLoad::tooltip() const {
    return std::string(texts::kBusLoadPrefix) + busLoadFigure(percent_);
}

std::optional<std::string> busStateText(std::span<const std::uint8_t> report) {
    if (report.size() < 4) return std::nullopt;
    std::string channel = std::to_string(report[0]);
    // Tested first, so a full FIFO hides a bus state in the same report. Byte 3 is shown without
    // its lowest bit: 9 becomes 4.
    if (report[2] == kBusCodeFifoFull) {
        return std::string(texts::kFifoFullPrefix) + channel + std::string(texts::kFifoFullMiddle) +
               std::to_string(report[3] >> 1) + std::string(texts::kFifoFullSuffix);
    }
    if (report[1] == kBusStateStopped)
        return std::string(texts::kBusPrefix) + channel + std::string(texts::kBusStopped);
    if (report[1] == kBusStateRecovered)
        return std::string(texts::kBusPrefix) + channel + std::string(texts::kBusRecovered);
    return std::nullopt;
}

}  // namespace brenox::live
