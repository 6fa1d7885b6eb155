/*
 * Measures a cloth's energies, largest strain and per-cell strains in either of its two forms: the
 * particle grid with its spring array (Cloth) and the structure-of-arrays form (FastCloth).
 * Overloaded accessors (massOf, positionOf, velocityOf, springOf) give both forms the same shape,
 * so the templates measureAny and measureCellStrainsAny are written once. forEachSpring walks the
 * grid's links through forEachLink; a running count indexes the Cloth's spring array, while the
 * FastCloth looks up a link's rest length by its direction and first particle. The public
 * functions at the end only pick the form.
 */
#include "stats.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace clothsim {

namespace {

bool finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The floats are widened to double before squaring, so a component near 1e20, whose square is
// beyond float range, still gives a finite length.
double length(Vector3 v) {
    const double x = v.x, y = v.y, z = v.z;
    return std::sqrt(x * x + y * y + z * z);
}

// What the numbers need of one spring.
struct SpringLook {
    Vector3 first;  // positions of its ends
    Vector3 second;
    float restLength;
    float stiffness;
};

// L - L0: positive when stretched, negative when compressed.
double stretchOf(const SpringLook& s) { return length(s.first - s.second) - s.restLength; }

// The particles and springs of either form of the cloth, in grid and spring-array order.
const Particle& particleOf(const Cloth& cloth, int i, int j) { return cloth.particles[i][j]; }
float massOf(const Cloth& cloth, int i, int j) { return particleOf(cloth, i, j).mass; }
Vector3 velocityOf(const Cloth& cloth, int i, int j) { return particleOf(cloth, i, j).velocity; }
Vector3 positionOf(const Cloth& cloth, int i, int j) { return particleOf(cloth, i, j).position; }
SpringLook springOf(const Cloth& cloth, std::size_t k, int, int, int, int) {
    const Spring& s = cloth.springs[k];
    return {s.first->position, s.second->position, s.restLength, s.stiffness};
}

// Row-major place, with sizes widened before multiplying so large grids cannot overflow an int:
// with 5 columns, (2, 3) is 2 * 5 + 3 = 13.
std::size_t placeOf(const FastCloth& cloth, int i, int j) {
    return static_cast<std::size_t>(i) * static_cast<std::size_t>(cloth.columns) +
           static_cast<std::size_t>(j);
}
float massOf(const FastCloth& cloth, int i, int j) { return cloth.mass[placeOf(cloth, i, j)]; }
Vector3 velocityOf(const FastCloth& cloth, int i, int j) { return cloth.velocity.at(placeOf(cloth, i, j)); }
Vector3 positionOf(const FastCloth& cloth, int i, int j) { return cloth.position.at(placeOf(cloth, i, j)); }
// The spring index is ignored here; stiffness comes from the link's kind, diagonal or along an
// axis, and the rest length from its direction at its first particle.
SpringLook springOf(const FastCloth& cloth, std::size_t, int i, int j, int i2, int j2) {
    const SpringDirection d = directionOf(i, j, i2, j2);
    const bool diagonal = d == SpringDirection::diagonal || d == antidiagonal;
    return {positionOf(cloth, i, j), positionOf(cloth, i2, j2), cloth.restLength[d][placeOf(cloth, i, j)],
            diagonal ? cloth.springs.diagonalStiffness : cloth.springs.axisStiffness};
}

// Calls visit(spring) for every spring in the spring array's order.
template <typename AnyCloth, typename Visit>
void forEachSpring(const AnyCloth& cloth, Visit&& visit) {
    // k counts the links in visit order, which the Cloth overload of springOf uses as its
    // spring-array index.
    std::size_t k = 0;
    forEachLink(cloth.rows, cloth.columns, [&](int i, int j, int i2, int j2, bool) {
        visit(springOf(cloth, k++, i, j, i2, j2), i, j, i2, j2);
    });
}

// NaN wins over every number, so a broken cloth cannot report a tidy maximum.
template <typename Number>
Number largest(Number a, Number b) {
    // std::max(0.2, NaN) returns 0.2 because every comparison with NaN is false, so the NaN check
    // has to come first.
    return std::isnan(a) || std::isnan(b) ? std::numeric_limits<Number>::quiet_NaN() : std::max(a, b);
}

template <typename AnyCloth>
ClothStats measureAny(const AnyCloth& cloth) {
    ClothStats stats;
    for (int i = 0; i < cloth.rows; ++i) {
        for (int j = 0; j < cloth.columns; ++j) {
            const float mass = massOf(cloth, i, j);
            const Vector3 position = positionOf(cloth, i, j);
            const double speed = length(velocityOf(cloth, i, j));
            stats.kinetic += 0.5 * mass * speed * speed;
            stats.gravity += mass * cloth.forces.gravity * position.y;
            // One count per particle, however many of its coordinates are not finite.
            if (!finite(position)) ++stats.nonfinite;
        }
    }
    // No springs: maxStrain keeps its 0, as ClothStats promises.
    if (cloth.rows < 1 || cloth.columns < 1 || springCountFor(cloth.rows, cloth.columns) == 0) return stats;
    // Starting at minus infinity lets the first strain win even when every spring is compressed
    // and all strains are negative.
    stats.maxStrain = -std::numeric_limits<double>::infinity();
    forEachSpring(cloth, [&](const SpringLook& s, int, int, int, int) {
        const double stretch = stretchOf(s);
        stats.elastic += 0.5 * s.stiffness * stretch * stretch;
        // Strain is relative: rest length 0.1 stretched to 0.12 gives 0.2.
        stats.maxStrain = largest(stats.maxStrain, stretch / s.restLength);
    });
    return stats;
}

template <typename AnyCloth>
void measureCellStrainsAny(const AnyCloth& cloth, std::vector<float>& cells) {
    // An r x c grid has (r - 1) x (c - 1) cells; a single row gives none, and the max keeps an
    // empty grid from giving a negative count.
    const int cellRows = std::max(cloth.rows - 1, 0);
    const int cellColumns = std::max(cloth.columns - 1, 0);
    cells.assign(static_cast<size_t>(cellRows) * static_cast<size_t>(cellColumns),
                 -std::numeric_limits<float>::infinity());
    if (cells.empty()) return;
    // A link along a grid line borders the cells on both sides of it; a diagonal lies in one cell.
    const auto cellsBeside = [](int a, int b) {
        // Horizontal link (3,1)-(3,2): rows 2..3, columns 1..1, the cells above and below it.
        // Diagonal (3,1)-(4,2), or antidiagonal (3,2)-(4,1): the mins give cell (3,1) only.
        return a == b ? std::pair{a - 1, a} : std::pair{std::min(a, b), std::min(a, b)};
    };
    forEachSpring(cloth, [&](const SpringLook& s, int i, int j, int i2, int j2) {
        const auto strain = static_cast<float>(stretchOf(s) / s.restLength);
        const auto [iFirst, iLast] = cellsBeside(i, i2);
        const auto [jFirst, jLast] = cellsBeside(j, j2);
        // Clamping drops the cells beyond the edge: a link in row 0 asks for rows -1..0 and keeps
        // row 0.
        for (int ci = std::max(iFirst, 0); ci <= std::min(iLast, cellRows - 1); ++ci) {
            for (int cj = std::max(jFirst, 0); cj <= std::min(jLast, cellColumns - 1); ++cj) {
                float& cell = cells[static_cast<size_t>(ci) * static_cast<size_t>(cellColumns) +
                                    static_cast<size_t>(cj)];
                cell = largest(cell, strain);
            }
        }
    });
}

}  // namespace

ClothStats measure(const Cloth& cloth) { return measureAny(cloth); }
ClothStats measure(const FastCloth& cloth) { return measureAny(cloth); }

void measureCellStrains(const Cloth& cloth, std::vector<float>& cells) {
    measureCellStrainsAny(cloth, cells);
}
void measureCellStrains(const FastCloth& cloth, std::vector<float>& cells) {
    measureCellStrainsAny(cloth, cells);
}

}  // namespace clothsim
