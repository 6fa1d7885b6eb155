#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "methods/implicit.hpp"
#include "methods/method.hpp"
#include "model/cloth.hpp"
#include "model/self_collision.hpp"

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

// XPBD sweeps the springs class by class, in this order. No two springs of a class share a
// particle, so the springs of a class can be solved in any order, or all at once, to the same
// floats: Gauss-Seidel from class to class, Jacobi within one. An inner particle has eight springs,
// so eight classes are the fewest: the springs along a row by the parity of the column they start
// at, those down a column by the parity of their row, and each diagonal direction by the parity of
// its row (a "\" and a "/" from the same row share particles, so they are kept apart).
struct SpringClass {
    SpringDirection direction;
    int parity;  // of the spring's first column for `right`, of its first row for the others
};
inline constexpr std::array<SpringClass, 8> springClasses{{{right, 0},
                                                           {right, 1},
                                                           {down, 0},
                                                           {down, 1},
                                                           {diagonal, 0},
                                                           {diagonal, 1},
                                                           {antidiagonal, 0},
                                                           {antidiagonal, 1}}};

// The place in springClasses of the spring from (i, j) to (i2, j2), one of forEachLink's.
constexpr std::size_t classOf(int i, int j, int i2, int j2) {
    const SpringDirection direction = directionOf(i, j, i2, j2);
    const int parity = (direction == right ? j : i) % 2;
    std::size_t k = 0;
    while (springClasses[k].direction != direction || springClasses[k].parity != parity) ++k;
    return k;
}

// The larger of a running maximum and r, and NaN once either is NaN: a maximum that comes out the
// same in any order.
inline float largerKeepingNaN(float largest, float r) { return r > largest || std::isnan(r) ? r : largest; }

// What XPBD keeps through a step: the springs by class, each spring's Lagrange multiplier and every
// particle's change of position in the step, x - x_n.
struct XpbdConstraints {
    // A spring, by its place in the spring array, with its ends' places in grid order.
    struct Link {
        std::size_t spring;
        std::size_t first;
        std::size_t second;
    };
    std::array<std::vector<Link>, springClasses.size()> classes;
    std::vector<float> lambda;   // per spring, in the spring array's order (N s^2)
    std::vector<Vector3> moved;  // per particle, in grid order
    // Of the last step that measured them: the largest residual of a spring's equation (metres,
    // see xpbdStep) after the last sweep, and after the sweep before it (before the first sweep:
    // at the prediction, every multiplier 0).
    float residual = 0.0f;
    float residualBefore = 0.0f;

    // Sorts the cloth's springs into their classes; allocates only when the grid changed.
    void prepare(const Cloth& cloth);

private:
    int rows_ = 0;
    int columns_ = 0;
};

// What one key step of a method reports.
struct StepReport {
    int solverIterations = 0;     // implicit Euler: the most CG iterations any sub-step took
    bool solverConverged = true;  // implicit Euler: every sub-step's solve reached the tolerance
    // XPBD: the sweeps of each sub-step, and in the last sub-step the largest residual of a
    // spring's equation after the last sweep and after the sweep before it (XpbdConstraints), in
    // metres.
    int sweeps = 0;
    float constraintResidual = 0.0f;
    float residualBefore = 0.0f;

    // How much the last sweep cut the largest residual: below 1 while the sweeps converge; 0 when
    // there was no residual to cut.
    float convergenceFactor() const {
        return residualBefore > 0.0f ? constraintResidual / residualBefore : 0.0f;
    }
};

// The memory every method needs besides the cloth, sized once for its grid so that no step
// allocates.
struct Workspace {
    VerletHistory verlet;
    Rk4Stages rk4;
    ImplicitSystem implicit;
    XpbdConstraints xpbd;
    SelfCollision selfCollision;  // sized while the cloth asks for it
    StepReport report;            // of the last key step

    Workspace() = default;
    explicit Workspace(const Cloth& cloth) { prepare(cloth); }
    // Sizes everything for the cloth, self-collision too when the cloth's obstacles ask for it;
    // allocates (and forgets Verlet's history) only when the cloth's size changed, or when
    // self-collision was switched on since.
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

// Extended position-based dynamics (Macklin, Mueller and Chentanez 2016, "XPBD: position-based
// simulation of compliant constrained dynamics"). Each spring of stiffness k > 0 and damping c is a
// distance constraint C = |x_a - x_b| - L0 of compliance alpha = 1/k; a kind of spring whose
// stiffness is 0 is no constraint at all. Over a step of h, with a~ = alpha/h^2 = 1/(k h^2) and the
// paper's constraint damping gamma = a~ beta~/h for beta~ = h^2 c, that is gamma = c/(k h):
//   1. the prediction, symplectic Euler under the outer forces alone (gravity, the drawn wind, the
//      air drag at v_n): v = v_n + h F/m, x = x_n + h v;
//   2. every Lagrange multiplier lambda = 0;
//   3. `iterations` sweeps over the springs, class by class (springClasses), in which each spring
//      solves its equation C + a~ lambda + gamma D = 0 once, linearised where its ends stand:
//        dlambda = -(C + a~ lambda + gamma D) / ((1 + gamma) w + a~),
//        lambda += dlambda,  x_a += w_a dlambda u,  x_b -= w_b dlambda u,
//      with u = (x_a - x_b)/|x_a - x_b| the gradient of C at x_a (-u at x_b), D = u . ((x_a - x_a,n)
//      - (x_b - x_b,n)) how far the ends have parted along it in this step (h dC/dt), and
//      w = w_a + w_b the ends' inverse masses (0 for a pinned end). Both sides times k h^2, so that
//      nothing divides by k: dlambda = -(k h^2 C + lambda + c h D) / ((k h^2 + c h) w + 1). A spring
//      of no length has no direction: it gives no correction, as it gives no force elsewhere;
//      after the springs of each sweep, contact with the cloth's obstacles (resolveContactMoved),
//      then of the cloth with itself (resolveSelfCollisionMoved, in `selfCollision`);
//   4. v = (x - x_n)/h, with x - x_n summed as its own from the prediction and the corrections.
// On one linear constraint, C + a~ lambda + gamma D = 0 is implicit Euler's equation
// M (x - x~) = h^2 (-k C - c dC/dt) grad C^T (x~ the prediction, lambda = -h^2 (k C + c dC/dt)),
// and one sweep solves it exactly. On the whole cloth the sweeps solve it only as far as
// Gauss-Seidel converges in `iterations` sweeps: until they do, the cloth is softer than its k. A
// spring's residual is the left side of its equation, C + a~ lambda + gamma D, in metres (C alone
// is the strain); with `measure`, two more passes find the largest residual before and after the
// last sweep (XpbdConstraints).
void xpbdStep(Cloth& cloth, float h, int iterations, XpbdConstraints& constraints, bool measure,
              SelfCollision& selfCollision);

// Contact of every free particle with the cloth's obstacles (model/contact.hpp), then of the cloth
// with itself (model/self_collision.hpp), as the force-based methods take it after each sub-step;
// nothing while they are off.
void resolveContacts(Cloth& cloth, SelfCollision& selfCollision);

// One key step of dt seconds: the step's random wind drawn once, then `substeps` equal steps of
// dt / substeps with the method (XPBD with `xpbdIterations` sweeps each, measured in the last),
// each followed by contact with the obstacles and self-collision (XPBD's inside its sweeps).
// With symplectic Euler and one sub-step it is Cloth::step(dt).
void advance(Cloth& cloth, float dt, Method method, int substeps, Workspace& workspace,
             int xpbdIterations = 1);

}  // namespace clothsim
