#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace clothsim {

// Points sorted into the cubic cells of a grid in space, so that the points near one point are
// found among the few in its own cell and the 26 around it, not among all of them (Teschner,
// Heidelberger, Mueller, Pomeranets and Gross 2003, "Optimized spatial hashing for collision
// detection of deformable objects"). A cell's three whole-number coordinates hash to one of a
// table's buckets, at least two per point; a counting sort lists the points bucket by bucket in
// one flat array, each bucket in increasing order of the points' numbers. The hash is linear,
// x + y P + z Q modulo the table's size (a power of two), so that the three cells of a row along x
// fall in three buckets side by side, whose points lie side by side in the array: a search reads
// nine runs of it instead of looking up 27 buckets. Two cells may share a bucket: every entry keeps
// its cell, and a search takes only the entries of the cells it asks for. No allocation once the
// table has been sized for as many points. Each entry keeps its point's position too, so that a
// search reads the points near another from the array alone, side by side.
//
// A coordinate goes to cell floor(x / side), in double so that even a coordinate 2^30 cells from
// the origin lands in the right cell. A point with a coordinate farther than that, infinite or NaN
// is in no cell at all: only a cloth that has left the range of numbers has one, and it then costs
// no more than any other.
class SpatialHash {
public:
    struct Cell {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t z = 0;
        bool operator==(const Cell&) const = default;
    };
    // The farthest cell from the origin along an axis; the 26 around it stay within an int32.
    static constexpr std::int32_t farthestCell = 1 << 30;

    // Sizes the table for n points in cells of the given side (m, above 0); allocates only when n
    // changed.
    void prepare(std::size_t n, double side);
    // Puts the points [first, last) in their cells, point k at (x[k], y[k], z[k]). Parts of the
    // points may be placed on several threads at once.
    void place(std::size_t first, std::size_t last, const float* x, const float* y, const float* z);
    // Sorts every placed point into its bucket, on one thread, with its position (the same arrays
    // as place's).
    void sort(const float* x, const float* y, const float* z);

    // visit(k, x, y, z) for every point k in the cells around point i's (its own and the 26 that
    // share a face, an edge or a corner with it), i itself included, each once, with the position
    // it was placed at, in an order fixed by where the points are: row by row along x (z, then y,
    // from -1 to 1), each row's entries in the order of the array. Nothing for a point in no cell.
    template <typename Visit>
    void forEachNear(std::size_t i, Visit&& visit) const {
        if (placed_[i] == 0) return;
        const Cell c = cells_[i];
        // The row's cells x - 1, x, x + 1 are in buckets b, b + 1 and b + 2, around the end of the
        // table if b + 2 passes it; the rows' first buckets differ by the multipliers of y and z.
        const std::uint32_t corner = bucketOf({c.x - 1, c.y - 1, c.z - 1});
        for (std::int32_t dz = -1; dz <= 1; ++dz) {
            for (std::int32_t dy = -1; dy <= 1; ++dy) {
                const std::int32_t y = c.y + dy;
                const std::int32_t z = c.z + dz;
                const std::uint32_t b = (corner + static_cast<std::uint32_t>(dy + 1) * yFactor +
                                         static_cast<std::uint32_t>(dz + 1) * zFactor) &
                                        mask_;
                const bool wraps = b + 2 > mask_;
                const std::uint32_t ends[2] = {start_[wraps ? mask_ + 1 : b + 3], start_[(b + 3) & mask_]};
                std::uint32_t e = start_[b];
                for (int run = 0; run < (wraps ? 2 : 1); ++run) {
                    if (run == 1) e = 0;
                    for (; e < ends[run]; ++e) {
                        const Entry& entry = entries_[e];
                        if (entry.cell.y == y && entry.cell.z == z && entry.cell.x >= c.x - 1 &&
                            entry.cell.x <= c.x + 1) {
                            visit(static_cast<std::size_t>(entry.point), entry.x, entry.y, entry.z);
                        }
                    }
                }
            }
        }
    }

    // The cell of a coordinate, or false for one out of reach (see above).
    static bool cellOf(float coordinate, double side, std::int32_t& cell);
    std::size_t buckets() const { return start_.empty() ? 0 : start_.size() - 1; }

private:
    struct Entry {
        std::uint32_t point;
        Cell cell;
        float x;
        float y;
        float z;
    };

    // Large odd multipliers: the rows of a cloth lying in any plane spread over the whole table.
    static constexpr std::uint32_t yFactor = 2654435761U;
    static constexpr std::uint32_t zFactor = 73856093U;
    std::uint32_t bucketOf(Cell c) const {
        return (static_cast<std::uint32_t>(c.x) + static_cast<std::uint32_t>(c.y) * yFactor +
                static_cast<std::uint32_t>(c.z) * zFactor) &
               mask_;
    }

    double side_ = 1.0;
    std::uint32_t mask_ = 0;             // the table's size less one
    std::vector<Cell> cells_;            // per point
    std::vector<std::uint8_t> placed_;   // per point: 1 when in a cell
    std::vector<std::uint32_t> bucket_;  // per placed point
    std::vector<std::uint32_t> start_;   // per bucket, and one past the last: where its entries start
    std::vector<Entry> entries_;         // the placed points, bucket by bucket
};

}  // namespace clothsim
