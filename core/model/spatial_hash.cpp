#include "model/spatial_hash.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace clothsim {

bool SpatialHash::cellOf(float coordinate, double side, std::int32_t& cell) {
    const double at = std::floor(static_cast<double>(coordinate) / side);
    // NaN fails both comparisons, and so is out of reach with the infinities.
    if (!(at >= -farthestCell && at <= farthestCell)) return false;
    cell = static_cast<std::int32_t>(at);
    return true;
}

float SpatialHash::squareBound(float reach) {
    const double square = static_cast<double>(reach) * static_cast<double>(reach);
    if (!(square <= std::numeric_limits<float>::max())) return std::numeric_limits<float>::infinity();
    const auto bound = static_cast<float>(square);
    return static_cast<double>(bound) < square ? std::nextafter(bound, std::numeric_limits<float>::infinity())
                                               : bound;
}

void SpatialHash::prepare(std::size_t n, double side) {
    side_ = side;
    if (cells_.size() == n && !start_.empty()) return;
    // At least four buckets a point and at least four in all (a row's three are then three
    // buckets), a power of two. Four a point rather than two: a search then meets half as many
    // entries of other cells in its runs, which on a folded cloth were a third to four fifths of
    // all it read, for 16 to 32 bytes of table a point.
    std::size_t buckets = 4;
    while (buckets < 4 * n) buckets *= 2;
    mask_ = static_cast<std::uint32_t>(buckets - 1);
    cells_ = std::vector<Cell>(n);
    placed_ = std::vector<std::uint8_t>(n);
    bucket_ = std::vector<std::uint32_t>(n);
    start_ = std::vector<std::uint32_t>(buckets + 1);
    entries_ = std::vector<Entry>(n);
}

void SpatialHash::place(std::size_t first, std::size_t last, const float* x, const float* y, const float* z) {
    for (std::size_t k = first; k < last; ++k) {
        Cell c;
        const bool inReach = cellOf(x[k], side_, c.x) && cellOf(y[k], side_, c.y) && cellOf(z[k], side_, c.z);
        placed_[k] = inReach ? 1 : 0;
        cells_[k] = c;
        bucket_[k] = inReach ? bucketOf(c) : 0;
    }
}

void SpatialHash::sort(const float* x, const float* y, const float* z) {
    // Counted into start_[b], summed into where each bucket ends, then every point dealt from the
    // last to the first into its bucket's last free place: each bucket in increasing order, and
    // each start_[b] moved back to where bucket b starts.
    const std::size_t buckets = start_.size() - 1;
    std::fill(start_.begin(), start_.end(), 0U);
    const std::size_t n = cells_.size();
    for (std::size_t k = 0; k < n; ++k) {
        if (placed_[k] != 0) ++start_[bucket_[k]];
    }
    for (std::size_t b = 1; b < buckets; ++b) start_[b] += start_[b - 1];
    start_[buckets] = start_[buckets - 1];
    for (std::size_t k = n; k-- > 0;) {
        if (placed_[k] != 0) {
            entries_[--start_[bucket_[k]]] = {static_cast<std::uint32_t>(k), cells_[k], x[k], y[k], z[k]};
        }
    }
}

}  // namespace clothsim
