#include "fast/fast_cloth.hpp"

#include "model/random.hpp"

namespace clothsim {

void FastCloth::load(const Cloth& cloth) {
    const bool resized = cloth.rows != rows || cloth.columns != columns || mass.empty();
    width = cloth.width;
    depth = cloth.depth;
    height = cloth.height;
    rows = cloth.rows;
    columns = cloth.columns;
    forces = cloth.forces;
    springs = cloth.springConstants;
    obstacles = cloth.obstacles;
    spacing = cloth.spacing;
    random = cloth.random;
    const std::size_t n = size();
    if (resized) {
        mass = std::vector<float>(n);
        pinned = std::vector<std::int32_t>(n);
        inverseMass = std::vector<float>(n);
        for (Field3* f :
             {&position, &velocity, &acceleration, &force, &delta, &dragDirection, &wind, &windForce}) {
            f->assign(n);
        }
        for (auto& r : restLength) r = std::vector<float>(n);
    }
    std::size_t k = 0;
    for (const auto& row : cloth.particles) {
        for (const Particle& p : row) {
            mass[k] = p.mass;
            pinned[k] = p.pinned ? 1 : 0;
            inverseMass[k] = p.pinned ? 0.0f : p.inverseMass;
            position.set(k, p.position);
            velocity.set(k, p.velocity);
            acceleration.set(k, p.acceleration);
            force.set(k, p.force);
            delta.set(k, p.delta);
            dragDirection.set(k, p.dragDirection);
            wind.set(k, p.wind);
            windForce.set(k, cloth.windForces[k]);
            ++k;
        }
    }
    std::size_t s = 0;
    forEachLink(rows, columns, [&](int i, int j, int i2, int j2, bool) {
        const std::size_t from =
            static_cast<std::size_t>(i) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(j);
        restLength[directionOf(i, j, i2, j2)][from] = cloth.springs[s++].restLength;
    });
}

void FastCloth::store(Cloth& cloth) const {
    std::size_t k = 0;
    for (auto& row : cloth.particles) {
        for (Particle& p : row) {
            p.position = position.at(k);
            p.velocity = velocity.at(k);
            p.acceleration = acceleration.at(k);
            p.force = force.at(k);
            p.delta = delta.at(k);
            p.dragDirection = dragDirection.at(k);
            p.wind = wind.at(k);
            cloth.windForces[k] = windForce.at(k);
            ++k;
        }
    }
}

void FastCloth::drawWind() {
    if (forces.wind == Forces::Wind::none) return;
    for (std::size_t k = 0; k < size(); ++k) {
        Vector3 particleWind = wind.at(k);
        windForce.set(k, clothsim::drawWind(forces, particleWind, random));
        wind.set(k, particleWind);
    }
}

}  // namespace clothsim
