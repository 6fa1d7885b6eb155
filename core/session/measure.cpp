#include "session/measure.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

#include "analysis/grid_stats.hpp"

namespace clothsim {

// The fast copy as measureGrid reads it (found by argument-dependent lookup; static: no other
// file needs them).
static float massOf(const FastCloth& cloth, int i, int j) { return cloth.mass[cloth.placeOf(i, j)]; }
static Vector3 velocityOf(const FastCloth& cloth, int i, int j) {
    return cloth.velocity.at(cloth.placeOf(i, j));
}
static Vector3 positionOf(const FastCloth& cloth, int i, int j) {
    return cloth.position.at(cloth.placeOf(i, j));
}
static SpringLook springOf(const FastCloth& cloth, std::size_t, int i, int j, int i2, int j2) {
    const SpringDirection d = directionOf(i, j, i2, j2);
    const bool diagonal = d == SpringDirection::diagonal || d == antidiagonal;
    return {positionOf(cloth, i, j), positionOf(cloth, i2, j2), cloth.restLength[d][cloth.placeOf(i, j)],
            diagonal ? cloth.springs.diagonalStiffness : cloth.springs.axisStiffness};
}

namespace {

// Springs of a row whose numbers are worked out together, before they are added up in order.
constexpr int springsAtOnce = 64;

// The elastic energy 0.5 k s^2 and the strain s / L0 of the springs of one direction from
// particles first..last - 1 of the row starting at `row`, whose other ends lie `step` particles on,
// each in double as grid_stats forms them (the stretch s: the ends' difference in float, its
// length in double, less the rest length L0). Each spring's on its own, so the loop becomes vector
// code; the same operations give the same bits.
void springNumbers(const FastCloth& cloth, SpringDirection d, std::size_t row, std::ptrdiff_t step, int first,
                   int last, double* energy, double* strain) {
    const float* x = cloth.position.x.data();
    const float* y = cloth.position.y.data();
    const float* z = cloth.position.z.data();
    const float* rest = cloth.restLength[d].data();
    const bool diagonal = d == SpringDirection::diagonal || d == antidiagonal;
    const double halfStiffness =
        0.5 * (diagonal ? cloth.springs.diagonalStiffness : cloth.springs.axisStiffness);
    for (int j = first; j < last; ++j) {
        const std::size_t k = row + static_cast<std::size_t>(j);
        const auto o = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(k) + step);
        const double dx = x[k] - x[o];
        const double dy = y[k] - y[o];
        const double dz = z[k] - z[o];
        const double stretch = std::sqrt(dx * dx + dy * dy + dz * dz) - rest[k];
        energy[j - first] = halfStiffness * stretch * stretch;
        strain[j - first] = stretch / rest[k];
    }
}

}  // namespace

// measureGrid's numbers of the fast copy, bit for bit: the particles' sums as it forms them, then
// the springs' numbers worked out a stretch of a row at a time and added up in forEachLink's order
// (below, right, diagonal, antidiagonal of each particle), as it adds them.
ClothStats measure(const FastCloth& cloth) {
    using grid_stats::largest;
    ClothStats stats = measureParticles(cloth);
    const int rows = cloth.rows;
    const int columns = cloth.columns;
    if (rows < 1 || columns < 1 || springCountFor(rows, columns) == 0) return stats;
    stats.maxStrain = -std::numeric_limits<double>::infinity();
    const auto width = static_cast<std::ptrdiff_t>(columns);
    // Where each direction's other end lies, and which of a row's particles start one.
    const std::array<std::ptrdiff_t, springDirections> steps{width, 1, width + 1, width - 1};
    std::array<std::array<double, springsAtOnce>, springDirections> energy{};
    std::array<std::array<double, springsAtOnce>, springDirections> strain{};
    for (int i = 0; i < rows; ++i) {
        const bool below = i < rows - 1;
        const std::size_t row = static_cast<std::size_t>(i) * static_cast<std::size_t>(columns);
        for (int start = 0; start < columns; start += springsAtOnce) {
            const int end = std::min(start + springsAtOnce, columns);
            // The springs that exist: down and the diagonals only above the last row, right and
            // diagonal not from the last column, antidiagonal not from the first.
            const std::array<std::array<int, 2>, springDirections> span{{
                {start, below ? end : start},
                {start, std::min(end, columns - 1)},
                {start, below ? std::min(end, columns - 1) : start},
                {std::max(start, 1), below ? end : std::max(start, 1)},
            }};
            for (int d = 0; d < springDirections; ++d) {
                const auto [first, last] = span[static_cast<std::size_t>(d)];
                if (first < last) {
                    springNumbers(cloth, static_cast<SpringDirection>(d), row,
                                  steps[static_cast<std::size_t>(d)], first, last,
                                  energy[static_cast<std::size_t>(d)].data() + (first - start),
                                  strain[static_cast<std::size_t>(d)].data() + (first - start));
                }
            }
            for (int j = start; j < end; ++j) {
                const auto at = static_cast<std::size_t>(j - start);
                for (int d = 0; d < springDirections; ++d) {
                    const auto [first, last] = span[static_cast<std::size_t>(d)];
                    if (j < first || j >= last) continue;
                    stats.elastic += energy[static_cast<std::size_t>(d)][at];
                    stats.maxStrain = largest(stats.maxStrain, strain[static_cast<std::size_t>(d)][at]);
                }
            }
        }
    }
    return stats;
}

void measureCellStrains(const FastCloth& cloth, std::vector<float>& cells) {
    measureGridStrains(cloth, cells);
}

ClothStats measure(const SceneState& state) {
    return state.read([](const auto& cloth) { return measure(cloth); });
}

}  // namespace clothsim
