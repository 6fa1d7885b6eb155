#include "model/contact.hpp"

#include <algorithm>

namespace clothsim {

namespace {

// Where a particle closer than the thickness to a surface goes, the surface's outward unit normal
// there, and how far the particle moves along it (m).
struct Touch {
    Vector3 target;
    Vector3 normal;
    float depth;
};

// A particle touches a surface at the thickness or closer: one below it moves out, and one just
// at it (where explicit Euler leaves a particle that rests, its velocity a step behind its
// position) loses its velocity into the surface all the same.

// The ground: every particle below y = groundHeight + thickness goes up to it.
bool touchesGround(const Obstacles& o, Vector3 x, Touch& touch) {
    if (!o.ground) return false;
    const float level = o.groundHeight + o.thickness;
    if (!(x.y <= level)) return false;  // NaN does not touch
    touch = {Vector3(x.x, level, x.z), Vector3(0.0f, 1.0f, 0.0f), level - x.y};
    return true;
}

// The sphere: every particle nearer its centre c than R + thickness goes out along
// n = (x - c)/|x - c| to c + n (R + thickness); at the centre itself, along +y.
bool touchesSphere(const Obstacles& o, Vector3 x, Touch& touch) {
    if (!(o.sphereRadius > 0.0f)) return false;
    const float reach = o.sphereRadius + o.thickness;
    const Vector3 d = x - o.sphereCentre;
    const float distance = d.length();
    if (!(distance <= reach)) return false;
    const Vector3 n = distance > 0.0f ? d / distance : Vector3(0.0f, 1.0f, 0.0f);
    touch = {o.sphereCentre + n * reach, n, reach - distance};
    return true;
}

void respond(const Obstacles& o, const Touch& touch, Vector3& position, Vector3& velocity) {
    position = touch.target;
    const float normal = velocity.dot(touch.normal);
    if (!(normal < 0.0f)) return;  // leaving the surface, or sliding along it: free
    // The normal change is -normal; friction takes at most mu times it from the sliding speed.
    velocity = afterFriction(slidingPart(velocity, touch.normal), o.friction * -normal);
}

void respondMoved(const Obstacles& o, const Touch& touch, Vector3& position, Vector3& moved) {
    position = touch.target;
    // The motion along the normal rises by the push-out, but not above 0 (or above where it was,
    // if it was already outward): what the velocity takes of the push-out only stops it.
    const float along = moved.dot(touch.normal);
    const float kept = std::min(along + touch.depth, std::max(along, 0.0f));
    const float change = kept - along;
    moved += touch.normal * change;
    // Friction: the sliding motion loses at most mu times the normal change, the position with it.
    const Vector3 sliding = slidingPart(moved, touch.normal);
    const Vector3 lost = sliding - afterFriction(sliding, o.friction * change);
    moved = moved - lost;
    position = position - lost;
}

}  // namespace

bool resolveContact(const Obstacles& obstacles, Vector3& position, Vector3& velocity) {
    bool touched = false;
    Touch touch{};
    if (touchesGround(obstacles, position, touch)) {
        respond(obstacles, touch, position, velocity);
        touched = true;
    }
    if (touchesSphere(obstacles, position, touch)) {
        respond(obstacles, touch, position, velocity);
        touched = true;
    }
    return touched;
}

void resolveContactMoved(const Obstacles& obstacles, Vector3& position, Vector3& moved) {
    Touch touch{};
    if (touchesGround(obstacles, position, touch)) respondMoved(obstacles, touch, position, moved);
    if (touchesSphere(obstacles, position, touch)) respondMoved(obstacles, touch, position, moved);
}

}  // namespace clothsim
