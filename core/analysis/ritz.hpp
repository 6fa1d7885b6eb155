#pragma once

#include <algorithm>
#include <array>
#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include "analysis/dense_eigen.hpp"
#include "analysis/mode_stability.hpp"
#include "methods/method.hpp"

namespace clothsim {

// The linearised cloth y'' + D~ y' + K~ y = 0 (see analysis/stability.hpp) restricted to the span
// of m vectors b_i, and every figure of the analysis from that restriction: the Rayleigh-Ritz step.
// Where the b_i are the unit coordinate vectors the restriction is the cloth itself, and every
// figure is exact to rounding.
//
// The span is given by three m x m matrices: the Gram matrix G = [b_i . b_j] and the Rayleigh
// matrices [b_i . K~ b_j] and [b_i . D~ b_j]. With G = V S V^T and C = V S^-1/2 (directions of G
// below 1e-10 of its largest eigenvalue left out: the b_i that add nothing new), the columns of
// B C are orthonormal and K_r = C^T [b_i . K~ b_j] C, D_r likewise, are K~ and D~ on the span. Its
// rank r is the span's dimension; where r is the number of free coordinates the span is the whole
// space and every figure is the cloth's own.
//
// A buckling mode's negative stiffness is counted as none (the figures of the methods say when a
// step makes motions grow; the buckling grows under every step, as the true motion does):
// K+ = V_K max(0, Lambda_K) V_K^T. The buckling itself is measured apart, on the K_r that has it.
// D~ needs no such care: dampers and drag only ever take energy away.
//
// Stable means that no motion grows faster than allowedGrowthRate (analysis/mode_stability.hpp):
// a step of h may multiply a motion by at most R = e^(a h).
//
// Symplectic Euler and Verlet. On one mode (w^2, g) symplectic Euler's step has trace
// 2 - h g - h^2 w^2 and determinant 1 - h g; so (z1 - 1)(z2 - 1) = h^2 w^2 >= 0 and z1 z2 <= 1, and
// an eigenvalue leaves the circle of radius R through -R, where
// R h^2 w^2 + (1 + R) h g = (1 + R)^2. Over many modes the step's eigenvalue z with eigenvector y
// satisfies (z - 1)^2 y + h (z - 1) D y + h^2 z K y = 0; y* of that is the one-mode equation for
// the mode (y* K y, y* D y) / y* y, so no step grows a motion past R while every vector u has
// u^T (R h^2 K + (1 + R) h D) u <= (1 + R)^2 |u|^2, and at the first h where the largest eigenvalue
// f(h) of R h^2 K+ + (1 + R) h D reaches (1 + R)^2, z = -R is an eigenvalue. The critical step is
// that root, found by iterating h <- 2 (1 + R) / (g + sqrt(g^2 + 4 R w^2)) with (w^2, g) the
// Rayleigh quotients of the top eigenvector at h: each such one-mode curve lies below f and touches
// it at h, so from the second iterate on h falls to the root, quadratically near it.
//
// Explicit Euler and RK4. Their steps are polynomials in h A, A = [0 I; -K -D], and are stable
// while every eigenvalue lambda of A, lambda^2 + lambda D + K singular, has |R(h lambda)| <= R:
// R(z) = 1 + z, 1 + z + z^2/2 + z^3/6 + z^4/24. The eigenvalues come from the 2r x 2r matrix A on
// the span (scaled to entries of order 1), after leaving out the directions that neither K+ nor D
// moves (a motion that nothing resists drifts; left in, rounding would turn its double eigenvalue
// 0 into a pair that seems to grow). Each lambda is judged as the mode with the roots lambda and
// conj(lambda): w^2 = |lambda|^2, g = -2 Re lambda (a real lambda as the critically damped mode
// with the double root lambda), whose one-step map under either method has exactly the
// eigenvalues R(h lambda), R(h conj(lambda)). A lambda below 1e-12 of the largest only drifts and
// limits nothing; a positive real part is rounding (K+ and D let nothing grow) and counts as 0.
//
// Buckling. A growing motion of the cloth itself, lambda > 0 with lambda^2 + lambda D + K singular
// (K as it is), is real: a complex lambda with eigenvector y has Re lambda = -(y* D y) / 2 <= 0.
// T(lambda) = lambda^2 I + lambda D + K only grows with lambda >= 0, so the fastest growth is the
// one root of t(lambda) = 0, t the lowest eigenvalue of T. It is found as the critical step is:
// lambda <- the positive root of lambda^2 + g lambda + w^2 with (w^2, g) the Rayleigh quotients of
// T's lowest eigenvector at lambda, each iterate below the root and rising to it.
//
// The solve can be taken in parts (start, then advance until done): each part one or two dense
// symmetric eigenproblems of order r, or a slice of the last eigenproblem, of order 2 r.
class RitzProblem {
public:
    // Where the three matrices are given: entry (i, j) of each at [i * stride + j], i, j < m. An
    // empty Gram matrix says that the b_i are the unit coordinate vectors: the other two are then
    // K~ and D~ themselves.
    struct Span {
        std::span<const double> gram;
        std::span<const double> stiffness;
        std::span<const double> damping;
        size_t m = 0;
        size_t stride = 0;
    };

    // The whole solve in one call. False when a matrix is not finite or an eigenproblem fails: the
    // figures are then undefined.
    bool solve(const Span& span);
    // The solve in parts: start() takes nothing from the matrices yet, and they must stay as they
    // are until done().
    void start(const Span& span);
    // The next part of the solve; true when it is done, whether or not it succeeded.
    bool advance();
    bool done() const { return stage_ == Stage::done || stage_ == Stage::failed; }
    bool failed() const { return stage_ == Stage::failed; }
    // How far the solve under way has come, from 0 to 1, in the work it is planned to take: some
    // 115 r^3 multiply-adds, most of them in the eigenvalues of A, on a span of rank r.
    double progress() const { return std::min(doneWork_ / plannedWork_, 1.0); }
    static double plannedWork(size_t m) {
        return 115.0 * static_cast<double>(m) * static_cast<double>(m) * static_cast<double>(m);
    }

    size_t rank() const { return rank_; }
    double omegaMax() const { return omegaMax_; }        // rad/s
    double lowestEigenvalue() const { return lowest_; }  // 1/s^2
    double dampingMax() const { return dampingMax_; }    // 1/s
    double bucklingRate() const { return buckling_; }    // 1/s: 0 when nothing grows of itself
    // Seconds, in methodNames order: infinity where no step is too long, 0 where none is stable.
    const std::array<double, methodNames.size()>& criticalSteps() const { return critical_; }
    // The Ritz values lambda with Im lambda >= 0, fastest first.
    std::span<const std::complex<double>> eigenvalues() const { return eigenvalues_; }
    // The Ritz pairs of R h^2 K+ + (1 + R) h D at symplectic Euler's critical step as modes, the
    // one on its line first.
    std::span<const Mode> flipModes() const { return flipModes_; }
    // What the problem holds, in bytes.
    size_t bytes() const;

private:
    enum class Stage {
        orthonormalise,
        stiffness,
        damping,
        flip,
        buckling,
        moved,
        eigenvalues,
        steps,
        done,
        failed
    };

    void fail() { stage_ = Stage::failed; }
    // The work of the stages before `stage`, as planned.
    double workBefore(Stage stage) const;
    void orthonormalise();
    void clampStiffness();
    void flipStep();
    void bucklingStep();
    bool movedDirections();
    void startEigenvalues();
    void eigenvalueSteps();

    Span span_;
    Stage stage_ = Stage::done;
    size_t m_ = 0;
    size_t rank_ = 0;
    double omegaMax_ = 0.0;
    double lowest_ = 0.0;
    double dampingMax_ = 0.0;
    double buckling_ = 0.0;
    double stiffnessSize_ = 0.0;
    double flipStep_ = 0.0;  // the iterate of symplectic Euler's critical step
    int flipIterations_ = 0;
    int bucklingIterations_ = 0;
    double plannedWork_ = 1.0;
    double doneWork_ = 0.0;
    size_t order_ = 0;  // of the last eigenproblem, A on the moved directions
    std::array<double, methodNames.size()> critical_{};
    std::vector<double> basis_;  // C, m x rank
    std::vector<double> stiffness_;
    std::vector<double> unclamped_;  // K_r as it is, while it has a negative eigenvalue
    std::vector<double> damping_;
    std::vector<double> scratch_;
    std::vector<double> moved_;  // the directions that K+ or D moves, rank x q
    std::vector<double> movedStiffness_;
    std::vector<double> movedDamping_;
    std::vector<double> companion_;
    std::vector<std::complex<double>> eigenvalues_;
    std::vector<Mode> flipModes_;
    SymmetricEigen symmetric_;
    RealEigenvalues real_;
};

}  // namespace clothsim
