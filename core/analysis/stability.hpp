#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include "analysis/lanczos_vectors.hpp"
#include "analysis/linearisation.hpp"
#include "analysis/mode_stability.hpp"
#include "analysis/ritz.hpp"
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
// both symmetric, applied spring by spring from a snapshot of the cloth (analysis/linearisation.hpp).
//
// The figures come from the motion restricted to a subspace in which the fastest and the most
// damped motions lie: the union of two Lanczos runs, one on K~ and one on D~, each from a fixed
// start vector of its own that no symmetry of the grid maps onto itself (rand() is never called),
// each with full reorthogonalisation against its own vectors. On that union analysis/ritz.hpp
// solves the Rayleigh-Ritz problem: omegaMax^2, dampingMax and lowestEigenvalue are the extreme
// Ritz values of K~ and D~ (true bounds: from below, from below and from above); symplectic Euler's
// and Verlet's critical step is where the largest eigenvalue of h^2 K~ + 2 h D~ reaches 4, explicit
// Euler's and RK4's where h lambda leaves the method's stability region for a Ritz value lambda of
// lambda^2 + lambda D~ + K~. A buckling mode's negative stiffness is counted as none: it grows
// under every method at every step, as the true motion does, and shows in lowestEigenvalue alone.
//
// Exact or an estimate. Where the two runs would take at least as many steps as there are free
// coordinates (80 at 40 steps a run), and on every cloth of up to 120 free coordinates (40 free
// particles), one run on K~ goes on instead,
// with a fresh direction after each breakdown, until its vectors span the whole space: the restricted problem
// is then the cloth's own and every figure is exact to rounding. Otherwise the figures are
// estimates from the subspace, and Stability::estimate says so. The extremes converge first: on the
// 11 x 11 scenes 40 steps a run give symplectic Euler's, Verlet's and RK4's figures within 1e-7 of
// the dense computation. Explicit Euler's limit comes from the slow, lightly damped motions deep
// inside the spectrum (|1 + h lambda| <= 1 near the imaginary axis), which the runs resolve last:
// there the estimate can be off by a factor of several. (The residual of the limiting Ritz pair
// would bound a figure's error linearly, where a Ritz value errs quadratically in it: such a bound
// calls nearly every converged figure an estimate, and it bounds the error of the eigenvalue found,
// not that of one the runs have missed. Spanning the space is what makes a figure the cloth's own.)
struct Stability {
    double omegaMax = 0.0;          // rad/s: the fastest undamped angular frequency, sqrt of max eig K~
    double lowestEigenvalue = 0.0;  // 1/s^2: the lowest eigenvalue of K~; below 0 the cloth buckles
    double dampingMax = 0.0;        // 1/s: the largest eigenvalue of D~
    // Seconds, in methodNames order: infinity where no step is too long, 0 where none is stable.
    std::array<double, methodNames.size()> criticalStep{};
    // In methodNames order: the critical step is an estimate from a subspace, not the cloth's own.
    // A method without a limit (implicit Euler) never has one.
    std::array<bool, methodNames.size()> estimate{};
    int iterations = 0;  // Lanczos steps taken on K~
};

double criticalStepOf(const Stability& stability, Method method);
bool isEstimate(const Stability& stability, Method method);

// A step as a multiple of a critical step: 0 where there is no limit, infinity where no step is
// stable.
double stepRatio(double step, double critical);

// What the critical steps are made of, for drawing them beside the methods' stability regions.
struct StabilitySpectrum {
    // The Ritz values lambda of lambda^2 I + lambda D~ + K~ (1/s), one of each complex pair
    // (Im lambda >= 0), fastest first, without those that only drift (lambda ~ 0). Explicit Euler
    // and RK4 are stable at step h while every h lambda lies in the method's region.
    std::vector<std::complex<double>> eigenvalues;
    // The Ritz pairs u of h^2 K~ + 2 h D~ at symplectic Euler's critical step h, as modes
    // (w^2, g) = (u^T K~ u, u^T D~ u), the one on symplectic Euler's line 2 h g + h^2 w^2 = 4 first
    // and the others inside it. Symplectic Euler and Verlet are stable at step h while every mode is.
    std::vector<Mode> modes;
};

// Where the next analysis starts.
enum class StabilityStart {
    cold,  // from the fixed vectors: the same cloth always gives the same figures
    warm,  // from the last complete analysis's top Ritz vectors of K~ and D~ (each mixed with its
           // fixed vector), which are close when the cloth has moved little since: fewer iterations
           // reach the same accuracy
};

// The analysis and its storage, kept between calls: allocated on the first analysis of a cloth of
// a given size and reused after that; it remembers the top Ritz vectors for a warm start.
//
// Memory. The snapshot (about 24 bytes a particle and 12 a spring), two products in double and the
// Lanczos vectors in float (the Ritz problem takes their Gram matrix in double, so it is exact for
// the float vectors as they are): 8 n bytes a pair of vectors, n the free coordinates. Full
// reorthogonalisation costs about (2 m)^2 n multiply-adds for m steps a run; where that would pass
// reorthogonalisationWork a run takes fewer steps than `iterations` (m = sqrt(work / n) / 2, at
// least 4), which also keeps the vectors within 4 sqrt(work n) bytes: 40 steps a run up to 83 886
// free coordinates (a 170 x 170 tablecloth), 8 at 1000 x 1000 (1.92 million), where the whole
// workspace takes 226 MB beside the cloth's 600.
class StabilityWorkspace {
public:
    // Lanczos steps on each operator (fewer when there are fewer free coordinates, or on large
    // grids). The extremes converge first: on the 70 x 70 scenes 40 steps give omegaMax, dampingMax
    // and the critical steps of symplectic Euler, Verlet and RK4 to rounding, 10 steps within 4e-3
    // (within 4e-4 warm-started from a state a step earlier).
    static constexpr int defaultIterations = 40;
    static constexpr double reorthogonalisationWork = 536870912.0;  // 2^29 multiply-adds
    int iterations = defaultIterations;
    // Threads for the analysis's parts (the products by bands of rows, the passes over the vectors
    // by blocks): the same figures on any number. None: the calling thread. A pool runs one job at a
    // time: while the analysis takes steps, nobody else may run one on it.
    WorkerPool* pool = nullptr;

    // The analysis of `cloth` as it is now, in one call: prepare(), then advance() to the end.
    Stability analyse(const Cloth& cloth, StabilityStart start = StabilityStart::cold);

    // The analysis in two parts. prepare() takes what the analysis needs of the cloth (O(springs),
    // on the thread that owns the cloth, between its steps) and plans the runs; nothing refers to
    // the cloth after it, and a prepare() during a run starts over. advance() then takes up to
    // `steps` steps of the analysis, each a product with K~ and D~ and its orthogonalisation, or a
    // part of the Ritz problem at the end, on whichever thread calls it (one at a time), and says
    // whether the analysis is done. The same snapshot and start give the same figures to the last
    // bit however the steps are sliced. Draws no random numbers. A cloth that is no longer finite
    // has no linearisation: every figure is NaN, done at once.
    void prepare(const Cloth& cloth, StabilityStart start = StabilityStart::cold);
    bool advance(int steps);
    bool done() const { return phase_ == Phase::done; }
    // The steps a whole analysis of the prepared cloth takes, at most.
    int plannedSteps() const;

    // The last analysis done (while one runs, the one before).
    const Stability& result() const { return result_; }
    const StabilitySpectrum& spectrum() const { return spectrum_; }
    // What the workspace holds now, in bytes.
    size_t bytes() const;

private:
    enum class Phase { stiffness, damping, ritz, warmVectors, done };
    enum class Operator { stiffness, damping };

    double& gram(size_t i, size_t j) { return gram_[i * capacity_ + j]; }
    void plan();
    void startVector(size_t slot, std::vector<double>& v, bool warm, double phase);
    void lanczosStep();
    void applyTo(size_t slot);
    void gatherDots(size_t latest);
    bool freshDirection(std::span<double> r);
    void endRun();
    void solveRitz();
    void keepWarmVectors();
    void fail();

    Linearisation linear_;
    std::vector<LinearisationRows> rows_;  // one a part
    size_t coordinates_ = 0;
    Phase phase_ = Phase::done;
    Operator driver_ = Operator::stiffness;
    bool wholeSpace_ = false;  // one run, on K~, over the whole space
    size_t perRun_ = 0;        // Lanczos steps a run takes at most
    size_t capacity_ = 0;      // vectors of both runs
    size_t runStart_ = 0;      // the first slot of the run under way
    size_t count_ = 0;         // vectors so far, both runs
    size_t stiffnessSteps_ = 0;
    int restarts_ = 0;                      // fresh directions so far
    double largestProduct_ = 0.0;           // of the run under way
    LanczosVectors vectors_;                // of both runs, slot by slot
    std::vector<double> stiffnessProduct_;  // K~ q, and between analyses the top Ritz vector of K~
    std::vector<double> dampingProduct_;    // D~ q, and between analyses the top Ritz vector of D~
    bool warmVectorsKept_ = false;
    std::vector<double> gram_;  // b_i . b_j, capacity x capacity
    std::vector<double> stiffnessRayleigh_;
    std::vector<double> dampingRayleigh_;
    std::vector<double> sums_;  // of one pass: three per vector
    std::vector<double> coefficients_;
    RitzProblem ritz_;
    Stability result_;
    StabilitySpectrum spectrum_;
};

inline Stability analyseStability(const Cloth& cloth, StabilityWorkspace& workspace,
                                  StabilityStart start = StabilityStart::cold) {
    return workspace.analyse(cloth, start);
}

}  // namespace clothsim
