#pragma once

#include "model/particle.hpp"

namespace clothsim {

// A damped spring between two particles it does not own.
struct Spring {
    Particle* first = nullptr;
    Particle* second = nullptr;
    float restLength = 1.0f;
    float stiffness = 0.0f;  // force per unit of stretch
    float damping = 0.0f;    // force per unit of relative speed along the spring

    Spring() = default;
    // The rest length is the ends' distance at this moment (1 when an end is missing), so a spring
    // built on the start pose starts at rest.
    Spring(Particle* first_, Particle* second_, float stiffness_, float damping_);

    float getDamping() const { return damping; }
};

}  // namespace clothsim
