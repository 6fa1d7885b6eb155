#pragma once

#include "cloth.hpp"
#include "scene.hpp"

namespace clothsim {

// What a program shows: its cloth, the camera's eye point and the drawing mode.
struct SceneState {
    const Scene* scene = nullptr;
    Cloth cloth;
    float eyeX = 0.0f;
    float eyeY = 0.0f;
    float eyeZ = 0.0f;
    bool wireframe = false;

    SceneState() = default;
    // The start of a program: the scene's cloth at rest, the eye at its start, cells filled.
    explicit SceneState(const Scene& s)
        : scene(&s), cloth(s.makeCloth()), eyeX(s.eyeStart.x), eyeY(s.eyeStart.y), eyeZ(s.eyeStart.z) {}
};

struct KeyResult {
    bool redraw = false;  // false only for keys that are not bound
    float step = 0.0f;    // the time step taken, in seconds; 0 when the key took none
};

// Applies one key press exactly as the programs do: "h" "H" "u" "U" "n" "N" move particle (0, 0)
// by 0.1 along y, x or z (pinned or not) and step with the move time step; "s" steps with the
// scene's key step; "w" and "W" switch to outlines and back; "x" "X" "y" "Y" "z" "Z" move the eye
// by 0.1. Every other key is ignored.
KeyResult applyKey(SceneState& state, unsigned char key);

}  // namespace clothsim
