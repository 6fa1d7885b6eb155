/*
 * Converts a cloth between the Cloth of particle structs and FastCloth's arrays, and builds the
 * arrays straight from a scene. Particles are flattened row by row with one running index k. Rest
 * lengths are matched to springs by forEachLink's order of links, which is also the order toCloth
 * pushes springs in. load and store move the changing fields each way, and drawWind advances the
 * shared random generator one particle at a time in k's order.
 */
#include "fast/fast_cloth.hpp"

#include "model/random.hpp"

namespace clothsim {

namespace {

// Every array of the cloth n zeros long, new: the old ones' memory is given back.
void allocate(FastCloth& c, std::size_t n) {
    c.mass = std::vector<float>(n);
    c.pinned = std::vector<std::int32_t>(n);
    c.inverseMass = std::vector<float>(n);
    for (Field3* f : {&c.position, &c.velocity, &c.acceleration, &c.force, &c.delta, &c.dragDirection,
                      &c.wind, &c.windForce}) {
        f->assign(n);
    }
    // Each direction gets n entries, and entries where no spring starts stay 0 because forEachLink
    // never writes them.
    for (auto& r : c.restLength) r = std::vector<float>(n);
}

}  // namespace

void FastCloth::load(const Cloth& cloth) {
    // A default FastCloth has an empty mass array, so the first load always allocates even when
    // the row and column counts match.
    const bool resized = cloth.rows != rows || cloth.columns != columns || mass.empty();
    width = cloth.width;
    depth = cloth.depth;
    height = cloth.height;
    rows = cloth.rows;
    columns = cloth.columns;
    forces = cloth.forces;
    springs = cloth.springConstants;
    massFactor = cloth.massFactor;
    obstacles = cloth.obstacles;
    spacing = cloth.spacing;
    random = cloth.random;
    const std::size_t n = size();
    // Without a resize, every particle entry and every existing spring's rest length below is
    // overwritten, and the spring-less zeros stay, since the grid is the same.
    if (resized) allocate(*this, n);
    std::size_t k = 0;
    for (const auto& row : cloth.particles) {
        for (const Particle& p : row) {
            mass[k] = p.mass;
            pinned[k] = p.pinned ? 1 : 0;
            // A pinned particle's weight is 0 whatever the cloth stores, so toCloth's 1/mass for
            // it reads back as 0.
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
    // cloth.springs is read in forEachLink's order, so it must have been built in that order.
    forEachLink(rows, columns, [&](int i, int j, int i2, int j2, bool) {
        restLength[directionOf(i, j, i2, j2)][placeOf(i, j)] = cloth.springs[s++].restLength;
    });
}

FastCloth FastCloth::of(const Scene& scene, GlibcRandom* random) {
    checkGrid(scene.rows, scene.columns, scene.springCount);
    FastCloth fast;
    fast.width = scene.width;
    fast.depth = scene.depth;
    fast.height = scene.height;
    fast.rows = scene.rows;
    fast.columns = scene.columns;
    const ClothParameters& parameters = scene.parameters;
    fast.forces = Forces::of(parameters.extraForce);
    fast.springs = parameters.springs;
    fast.obstacles = parameters.obstacles;
    fast.spacing = parameters.setup.spacing;
    fast.random = random;
    allocate(fast, fast.size());
    fast.setMassFactor(parameters.setup.massFactor);
    const StartPose pose(parameters.setup, scene.height, fast.rows, fast.columns);
    std::size_t k = 0;
    for (int i = 0; i < fast.rows; ++i) {
        for (int j = 0; j < fast.columns; ++j, ++k) {
            // Draws from random are taken in row-major order, so reordering these loops would give
            // particles different draws.
            const StartPose::Start start = pose.at(i, j, random);
            fast.position.set(k, start.position);
            fast.wind.set(k, start.wind);
            fast.pinned[k] = start.pinned ? 1 : 0;
            if (start.pinned) fast.inverseMass[k] = 0.0f;
        }
    }
    // Each spring's rest length is its length in the start pose, as a spring takes it.
    forEachLink(fast.rows, fast.columns, [&](int i, int j, int i2, int j2, bool) {
        const std::size_t from = fast.placeOf(i, j);
        fast.restLength[directionOf(i, j, i2, j2)][from] =
            (fast.position.at(from) - fast.position.at(fast.placeOf(i2, j2))).length();
    });
    return fast;
}

void FastCloth::setMassFactor(float factor) {
    massFactor = factor;
    std::size_t k = 0;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j, ++k) {
            mass[k] = massOf(i, j, rows, columns, factor);
            // Reading pinned here keeps a pinned particle's weight at 0 when the factor changes
            // later.
            inverseMass[k] = pinned[k] != 0 ? 0.0f : 1.0f / mass[k];
        }
    }
}

Cloth FastCloth::toCloth() const {
    Cloth cloth;
    cloth.width = width;
    cloth.depth = depth;
    cloth.rows = rows;
    cloth.columns = columns;
    cloth.springCount = springCountFor(rows, columns);
    cloth.height = height;
    cloth.forces = forces;
    cloth.massFactor = massFactor;
    cloth.spacing = spacing;
    cloth.obstacles = obstacles;
    cloth.random = random;
    // The wind forces start at zero, and store fills them.
    cloth.windForces.assign(size(), Vector3());
    cloth.particles.reserve(static_cast<std::size_t>(rows));
    std::size_t k = 0;
    for (int i = 0; i < rows; ++i) {
        cloth.particles.emplace_back(static_cast<std::size_t>(columns));
        for (Particle& p : cloth.particles.back()) {
            p.mass = mass[k];
            // Pinned particles also get 1/mass here, and load turns that back into 0.
            p.inverseMass = 1.0f / mass[k];
            p.pinned = pinned[k] != 0;
            ++k;
        }
    }
    cloth.springs.reserve(static_cast<std::size_t>(cloth.springCount));
    // The springs are built after every row exists, so the particle pointers they take refer to
    // finished rows.
    forEachLink(rows, columns, [&](int i, int j, int i2, int j2, bool) {
        Spring spring(&cloth.particles[i][j], &cloth.particles[i2][j2], 0.0f, 0.0f);
        spring.restLength = restLength[directionOf(i, j, i2, j2)][placeOf(i, j)];
        cloth.springs.push_back(spring);
    });
    // The springs were made with zero constants, and this sets the stiffness and damping of each
    // kind.
    cloth.setSpringConstants(springs);
    store(cloth);
    return cloth;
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
    // With no wind, windForce keeps its previous values and random is not advanced.
    if (forces.wind == Forces::Wind::none) return;
    for (std::size_t k = 0; k < size(); ++k) {
        // A copy of the particle's wind goes to drawWind by reference and is written back, so any
        // change drawWind makes persists into the next draw.
        Vector3 particleWind = wind.at(k);
        windForce.set(k, clothsim::drawWind(forces, particleWind, random));
        wind.set(k, particleWind);
    }
}

}  // namespace clothsim
