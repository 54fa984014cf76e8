#pragma once

// The points of one running chart: a fixed ring that never allocates after construction, and the
// reduction of a long series to what a given pixel width can show.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brenox::viz {

// One point: sample number, the plotted value (raw, or the signal's physical value) and its
// time in seconds from the chart's first point, which the charts draw it at.
struct LinearChartData {
    std::int64_t sample = 0;
    double value = 0;
    double seconds = 0;
    friend bool operator==(const LinearChartData&, const LinearChartData&) = default;
};

// The newest `capacity` points, oldest first.
class PointRing {
public:
    explicit PointRing(std::size_t capacity) : buf_(capacity) {}

    std::size_t capacity() const { return buf_.size(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Point i counted from the oldest.
    const LinearChartData& operator[](std::size_t i) const {
        return buf_[(head_ + i) % buf_.size()];
    }
    const LinearChartData& back() const { return (*this)[size_ - 1]; }

    // A full ring drops its oldest point; a ring of capacity 0 keeps nothing.
    void push(LinearChartData p);
    // Drops the oldest points beyond the newest n.
    void keepLast(std::size_t n);
    void clear() { head_ = size_ = 0; }

private:
    std::vector<LinearChartData> buf_;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

struct PlotPoint {
    double x = 0;
    double y = 0;
};

enum class XAxis { sample, seconds };

// The points to draw for `columns` pixel columns: all of them when there are at most two per
// column, else per column the lowest and the highest in the order they came, so that every
// peak stays visible. x is the sample number or the time. `out` is reused (no allocation once
// it has grown).
void decimateMinMax(const PointRing& ring, int columns, std::vector<PlotPoint>& out,
                    XAxis axis = XAxis::sample);

}  // namespace brenox::viz
