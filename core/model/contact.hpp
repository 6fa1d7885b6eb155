#pragma once

#include "model/vector3.hpp"

namespace clothsim {

// What the cloth can lie on: a ground plane y = groundHeight and a sphere, both fixed, both off
// unless the lab turns them on. A particle keeps `thickness` metres from either surface, and with
// selfCollision from the cloth's other particles too (model/self_collision.hpp).
struct Obstacles {
    bool ground = false;
    float groundHeight = 0.0f;  // m
    float sphereRadius = 0.0f;  // m; 0: no sphere
    Vector3 sphereCentre;       // m
    float friction = 0.0f;      // Coulomb's mu: sliding loses at most mu times the normal change
    float thickness = 0.0f;     // m, the least distance from a surface
    bool selfCollision = false;

    // Whether the ground or the sphere is in the cloth's way.
    bool any() const { return ground || sphereRadius > 0.0f; }
    // Whether any contact is on: an obstacle, or the cloth against itself.
    bool anyContact() const { return any() || selfCollision; }
};

// The sliding part of u (its part across the unit normal n), and what is left of a sliding
// motion after friction takes `lost` from its length: nothing once lost reaches the length.
inline Vector3 slidingPart(Vector3 u, Vector3 n) { return u - n * u.dot(n); }
inline Vector3 afterFriction(Vector3 sliding, float lost) {
    const float speed = sliding.length();
    return lost < speed ? sliding * (1.0f - lost / speed) : Vector3();
}

// Contact after a step of a method that carries velocities, for one free particle: where it is
// closer than `thickness` to the ground and then to the sphere, it is moved out along the
// surface's normal n to that distance; touching (at the thickness or closer), a velocity into the
// surface (v . n < 0) loses its normal part, and friction then takes at most mu times that normal
// change, mu |v . n|, from the sliding speed (Coulomb's cone, as Bridson, Fedkiw and Anderson 2002
// apply it to cloth). A particle at the sphere's centre has no normal and goes out along +y.
// Returns whether the particle touched either surface.
bool resolveContact(const Obstacles& obstacles, Vector3& position, Vector3& velocity);

// The same for a method that takes the velocity from the change of position (XPBD): `moved` is
// the particle's change of position in the step so far, x - x_n, and the velocity will be
// moved / h. The particle is moved out all the same, but `moved` takes only as much of the
// push-out as stops the motion into the surface (its normal part rises to at most 0, or stays
// where it is if it was already outward): a push-out is no bounce. Friction takes at most mu times
// that normal change from the sliding part of `moved`, and from the position with it.
void resolveContactMoved(const Obstacles& obstacles, Vector3& position, Vector3& moved);

}  // namespace clothsim
