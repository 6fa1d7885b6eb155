/*
 * Binds each key to a function that changes a SceneState, all in one constexpr table. applyKey
 * looks the pressed key up in that table and runs its function. keyMeanings serves the same
 * table's descriptions, so the help texts and the behaviour come from one list. Stepping keys
 * advance the scene and report the step they took. Camera and outline keys change only view fields
 * and report a step of 0.
 */
#include "session/keys.hpp"

#include <array>
#include <cstddef>
#include <utility>

namespace clothsim {

namespace {

constexpr float moveDistance = 0.1f;
constexpr double cameraStep = 0.1;  // added in double, the sum rounded to float

// Every time step a key takes passes through here, so the returned step is always the dt that
// advance() was given.
KeyResult step(SceneState& state, float dt) {
    state.advance(dt);
    return {true, dt};
}

// The corner moves before the step, so the step of moveStep already starts from the new position.
// The reported step is moveStep.
KeyResult moveCorner(SceneState& state, Vector3 displacement) {
    state.moveCorner(displacement);
    return step(state, state.stepping.moveStep);
}

// Only the view changes: the result asks for a redraw but reports no time step.
KeyResult moveEye(float& coordinate, double by) {
    coordinate = static_cast<float>(coordinate + by);
    return {true, 0.0f};
}

KeyResult outlines(SceneState& state, bool on) {
    state.wireframe = on;
    return {true, 0.0f};
}

// A key, what it does in words, and the doing of it.
struct KeyBinding {
    KeyMeaning meaning;
    // A capture-free lambda in the table converts to this plain function pointer, which keeps the
    // whole array constexpr.
    KeyResult (*apply)(SceneState& state);
};

// Order matters twice. applyKey runs the first binding whose key matches, and keyMeanings lists
// the keys in this order.
constexpr std::array bindings{
    KeyBinding{{'s', "one time step of the scene's key step"},
               [](SceneState& s) { return step(s, s.stepping.keyStep); }},
    KeyBinding{{'h', "move the corner particle (0, 0) up by 0.1, then one step of the move step"},
               [](SceneState& s) { return moveCorner(s, Vector3(0.0f, moveDistance, 0.0f)); }},
    KeyBinding{{'H', "move the corner particle down by 0.1, then one step of the move step"},
               [](SceneState& s) { return moveCorner(s, Vector3(0.0f, -moveDistance, 0.0f)); }},
    KeyBinding{{'u', "move the corner particle by +0.1 along x, then one step of the move step"},
               [](SceneState& s) { return moveCorner(s, Vector3(moveDistance, 0.0f, 0.0f)); }},
    KeyBinding{{'U', "move the corner particle by -0.1 along x, then one step of the move step"},
               [](SceneState& s) { return moveCorner(s, Vector3(-moveDistance, 0.0f, 0.0f)); }},
    KeyBinding{{'n', "move the corner particle by +0.1 along z, then one step of the move step"},
               [](SceneState& s) { return moveCorner(s, Vector3(0.0f, 0.0f, moveDistance)); }},
    KeyBinding{{'N', "move the corner particle by -0.1 along z, then one step of the move step"},
               [](SceneState& s) { return moveCorner(s, Vector3(0.0f, 0.0f, -moveDistance)); }},
    KeyBinding{{'x', "move the camera's eye by +0.1 along x"},
               [](SceneState& s) { return moveEye(s.eyeX, cameraStep); }},
    KeyBinding{{'X', "move the camera's eye by -0.1 along x"},
               [](SceneState& s) { return moveEye(s.eyeX, -cameraStep); }},
    KeyBinding{{'y', "move the camera's eye by +0.1 along y"},
               [](SceneState& s) { return moveEye(s.eyeY, cameraStep); }},
    KeyBinding{{'Y', "move the camera's eye by -0.1 along y"},
               [](SceneState& s) { return moveEye(s.eyeY, -cameraStep); }},
    KeyBinding{{'z', "move the camera's eye by +0.1 along z"},
               [](SceneState& s) { return moveEye(s.eyeZ, cameraStep); }},
    KeyBinding{{'Z', "move the camera's eye by -0.1 along z"},
               [](SceneState& s) { return moveEye(s.eyeZ, -cameraStep); }},
    KeyBinding{{'w', "draw the cells as outlines"}, [](SceneState& s) { return outlines(s, true); }},
    KeyBinding{{'W', "draw the cells filled"}, [](SceneState& s) { return outlines(s, false); }},
};

// The meanings alone, as help texts read them.
template <std::size_t n>
constexpr std::array<KeyMeaning, n> meaningsOf(const std::array<KeyBinding, n>& from) {
    std::array<KeyMeaning, n> meanings{};
    for (std::size_t k = 0; k < n; ++k) meanings[k] = from[k].meaning;
    return meanings;
}
// Built at compile time, so keyMeanings hands out a span over static storage and copies nothing
// per call.
constexpr std::array meanings = meaningsOf(bindings);

}  // namespace

std::span<const KeyMeaning> keyMeanings() { return meanings; }

// The first binding whose key equals the byte wins, and no key is bound twice. An unbound key
// returns a default KeyResult: no redraw and a step of 0.
KeyResult applyKey(SceneState& state, unsigned char key) {
    for (const KeyBinding& binding : bindings) {
        if (static_cast<unsigned char>(binding.meaning.key) == key) return binding.apply(state);
    }
    return {};
}

}  // namespace clothsim
