#pragma once

// The numbers of core/analysis/stats.hpp for any form of the cloth that reads as a grid, so that
// another form (the fast path's copy) gives them bit for bit as the cloth does. A form offers
// rows, columns and forces.gravity, and, found beside it by argument-dependent lookup,
//   massOf(grid, i, j), positionOf(grid, i, j), velocityOf(grid, i, j)   of particle (i, j)
//   springOf(grid, k, i, j, i2, j2)   spring k of forEachLink's order, from (i, j) to (i2, j2)

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "analysis/stats.hpp"

namespace clothsim {

// What the numbers need of one spring.
struct SpringLook {
    Vector3 first;  // positions of its ends
    Vector3 second;
    float restLength;
    float stiffness;
};

namespace grid_stats {

inline bool finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

inline double length(Vector3 v) {
    const double x = v.x, y = v.y, z = v.z;
    return std::sqrt(x * x + y * y + z * z);
}

// L - L0: positive when stretched, negative when compressed.
inline double stretchOf(const SpringLook& s) { return length(s.first - s.second) - s.restLength; }

// Calls visit(spring, i, j, i2, j2) for every spring in the spring array's order.
template <typename Grid, typename Visit>
void forEachSpring(const Grid& grid, Visit&& visit) {
    std::size_t k = 0;
    forEachLink(grid.rows, grid.columns, [&](int i, int j, int i2, int j2, bool) {
        visit(springOf(grid, k++, i, j, i2, j2), i, j, i2, j2);
    });
}

// NaN wins over every number, so a broken cloth cannot report a tidy maximum.
template <typename Number>
Number largest(Number a, Number b) {
    return std::isnan(a) || std::isnan(b) ? std::numeric_limits<Number>::quiet_NaN() : std::max(a, b);
}

}  // namespace grid_stats

// The particles' numbers: kinetic and gravitational energy, how many are not finite, and the
// height of their centre of mass, each product and sum in double as centreOfMass takes them.
template <typename Grid>
ClothStats measureParticles(const Grid& grid) {
    using namespace grid_stats;
    ClothStats stats;
    double moment = 0.0;
    double total = 0.0;
    for (int i = 0; i < grid.rows; ++i) {
        for (int j = 0; j < grid.columns; ++j) {
            const float mass = massOf(grid, i, j);
            const Vector3 position = positionOf(grid, i, j);
            const double speed = length(velocityOf(grid, i, j));
            stats.kinetic += 0.5 * mass * speed * speed;
            stats.gravity += mass * grid.forces.gravity * position.y;
            if (!finite(position)) ++stats.nonfinite;
            moment += double{mass} * position.y;
            total += mass;
        }
    }
    stats.centreHeight = moment / total;
    return stats;
}

// Every number: the particles', then the springs' elastic energy and largest strain, summed in
// the spring array's order.
template <typename Grid>
ClothStats measureGrid(const Grid& grid) {
    using namespace grid_stats;
    ClothStats stats = measureParticles(grid);
    if (grid.rows < 1 || grid.columns < 1 || springCountFor(grid.rows, grid.columns) == 0) return stats;
    stats.maxStrain = -std::numeric_limits<double>::infinity();
    forEachSpring(grid, [&](const SpringLook& s, int, int, int, int) {
        const double stretch = stretchOf(s);
        stats.elastic += 0.5 * s.stiffness * stretch * stretch;
        stats.maxStrain = largest(stats.maxStrain, stretch / s.restLength);
    });
    return stats;
}

template <typename Grid>
void measureGridStrains(const Grid& grid, std::vector<float>& cells) {
    using namespace grid_stats;
    const int cellRows = std::max(grid.rows - 1, 0);
    const int cellColumns = std::max(grid.columns - 1, 0);
    cells.assign(static_cast<std::size_t>(cellRows) * static_cast<std::size_t>(cellColumns),
                 -std::numeric_limits<float>::infinity());
    if (cells.empty()) return;
    // A link along a grid line borders the cells on both sides of it; a diagonal lies in one cell.
    const auto cellsBeside = [](int a, int b) {
        return a == b ? std::pair{a - 1, a} : std::pair{std::min(a, b), std::min(a, b)};
    };
    forEachSpring(grid, [&](const SpringLook& s, int i, int j, int i2, int j2) {
        const auto strain = static_cast<float>(stretchOf(s) / s.restLength);
        const auto [iFirst, iLast] = cellsBeside(i, i2);
        const auto [jFirst, jLast] = cellsBeside(j, j2);
        for (int ci = std::max(iFirst, 0); ci <= std::min(iLast, cellRows - 1); ++ci) {
            for (int cj = std::max(jFirst, 0); cj <= std::min(jLast, cellColumns - 1); ++cj) {
                float& cell = cells[static_cast<std::size_t>(ci) * static_cast<std::size_t>(cellColumns) +
                                    static_cast<std::size_t>(cj)];
                cell = largest(cell, strain);
            }
        }
    });
}

}  // namespace clothsim
