#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace clothsim {

// Points sorted into the cubic cells of a grid in space, so that the points near one point are
// found among the few in its own cell and the 26 around it, not among all of them (Teschner,
// Heidelberger, Mueller, Pomeranets and Gross 2003, "Optimized spatial hashing for collision
// detection of deformable objects"). A cell's three whole-number coordinates hash to one of a
// table's buckets, at least four per point; a counting sort lists the points bucket by bucket in
// one flat array, each bucket in increasing order of the points' numbers, each entry with its
// point's cell and position. The hash is x plus a hash of y and z, modulo the table's size (a
// power of two), so that the three cells of a row along x fall in three buckets side by side,
// whose entries lie side by side in the array: a search reads nine runs of it instead of looking
// up 27 buckets, and finds the positions there. Two cells may share a bucket: a search takes only
// the entries of the cells it asks for. No allocation once the table has been sized for as many
// points.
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

    // What a run of searches within one reach keeps from one to the next: where the nine rows
    // around the last cell's y and z start, which the next point mostly shares when the points
    // come along a row of the cloth.
    class Search {
    public:
        explicit Search(float reach) : within_(squareBound(reach)) {}

    private:
        friend class SpatialHash;
        float within_;  // squared distances below this are within reach
        bool known_ = false;
        std::int32_t y_ = 0;
        std::int32_t z_ = 0;
        std::array<std::uint32_t, 9> rows_{};
    };

    // visit(k, dx, dy, dz, squared) for every point k other than i nearer than the search's reach
    // (at most the cells' side) to (x, y, z), the position point i was placed at: (dx, dy, dz) is
    // that position less k's and squared = dx dx + dy dy + dz dz in float, below the reach squared
    // (in double). Such a point lies in i's cell or one of the 26 that share a face, an edge or a
    // corner with it; each is visited once, in an order fixed by where the points are: row by row
    // along x (z, then y, from -1 to 1), each row's entries in the order of the array. Nothing for
    // a point in no cell.
    template <typename Visit>
    void forEachWithin(std::size_t i, float x, float y, float z, Search& search, Visit&& visit) const {
        if (placed_[i] == 0) return;
        const Cell c = cells_[i];
        const auto point = static_cast<std::uint32_t>(i);
        const auto buckets = static_cast<std::uint32_t>(start_.size() - 1);
        if (!search.known_ || search.y_ != c.y || search.z_ != c.z) {
            std::size_t r = 0;
            for (std::int32_t dz = -1; dz <= 1; ++dz) {
                for (std::int32_t dy = -1; dy <= 1; ++dy) search.rows_[r++] = rowStart(c.y + dy, c.z + dz);
            }
            search.known_ = true;
            search.y_ = c.y;
            search.z_ = c.z;
        }
        const float within = search.within_;
        std::size_t r = 0;
        for (std::int32_t dz = -1; dz <= 1; ++dz) {
            for (std::int32_t dy = -1; dy <= 1; ++dy) {
                // The row's cells x - 1, x, x + 1 are in buckets b, b + 1 and b + 2, around the end
                // of the table if b + 2 passes it.
                const std::uint32_t b = (search.rows_[r++] + static_cast<std::uint32_t>(c.x - 1)) & mask_;
                const bool wraps = b + 3 > buckets;
                std::uint32_t e = start_[b];
                std::uint32_t end = start_[wraps ? buckets : b + 3];
                std::uint32_t wrappedEnd = wraps ? start_[b + 3 - buckets] : 0;
                for (;;) {
                    for (; e < end; ++e) {
                        const Entry& q = entries_[e];
                        const float ex = x - q.x;
                        const float ey = y - q.y;
                        const float ez = z - q.z;
                        const float squared = ex * ex + ey * ey + ez * ez;
                        // NaN is never near. A point near enough may still be listed here under
                        // another cell whose row shares these buckets: it is taken in its own row.
                        if (!(squared < within)) continue;
                        if (q.cell.y != c.y + dy || q.cell.z != c.z + dz || q.cell.x < c.x - 1 ||
                            q.cell.x > c.x + 1 || q.point == point) {
                            continue;
                        }
                        visit(static_cast<std::size_t>(q.point), ex, ey, ez, squared);
                    }
                    if (wrappedEnd == 0) break;
                    e = 0;
                    end = wrappedEnd;
                    wrappedEnd = 0;
                }
            }
        }
    }

    // The least float at least reach squared (in double): a float square is below reach squared
    // exactly when it is below this.
    static float squareBound(float reach);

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

    // A row along x starts at a bucket drawn from its y and z, mixed so that every bit of both moves
    // every bit of the start (Wellons's "lowbias32" integer hash): rows of a lattice, whose
    // coordinates step evenly, land all over the table, not on each other, as they did under a
    // linear hash of y and z. Its cells follow side by side.
    static std::uint32_t rowStart(std::int32_t y, std::int32_t z) {
        std::uint32_t h =
            static_cast<std::uint32_t>(y) * 0x9E3779B1U ^ static_cast<std::uint32_t>(z) * 0x85EBCA77U;
        h ^= h >> 16;
        h *= 0x7FEB352DU;
        h ^= h >> 15;
        h *= 0x846CA68BU;
        h ^= h >> 16;
        return h;
    }
    std::uint32_t bucketOf(Cell c) const {
        return (rowStart(c.y, c.z) + static_cast<std::uint32_t>(c.x)) & mask_;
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
