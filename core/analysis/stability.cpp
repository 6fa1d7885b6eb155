#include "analysis/stability.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace clothsim {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The fixed start vectors: component k is sin(1.7 k + phase), phase 0.3 for the run on K~ and 0.85
// for the run on D~. 1.7 is no rational multiple of pi, so the vector repeats nowhere and no mirror
// or turn of the grid maps it onto itself.
constexpr double startFrequency = 1.7;
constexpr double startPhase = 0.3;
constexpr double dampingPhase = 0.85;
constexpr int maxRestarts = 3;  // fresh directions tried after one breakdown
// A warm start adds this much of the fixed unit vector to the last unit top Ritz vector, so that
// the Krylov space reaches beyond the one mode that vector holds.
constexpr double warmFixedShare = 0.1;
// The next Lanczos vector has vanished (the Krylov space is invariant) below this share of the
// largest product of the run; a fresh direction must keep this share of its length.
constexpr double breakdownShare = 1e-12;
constexpr double freshShare = 1e-8;
// One orthogonalisation pass that leaves less than this share of the vector is repeated once
// ("twice is enough"). A laxer test loses the vectors' independence: where the Krylov space is
// nearly invariant, what one pass leaves of the earlier vectors (their float rounding times the
// product) is no longer small beside the remainder, and the vectors of a run over the whole space
// end up spanning a fraction of it.
constexpr double reorthogonaliseShare = 0.7;
// Runs take at least this many steps, whatever the grid.
constexpr size_t minimumSteps = 4;
// Steps of the end: the Ritz problem, then the top Ritz vectors kept for a warm start.
constexpr int endSteps = 2;
// Up to this many free coordinates (40 free particles) one run spans the whole space, however few
// steps a run would take otherwise: on such a cloth every figure is exact, explicit Euler's among
// them, for a Ritz problem of at most 240 x 240 (about 0.1 s).
constexpr size_t wholeSpaceCoordinates = 120;

double fixedComponent(size_t k, double phase) {
    return std::sin(startFrequency * static_cast<double>(k) + phase);
}

void fillFixed(std::span<double> v, double phase) {
    for (size_t k = 0; k < v.size(); ++k) v[k] = fixedComponent(k, phase);
}

// The r-th fresh direction after a breakdown: component k a fixed hash of (r, k) (SplitMix64's
// mixing) into [-1, 1). The sines above would not do: every phase of one frequency lies in the
// plane of its sine and cosine.
void fillFresh(std::span<double> v, int r) {
    for (size_t k = 0; k < v.size(); ++k) {
        std::uint64_t z = (static_cast<std::uint64_t>(r) << 40U) + k + 0x9e3779b97f4a7c15U;
        z = (z ^ (z >> 30U)) * 0xbf58476d1ce4e5b9U;
        z = (z ^ (z >> 27U)) * 0x94d049bb133111ebU;
        z ^= z >> 31U;
        v[k] = static_cast<double>(z >> 11U) * 0x1p-52 - 1.0;
    }
}

}  // namespace

double criticalStepOf(const Stability& stability, Method method) {
    return stability.criticalStep[indexOf(method)];
}

bool isEstimate(const Stability& stability, Method method) { return stability.estimate[indexOf(method)]; }

double stepRatio(double step, double critical) {
    if (critical == 0.0) return infinity;
    return step / critical;
}

Stability StabilityWorkspace::analyse(const Cloth& cloth, StabilityStart start) {
    prepare(cloth, start);
    while (!advance(plannedSteps())) {
    }
    return result_;
}

void StabilityWorkspace::prepare(const Cloth& cloth, StabilityStart start) {
    const bool warm = start == StabilityStart::warm && warmVectorsKept_;
    warmVectorsKept_ = false;
    if (!linear_.take(cloth)) {
        fail();
        return;
    }
    const bool fromLast = warm && linear_.coordinates() == coordinates_;
    coordinates_ = linear_.coordinates();
    if (coordinates_ == 0) {
        // Nothing moves: nothing limits a step.
        result_ = Stability();
        result_.criticalStep.fill(infinity);
        spectrum_.eigenvalues.clear();
        spectrum_.modes.clear();
        phase_ = Phase::done;
        return;
    }
    plan();
    startVector(0, stiffnessProduct_, fromLast, startPhase);
    if (!wholeSpace_) startVector(perRun_, dampingProduct_, fromLast, dampingPhase);
}

// The runs' length and the storage for them. Where the two runs would have at least as many steps
// as there are coordinates, or there are at most wholeSpaceCoordinates, one run on K~ goes on until its
// vectors span the whole space instead: the union of two runs that nearly span it holds directions that only
// the last digits of its vectors tell apart, which the Ritz problem could not trust.
void StabilityWorkspace::plan() {
    const auto n = static_cast<double>(coordinates_);
    const auto affordable = static_cast<size_t>(0.5 * std::sqrt(reorthogonalisationWork / n));
    const size_t steps =
        std::min(static_cast<size_t>(std::max(iterations, 1)), std::max(affordable, minimumSteps));
    wholeSpace_ = coordinates_ <= std::max(2 * steps, wholeSpaceCoordinates);
    perRun_ = wholeSpace_ ? coordinates_ : steps;
    capacity_ = wholeSpace_ ? coordinates_ : 2 * steps;
    vectors_.prepare(coordinates_, capacity_, pool);
    rows_.resize(static_cast<size_t>(vectors_.parts()));
    stiffnessProduct_.resize(coordinates_);
    dampingProduct_.resize(coordinates_);
    for (auto* m : {&gram_, &stiffnessRayleigh_, &dampingRayleigh_}) m->assign(capacity_ * capacity_, 0.0);
    sums_.resize(3 * capacity_);
    coefficients_.resize(capacity_);
    phase_ = Phase::stiffness;
    driver_ = Operator::stiffness;
    runStart_ = 0;
    count_ = 1;
    stiffnessSteps_ = 0;
    restarts_ = 0;
    largestProduct_ = 0.0;
}

int StabilityWorkspace::plannedSteps() const { return static_cast<int>(capacity_) + endSteps; }

// A run's first vector into `slot`, made in `v`: the fixed vector of `phase`, or for a warm start
// the last unit top Ritz vector, which `v` holds, plus warmFixedShare of the fixed vector (whose
// length is sqrt(n / 2) to within a few components), made unit.
void StabilityWorkspace::startVector(size_t slot, std::vector<double>& v, bool warm, double phase) {
    if (warm) {
        const double share = warmFixedShare * std::sqrt(2.0 / static_cast<double>(coordinates_));
        for (size_t k = 0; k < coordinates_; ++k) v[k] += share * fixedComponent(k, phase);
    } else {
        fillFixed(v, phase);
    }
    vectors_.store(slot, v, 1.0 / std::sqrt(vectors_.dot(v, v)));
}

bool StabilityWorkspace::advance(int steps) {
    for (int k = 0; k < steps && phase_ != Phase::done; ++k) {
        switch (phase_) {
            case Phase::stiffness:
            case Phase::damping: lanczosStep(); break;
            case Phase::ritz: solveRitz(); break;
            case Phase::warmVectors: keepWarmVectors(); break;
            case Phase::done: break;
        }
    }
    return phase_ == Phase::done;
}

// Lanczos step on the run's latest vector q = b_j: K~ q and D~ q, their Rayleigh quotients
// against every vector so far (and q's Gram column), then r = A q minus its parts along the run's
// own vectors, A the run's operator; r / |r| is the next vector.
void StabilityWorkspace::lanczosStep() {
    const size_t latest = count_ - 1;
    applyTo(latest);
    gatherDots(latest);
    if (driver_ == Operator::stiffness) ++stiffnessSteps_;
    if (count_ - runStart_ == perRun_) {
        endRun();
        return;
    }
    std::vector<double>& r = driver_ == Operator::stiffness ? stiffnessProduct_ : dampingProduct_;
    const double before = vectors_.dot(r, r);
    largestProduct_ = std::max(largestProduct_, std::sqrt(before));
    const size_t own = count_ - runStart_;
    const std::span<double> c(coefficients_.data(), own);
    for (size_t i = 0; i < own; ++i)
        c[i] = sums_[3 * (runStart_ + i) + (driver_ == Operator::stiffness ? 0 : 1)];
    double squares = vectors_.subtract(r, c, runStart_);
    if (squares < reorthogonaliseShare * reorthogonaliseShare * before) {
        vectors_.dots(r, runStart_, c);
        squares = vectors_.subtract(r, c, runStart_);
    }
    const double length = std::sqrt(squares);
    if (length > breakdownShare * largestProduct_) {
        vectors_.store(count_++, r, 1.0 / length);
    } else if (freshDirection(r)) {
        ++count_;
    } else {
        endRun();
    }
}

// K~ q and D~ q, q = b_slot, into the products: the rows in bands, one a part.
void StabilityWorkspace::applyTo(size_t slot) {
    const int parts = vectors_.parts();
    const int rows = linear_.rows();
    vectors_.inParts([&](int part) {
        linear_.apply(vectors_[slot], stiffnessProduct_, dampingProduct_, rows_[static_cast<size_t>(part)],
                      rows * part / parts, rows * (part + 1) / parts);
    });
}

// For every vector i up to `latest`: b_i . K~ q, b_i . D~ q and b_i . q into sums_ and the three
// matrices (row and column), q = b_latest.
void StabilityWorkspace::gatherDots(size_t latest) {
    vectors_.dots(latest, stiffnessProduct_, dampingProduct_, sums_);
    for (size_t i = 0; i <= latest; ++i) {
        stiffnessRayleigh_[i * capacity_ + latest] = stiffnessRayleigh_[latest * capacity_ + i] =
            sums_[3 * i];
        dampingRayleigh_[i * capacity_ + latest] = dampingRayleigh_[latest * capacity_ + i] =
            sums_[3 * i + 1];
        gram(i, latest) = gram(latest, i) = sums_[3 * i + 2];
    }
}

// After a breakdown: the next fresh direction orthogonal to every vector so far, so that the run
// goes on into the rest of the space, into the next slot; false when the space is used up.
bool StabilityWorkspace::freshDirection(std::span<double> r) {
    for (int tries = 0; tries < maxRestarts; ++tries) {
        fillFresh(r, ++restarts_);
        const double before = vectors_.dot(r, r);
        const std::span<double> c(coefficients_.data(), count_);
        double squares = 0.0;
        for (int pass = 0; pass < 2; ++pass) {
            vectors_.dots(r, 0, c);
            squares = vectors_.subtract(r, c, 0);
        }
        if (squares > freshShare * freshShare * before) {
            vectors_.store(count_, r, 1.0 / std::sqrt(squares));
            return true;
        }
    }
    return false;
}

// The run on K~ hands over to the run on D~, whose first vector moves down next to the last of
// K~'s if that run ended early; the run on D~, or a run over the whole space, to the Ritz problem.
void StabilityWorkspace::endRun() {
    if (driver_ == Operator::damping || wholeSpace_) {
        phase_ = Phase::ritz;
        return;
    }
    if (count_ < perRun_) vectors_.copy(perRun_, count_);
    driver_ = Operator::damping;
    phase_ = Phase::damping;
    runStart_ = count_++;
    largestProduct_ = 0.0;
}

void StabilityWorkspace::solveRitz() {
    const RitzProblem::Span span{gram_, stiffnessRayleigh_, dampingRayleigh_, count_, capacity_};
    if (!ritz_.solve(span)) {
        fail();
        return;
    }
    result_ = Stability();
    result_.omegaMax = ritz_.omegaMax();
    result_.lowestEigenvalue = ritz_.lowestEigenvalue();
    result_.dampingMax = ritz_.dampingMax();
    result_.criticalStep = ritz_.criticalSteps();
    result_.iterations = static_cast<int>(stiffnessSteps_);
    const bool spans = ritz_.rank() == coordinates_;
    // A method that no step makes unstable (implicit Euler) is so by its nature, whatever the
    // subspace: its "no limit" is never an estimate.
    for (size_t k = 0; k < methodNames.size(); ++k)
        result_.estimate[k] = !spans && !std::isinf(result_.criticalStep[k]);
    // XPBD takes the springs implicitly, but predicts with the air drag at the sub-step's start
    // velocity, an explicit step: the drag's own limit holds it. An estimate, since the sweeps after
    // the prediction move the particles too.
    const size_t xpbd = indexOf(Method::xpbd);
    result_.criticalStep[xpbd] = linear_.explicitDragLimit();
    result_.estimate[xpbd] = !std::isinf(result_.criticalStep[xpbd]);
    spectrum_.eigenvalues.assign(ritz_.eigenvalues().begin(), ritz_.eigenvalues().end());
    spectrum_.modes.assign(ritz_.flipModes().begin(), ritz_.flipModes().end());
    phase_ = Phase::warmVectors;
}

// The top Ritz vectors of K~ and D~, sum_i c_i b_i, unit, into the products for the next warm start.
void StabilityWorkspace::keepWarmVectors() {
    vectors_.combine(ritz_.topStiffness(), stiffnessProduct_);
    vectors_.combine(ritz_.topDamping(), dampingProduct_);
    for (std::vector<double>* v : {&stiffnessProduct_, &dampingProduct_}) {
        const double squares = vectors_.dot(*v, *v);
        if (squares > 0.0) {
            for (double& x : *v) x /= std::sqrt(squares);
        }
    }
    warmVectorsKept_ = true;
    phase_ = Phase::done;
}

void StabilityWorkspace::fail() {
    result_.omegaMax = result_.lowestEigenvalue = result_.dampingMax = nan;
    result_.criticalStep.fill(nan);
    result_.estimate.fill(false);
    spectrum_.eigenvalues.clear();
    spectrum_.modes.clear();
    phase_ = Phase::done;
}

size_t StabilityWorkspace::bytes() const {
    return linear_.bytes() + vectors_.bytes() +
           (stiffnessProduct_.capacity() + dampingProduct_.capacity() + gram_.capacity() +
            stiffnessRayleigh_.capacity() + dampingRayleigh_.capacity()) *
               sizeof(double);
}

}  // namespace clothsim
