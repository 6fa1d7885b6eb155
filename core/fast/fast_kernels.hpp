#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "fast/fast_cloth.hpp"
#include "methods/implicit.hpp"
#include "methods/integrators.hpp"

namespace clothsim {

// The forces of the four springs from every particle of one row, on their first end and on their
// second. An entry of a spring that is missing (at the edges, below the last row) or gives no force
// (no length) is -0, which leaves every sum it joins as it was. Entry j + 1 belongs to column j;
// entries 0 and columns + 1 are such -0 margins, so that the neighbours of the first and last
// column need no test.
struct SpringRow {
    std::array<Field3, springDirections> onFirst;
    std::array<Field3, springDirections> onSecond;

    void prepare(int columns);
};

// What Verlet carries from one step to the next, as VerletHistory in structure-of-arrays.
struct FastVerletHistory {
    Field3 displacement;
    Field3 leftPosition;
    Field3 leftVelocity;
    float step = 0.0f;
};

// Runge-Kutta's start state and weighted sums, as Rk4Stages in structure-of-arrays.
struct FastRk4Stages {
    Field3 startPosition;
    Field3 startVelocity;
    Field3 positionSum;
    Field3 velocitySum;
};

// Implicit Euler's linear system (see ImplicitSystem) in structure-of-arrays: the linearisation of
// every particle and spring, and the conjugate-gradient vectors.
struct FastImplicit {
    float h = 0.0f;
    std::vector<float> drag;  // c_d |v| per particle
    Field3 dragDirection;     // v / |v|; 0 at rest
    // By the particle a spring starts at and the spring's direction: its unit vector from the
    // second end to the first (0 for a spring of no length) and max(0, 1 - L0/L).
    std::array<Field3, springDirections> springDirection;
    std::array<std::vector<float>, springDirections> geometric;
    Field3 rhs;
    Field3 dv;
    Field3 residual;
    Field3 direction;
    Field3 product;
    std::vector<double> blockSums;  // one per reduction block
    SolveReport report;
};

// XPBD's memory (see XpbdConstraints) in structure-of-arrays: every particle's change of position
// in the step, each spring's multiplier by the particle it starts at and its direction, and per
// thread a row of residuals and the largest residual it has met.
struct FastXpbd {
    Field3 moved;
    std::array<std::vector<float>, springDirections> lambda;
    std::vector<std::vector<float>> residualRows;
    std::vector<std::array<float, 2>> largest;  // before and after the last sweep
    float residual = 0.0f;                      // as XpbdConstraints has them
    float residualBefore = 0.0f;
};

// The row kernels of the fast step, compiled once for each instruction set; every one computes,
// bit for bit (NaN aside), the floats of the reference step for the rows it is given.
struct FastKernels {
    std::string_view name;  // "avx512", "avx2", "sse2" or "generic"

    // The springs from row r into `out`; the deltas of row r too when writeDelta is set.
    void (*springRow)(FastCloth& cloth, int r, SpringRow& out, bool writeDelta);
    // Gravity, wind and drag on every particle of row i, then its springs in the spring array's
    // order: those from the row above (null for the first row) and from its own row.
    void (*sumRow)(FastCloth& cloth, int i, const SpringRow* above, const SpringRow& own);

    // The particle updates of the methods, over the free particles of row i.
    void (*symplecticRow)(FastCloth& cloth, int i, float h);
    void (*explicitRow)(FastCloth& cloth, int i, float h);
    void (*verletRow)(FastCloth& cloth, int i, float h, FastVerletHistory& history, bool sameStep);
    void (*rk4StartRow)(FastCloth& cloth, int i, FastRk4Stages& stages);
    void (*rk4StageRow)(FastCloth& cloth, int i, FastRk4Stages& stages, Rk4Stage stage);
    void (*rk4EndRow)(FastCloth& cloth, int i, const FastRk4Stages& stages, float h);

    // Implicit Euler, as ImplicitSystem computes it. The particles' terms of row i and their
    // right-hand side h F; the springs from row r linearised (stored when `store` is set) with
    // their share of h^2 df/dx v in `out`; row i's right-hand side completed from those shares.
    void (*lineariseRow)(FastCloth& cloth, int i, FastImplicit& system);
    void (*lineariseSpringRow)(FastCloth& cloth, int r, FastImplicit& system, SpringRow& out, bool store);
    void (*rightHandSideRow)(const FastCloth& cloth, int i, FastImplicit& system, const SpringRow* above,
                             const SpringRow& own);
    // A times the search direction: the springs from row r into `out`, then row i's product.
    void (*applySpringRow)(const FastCloth& cloth, int r, const FastImplicit& system, SpringRow& out);
    void (*applyRow)(const FastCloth& cloth, int i, FastImplicit& system, const SpringRow* above,
                     const SpringRow& own);
    // Conjugate gradients' updates of row i: dv += alpha p and r -= alpha A p; then p = r + beta p.
    void (*cgStepRow)(const FastCloth& cloth, int i, FastImplicit& system, float alpha);
    void (*cgDirectionRow)(const FastCloth& cloth, int i, FastImplicit& system, float beta);
    // v += dv, x += h v for the free particles of row i.
    void (*implicitEndRow)(FastCloth& cloth, int i, const FastImplicit& system, float h);

    // XPBD, as xpbdStep computes it. Row i's outer forces and prediction, its springs' multipliers
    // set to 0; one sweep over the springs of class k from row r, of k h^2 and c h as given; the
    // largest residual of those springs, in metres, NaN if any is (scratch: room for a row of
    // them); v = (x - x_n)/h for the free particles of row i.
    void (*xpbdPredictRow)(FastCloth& cloth, int i, float h, FastXpbd& xpbd);
    void (*xpbdSweepRow)(FastCloth& cloth, FastXpbd& xpbd, SpringClass k, int r, float stiffness,
                         float damping);
    float (*xpbdResidualRow)(const FastCloth& cloth, const FastXpbd& xpbd, SpringClass k, int r,
                             float stiffness, float damping, float* scratch);
    void (*xpbdVelocityRow)(FastCloth& cloth, int i, float h, const FastXpbd& xpbd);

    // Contact with the ground and the sphere of the free particles of row i, as resolveContact
    // takes it after a step of a method that carries velocities.
    void (*contactRow)(FastCloth& cloth, int i);
};

// The kernels of every instruction set this machine runs, the widest first; the last is always
// the portable one.
std::span<const FastKernels* const> availableKernels();

}  // namespace clothsim
