#include "stats.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace clothsim {

namespace {

constexpr double g = 9.81;

bool finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

double length(Vector3 v) {
    const double x = v.x, y = v.y, z = v.z;
    return std::sqrt(x * x + y * y + z * z);
}

}  // namespace

ClothStats measure(const Cloth& cloth) {
    ClothStats stats;
    for (const auto& row : cloth.particles) {
        for (const Particle& p : row) {
            const double speed = length(p.velocity);
            stats.kinetic += 0.5 * p.mass * speed * speed;
            stats.gravity += p.mass * g * p.position.y;
            if (!finite(p.position)) ++stats.nonfinite;
        }
    }
    if (cloth.springs.empty()) return stats;
    stats.maxStrain = -std::numeric_limits<double>::infinity();
    for (const Spring& s : cloth.springs) {
        const double stretch = length(s.first->position - s.second->position) - s.restLength;
        stats.elastic += 0.5 * s.stiffness * stretch * stretch;
        const double strain = stretch / s.restLength;
        // NaN wins over every number, so a broken cloth cannot report a tidy maximum.
        stats.maxStrain = std::isnan(stats.maxStrain) || std::isnan(strain)
                              ? std::numeric_limits<double>::quiet_NaN()
                              : std::max(stats.maxStrain, strain);
    }
    return stats;
}

}  // namespace clothsim
