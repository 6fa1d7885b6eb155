#include "stats.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace clothsim {

namespace {

bool finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

double length(Vector3 v) {
    const double x = v.x, y = v.y, z = v.z;
    return std::sqrt(x * x + y * y + z * z);
}

// L - L0: positive when stretched, negative when compressed.
double stretchOf(const Spring& s) { return length(s.first->position - s.second->position) - s.restLength; }

// NaN wins over every number, so a broken cloth cannot report a tidy maximum.
template <typename Number>
Number largest(Number a, Number b) {
    return std::isnan(a) || std::isnan(b) ? std::numeric_limits<Number>::quiet_NaN() : std::max(a, b);
}

}  // namespace

ClothStats measure(const Cloth& cloth) {
    ClothStats stats;
    for (const auto& row : cloth.particles) {
        for (const Particle& p : row) {
            const double speed = length(p.velocity);
            stats.kinetic += 0.5 * p.mass * speed * speed;
            stats.gravity += p.mass * cloth.forces.gravity * p.position.y;
            if (!finite(p.position)) ++stats.nonfinite;
        }
    }
    if (cloth.springs.empty()) return stats;
    stats.maxStrain = -std::numeric_limits<double>::infinity();
    for (const Spring& s : cloth.springs) {
        const double stretch = stretchOf(s);
        stats.elastic += 0.5 * s.stiffness * stretch * stretch;
        stats.maxStrain = largest(stats.maxStrain, stretch / s.restLength);
    }
    return stats;
}

void measureCellStrains(const Cloth& cloth, std::vector<float>& cells) {
    const int cellRows = std::max(cloth.rows - 1, 0);
    const int cellColumns = std::max(cloth.columns - 1, 0);
    cells.assign(static_cast<size_t>(cellRows) * static_cast<size_t>(cellColumns),
                 -std::numeric_limits<float>::infinity());
    if (cells.empty()) return;
    // A link along a grid line borders the cells on both sides of it; a diagonal lies in one cell.
    const auto cellsBeside = [](int a, int b) {
        return a == b ? std::pair{a - 1, a} : std::pair{std::min(a, b), std::min(a, b)};
    };
    size_t k = 0;
    forEachLink(cloth.rows, cloth.columns, [&](int i, int j, int i2, int j2, bool /*diagonal*/) {
        const Spring& s = cloth.springs[k++];
        const auto strain = static_cast<float>(stretchOf(s) / s.restLength);
        const auto [iFirst, iLast] = cellsBeside(i, i2);
        const auto [jFirst, jLast] = cellsBeside(j, j2);
        for (int ci = std::max(iFirst, 0); ci <= std::min(iLast, cellRows - 1); ++ci) {
            for (int cj = std::max(jFirst, 0); cj <= std::min(jLast, cellColumns - 1); ++cj) {
                float& cell = cells[static_cast<size_t>(ci) * static_cast<size_t>(cellColumns) +
                                    static_cast<size_t>(cj)];
                cell = largest(cell, strain);
            }
        }
    });
}

}  // namespace clothsim
