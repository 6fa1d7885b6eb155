/*
 * Gives the shared grid measures this cloth's particles and springs through small accessors, and
 * sums the centre of mass directly, every product and sum taken in double.
 */
#include "analysis/stats.hpp"

#include "analysis/grid_stats.hpp"

namespace clothsim {

// The cloth as measureGrid reads it (found by argument-dependent lookup, so not in an unnamed
// namespace, and static: no other file needs them).
static const Particle& particleOf(const Cloth& cloth, int i, int j) { return cloth.particles[i][j]; }
static float massOf(const Cloth& cloth, int i, int j) { return particleOf(cloth, i, j).mass; }
static Vector3 velocityOf(const Cloth& cloth, int i, int j) { return particleOf(cloth, i, j).velocity; }
static Vector3 positionOf(const Cloth& cloth, int i, int j) { return particleOf(cloth, i, j).position; }
// A spring's look comes from its two particles' positions, its rest length and its stiffness; the
// grid indices passed beside k are not read.
static SpringLook springOf(const Cloth& cloth, std::size_t k, int, int, int, int) {
    const Spring& s = cloth.springs[k];
    return {s.first->position, s.second->position, s.restLength, s.stiffness};
}

ClothStats measure(const Cloth& cloth) { return measureGrid(cloth); }

Point3 centreOfMass(const Cloth& cloth) {
    Point3 moments;
    double mass = 0.0;
    for (const auto& row : cloth.particles) {
        for (const Particle& p : row) {
            // The float mass is widened first, so each product m x is formed in double.
            const double m = p.mass;
            moments.x += m * p.position.x;
            moments.y += m * p.position.y;
            moments.z += m * p.position.z;
            mass += m;
        }
    }
    // A cloth without mass divides 0 by 0 here and gives NaN in every coordinate.
    return {moments.x / mass, moments.y / mass, moments.z / mass};
}

void measureCellStrains(const Cloth& cloth, std::vector<float>& cells) { measureGridStrains(cloth, cells); }

}  // namespace clothsim
