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
    if (springsBehind_) {
        cloth_.setSpringConstants(cloth_.springConstants);
        springsBehind_ = false;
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
    springsBehind_ = false;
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

void SceneState::setSprings(const SpringConstants& springs) {
    if (!copyAhead()) {
        editCloth().setSpringConstants(springs);
        return;
    }
    // The fast step reads the constants by kind; the cloth's springs take them when it is next read.
    fastCloth_.springs = springs;
    cloth_.springConstants = springs;
    springsBehind_ = true;
}

void SceneState::setMassFactor(float factor) { editCloth().setMassFactor(factor); }

// Where the fast copy is behind, it takes the cloth's settings with the rest before the next step.
void SceneState::setForces(const Forces& forces) {
    cloth_.forces = forces;
    if (copyAhead()) fastCloth_.forces = forces;
}

void SceneState::setObstacles(const Obstacles& obstacles) {
    cloth_.obstacles = obstacles;
    if (!copyAhead()) return;
    fastCloth_.obstacles = obstacles;
    // Self-collision switched on is sized for now, not in a step.
    fastWorkspace_.prepare(fastCloth_);
}

Vector3 SceneState::position(int i, int j) const {
    if (const FastCloth* fast = fastCloth()) return fast->position.at(indexOf(i, j));
    return cloth_.particles[i][j].position;
}

void SceneState::setParticle(int i, int j, Vector3 Particle::*field, Field3 FastCloth::*fastField,
                             Vector3 value) {
    if (!copyAhead()) {
        editCloth().particles[i][j].*field = value;
        return;
    }
    (fastCloth_.*fastField).set(indexOf(i, j), value);
    clothBehind_ = true;
}

void SceneState::setPosition(int i, int j, Vector3 position) {
    setParticle(i, j, &Particle::position, &FastCloth::position, position);
}

void SceneState::setVelocity(int i, int j, Vector3 velocity) {
    setParticle(i, j, &Particle::velocity, &FastCloth::velocity, velocity);
}

}  // namespace clothsim
