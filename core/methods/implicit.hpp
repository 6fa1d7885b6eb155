#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "model/cloth.hpp"

namespace clothsim {

// Every sum over the particles that the solver forms (dot products, norms) is taken in double, in
// one fixed order: blocks of this many particles in grid order, each block summed in order, then
// the block sums in order. A faster path that sums the blocks apart reproduces it exactly.
inline constexpr std::size_t reductionBlock = 256;

// sum over k of a[k] . b[k], in the order above.
double blockedDot(std::span<const Vector3> a, std::span<const Vector3> b);

// How the last linear solve went.
struct SolveReport {
    int iterations = 0;             // conjugate-gradient iterations taken
    double relativeResidual = 0.0;  // |r| / |b| at the end (the residual the iteration carries)
    bool converged = true;          // reached the tolerance within the iteration cap
};

// The linear system of one implicit (backward) Euler step, linearised once at the step's start:
//
//   (M - h df/dv - h^2 df/dx) dv = h (f + h df/dx v),
//
// solved for the velocity change dv of the free particles by conjugate gradients; pinned
// particles are held by the solver (their rows and columns are left out, their dv is 0). Per
// spring, with d the unit vector between its ends, L its length and L0 its rest length,
//
//   df/dx = -k [d d^T + max(0, 1 - L0/L) (I - d d^T)],   df/dv = -c d d^T,
//
// the geometric term clamped for a compressed spring and the dampers' position derivative left
// out, so that the matrix stays symmetric positive definite. The air drag F = -c_d |v| v adds
// df/dv = -c_d |v| (I + v v^T / |v|^2) at each particle. The matrix is never assembled: apply()
// visits the springs one by one.
class ImplicitSystem {
public:
    static constexpr double tolerance = 1e-6;  // relative residual |r| / |b| at which CG stops
    static constexpr int iterationCap = 200;

    // Sizes every vector for the cloth's grid; allocates only when the grid's size changed.
    void prepare(const Cloth& cloth);
    // The Jacobians and the right-hand side at the cloth's positions, velocities and forces (the
    // forces evaluated just before), for a step of h seconds.
    void linearise(const Cloth& cloth, float h);
    // out = A u for the linearised A, rows and columns of pinned particles left out (their entries
    // of u are read as 0, their entries of out are 0).
    void apply(std::span<const Vector3> u, std::span<Vector3> out) const;
    // Solves A dv = b, starting from dv = 0.
    const SolveReport& solve();

    const std::vector<Vector3>& rightHandSide() const { return rhs_; }
    const std::vector<Vector3>& velocityChange() const { return dv_; }
    const SolveReport& report() const { return report_; }

private:
    // One spring's linearisation; `first` and `second` are its ends' places in grid order.
    struct SpringTerm {
        std::size_t first = 0;
        std::size_t second = 0;
        Vector3 direction;       // unit vector from the second end to the first; 0 for a spring of no length
        float stiffness = 0.0f;  // k
        float damping = 0.0f;    // c
        float geometric = 0.0f;  // max(0, 1 - L0/L)
    };
    // One particle's diagonal part: its mass and its air drag.
    struct ParticleTerm {
        float mass = 0.0f;
        float drag = 0.0f;  // c_d |v|
        Vector3 direction;  // v / |v|; 0 at rest
        bool free = false;
    };

    // K u for K = (hScale c + h2Scale k) d d^T + h2Scale k g (I - d d^T).
    static Vector3 springProduct(const SpringTerm& s, Vector3 u, float hScale, float h2Scale);

    int rows_ = 0;
    int columns_ = 0;
    float h_ = 0.0f;
    std::vector<SpringTerm> springs_;
    std::vector<ParticleTerm> particles_;
    std::vector<Vector3> rhs_;  // b
    std::vector<Vector3> dv_;   // the solution
    std::vector<Vector3> residual_;
    std::vector<Vector3> direction_;
    std::vector<Vector3> product_;  // A times the search direction
    SolveReport report_;
};

}  // namespace clothsim
