#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/cloth.hpp"
#include "model/scene.hpp"

namespace clothsim {

// Three coordinates of one quantity, each in its own array over the particles in grid order
// (particle (i, j) at i * columns + j), so that a row of particles is three runs of floats that a
// vector unit reads four, eight or sixteen at a time.
struct Field3 {
    std::vector<float> x;
    std::vector<float> y;
    std::vector<float> z;

    // n zeros each, in new arrays: the old ones' memory is given back.
    void assign(std::size_t n) {
        x = std::vector<float>(n);
        y = std::vector<float>(n);
        z = std::vector<float>(n);
    }
    Vector3 at(std::size_t k) const { return {x[k], y[k], z[k]}; }
    void set(std::size_t k, Vector3 v) {
        x[k] = v.x;
        y[k] = v.y;
        z[k] = v.z;
    }
};

// The cloth as structure-of-arrays, for the fast step: every field of every particle that a step
// reads or writes, and each spring's rest length by the particle it starts at and its direction.
// The stiffness and damping are the same for every spring of a kind, as Cloth::setSpringConstants
// makes them. load() copies a cloth in, store() writes back what steps change; between the two,
// the fast step computes exactly the floats the reference step computes on the cloth (NaN aside:
// which NaN an operation on two of them passes on is the compiler's choice, in either step).
struct FastCloth {
    int width = 0;  // the cloth's grid arguments, as the cloth has them
    int depth = 0;
    float height = 0.0f;
    int rows = 0;
    int columns = 0;
    Forces forces;
    SpringConstants springs;
    float massFactor = 0.0f;  // of every mass, as last set
    Obstacles obstacles;
    float spacing = 0.0f;           // the cloth's, for self-collision's grid neighbours
    GlibcRandom* random = nullptr;  // the cloth's, for the wind
    std::vector<float> mass;
    std::vector<std::int32_t> pinned;  // 1 for a pinned particle, else 0
    std::vector<float> inverseMass;    // Particle::inverseMass, 0 for a pinned particle (XPBD's weight)
    Field3 position;
    Field3 velocity;
    Field3 acceleration;
    Field3 force;
    Field3 delta;
    Field3 dragDirection;
    Field3 wind;
    Field3 windForce;
    // restLength[d][k]: the spring of direction d from particle k; 0 where there is none.
    std::array<std::vector<float>, springDirections> restLength;

    std::size_t size() const { return static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns); }
    // Particle (i, j)'s place in the arrays.
    std::size_t placeOf(int i, int j) const {
        return static_cast<std::size_t>(i) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(j);
    }

    // The scene's cloth at rest, as scene.makeCloth(random) builds it to the last bit and with the
    // same draws, without the cloth.
    static FastCloth of(const Scene& scene, GlibcRandom* random = nullptr);
    // The cloth that this copy is: load(toCloth()) gives back the same floats.
    Cloth toCloth() const;
    // Every mass (and its inverse) from this factor, as Cloth::setMassFactor makes them.
    void setMassFactor(float factor);

    // Takes everything from the cloth; allocates only when the grid's size changed, and then gives
    // the old arrays' memory back.
    void load(const Cloth& cloth);
    // Writes back into the cloth (of the same grid) every field that a step changes: positions,
    // velocities, accelerations, forces, deltas, drag directions, the wind and the drawn wind.
    void store(Cloth& cloth) const;
    // The random part of a step, as Cloth::drawWind draws it: in particle order, serially.
    void drawWind();
};

}  // namespace clothsim
