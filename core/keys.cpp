/*
 * Turns key presses into edits of a SceneState and keeps its two copies of the cloth in step. The
 * reference Cloth and, once the fast path is on, a FastCloth copy are each marked stale by a flag.
 * clothBehind_ means the copy has newer positions, and copyBehind_ means the reference was edited.
 * cloth() and editCloth() bring the reference up to date on demand. advance() reloads the copy
 * only when it is stale, so a run of fast steps copies nothing between them.
 */
#include "keys.hpp"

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
    // Every corner move is followed by a step of moveStep seconds, so the cloth responds to the
    // moved corner.
    return step(state, state.stepping.moveStep);
}

KeyResult moveEye(float& coordinate, double by) {
    // The float coordinate is widened to double, the step is added, and the sum is rounded back to
    // float once.
    coordinate = static_cast<float>(coordinate + by);
    return {true, 0.0f};
}

}  // namespace

const Cloth& SceneState::cloth() const {
    if (clothBehind_) {
        // Writes the fast copy's newer state into the reference, even from this const accessor.
        // Any read therefore sees the latest step.
        fastCloth_.store(cloth_);
        clothBehind_ = false;
    }
    return cloth_;
}

Cloth& SceneState::editCloth() {
    cloth();
    // The caller may change the reference through what is returned, so the fast copy is marked for
    // reloading before its next step.
    copyBehind_ = true;
    return cloth_;
}

void SceneState::replaceCloth(Cloth cloth) {
    cloth_ = std::move(cloth);
    clothBehind_ = false;
    // The memory of the old grid is given back: the methods' workspaces start anew.
    workspace_ = Workspace();
    if (fast_) {
        // Only the run settings survive the reset: kernels, pool and particlesPerThread. The
        // buffers and the fast copy start empty, and prepare() below loads and sizes them.
        FastWorkspace fresh;
        fresh.kernels = fastWorkspace_.kernels;
        fresh.pool = fastWorkspace_.pool;
        fresh.particlesPerThread = fastWorkspace_.particlesPerThread;
        fastWorkspace_ = std::move(fresh);
        fastCloth_ = FastCloth();
    }
    prepare();
}

void SceneState::useFastPath(WorkerPool* pool, const FastKernels* kernels) {
    fast_ = true;
    fastWorkspace_.pool = pool;
    if (kernels != nullptr) fastWorkspace_.kernels = kernels;
    // The reference's memory is not needed any more: at a million particles it is most of a gigabyte.
    workspace_ = Workspace();
    prepare();
}

void SceneState::prepare() {
    if (fast_) {
        // Brings the reference up to date before loading it, so no step held only by the copy is
        // lost.
        cloth();
        fastCloth_.load(cloth_);
        fastWorkspace_.prepare(fastCloth_);
        copyBehind_ = false;
    } else {
        workspace_.prepare(cloth_);
        // The reference path never updates the copy, so it is marked behind.
        copyBehind_ = true;
    }
}

void SceneState::advance(float dt) {
    if (!fast_) {
        clothsim::advance(cloth_, dt, stepping.method, stepping.substeps, workspace_);
        return;
    }
    // Reloads and resizes only after the reference was edited or prepared for the reference path.
    if (copyBehind_) {
        fastCloth_.load(cloth_);
        fastWorkspace_.prepare(fastCloth_);
        copyBehind_ = false;
    }
    fastAdvance(fastCloth_, dt, stepping.method, stepping.substeps, fastWorkspace_);
    clothBehind_ = true;
}

void SceneState::moveCorner(Vector3 by) {
    if (fast_ && !copyBehind_) {
        // The copy holds the newest positions: the move goes there, and the cloth learns it with
        // the rest.
        fastCloth_.position.set(0, fastCloth_.position.at(0) + by);
        clothBehind_ = true;
        return;
    }
    // editCloth brings the reference up to date first, so the move applies to the latest positions
    // and the copy is reloaded before its next step.
    Particle& corner = editCloth().particles[0][0];
    corner.position = corner.position + by;
}

ClothStats measure(const SceneState& state) {
    return state.read([](const auto& cloth) { return measure(cloth); });
}

KeyResult applyKey(SceneState& state, unsigned char key) {
    // Lower-case keys move the corner or the eye in the positive direction and upper-case keys in
    // the negative one. Stepping keys return true with the seconds they stepped, and view keys
    // return true with 0. Any other key gets a value-initialized result.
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
