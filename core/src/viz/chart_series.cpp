/*
 * Keeps the newest points in a ring and thins them out for drawing. push and keepLast share head_,
 * the index of the oldest point, and size_; decimateMinMax reads the ring from oldest to newest
 * and reduces each pixel column to its lowest and highest point, so that short peaks stay visible.
 */
#include "brenox/viz/chart_series.h"

#include <algorithm>

namespace brenox::viz {

void PointRing::push(LinearChartData p) {
    if (buf_.empty()) return;
    if (size_ < buf_.size()) {
        buf_[(head_ + size_) % buf_.size()] = p;
        ++size_;
        return;
    }
    // The ring is full: the new point takes the place of the oldest, and head_ moves on to the
    // next oldest.
    buf_[head_] = p;
    head_ = (head_ + 1) % buf_.size();
}

void PointRing::keepLast(std::size_t n) {
    if (size_ <= n) return;
    // Dropping the oldest points just moves head_: with capacity 8, head_ 6, size_ 8 and n 5 it
    // becomes (6 + 3) % 8 = 1.
    head_ = (head_ + (size_ - n)) % (buf_.empty() ? 1 : buf_.size());
    size_ = n;
}

void decimateMinMax(const PointRing& ring, int columns, std::vector<PlotPoint>& out,
                    XAxis axis) {
    out.clear();
    const std::size_t n = ring.size();
    if (n == 0) return;
    auto point = [&](std::size_t i) {
        return PlotPoint{
            axis == XAxis::seconds ? ring[i].seconds : static_cast<double>(ring[i].sample),
            ring[i].value};
    };
    // With at most two points per column there is nothing to gain, so the points go out unchanged.
    if (columns < 1 || n <= 2 * static_cast<std::size_t>(columns)) {
        for (std::size_t i = 0; i < n; ++i) out.push_back(point(i));
        return;
    }
    const double x0 = static_cast<double>(ring[0].sample);
    const double span = static_cast<double>(ring.back().sample) - x0;
    // Samples are consecutive counts, so a column is a run of neighbouring points.
    const double perColumn = span > 0 ? span / columns : 1;
    std::size_t i = 0;
    while (i < n) {
        // Samples 1 to 1001 in 100 columns give 10 samples per column, so sample 25 falls in
        // column 2. The last sample lands in column 100, one past the others.
        const auto column =
            static_cast<long long>((static_cast<double>(ring[i].sample) - x0) / perColumn);
        std::size_t lo = i, hi = i;
        std::size_t j = i + 1;
        for (; j < n; ++j) {
            if (static_cast<long long>((static_cast<double>(ring[j].sample) - x0) / perColumn) !=
                column)
                break;
            if (ring[j].value < ring[lo].value) lo = j;
            if (ring[j].value > ring[hi].value) hi = j;
        }
        // The two extremes go out in the order they occurred, so the line does not run backwards.
        // A flat run gives a single point.
        out.push_back(point(std::min(lo, hi)));
        if (lo != hi) out.push_back(point(std::max(lo, hi)));
        i = j;
    }
}

}  // namespace brenox::viz
