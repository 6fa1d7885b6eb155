#pragma once

#include "fast/fast_step.hpp"
#include "methods/integrators.hpp"
#include "methods/method.hpp"
#include "model/cloth.hpp"
#include "model/scene.hpp"

namespace clothsim {

// How the keys advance the cloth: the programs' own steps and method unless the lab changes them.
struct Stepping {
    float keyStep = 0.0f;   // seconds, of the key "s"
    float moveStep = 0.0f;  // seconds, after a corner move
    int substeps = 1;       // each step taken as this many equal steps
    Method method = Method::symplecticEuler;
    int xpbdIterations = 1;  // XPBD's sweeps over the springs in each sub-step
};

// What a program shows: its cloth, the camera's eye point and the drawing mode, and how its keys
// step the cloth, with the memory of its methods.
//
// The cloth steps by the reference methods (advance), or, once a front end asks for it, by the
// fast path (fastAdvance) over its structure-of-arrays form, which computes the same floats. That
// form is then the cloth: the particles' Cloth is made from it only when someone asks for it
// (cloth()), kept and brought up to date at each later look, and editCloth() hands it out for a
// change that the fast form takes in again before the next step.
class SceneState {
public:
    const Scene* scene = nullptr;  // the record; the grid in effect is the cloth's (session/resolution.hpp)
    Stepping stepping;
    float eyeX = 0.0f;
    float eyeY = 0.0f;
    float eyeZ = 0.0f;
    bool wireframe = false;

    SceneState() = default;
    // The start of a program: the scene's cloth at rest, the eye at its start, cells filled, and
    // the lab's settings the scene starts with (Scene::settings) in effect: every front end starts
    // and resets a scene through here. Its random numbers from `random` when given (see
    // Cloth::random), else the process's.
    explicit SceneState(const Scene& s, GlibcRandom* random = nullptr);

    // The cloth as it is now.
    const Cloth& cloth() const;
    // The cloth, to be changed between steps.
    Cloth& editCloth();
    // The cloth built anew from `grid` (the scene at another resolution) at rest, drawing from
    // `random` as Scene::makeCloth does; the old one's memory is given back first, and the methods'
    // memory sized for the new one here, so that no step allocates.
    void rebuild(const Scene& grid, GlibcRandom* random);
    // Where the cloth's random numbers come from (Cloth::random).
    GlibcRandom* random() const { return copyAhead() ? fastCloth_.random : cloth_.random; }

    // From now on the steps go through the fast path, on the pool's threads (null: the caller's
    // thread only), with the given kernels (null: the widest the machine runs).
    void useFastPath(WorkerPool* pool, const FastKernels* kernels = nullptr);
    // How the fast path runs: its kernels, its threads.
    FastWorkspace& fastWorkspace() { return fastWorkspace_; }

    // The lab's settings. Steps never change them, so they are read and set without the particles:
    // a change costs what it changes (the mass factor every mass), not a copy of the cloth.
    int rows() const { return copyAhead() ? fastCloth_.rows : cloth_.rows; }
    int columns() const { return copyAhead() ? fastCloth_.columns : cloth_.columns; }
    const SpringConstants& springs() const {
        return copyAhead() ? fastCloth_.springs : cloth_.springConstants;
    }
    float massFactor() const { return copyAhead() ? fastCloth_.massFactor : cloth_.massFactor; }
    const Forces& forces() const { return copyAhead() ? fastCloth_.forces : cloth_.forces; }
    const Obstacles& obstacles() const { return copyAhead() ? fastCloth_.obstacles : cloth_.obstacles; }
    void setSprings(const SpringConstants& springs);
    void setMassFactor(float factor);
    void setForces(const Forces& forces);
    void setObstacles(const Obstacles& obstacles);
    // The method, its memory sized now; one assigned to stepping.method directly is sized at its
    // first step.
    void setMethod(Method method);

    // One step of dt seconds: the wind drawn, then the stepping's sub-steps of its method.
    void advance(float dt);
    // Particle (i, j)'s position and velocity now, and new ones given between steps, pinned or not:
    // one particle read or written, wherever the newest state is.
    Vector3 position(int i, int j) const;
    void setPosition(int i, int j, Vector3 position);
    void setVelocity(int i, int j, Vector3 velocity);
    // Moves particle (0, 0), pinned or not, by `by`.
    void moveCorner(Vector3 by) { setPosition(0, 0, position(0, 0) + by); }
    // The fast copy while it holds the newest state, else null: front ends read their numbers and
    // pictures from it without writing it back into the cloth.
    const FastCloth* fastCloth() const { return fast_ && !copyBehind_ ? &fastCloth_ : nullptr; }
    // read(cloth) with the newest form of the cloth: the fast copy when it holds the newest state,
    // else the cloth; what a front end draws or measures once a frame, without waiting for the
    // copy to be written back.
    template <typename Read>
    decltype(auto) read(Read&& read) const {
        if (const FastCloth* fast = fastCloth()) return read(*fast);
        return read(cloth());
    }
    // What the last step reported.
    const StepReport& lastStep() const { return fast_ ? fastWorkspace_.report : workspace_.report; }

private:
    // Sizes the memory of the way the cloth steps for it; the fast form takes in a cloth handed out.
    void prepare();
    // One field of particle (i, j) set where the newest state is.
    void setParticle(int i, int j, Vector3 Particle::*field, Field3 FastCloth::*fastField, Vector3 value);
    // Whether the fast copy holds the newest state, so that a change goes there.
    bool copyAhead() const { return fast_ && !copyBehind_; }

    mutable Cloth cloth_;  // on the fast path, only once cloth() made it (clothMade_)
    Workspace workspace_;  // sized for the cloth
    bool fast_ = false;
    mutable FastCloth fastCloth_;
    FastWorkspace fastWorkspace_;
    mutable bool clothMade_ = false;      // on the fast path: cloth_ is the fast form's grid, made by cloth()
    mutable bool clothBehind_ = false;    // the fast copy holds newer floats than the cloth
    mutable bool springsBehind_ = false;  // the cloth's springs have not yet taken its constants
    bool copyBehind_ = true;              // the cloth changed since the fast copy took it
};

}  // namespace clothsim
