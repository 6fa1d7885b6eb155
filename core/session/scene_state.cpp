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
    // A setting that switches on what the workspace sizes besides the grid (self-collision, a
    // method) sizes it as it is set: the steps allocate nothing.
    applySceneSettings(*this);
}

const Cloth& SceneState::cloth() const {
    if (fast_ && !clothMade_) {
        cloth_ = fastCloth_.toCloth();
        clothMade_ = true;
        clothBehind_ = false;
        springsBehind_ = false;
    }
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

void SceneState::rebuild(const Scene& grid, GlibcRandom* random) {
    // The memory of the old grid is given back: the methods' workspaces start anew.
    cloth_ = Cloth();
    clothMade_ = false;
    clothBehind_ = false;
    springsBehind_ = false;
    workspace_ = Workspace();
    if (fast_) {
        FastWorkspace fresh;
        fresh.kernels = fastWorkspace_.kernels;
        fresh.pool = fastWorkspace_.pool;
        fresh.particlesPerThread = fastWorkspace_.particlesPerThread;
        fastWorkspace_ = std::move(fresh);
        fastCloth_ = FastCloth();
        fastCloth_ = FastCloth::of(grid, random);
        copyBehind_ = false;
    } else {
        cloth_ = grid.makeCloth(random);
    }
    prepare();
}

void SceneState::useFastPath(WorkerPool* pool, const FastKernels* kernels) {
    fastWorkspace_.pool = pool;
    if (kernels != nullptr) fastWorkspace_.kernels = kernels;
    if (!fast_) {
        fast_ = true;
        fastCloth_.load(cloth_);
        copyBehind_ = false;
        // The cloth's and the reference's memory are not needed any more: at a million particles
        // they are most of a gigabyte.
        cloth_ = Cloth();
        workspace_ = Workspace();
    }
    prepare();
}

void SceneState::prepare() {
    if (fast_) {
        if (copyBehind_) {
            fastCloth_.load(cloth_);
            copyBehind_ = false;
        }
        fastWorkspace_.prepare(fastCloth_, stepping.method);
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
    if (copyBehind_) prepare();
    fastAdvance(fastCloth_, dt, stepping.method, stepping.substeps, fastWorkspace_, stepping.xpbdIterations);
    clothBehind_ = true;
}

void SceneState::setSprings(const SpringConstants& springs) {
    if (!copyAhead()) {
        editCloth().setSpringConstants(springs);
        return;
    }
    // The fast step reads the constants by kind; a cloth made from the copy takes them into its
    // springs when it is next read.
    fastCloth_.springs = springs;
    cloth_.springConstants = springs;
    springsBehind_ = clothMade_;
}

void SceneState::setMassFactor(float factor) {
    if (!copyAhead()) {
        editCloth().setMassFactor(factor);
        return;
    }
    fastCloth_.setMassFactor(factor);
    if (clothMade_) cloth_.setMassFactor(factor);
}

void SceneState::setMethod(Method method) {
    stepping.method = method;
    prepare();
}

// Where the fast copy is behind, it takes the cloth's settings with the rest before the next step.
void SceneState::setForces(const Forces& forces) {
    cloth_.forces = forces;
    if (copyAhead()) fastCloth_.forces = forces;
}

void SceneState::setObstacles(const Obstacles& obstacles) {
    cloth_.obstacles = obstacles;
    if (copyAhead()) fastCloth_.obstacles = obstacles;
    // Self-collision switched on is sized for now, not in a step.
    if (copyAhead() || !fast_) prepare();
}

Vector3 SceneState::position(int i, int j) const {
    if (const FastCloth* fast = fastCloth()) return fast->position.at(fast->placeOf(i, j));
    return cloth_.particles[i][j].position;
}

void SceneState::setParticle(int i, int j, Vector3 Particle::*field, Field3 FastCloth::*fastField,
                             Vector3 value) {
    if (!copyAhead()) {
        editCloth().particles[i][j].*field = value;
        return;
    }
    (fastCloth_.*fastField).set(fastCloth_.placeOf(i, j), value);
    clothBehind_ = true;
}

void SceneState::setPosition(int i, int j, Vector3 position) {
    setParticle(i, j, &Particle::position, &FastCloth::position, position);
}

void SceneState::setVelocity(int i, int j, Vector3 velocity) {
    setParticle(i, j, &Particle::velocity, &FastCloth::velocity, velocity);
}

}  // namespace clothsim
