#include "analysis/stability.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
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

bool isEstimate(const Stability& stability, Method method) {
    return stability.accuracy[indexOf(method)] != Accuracy::exact;
}

bool mayBeHigh(const Stability& stability, Method method) {
    return stability.accuracy[indexOf(method)] == Accuracy::mayBeHigh;
}

double stepRatio(double step, double critical) {
    if (critical == 0.0) return infinity;
    return step / critical;
}

std::string bucklingNote(const Stability& stability) {
    if (!(stability.bucklingRate > allowedGrowthRate)) return "";
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.3g", stability.bucklingRate);
    return std::string("the cloth buckles: a motion grows at ") + rate + " /s" +
           (stability.exact ? "" : " or faster") + " under any method and step";
}

Stability StabilityWorkspace::analyse(const Cloth& cloth) {
    prepare(cloth);
    while (!advance(std::numeric_limits<int>::max())) {
    }
    return result_;
}

void StabilityWorkspace::prepare(const Cloth& cloth) {
    if (!linear_.take(cloth)) {
        // Every broken cloth is the same to the analysis: it has no figures.
        prepared_ = 0;
        fail();
        return;
    }
    prepared_ = linear_.fingerprint();
    coordinates_ = linear_.coordinates();
    if (coordinates_ == 0) {
        // Nothing moves: nothing limits a step.
        result_ = Stability();
        result_.cloth = prepared_;
        result_.criticalStep.fill(infinity);
        spectrum_.eigenvalues.clear();
        spectrum_.modes.clear();
        phase_ = Phase::done;
        return;
    }
    plan();
}

// The work and the storage for it: the columns of K~ and D~ where the cloth is analysed whole,
// else the two Lanczos runs, the first from its fixed start vector (the second's is made when
// the first ends).
void StabilityWorkspace::plan() {
    dense_ = coordinates_ <= denseCoordinates;
    const auto n = static_cast<double>(coordinates_);
    const auto affordable = static_cast<size_t>(0.5 * std::sqrt(reorthogonalisationWork / n));
    const size_t steps = std::min(static_cast<size_t>(lanczosSteps), std::max(affordable, minimumSteps));
    perRun_ = steps;
    capacity_ = dense_ ? coordinates_ : 2 * steps;
    if (dense_) {
        vectors_.prepare(coordinates_, 0, nullptr);
        unit_.assign(coordinates_, 0.0f);
        gram_.clear();
    } else {
        vectors_.prepare(coordinates_, capacity_, pool);
        gram_.assign(capacity_ * capacity_, 0.0);
    }
    rows_.resize(static_cast<size_t>(vectors_.parts()));
    stiffnessProduct_.resize(coordinates_);
    dampingProduct_.resize(coordinates_);
    for (auto* m : {&stiffnessRayleigh_, &dampingRayleigh_}) m->assign(capacity_ * capacity_, 0.0);
    sums_.resize(dense_ ? 0 : 3 * capacity_);
    spectrum_.eigenvalues.reserve(2 * capacity_);
    spectrum_.modes.reserve(capacity_);
    coefficients_.resize(dense_ ? 0 : capacity_);
    phase_ = dense_ ? Phase::columns : Phase::stiffness;
    driver_ = Operator::stiffness;
    runStart_ = 0;
    count_ = dense_ ? 0 : 1;
    stiffnessSteps_ = 0;
    restarts_ = 0;
    largestProduct_ = 0.0;
    if (!dense_) startVector(0, stiffnessProduct_, startPhase);
}

// The work of the analysis, about, in multiply-adds: a product with K~ and D~ some 120 a particle;
// a Lanczos step's passes over the vectors so far 5 a coordinate and vector; the Ritz problem as it
// plans its own. Counted so, the share done grows about evenly with the time taken, on a cloth
// analysed whole and on a large one alike.
double StabilityWorkspace::progress() const {
    if (phase_ == Phase::done) return 1.0;
    const auto n = static_cast<double>(coordinates_);
    const double product = 40.0 * n;
    const auto passes = [&](double steps) { return dense_ ? 0.0 : 2.5 * n * steps * steps; };
    const auto m = static_cast<double>(capacity_);
    const double ritz = RitzProblem::plannedWork(capacity_);
    const double products = std::min(static_cast<double>(count_), m);
    const double ritzDone = phase_ == Phase::ritz ? ritz_.progress() * ritz : 0.0;
    const double done = products * product + passes(products) + ritzDone;
    const double planned = m * product + passes(m) + ritz;
    return std::min(done / planned, 0.99);
}

// A run's fixed first vector into `slot`, made in `v`, unit.
void StabilityWorkspace::startVector(size_t slot, std::vector<double>& v, double phase) {
    fillFixed(v, phase);
    vectors_.store(slot, v, 1.0 / std::sqrt(vectors_.dot(v, v)));
}

bool StabilityWorkspace::advance(int steps) {
    for (int k = 0; k < steps && phase_ != Phase::done; ++k) {
        switch (phase_) {
            case Phase::columns: columnStep(); break;
            case Phase::stiffness:
            case Phase::damping: lanczosStep(); break;
            case Phase::ritz: ritzStep(); break;
            case Phase::done: break;
        }
    }
    return phase_ == Phase::done;
}

// Column j of K~ and D~: their products with the unit vector e_j.
void StabilityWorkspace::columnStep() {
    const size_t j = count_++;
    unit_[j] = 1.0f;
    applyTo(unit_);
    unit_[j] = 0.0f;
    for (size_t i = 0; i < coordinates_; ++i) {
        stiffnessRayleigh_[i * capacity_ + j] = stiffnessProduct_[i];
        dampingRayleigh_[i * capacity_ + j] = dampingProduct_[i];
    }
    if (count_ == coordinates_) startRitz();
}

// Lanczos step on the run's latest vector q = b_j: K~ q and D~ q, their Rayleigh quotients
// against every vector so far (and q's Gram column), then r = A q minus its parts along the run's
// own vectors, A the run's operator; r / |r| is the next vector.
void StabilityWorkspace::lanczosStep() {
    const size_t latest = count_ - 1;
    applyTo(vectors_[latest]);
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

// K~ y and D~ y into the products: the rows in bands, one a part.
void StabilityWorkspace::applyTo(std::span<const float> y) {
    const int parts = vectors_.parts();
    const int rows = linear_.rows();
    vectors_.inParts([&](int part) {
        linear_.apply(y, stiffnessProduct_, dampingProduct_, rows_[static_cast<size_t>(part)],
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

// The run on K~ hands over to the run on D~, whose first vector goes next to the last of K~'s;
// the run on D~ to the Ritz problem.
void StabilityWorkspace::endRun() {
    if (driver_ == Operator::damping) {
        startRitz();
        return;
    }
    driver_ = Operator::damping;
    phase_ = Phase::damping;
    runStart_ = count_++;
    largestProduct_ = 0.0;
    startVector(runStart_, dampingProduct_, dampingPhase);
}

void StabilityWorkspace::startRitz() {
    const std::span<const double> gram = dense_ ? std::span<const double>() : std::span<const double>(gram_);
    ritz_.start({gram, stiffnessRayleigh_, dampingRayleigh_, count_, capacity_});
    phase_ = Phase::ritz;
}

// A part of the Ritz problem; its figures once it is done.
void StabilityWorkspace::ritzStep() {
    if (!ritz_.advance()) return;
    if (ritz_.failed()) {
        fail();
        return;
    }
    result_ = Stability();
    result_.omegaMax = ritz_.omegaMax();
    result_.lowestEigenvalue = ritz_.lowestEigenvalue();
    result_.dampingMax = ritz_.dampingMax();
    result_.bucklingRate = ritz_.bucklingRate();
    result_.criticalStep = ritz_.criticalSteps();
    result_.iterations = static_cast<int>(stiffnessSteps_);
    result_.exact = ritz_.rank() == coordinates_;
    result_.cloth = prepared_;
    // A method that no step makes unstable (implicit Euler) is so by its nature, whatever the
    // subspace: its "no limit" is never an estimate.
    for (size_t k = 0; k < methodNames.size(); ++k) {
        const bool estimated = !result_.exact && !std::isinf(result_.criticalStep[k]);
        const bool missable = methodNames[k].method == Method::explicitEuler;
        result_.accuracy[k] = !estimated ? Accuracy::exact
                              : missable ? Accuracy::mayBeHigh
                                         : Accuracy::estimate;
    }
    // XPBD takes the springs implicitly, but predicts with the air drag at the sub-step's start
    // velocity, an explicit step: the drag's own limit holds it. An estimate, since the sweeps after
    // the prediction move the particles too.
    const size_t xpbd = indexOf(Method::xpbd);
    result_.criticalStep[xpbd] = linear_.explicitDragLimit();
    result_.accuracy[xpbd] = std::isinf(result_.criticalStep[xpbd]) ? Accuracy::exact : Accuracy::estimate;
    spectrum_.eigenvalues.assign(ritz_.eigenvalues().begin(), ritz_.eigenvalues().end());
    spectrum_.modes.assign(ritz_.flipModes().begin(), ritz_.flipModes().end());
    phase_ = Phase::done;
}

void StabilityWorkspace::fail() {
    result_ = Stability();
    result_.omegaMax = result_.lowestEigenvalue = result_.dampingMax = result_.bucklingRate = nan;
    result_.criticalStep.fill(nan);
    result_.accuracy.fill(Accuracy::exact);
    result_.cloth = prepared_;
    spectrum_.eigenvalues.clear();
    spectrum_.modes.clear();
    phase_ = Phase::done;
}

size_t StabilityWorkspace::bytes() const {
    return linear_.bytes() + vectors_.bytes() + ritz_.bytes() + unit_.capacity() * sizeof(float) +
           (stiffnessProduct_.capacity() + dampingProduct_.capacity() + gram_.capacity() +
            stiffnessRayleigh_.capacity() + dampingRayleigh_.capacity() + sums_.capacity() +
            coefficients_.capacity()) *
               sizeof(double);
}

}  // namespace clothsim
