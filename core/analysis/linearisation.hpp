#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/cloth.hpp"

namespace clothsim {

// Scratch rows for Linearisation::apply: two rows of displacements and what the springs add to
// them. One per thread that applies.
class LinearisationRows {
public:
    void prepare(int columns);

private:
    friend class Linearisation;
    // Rows of `columns` doubles, three (x, y, z) per quantity: the displacements of rows i and i + 1,
    // what K and D gather at each, and the right-hand springs' terms of row i.
    enum Row { x0, x1, k0, k1, d0, d1, rightStiffness, rightDamping, count };
    double* row(Row r, int component) {
        return &values_[(static_cast<size_t>(r) * 3 + static_cast<size_t>(component)) * columns_];
    }

    size_t columns_ = 0;
    std::vector<double> values_;
};

// The cloth linearised at one moment, as the stability analysis needs it (see
// analysis/stability.hpp): the operators K~ = M^-1/2 K M^-1/2 and D~ = M^-1/2 D M^-1/2 over the
// free particles' coordinates, applied to a vector spring by spring, never stored.
//
// take() copies what they are made of, O(springs), and nothing refers to the cloth after it: every
// particle's position and 1/sqrt(m), its velocity when there is air drag, and every spring's rest
// length, stiffness and damping, all as the cloth holds them (float), by the particle the spring
// starts at and its direction. About 24 bytes a particle and 12 a spring (12 more a particle under
// air drag): 72 MB at 1000 x 1000, where the cloth itself holds 240 MB.
//
// apply() works down the grid a row at a time, each spring's direction and tension computed afresh
// in double from the positions, the same numbers as the cloth's step would see. The coordinates
// are numbered particle by particle in grid order (x, y, z of each free particle), so the rows
// [first, last) own one contiguous range of them.
class Linearisation {
public:
    // False when a position, velocity or mass is not finite (or a mass not above 0): such a cloth
    // has no linearisation. Throws std::logic_error when the springs are not in the mesh's order.
    bool take(const Cloth& cloth);

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    size_t coordinates() const { return coordinates_; }
    // The first coordinate of row i's free particles (of all of them at i = rows()).
    size_t firstCoordinateOf(int row) const { return rowStarts_[static_cast<size_t>(row)]; }
    // What take() keeps, in bytes.
    size_t bytes() const;
    // A hash of everything take() kept: two snapshots with the same fingerprint are of the same
    // cloth, for every purpose of the analysis, as sure as a 64-bit hash can tell.
    std::uint64_t fingerprint() const;
    // The longest step at which an explicit step of the air drag alone keeps every free particle's
    // motion from growing. Along its velocity the drag brakes a particle at the rate
    // 2 c_d |v| / m, and an explicit step holds a rate r up to h = 2 / r: h = m / (c_d |v|) at the
    // particle braked hardest. Infinite without drag or motion.
    double explicitDragLimit() const;

    // stiffness = K~ y and damping = D~ y at the coordinates of the rows [first, last), which are
    // all it writes. The same numbers whichever rows a call covers.
    void apply(std::span<const float> y, std::span<double> stiffness, std::span<double> damping,
               LinearisationRows& scratch, int first, int last) const;
    void apply(std::span<const float> y, std::span<double> stiffness, std::span<double> damping,
               LinearisationRows& scratch) const {
        apply(y, stiffness, damping, scratch, 0, rows_);
    }

private:
    // The springs that start at each particle, by direction: below (i + 1, j), right (i, j + 1),
    // across the cell (i + 1, j + 1) and across the other way (i + 1, j - 1), the mesh's order.
    // A missing spring has stiffness and damping 0.
    enum Direction { below, right, diagonal, antidiagonal, directions };
    struct Springs {
        std::vector<float> restLength;
        std::vector<float> stiffness;
        std::vector<float> damping;
    };

    bool takeParticles(const Cloth& cloth);
    void takeSprings(const Cloth& cloth);
    void gather(std::span<const float> y, int row, LinearisationRows& scratch,
                LinearisationRows::Row into) const;
    void vertical(int row, LinearisationRows& scratch) const;
    void horizontal(int row, LinearisationRows& scratch) const;
    void scatter(std::span<const float> y, int row, LinearisationRows& scratch, std::span<double> stiffness,
                 std::span<double> damping) const;

    int rows_ = 0;
    int columns_ = 0;
    size_t coordinates_ = 0;
    std::vector<int> offsets_;       // per particle, row by row: its first coordinate, -1 pinned
    std::vector<size_t> rowStarts_;  // rows + 1
    std::vector<double> scales_;     // per particle: 1/sqrt(m), 0 when pinned
    std::array<std::vector<float>, 3> positions_;
    std::array<std::vector<float>, 3> velocities_;  // with air drag only
    float dragCoefficient_ = 0.0f;
    std::array<Springs, directions> springs_;
};

}  // namespace clothsim
