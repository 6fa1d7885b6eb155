#pragma once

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
//
// The span is given by three m x m matrices: the Gram matrix G = [b_i . b_j] and the Rayleigh
// matrices [b_i . K~ b_j] and [b_i . D~ b_j]. With G = V S V^T and C = V S^-1/2 (directions of G
// below 1e-10 of its largest eigenvalue left out: the b_i that add nothing new), the columns of
// B C are orthonormal and K_r = C^T [b_i . K~ b_j] C, D_r likewise, are K~ and D~ on the span. Its
// rank r is the span's dimension; where r is the number of free coordinates the span is the whole
// space and every figure is the cloth's own.
//
// A buckling mode's negative stiffness is counted as none (the figures of the methods say when a
// step makes motions grow; the buckling grows under every step, as the true motion does, and shows
// in lowestEigenvalue): K+ = V_K max(0, Lambda_K) V_K^T, and D+ likewise for rounding.
//
// Symplectic Euler and Verlet. On one mode (w^2, g) symplectic Euler's step has trace
// 2 - h g - h^2 w^2 and determinant 1 - h g; an eigenvalue leaves the unit circle first through -1,
// where 4 - 2 h g - h^2 w^2 = 0. Over many modes the step's eigenvalue z with eigenvector y
// satisfies (z - 1)^2 y + h (z - 1) D y + h^2 z K y = 0; y* of that is the one-mode equation for
// the mode (y* K y, y* D y) / y* y, so no step grows a motion while every vector u has
// u^T (h^2 K + 2 h D) u <= 4 |u|^2, and at the first h where the largest eigenvalue f(h) of
// h^2 K+ + 2 h D+ reaches 4, z = -1 is an eigenvalue. f grows with h; the critical step is its root,
// found by iterating h <- 4 / (g + sqrt(g^2 + 4 w^2)) with (w^2, g) the Rayleigh quotients of the top
// eigenvector at h: each such one-mode curve lies below f and touches it at h, so from the second
// iterate on h falls to the root, quadratically near it.
//
// Explicit Euler and RK4. Their steps are polynomials in h A, A = [0 I; -K -D], and are stable
// while every eigenvalue lambda of A, lambda^2 + lambda D + K singular, has h lambda in the
// method's region: |1 + z| <= 1, |1 + z + z^2/2 + z^3/6 + z^4/24| <= 1. The eigenvalues come
// from the 2r x 2r matrix A on the span (scaled to entries of order 1), after leaving out the
// directions that neither K+ nor D+ moves (a motion that nothing resists drifts; left in, rounding
// would turn its double eigenvalue 0 into a pair that seems to grow). Each lambda is judged as
// the mode with the roots lambda and conj(lambda): w^2 = |lambda|^2, g = -2 Re lambda (a real
// lambda as the critically damped mode with the double root lambda), whose one-step map under
// either method has exactly the eigenvalues R(h lambda), R(h conj(lambda)). A lambda below 1e-12
// of the largest only drifts and limits nothing; a positive real part is rounding (K+ and D+ let
// nothing grow) and counts as 0.
class RitzProblem {
public:
    // Where the three matrices are given: entry (i, j) of each at [i * stride + j], i, j < m.
    struct Span {
        std::span<const double> gram;
        std::span<const double> stiffness;
        std::span<const double> damping;
        size_t m = 0;
        size_t stride = 0;
    };

    // False when a matrix is not finite or an eigenproblem fails: the figures are then undefined.
    bool solve(const Span& span);

    size_t rank() const { return rank_; }
    double omegaMax() const { return omegaMax_; }        // rad/s
    double lowestEigenvalue() const { return lowest_; }  // 1/s^2
    double dampingMax() const { return dampingMax_; }    // 1/s
    // Seconds, in methodNames order: infinity where no step is too long, 0 where none is stable.
    const std::array<double, methodNames.size()>& criticalSteps() const { return critical_; }
    // The Ritz values lambda with Im lambda >= 0, fastest first.
    std::span<const std::complex<double>> eigenvalues() const { return eigenvalues_; }
    // The Ritz pairs of h^2 K+ + 2 h D+ at symplectic Euler's critical step as modes, the one on
    // its line first.
    std::span<const Mode> flipModes() const { return flipModes_; }
    // The top Ritz vectors of K~ and D~ as combinations of the b_i: component i of each.
    std::span<const double> topStiffness() const { return topStiffness_; }
    std::span<const double> topDamping() const { return topDamping_; }

private:
    bool orthonormalise(const Span& span);
    bool clamp(std::vector<double>& matrix, double& lowest, double& highest, std::vector<double>& top);
    bool symplecticStep();
    bool eigenvalueSteps();
    bool rigidMotionsLeftOut();

    size_t m_ = 0;
    size_t rank_ = 0;
    double omegaMax_ = 0.0;
    double lowest_ = 0.0;
    double dampingMax_ = 0.0;
    double stiffnessSize_ = 0.0;
    double dampingSize_ = 0.0;
    std::array<double, methodNames.size()> critical_{};
    std::vector<double> basis_;  // C, m x rank
    std::vector<double> stiffness_;
    std::vector<double> damping_;
    std::vector<double> scratch_;
    std::vector<double> moved_;  // the directions that K+ or D+ moves, rank x q
    std::vector<double> movedStiffness_;
    std::vector<double> movedDamping_;
    std::vector<double> companion_;
    std::vector<double> topStiffness_;
    std::vector<double> topDamping_;
    std::vector<std::complex<double>> eigenvalues_;
    std::vector<Mode> flipModes_;
    SymmetricEigen symmetric_;
    RealEigenvalues real_;
};

}  // namespace clothsim
