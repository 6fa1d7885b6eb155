#include "session/scene_state.hpp"

#include <utility>

#include "session/parameters.hpp"

namespace clothsim {

SceneState::SceneState(const Scene& s, GlibcRandom* random)
    : scene(&s),
      stepping{s.keyStep, s.moveStep},
      eyeX(s.eyeStart.x),
      eyeY(s.eyeStart.y),
      eyeZ(s.eyeStart.z),
      cloth_(s.makeCloth(random)),
      workspace_(cloth_) {
    applySceneSettings(*this);
    // A setting can switch on what the workspace sizes besides the grid (self-collision): sized
    // now, the steps allocate nothing.
    workspace_.prepare(cloth_);
}

const Cloth& SceneState::cloth() const {
    if (clothBehind_) {
        fastCloth_.store(cloth_);
        clothBehind_ = false;
    }
    return cloth_;
}

Cloth& SceneState::editCloth() {
    cloth();
    copyBehind_ = true;
    return cloth_;
}

void SceneState::replaceCloth(Cloth cloth) {
    cloth_ = std::move(cloth);
    clothBehind_ = false;
    // The memory of the old grid is given back: the methods' workspaces start anew.
    workspace_ = Workspace();
    if (fast_) {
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
        cloth();
        fastCloth_.load(cloth_);
        fastWorkspace_.prepare(fastCloth_);
        copyBehind_ = false;
    } else {
        workspace_.prepare(cloth_);
        copyBehind_ = true;
    }
}

void SceneState::advance(float dt) {
    if (!fast_) {
        clothsim::advance(cloth_, dt, stepping.method, stepping.substeps, workspace_,
                          stepping.xpbdIterations);
        return;
    }
    if (copyBehind_) {
        fastCloth_.load(cloth_);
        fastWorkspace_.prepare(fastCloth_);
        copyBehind_ = false;
    }
    fastAdvance(fastCloth_, dt, stepping.method, stepping.substeps, fastWorkspace_, stepping.xpbdIterations);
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
    Particle& corner = editCloth().particles[0][0];
    corner.position = corner.position + by;
}

}  // namespace clothsim
