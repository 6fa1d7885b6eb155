#pragma once

#include <array>
#include <vector>

#include "methods/implicit.hpp"
#include "methods/method.hpp"
#include "model/cloth.hpp"

namespace clothsim {

// What Verlet carries from one step to the next, per particle in grid order.
struct VerletHistory {
    std::vector<Vector3> displacement;  // x_n - x_{n-1}
    std::vector<Vector3> leftPosition;  // the position and velocity the last Verlet step left; a
    std::vector<Vector3> leftVelocity;  // particle that no longer has them gets a new history
    float step = 0.0f;                  // h of the last Verlet step; 0 before the first
};

// The start state of a Runge-Kutta step and the weighted sums of its stages, per particle.
struct Rk4Stages {
    std::vector<Vector3> startPosition;
    std::vector<Vector3> startVelocity;
    std::vector<Vector3> positionSum;  // k1 + 2 k2 + 2 k3 + k4 of the position
    std::vector<Vector3> velocitySum;  // and of the velocity
};

// One Runge-Kutta stage: the sums gain weight * (v, a), then the particles move to
// start + offset * (v, a), where the next stage evaluates.
struct Rk4Stage {
    float weight;
    float offset;
};
// For y = (x, v) and y' = f(y) = (v, F(x, v)/m): k1 = f(y), k2 = f(y + h/2 k1), k3 = f(y + h/2 k2),
// k4 = f(y + h k3), y += h/6 (k1 + 2 k2 + 2 k3 + k4).
constexpr std::array<Rk4Stage, 4> rk4Stages(float h) {
    return {{{1.0f, 0.5f * h}, {2.0f, 0.5f * h}, {2.0f, h}, {1.0f, 0.0f}}};
}

// What one key step of a method reports.
struct StepReport {
    int solverIterations = 0;     // implicit Euler: the most CG iterations any sub-step took
    bool solverConverged = true;  // implicit Euler: every sub-step's solve reached the tolerance
};

// The memory every method needs besides the cloth, sized once for its grid so that no step
// allocates.
struct Workspace {
    VerletHistory verlet;
    Rk4Stages rk4;
    ImplicitSystem implicit;
    StepReport report;  // of the last key step

    Workspace() = default;
    explicit Workspace(const Cloth& cloth) { prepare(cloth); }
    // Sizes everything for the cloth; allocates (and forgets Verlet's history) only when the
    // cloth's size changed.
    void prepare(const Cloth& cloth);
};

// One step of h seconds of each method, for every particle that is not pinned. Each evaluates the
// forces through Cloth::computeForces with the wind already drawn; the particles' force and
// acceleration are left as the last evaluation found them.
//
// The first, symplectic Euler (v += h F(x, v)/m, then x += h v with the new velocity), is the
// programs' own step, Cloth::step's: model/cloth.hpp holds it, symplecticEulerStep.

// x += h v and v += h F(x, v)/m, both from the old state.
void explicitEulerStep(Cloth& cloth, float h);
// Position (Stoermer) Verlet: x_{n+1} = 2 x_n - x_{n-1} + h^2 a(x_n, v_n), with the backward
// difference v_n = (x_n - x_{n-1})/h as the velocity of the dampers, the drag and the numbers.
// With h v_n in place of x_n - x_{n-1} this is symplectic Euler's recurrence: the two differ only
// in the start (Verlet's is Taylor's, second order) and in rounding, and share their stability.
// Second order in position without dampers and drag, first order with them.
void verletStep(Cloth& cloth, float h, VerletHistory& history);
// Classical Runge-Kutta on (x, v): four force evaluations.
void rk4Step(Cloth& cloth, float h, Rk4Stages& stages);
// Backward Euler, linearised once: (M - h df/dv - h^2 df/dx) dv = h (f + h df/dx v), then v += dv
// and x += h v.
void implicitEulerStep(Cloth& cloth, float h, ImplicitSystem& system);

// One key step of dt seconds: the step's random wind drawn once, then `substeps` equal steps of
// dt / substeps with the method. With symplectic Euler and one sub-step it is Cloth::step(dt).
void advance(Cloth& cloth, float dt, Method method, int substeps, Workspace& workspace);

}  // namespace clothsim
