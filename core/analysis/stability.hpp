#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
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
// A step is stable while no motion grows faster than 0.1 % a simulated second under the method's
// one-step map (allowedGrowthRate, analysis/mode_stability.hpp); the critical step is the longest
// such step. A buckling mode's negative stiffness is counted as none: it grows under every method
// at every step, as the true motion does, and Stability::bucklingRate says how fast.
//
// Exact or an estimate. A cloth of up to denseCoordinates free coordinates is analysed whole:
// K~ and D~ are taken column by column, a product with each unit vector, and every figure is the
// cloth's own, to rounding (analysis/ritz.hpp). A larger cloth is analysed on a subspace in which
// the fastest and the most damped motions lie: the union of two Lanczos runs, one on K~ and one on
// D~, each from a fixed start vector of its own that no symmetry of the grid maps onto itself
// (rand() is never called), each with full reorthogonalisation against its own vectors. The
// extremes converge first: on the 70 x 70 scenes 40 steps a run give omegaMax, dampingMax and the
// critical steps of symplectic Euler, Verlet and RK4 to rounding, and those figures are labelled
// estimates. Explicit Euler's limit comes from the slow or fast motions that are hardly damped,
// deep inside the spectrum, which the runs resolve last or never: its figure can be off by a
// factor of several. Too low, it errs on the safe side; too high, it calls a step stable that is
// not, and so it is labelled as one that may be high.
//
// The figures depend on the cloth alone: however the cloth came to be as it is, on any number of
// threads and in any slices, the same cloth gives the same figures to the last bit.

// How far a critical step can be trusted.
enum class Accuracy : unsigned char {
    exact,      // the cloth's own, to rounding
    estimate,   // from a subspace, in which the motions that decide it converge first
    mayBeHigh,  // from a subspace that may miss the motion that decides it: the true limit may be lower
};

struct Stability {
    double omegaMax = 0.0;          // rad/s: the fastest undamped angular frequency, sqrt of max eig K~
    double lowestEigenvalue = 0.0;  // 1/s^2: the lowest eigenvalue of K~; below 0 the cloth buckles
    double dampingMax = 0.0;        // 1/s: the largest eigenvalue of D~
    // 1/s: how fast the fastest of the cloth's own growing motions grows, K~ as it is, whatever the
    // method and the step; 0 where nothing grows of itself. From a subspace, at least this.
    double bucklingRate = 0.0;
    // Seconds, in methodNames order: infinity where no step is too long, 0 where none is stable.
    std::array<double, methodNames.size()> criticalStep{};
    // In methodNames order. A method without a limit (implicit Euler) is always exact.
    std::array<Accuracy, methodNames.size()> accuracy{};
    bool exact = true;   // the cloth was analysed whole: every figure is its own
    int iterations = 0;  // Lanczos steps taken on K~ (none where the cloth is analysed whole)
    // Which cloth the figures are of: the fingerprint of its snapshot (Linearisation::fingerprint).
    std::uint64_t cloth = 0;
};

double criticalStepOf(const Stability& stability, Method method);
// The figure is not the cloth's own (an estimate, or one that may be high).
bool isEstimate(const Stability& stability, Method method);
bool mayBeHigh(const Stability& stability, Method method);

// A step as a multiple of a critical step: 0 where there is no limit, infinity where no step is
// stable.
double stepRatio(double step, double critical);

// What the figures of a cloth that buckles of itself (faster than allowedGrowthRate) say of it, for
// the stability lines and --stability: "the cloth buckles: a motion grows at 17.8 /s under any
// method and step" ("or faster" from a subspace); empty when it does not.
std::string bucklingNote(const Stability& stability);

// What the critical steps are made of, for drawing them beside the methods' stability regions.
struct StabilitySpectrum {
    // The Ritz values lambda of lambda^2 I + lambda D~ + K~ (1/s), one of each complex pair
    // (Im lambda >= 0), fastest first, without those that only drift (lambda ~ 0). Explicit Euler
    // and RK4 are stable at step h while every h lambda lies in the method's region.
    std::vector<std::complex<double>> eigenvalues;
    // The Ritz pairs u of R h^2 K+ + (1 + R) h D~ at symplectic Euler's critical step h (K+ the
    // stiffness without its buckling), as modes (w^2, g) = (u^T K+ u, u^T D~ u), the one on
    // symplectic Euler's line first and the others
    // inside it. Symplectic Euler and Verlet are stable at step h while every mode is.
    std::vector<Mode> modes;
};

// The analysis and its storage, kept between calls: allocated on the first analysis of a cloth of
// a given size and reused after that.
//
// Memory. The snapshot (about 24 bytes a particle and 12 a spring), two products in double and,
// on a large cloth, the Lanczos vectors in float (the Ritz problem takes their Gram matrix in
// double, so it is exact for the float vectors as they are): 8 n bytes a pair of vectors, n the
// free coordinates. Full reorthogonalisation costs about (2 m)^2 n multiply-adds for m steps a
// run; where that would pass reorthogonalisationWork a run takes fewer steps than `lanczosSteps`
// (m = sqrt(work / n) / 2, at least 4), which also keeps the vectors within 4 sqrt(work n) bytes:
// 40 steps a run up to 83 886 free coordinates (a 170 x 170 tablecloth), 8 at 1000 x 1000
// (1.92 million), where the whole workspace takes 226 MB beside the cloth's 600. A cloth analysed
// whole takes 16 n^2 bytes for K~ and D~, and some 200 n^2 bytes for the Ritz problem's matrices
// (8 MB at 216 free coordinates).
class StabilityWorkspace {
public:
    // Lanczos steps on each operator (fewer when there are fewer free coordinates, or on large
    // grids). The extremes converge first: on the 70 x 70 scenes 40 steps give omegaMax, dampingMax
    // and the critical steps of symplectic Euler, Verlet and RK4 to rounding.
    static constexpr int lanczosSteps = 40;
    static constexpr double reorthogonalisationWork = 536870912.0;  // 2^29 multiply-adds
    // Up to this many free coordinates (the 11 x 11 tablecloths, 72 free particles), the cloth is
    // analysed whole, in some 115 n^3 multiply-adds: 0.1 to 0.2 s.
    static constexpr size_t denseCoordinates = 216;
    // Threads for the analysis's parts (the products by bands of rows, the passes over the vectors
    // by blocks): the same figures on any number. None: the calling thread. A pool runs one job at a
    // time: while the analysis takes steps, nobody else may run one on it.
    WorkerPool* pool = nullptr;

    // The analysis of `cloth` as it is now, in one call: prepare(), then advance() to the end.
    Stability analyse(const Cloth& cloth);

    // The analysis in two parts. prepare() takes what the analysis needs of the cloth (O(springs),
    // on the thread that owns the cloth, between its steps) and plans the work; nothing refers to
    // the cloth after it, and a prepare() during a run starts over. advance() then takes up to
    // `steps` steps of the analysis, each a product with K~ and D~ (and its orthogonalisation), or
    // a part of the Ritz problem at the end, on whichever thread calls it (one at a time), and says
    // whether the analysis is done. The same snapshot gives the same figures to the last bit
    // however the steps are sliced. Draws no random numbers. A cloth that is no longer finite has
    // no linearisation: every figure is NaN, done at once.
    void prepare(const Cloth& cloth);
    bool advance(int steps);
    bool done() const { return phase_ == Phase::done; }
    // How far the analysis under way has come, from 0 to 1 when done: the share of its steps taken,
    // the Ritz problem's counted as it is planned.
    double progress() const;

    // The fingerprint of the cloth last prepared: its figures, when done, have it as their `cloth`.
    std::uint64_t prepared() const { return prepared_; }

    // The last analysis done (while one runs, the one before).
    const Stability& result() const { return result_; }
    const StabilitySpectrum& spectrum() const { return spectrum_; }
    // What the workspace holds now, in bytes.
    size_t bytes() const;

private:
    enum class Phase { columns, stiffness, damping, ritz, done };
    enum class Operator { stiffness, damping };

    double& gram(size_t i, size_t j) { return gram_[i * capacity_ + j]; }
    void plan();
    void startVector(size_t slot, std::vector<double>& v, double phase);
    void columnStep();
    void lanczosStep();
    void applyTo(std::span<const float> y);
    void gatherDots(size_t latest);
    bool freshDirection(std::span<double> r);
    void endRun();
    void startRitz();
    void ritzStep();
    void fail();

    Linearisation linear_;
    std::vector<LinearisationRows> rows_;  // one a part
    size_t coordinates_ = 0;
    Phase phase_ = Phase::done;
    Operator driver_ = Operator::stiffness;
    bool dense_ = false;   // the cloth analysed whole
    size_t perRun_ = 0;    // Lanczos steps a run takes at most
    size_t capacity_ = 0;  // vectors of both runs, or the coordinates
    size_t runStart_ = 0;  // the first slot of the run under way
    size_t count_ = 0;     // vectors so far, both runs, or columns taken
    size_t stiffnessSteps_ = 0;
    int restarts_ = 0;                       // fresh directions so far
    std::uint64_t prepared_ = 0;             // the fingerprint of the cloth under analysis
    double largestProduct_ = 0.0;            // of the run under way
    LanczosVectors vectors_;                 // of both runs, slot by slot
    std::vector<float> unit_;                // the unit vector of the column under way
    std::vector<double> stiffnessProduct_;   // K~ q
    std::vector<double> dampingProduct_;     // D~ q
    std::vector<double> gram_;               // b_i . b_j, capacity x capacity
    std::vector<double> stiffnessRayleigh_;  // b_i . K~ b_j, or K~ itself
    std::vector<double> dampingRayleigh_;    // b_i . D~ b_j, or D~ itself
    std::vector<double> sums_;               // of one pass: three per vector
    std::vector<double> coefficients_;
    RitzProblem ritz_;
    Stability result_;
    StabilitySpectrum spectrum_;
};

inline Stability analyseStability(const Cloth& cloth, StabilityWorkspace& workspace) {
    return workspace.analyse(cloth);
}

}  // namespace clothsim
