#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

#include "analysis/mode_stability.hpp"
#include "methods/method.hpp"
#include "model/cloth.hpp"

namespace clothsim {

// How long a step the cloth, as it is now, takes under each method before it blows up.
//
// Near its present state the cloth moves as M x'' + D x' + K x = 0 over the free particles'
// coordinates (pinned particles do not move), with
//   K = -df/dx of the springs: per spring k [u u^T + (1 - L0/L) (I - u u^T)], u the unit vector
//       along it and L its length. The second term, the tension turning with the spring, is
//       negative for a compressed spring, so K can have negative eigenvalues: the cloth buckles.
//   D = -df/dv: per damper c u u^T, per particle the air drag's c_d (|v| I + v v^T / |v|) (0 at
//       rest). The dampers' change with position, proportional to the relative speed, is left out.
// With y = M^1/2 x this is y'' + D~ y' + K~ y = 0, K~ = M^-1/2 K M^-1/2 and D~ = M^-1/2 D M^-1/2,
// both symmetric. Both are applied spring by spring, never stored, in double.
//
// The extremes come from Lanczos on each (with full reorthogonalisation, from a fixed start
// vector that no symmetry of the grid maps onto itself; rand() is never called). Each Ritz
// vector u of K~ is taken as a mode with w^2 = u^T K~ u and g = u^T D~ u, and each Ritz vector of
// D~ likewise; every one of these Rayleigh quotients is a true bound (omegaMax^2 and dampingMax
// from below, lowestEigenvalue from above), and the reported figures are the best of them.
//
// A method's critical step is the smallest modeCriticalStep over these modes. Where K~ and D~
// share their eigenvectors (proportional damping; the scenes' dampers sit on the springs and are
// nearly so) the converged Ritz vectors are the true modes and the figure is the step at which the
// linearised cloth turns unstable. A Ritz vector that is not yet converged mixes modes; for
// symplectic Euler (and so Verlet) and explicit Euler the stable (w^2, g) at a given step form a
// convex set, so a mix of stable modes is stable and cannot lower the figure. Where K~ and D~ do
// not share modes (drag on a moving cloth, compressed springs) the modes are coupled and the
// figure is an estimate from the stiffest and the most damped motions, not a bound.
//
// Explicit Euler is limited by the least damped modes (g / w^2 below critical damping): on a
// sagging cloth those are slow sideways motions that the tension stiffens and no damper resists,
// at the crowded low end of the spectrum, which Lanczos resolves last. Its figure, like
// lowestEigenvalue, is an estimate that more iterations lower.
//
// A buckling mode (w^2 < 0) grows under every method at every step, as the true motion does;
// that is the physics, not the step, so the critical steps count it as having no stiffness (its
// damping still limits the step) and the buckling shows in lowestEigenvalue alone.
struct Stability {
    double omegaMax = 0.0;          // rad/s: the fastest undamped angular frequency, sqrt of max eig K~
    double lowestEigenvalue = 0.0;  // 1/s^2: the lowest eigenvalue of K~; below 0 the cloth buckles
    double dampingMax = 0.0;        // 1/s: the largest eigenvalue of D~
    // Seconds, in methodNames order: infinity where no step is too long, 0 where none is stable.
    std::array<double, methodNames.size()> criticalStep{};
    int iterations = 0;     // Lanczos steps taken on each operator
    double residual = 0.0;  // 1/s^2: the top Ritz value of K~ lies within this of an eigenvalue
};

double criticalStepOf(const Stability& stability, Method method);

// A step as a multiple of a critical step: 0 where there is no limit, infinity where no step is
// stable.
double stepRatio(double step, double critical);

// Where the next analysis starts.
enum class StabilityStart {
    cold,  // from the fixed vector: the same cloth always gives the same figures
    warm,  // from the last analysis's top Ritz vectors (mixed with the fixed vector), which are
           // close when the cloth has moved little since: fewer iterations reach the same accuracy
};

// The analysis and its storage, kept between calls: allocated on the first analysis of a cloth of
// a given size and reused after that; it remembers the top Ritz vectors for a warm start.
class StabilityWorkspace {
public:
    // Lanczos steps on each operator (fewer when there are fewer free coordinates). The extremes
    // of the spectrum converge first: on the 70 x 70 scenes 40 steps give omegaMax, dampingMax and
    // the critical steps of symplectic Euler, Verlet and RK4 to rounding, 10 steps within 4e-3
    // (within 4e-4 warm-started from a state a step earlier), at a sixth of the cost.
    static constexpr int defaultIterations = 40;
    int iterations = defaultIterations;

    // The analysis of `cloth` as it is now. Draws no random numbers and changes nothing but the
    // workspace. A cloth that is no longer finite has no linearisation: every figure is NaN.
    Stability analyse(const Cloth& cloth, StabilityStart start = StabilityStart::cold);

private:
    enum class Operator { stiffness, damping };

    // A spring between the first coordinates of its two ends (-1: a pinned end), its direction,
    // its stiffness along and across it, its damping, and its ends' 1/sqrt(m).
    struct Link {
        int first = -1;
        int second = -1;
        double ux = 0.0;
        double uy = 0.0;
        double uz = 0.0;
        double along = 0.0;
        double across = 0.0;
        double damping = 0.0;
        double firstScale = 0.0;
        double secondScale = 0.0;
    };
    // The air drag's block of D~ at one free particle: rate (I + e e^T), e along the velocity.
    struct Drag {
        int offset = 0;
        double rate = 0.0;
        double ex = 0.0;
        double ey = 0.0;
        double ez = 0.0;
    };
    // The best Rayleigh quotients found so far, and the top one's residual.
    struct Extremes {
        double highestStiffness = -std::numeric_limits<double>::infinity();
        double lowestStiffness = std::numeric_limits<double>::infinity();
        double highestDamping = -std::numeric_limits<double>::infinity();
        double residual = 0.0;
    };

    bool prepare(const Cloth& cloth);
    void apply(std::span<const double> y, std::span<double> stiffness, std::span<double> damping) const;
    std::span<double> basisVector(size_t k);
    void orthogonalise(std::span<double> v, size_t count);
    bool freshDirection(std::span<double> next, size_t count);
    void allocate(size_t planned);
    void startVector(std::span<const double> top);
    double lanczosStep(size_t j, std::span<double> product, std::span<const double> other);
    void reorthogonalise(size_t j, std::span<double> r, std::span<const double> other);
    double tridiagonalise(Operator driver);
    double companionQuotient(std::span<const double> s) const;
    size_t addModes(Operator driver, Extremes& extremes);
    void keepRitzVector(size_t best, std::vector<double>& top);
    bool lanczos(Operator driver, StabilityStart start, Extremes& extremes);
    void criticalSteps(const Extremes& extremes, Stability& result) const;

    size_t coordinates_ = 0;
    size_t planned_ = 0;        // Lanczos steps a run takes at most: the companion matrix's order
    size_t steps_ = 0;          // of the last Lanczos run
    std::vector<int> offsets_;  // per particle, row by row: its first coordinate, -1 when pinned
    std::vector<Link> links_;
    std::vector<Drag> drags_;
    std::vector<double> basis_;  // the Lanczos vectors, one after the other
    std::vector<double> stiffnessProduct_;
    std::vector<double> dampingProduct_;
    std::vector<double> companion_;     // q_i^T B q_j, B the operator that does not drive the run
    std::vector<double> coefficients_;  // of one Gram-Schmidt pass
    std::vector<double> diagonal_;
    std::vector<double> offDiagonal_;
    std::vector<double> ritz_;  // eigenvectors of the tridiagonal matrix, one after the other
    std::vector<Mode> modes_;
    std::vector<double> topStiffness_;  // unit top Ritz vectors of the last analysis
    std::vector<double> topDamping_;
};

inline Stability analyseStability(const Cloth& cloth, StabilityWorkspace& workspace,
                                  StabilityStart start = StabilityStart::cold) {
    return workspace.analyse(cloth, start);
}

}  // namespace clothsim
