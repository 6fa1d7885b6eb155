#include "session/keys.hpp"

#include <array>
#include <utility>

namespace clothsim {

namespace {

constexpr float moveDistance = 0.1f;
constexpr double cameraStep = 0.1;  // added in double, the sum rounded to float

KeyResult step(SceneState& state, float dt) {
    state.advance(dt);
    return {true, dt};
}

KeyResult moveCorner(SceneState& state, Vector3 displacement) {
    state.moveCorner(displacement);
    return step(state, state.stepping.moveStep);
}

KeyResult moveEye(float& coordinate, double by) {
    coordinate = static_cast<float>(coordinate + by);
    return {true, 0.0f};
}

constexpr std::array meanings{
    KeyMeaning{'s', "one time step of the scene's key step"},
    KeyMeaning{'h', "move the corner particle (0, 0) up by 0.1, then one step of the move step"},
    KeyMeaning{'H', "move the corner particle down by 0.1, then one step of the move step"},
    KeyMeaning{'u', "move the corner particle by +0.1 along x, then one step of the move step"},
    KeyMeaning{'U', "move the corner particle by -0.1 along x, then one step of the move step"},
    KeyMeaning{'n', "move the corner particle by +0.1 along z, then one step of the move step"},
    KeyMeaning{'N', "move the corner particle by -0.1 along z, then one step of the move step"},
    KeyMeaning{'x', "move the camera's eye by +0.1 along x"},
    KeyMeaning{'X', "move the camera's eye by -0.1 along x"},
    KeyMeaning{'y', "move the camera's eye by +0.1 along y"},
    KeyMeaning{'Y', "move the camera's eye by -0.1 along y"},
    KeyMeaning{'z', "move the camera's eye by +0.1 along z"},
    KeyMeaning{'Z', "move the camera's eye by -0.1 along z"},
    KeyMeaning{'w', "draw the cells as outlines"},
    KeyMeaning{'W', "draw the cells filled"},
};

}  // namespace

std::span<const KeyMeaning> keyMeanings() { return meanings; }

KeyResult applyKey(SceneState& state, unsigned char key) {
    switch (key) {
        case 'h': return moveCorner(state, Vector3(0.0f, moveDistance, 0.0f));
        case 'H': return moveCorner(state, Vector3(0.0f, -moveDistance, 0.0f));
        case 'u': return moveCorner(state, Vector3(moveDistance, 0.0f, 0.0f));
        case 'U': return moveCorner(state, Vector3(-moveDistance, 0.0f, 0.0f));
        case 'n': return moveCorner(state, Vector3(0.0f, 0.0f, moveDistance));
        case 'N': return moveCorner(state, Vector3(0.0f, 0.0f, -moveDistance));
        case 's': return step(state, state.stepping.keyStep);
        case 'w': state.wireframe = true; return {true, 0.0f};
        case 'W': state.wireframe = false; return {true, 0.0f};
        case 'x': return moveEye(state.eyeX, cameraStep);
        case 'X': return moveEye(state.eyeX, -cameraStep);
        case 'y': return moveEye(state.eyeY, cameraStep);
        case 'Y': return moveEye(state.eyeY, -cameraStep);
        case 'z': return moveEye(state.eyeZ, cameraStep);
        case 'Z': return moveEye(state.eyeZ, -cameraStep);
        default: return {};
    }
}

}  // namespace clothsim
