#pragma once

#include <array>
#include <optional>

#include "model/vector3.hpp"
#include "session/scene_state.hpp"

namespace clothsim {

// A window position in pixels: x to the right, y down, (0, 0) the top-left corner of the window.
struct WindowPoint {
    double x = 0.0;
    double y = 0.0;
};

// What a window of `width` x `height` pixels shows: gluLookAt(eye, centre, +y) under
// gluPerspective(60 degrees, width / height, 0.1, 1000), the viewport covering the whole window.
// The maths is carried in double; it only has to agree with OpenGL to a fraction of a pixel.
class View {
public:
    View(Vector3 eye, Vector3 centre, int width, int height);
    // The view of a scene state: its eye, looking at its scene's centre.
    static View of(const SceneState& state, int width, int height);

    // Where `point` appears, or nothing when it lies behind the near plane.
    std::optional<WindowPoint> project(Vector3 point) const;
    // The point under the cursor on the plane through `through` that faces the camera, or nothing
    // when that plane lies behind the eye.
    std::optional<Vector3> onFacingPlane(WindowPoint cursor, Vector3 through) const;

    // The product of the two matrices, perspective times look-at, that takes a point to clip
    // coordinates: 16 numbers column after column, as OpenGL's uniform matrices take them.
    std::array<float, 16> clipMatrix() const;

    // A point or direction in double precision.
    struct Triple {
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
    };

private:
    Triple eye_;
    Triple forward_;  // unit vector from the eye towards the centre
    Triple side_;     // unit vector to the right on the screen
    Triple up_;       // unit vector up on the screen
    double focal_;    // 1 / tan(30 degrees): the perspective's scale at unit depth
    double aspect_;
    int width_;
    int height_;
};

// The grid index of a particle.
struct GridIndex {
    int i = 0;
    int j = 0;
    bool operator==(const GridIndex&) const = default;
};

// The particle that appears nearest to `cursor`, if one appears within `radius` pixels of it.
std::optional<GridIndex> nearestParticle(const SceneState& state, const View& view, WindowPoint cursor,
                                         double radius);

// Turns the eye around the scene's centre: `right` radians about the vertical axis through the
// centre, `up` radians towards the top (stopping short of straight above or below), at the same
// distance. The eye is stored in floats, as the camera keys store it.
void orbitEye(SceneState& state, double right, double up);
// Moves the eye towards the centre (factor < 1) or away from it (factor > 1), keeping at least
// 0.5 and at most 500 units away.
void zoomEye(SceneState& state, double factor);

}  // namespace clothsim
