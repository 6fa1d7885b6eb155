#pragma once

#include <array>
#include <vector>

#include "fast/fast_cloth.hpp"
#include "fast/fast_kernels.hpp"
#include "methods/integrators.hpp"
#include "methods/method.hpp"
#include "model/self_collision.hpp"
#include "model/worker_pool.hpp"

namespace clothsim {

// The memory of the fast step besides the cloth, sized for its grid and the methods used on it
// before they step (see prepare), and how it runs: which kernels and on how many threads.
struct FastWorkspace {
    const FastKernels* kernels = availableKernels().front();  // the widest this machine runs
    WorkerPool* pool = nullptr;                               // none: the caller's thread only
    // Below this many particles a thread's share, a step takes a few tens of microseconds: less
    // than waking another thread and sharing the rows' caches would save.
    int particlesPerThread = 2048;
    std::vector<std::array<SpringRow, 2>> springRows;  // two rows per thread
    FastVerletHistory verlet;
    FastRk4Stages rk4;
    FastImplicit implicit;
    FastXpbd xpbd;
    // Sized while the cloth asks for it; its lists kept while the particles move little.
    SelfCollision selfCollision{SelfCollision::Lists::kept};
    StepReport report;  // of the last key step

    // Sizes the memory of `method` for the cloth (every method's: all of them), and self-collision
    // for every thread of the pool when the cloth's obstacles ask for it. Allocates only when the
    // cloth's size or the pool changed, when the method's memory was not sized yet, or when
    // self-collision was switched on since; another size gives every method's memory back and
    // forgets Verlet's history.
    void prepare(const FastCloth& cloth);
    void prepare(const FastCloth& cloth, Method method);
    // Threads a step of this cloth runs on: one for a grid too small to gain from more. A pass
    // whose threads leave work near the edges of their bands to one thread asks each thread for
    // `share` times as many particles.
    int threadsFor(const FastCloth& cloth, int share = 1) const;

private:
    // What every method shares: the rows' buffers for the pool's threads, self-collision, and the
    // grid (another one gives every method's memory back).
    void prepareGrid(const FastCloth& cloth);
    // The memory of the method alone, once for the grid.
    void sizeFor(const FastCloth& cloth, Method method);

    int rows_ = 0;
    int columns_ = 0;
};

// The methods' steps of h seconds over the fast cloth: each computes the floats of its reference
// (symplecticEulerStep, ...) bit for bit (NaN aside), on every thread count and instruction set.
void fastSymplecticEulerStep(FastCloth& cloth, float h, FastWorkspace& workspace);
void fastExplicitEulerStep(FastCloth& cloth, float h, FastWorkspace& workspace);
void fastVerletStep(FastCloth& cloth, float h, FastWorkspace& workspace);
void fastRk4Step(FastCloth& cloth, float h, FastWorkspace& workspace);
void fastImplicitEulerStep(FastCloth& cloth, float h, FastWorkspace& workspace);
void fastXpbdStep(FastCloth& cloth, float h, int iterations, FastWorkspace& workspace, bool measure);

// One key step as advance() takes it: the wind drawn once, then `substeps` steps of the method.
void fastAdvance(FastCloth& cloth, float dt, Method method, int substeps, FastWorkspace& workspace,
                 int xpbdIterations = 1);

}  // namespace clothsim
