#pragma once

#include "cloth.hpp"
#include "integrators.hpp"
#include "method.hpp"
#include "scene.hpp"

namespace clothsim {

// How the keys advance the cloth: the programs' own steps and method unless the lab changes them.
struct Stepping {
    float keyStep = 0.0f;   // seconds, of the key "s"
    float moveStep = 0.0f;  // seconds, after a corner move
    int substeps = 1;       // each step taken as this many equal steps
    Method method = Method::symplecticEuler;
};

// What a program shows: its cloth, the camera's eye point and the drawing mode, and how its keys
// step the cloth, with the memory of its methods.
struct SceneState {
    const Scene* scene = nullptr;  // the record; the grid in effect is the cloth's (core/resolution.hpp)
    Cloth cloth;
    Stepping stepping;
    Workspace workspace;  // sized for the cloth; a front end that rebuilds the cloth prepares it
    float eyeX = 0.0f;
    float eyeY = 0.0f;
    float eyeZ = 0.0f;
    bool wireframe = false;

    SceneState() = default;
    // The start of a program: the scene's cloth at rest, the eye at its start, cells filled.
    explicit SceneState(const Scene& s)
        : scene(&s),
          cloth(s.makeCloth()),
          stepping{s.keyStep, s.moveStep},
          workspace(cloth),
          eyeX(s.eyeStart.x),
          eyeY(s.eyeStart.y),
          eyeZ(s.eyeStart.z) {}
};

struct KeyResult {
    bool redraw = false;  // false only for keys that are not bound
    float step = 0.0f;    // the time step taken, in seconds; 0 when the key took none
};

// Applies one key press exactly as the programs do: "h" "H" "u" "U" "n" "N" move particle (0, 0)
// by 0.1 along y, x or z (pinned or not) and step with the move time step; "s" steps with the
// scene's key step; "w" and "W" switch to outlines and back; "x" "X" "y" "Y" "z" "Z" move the eye
// by 0.1. Every other key is ignored. Each step is advance() with the stepping's method and
// sub-steps.
KeyResult applyKey(SceneState& state, unsigned char key);

}  // namespace clothsim
