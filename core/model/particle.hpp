#pragma once

#include "model/vector3.hpp"

namespace clothsim {

// One point mass of the cloth. A pinned particle is never moved by the time step and never pushed
// by a spring; only the corner-move keys displace it.
struct Particle {
    float mass = 0.0f;
    float inverseMass = 0.0f;
    Vector3 position;
    Vector3 velocity;
    Vector3 acceleration;   // force / mass of the last step
    Vector3 force;          // rebuilt from scratch at every step
    Vector3 delta;          // position difference of the last spring that starts here
    Vector3 dragDirection;  // unit vector against the velocity (air drag only)
    Vector3 wind;           // per-particle wind vector (flags only)
    bool pinned = false;

    Vector3 getPosition() const { return position; }
    Vector3 getVelocity() const { return velocity; }
    Vector3 getAcceleration() const { return acceleration; }
    Vector3 getForce() const { return force; }
    Vector3 getDelta() const { return delta; }
    Vector3 getDragDirection() const { return dragDirection; }
    Vector3 getWind() const { return wind; }
};

}  // namespace clothsim
