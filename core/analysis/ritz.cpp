#include "analysis/ritz.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "analysis/vector_sums.hpp"

namespace clothsim {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
// Directions of the Gram matrix below this share of its largest eigenvalue add nothing to the span:
// a vector that lies in the span of the others up to the float rounding of its entries has one of
// about 1e-15.
constexpr double dependentShare = 1e-8;
// Eigenvalues of K_r this small against the largest are rounding: exactly 0.
constexpr double roundingShare = 1e-10;
// Directions that K+ / |K+| + D / |D| moves less than this are motions that nothing resists.
constexpr double restingShare = 1e-10;
// A Ritz value lambda this small against the largest only drifts.
constexpr double driftShare = 1e-12;
constexpr int maxIterations = 100;  // of the critical step's and the buckling's: a handful are the rule
constexpr double roundingStep = 4.0 * std::numeric_limits<double>::epsilon();
// The last eigenproblem is taken in slices of about this many multiply-adds.
constexpr double sliceWork = 1048576.0;

// The step at which one mode reaches symplectic Euler's line R h^2 w^2 + (1 + R) h g = (1 + R)^2,
// R the growth allowed over the step.
double lineStep(double omegaSquared, double damping, double allowed) {
    if (omegaSquared <= 0.0 && damping <= 0.0) return infinity;
    return 2.0 * (1.0 + allowed) / (damping + std::sqrt(damping * damping + 4.0 * allowed * omegaSquared));
}

// The positive root of lambda^2 + g lambda + w^2 = 0 for w^2 < 0: how fast one mode that its
// spring pushes away grows against its damper.
double growthRate(double omegaSquared, double damping) {
    if (omegaSquared >= 0.0) return 0.0;
    return -2.0 * omegaSquared / (damping + std::sqrt(damping * damping - 4.0 * omegaSquared));
}

// into = T^T M T: M a x a symmetric (M(i, j) at [i * stride + j]), T a x b row by row, into b x b.
void congruence(std::span<const double> m, size_t a, size_t stride, std::span<const double> t, size_t b,
                std::vector<double>& scratch, std::vector<double>& into) {
    scratch.assign(a * b, 0.0);
    for (size_t i = 0; i < a; ++i) {
        for (size_t l = 0; l < a; ++l) addMultiple(&scratch[i * b], m[i * stride + l], &t[l * b], b);
    }
    // T^T S, a row of S at a time: its rows in the order of i, the same sums as column by column.
    into.assign(b * b, 0.0);
    for (size_t i = 0; i < a; ++i) {
        for (size_t r = 0; r < b; ++r) addMultiple(&into[r * b], t[i * b + r], &scratch[i * b], r + 1);
    }
    for (size_t r = 0; r < b; ++r) {
        for (size_t c = 0; c < r; ++c) into[c * b + r] = into[r * b + c];
    }
}

// u^T M u, M n x n.
double quadratic(std::span<const double> m, std::span<const double> u) {
    const size_t n = u.size();
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) sum += u[i] * rowDot(&m[i * n], u.data(), n);
    return sum;
}

}  // namespace

void RitzProblem::start(const Span& span) {
    span_ = span;
    m_ = span.m;
    // Room for the largest problem of the span's room, so that none of its parts allocates once a
    // problem of the size has been solved, however many vectors the span holds.
    const size_t m = std::max(span.m, span.stride);
    for (auto* v :
         {&basis_, &stiffness_, &unclamped_, &damping_, &scratch_, &moved_, &movedStiffness_, &movedDamping_})
        v->reserve(m * m);
    companion_.reserve(4 * m * m);
    eigenvalues_.reserve(2 * m);
    flipModes_.reserve(m);
    symmetric_.reserve(m);
    real_.reserve(2 * m);
    rank_ = 0;
    plannedWork_ = std::max(plannedWork(m), 1.0);
    doneWork_ = 0.0;
    omegaMax_ = lowest_ = dampingMax_ = buckling_ = stiffnessSize_ = 0.0;
    critical_.fill(infinity);
    eigenvalues_.clear();
    flipModes_.clear();
    unclamped_.clear();
    stage_ = Stage::orthonormalise;
}

size_t RitzProblem::bytes() const {
    size_t doubles = 0;
    for (const auto* v : {&basis_, &stiffness_, &unclamped_, &damping_, &scratch_, &moved_, &movedStiffness_,
                          &movedDamping_, &companion_})
        doubles += v->capacity();
    return doubles * sizeof(double) + eigenvalues_.capacity() * sizeof(std::complex<double>) +
           flipModes_.capacity() * sizeof(Mode) + symmetric_.bytes() + real_.bytes();
}

// In units of r^3 multiply-adds, each stage: the Ritz matrices (on a span that is not the unit
// vectors), K_r's eigenvectors, D_r's eigenvalues, some four iterations of the critical step and
// the solve at its end, some three of the buckling, the moved directions, the eigenvalues of A.
double RitzProblem::workBefore(Stage stage) const {
    constexpr std::array<double, 8> work{12.0, 11.0, 2.0, 20.0, 7.5, 14.0, 48.5, 0.0};
    const auto end = std::min(static_cast<size_t>(stage), work.size());
    double sum = 0.0;
    for (size_t k = 0; k < end; ++k) sum += work[k];
    const auto m = static_cast<double>(m_);
    return sum * m * m * m;
}

bool RitzProblem::advance() {
    const Stage before = stage_;
    switch (stage_) {
        case Stage::orthonormalise: orthonormalise(); break;
        case Stage::stiffness: clampStiffness(); break;
        case Stage::damping:
            if (!symmetric_.solve(damping_, rank_, SymmetricEigen::Vectors::none)) {
                fail();
                break;
            }
            dampingMax_ = std::max(symmetric_.values()[rank_ - 1], 0.0);
            flipStep_ = lineStep(stiffnessSize_, dampingMax_, 1.0);
            flipIterations_ = 0;
            stage_ = std::isinf(flipStep_) ? Stage::buckling : Stage::flip;
            break;
        case Stage::flip: flipStep(); break;
        case Stage::buckling: bucklingStep(); break;
        case Stage::moved:
            if (!movedDirections()) {
                if (stage_ != Stage::failed) stage_ = Stage::done;
            } else {
                startEigenvalues();
            }
            break;
        case Stage::eigenvalues: {
            const auto order = static_cast<double>(order_);
            real_.advance(static_cast<int>(std::max(1.0, sliceWork / (order * order))));
            doneWork_ = std::min(doneWork_ + sliceWork, workBefore(Stage::steps));
            if (real_.failed()) {
                fail();
            } else if (real_.done()) {
                stage_ = Stage::steps;
            }
            break;
        }
        case Stage::steps:
            eigenvalueSteps();
            stage_ = Stage::done;
            break;
        case Stage::done:
        case Stage::failed: break;
    }
    // A stage that ended counts as planned; an iteration of one that goes on as a part of it.
    if (stage_ != before) {
        doneWork_ = std::max(doneWork_, workBefore(stage_));
    } else if (stage_ == Stage::flip || stage_ == Stage::buckling) {
        const auto r = static_cast<double>(rank_);
        const Stage next = stage_ == Stage::flip ? Stage::buckling : Stage::moved;
        doneWork_ = std::min(doneWork_ + 2.5 * r * r * r, workBefore(next));
    }
    return done();
}

// C = V S^-1/2 over the directions of G that are kept, and K_r and D_r on them; where the b_i
// are the unit vectors, K~ and D~ as given, made symmetric.
void RitzProblem::orthonormalise() {
    const size_t m = m_;
    if (span_.gram.empty()) {
        rank_ = m;
        for (auto [from, to] :
             {std::pair{span_.stiffness, &stiffness_}, std::pair{span_.damping, &damping_}}) {
            to->resize(m * m);
            for (size_t i = 0; i < m; ++i) {
                for (size_t j = 0; j <= i; ++j)
                    (*to)[i * m + j] = (*to)[j * m + i] =
                        0.5 * (from[i * span_.stride + j] + from[j * span_.stride + i]);
            }
        }
        stage_ = m == 0 ? Stage::done : Stage::stiffness;
        return;
    }
    scratch_.resize(m * m);
    for (size_t i = 0; i < m; ++i) std::copy_n(&span_.gram[i * span_.stride], m, &scratch_[i * m]);
    if (!symmetric_.solve(scratch_, m)) return fail();
    if (m == 0) {
        stage_ = Stage::done;
        return;
    }
    const double largest = symmetric_.values()[m - 1];
    if (!(largest > 0.0)) {
        if (largest == 0.0) {
            stage_ = Stage::done;
        } else {
            fail();
        }
        return;
    }
    size_t first = m;
    while (first > 0 && symmetric_.values()[first - 1] > dependentShare * largest) --first;
    rank_ = m - first;
    basis_.resize(m * rank_);
    for (size_t c = 0; c < rank_; ++c) {
        const size_t k = first + c;
        const double scale = 1.0 / std::sqrt(symmetric_.values()[k]);
        for (size_t i = 0; i < m; ++i) basis_[i * rank_ + c] = symmetric_.vector(k)[i] * scale;
    }
    congruence(span_.stiffness, m_, span_.stride, basis_, rank_, scratch_, stiffness_);
    congruence(span_.damping, m_, span_.stride, basis_, rank_, scratch_, damping_);
    stage_ = Stage::stiffness;
}

// K_r's eigenvalues give its lowest and highest; then K_r is rebuilt with the eigenvalues at
// rounding and below set to 0, K+, and kept as it was for the buckling while it has one below.
void RitzProblem::clampStiffness() {
    const size_t r = rank_;
    if (!symmetric_.solve(stiffness_, r)) return fail();
    const std::span<const double> values = symmetric_.values();
    const double size = std::max(std::fabs(values[0]), std::fabs(values[r - 1]));
    lowest_ = std::fabs(values[0]) <= roundingShare * size ? 0.0 : values[0];
    stiffnessSize_ = std::max(values[r - 1], 0.0);
    omegaMax_ = std::sqrt(stiffnessSize_);
    if (lowest_ < 0.0) {
        unclamped_ = stiffness_;
        // The buckling's first iterate, from T(0) = K_r's lowest eigenvector.
        buckling_ = growthRate(lowest_, quadratic(damping_, symmetric_.vector(0)));
        bucklingIterations_ = 0;
    }
    std::fill(stiffness_.begin(), stiffness_.end(), 0.0);
    for (size_t k = 0; k < r; ++k) {
        if (values[k] <= roundingShare * size) continue;
        const std::span<const double> v = symmetric_.vector(k);
        for (size_t i = 0; i < r; ++i) addMultiple(&stiffness_[i * r], values[k] * v[i], v.data(), r);
    }
    stage_ = Stage::damping;
}

// One iteration of symplectic Euler's (and Verlet's) critical step: the top eigenvector of
// R h^2 K+ + (1 + R) h D at the iterate h. The first iterate, from the largest eigenvalues of each,
// lies at or below the root; every later one at or above it, falling.
void RitzProblem::flipStep() {
    const size_t r = rank_;
    const double h = flipStep_;
    const double allowed = allowedGrowth(h);
    scratch_.resize(r * r);
    for (size_t i = 0; i < r * r; ++i)
        scratch_[i] = allowed * h * h * stiffness_[i] + (1.0 + allowed) * h * damping_[i];
    if (!symmetric_.solve(scratch_, r, SymmetricEigen::Vectors::highest)) return fail();
    const std::span<const double> top = symmetric_.vector(r - 1);
    const double next = lineStep(quadratic(stiffness_, top), quadratic(damping_, top), allowed);
    const int k = flipIterations_++;
    if ((k >= 1 && !(next < h * (1.0 - roundingStep))) || k == maxIterations) {
        critical_[indexOf(Method::symplecticEuler)] = critical_[indexOf(Method::verlet)] = h;
        // Every Ritz pair at the critical step, for the plane.
        if (!symmetric_.solve(scratch_, r)) return fail();
        for (size_t j = r; j-- > 0;) {
            const std::span<const double> u = symmetric_.vector(j);
            flipModes_.push_back({quadratic(stiffness_, u), quadratic(damping_, u)});
        }
        stage_ = Stage::buckling;
        return;
    }
    flipStep_ = next;
}

// One iteration of the buckling's growth rate: T(lambda)'s lowest eigenvector at the iterate.
void RitzProblem::bucklingStep() {
    if (unclamped_.empty() || bucklingIterations_ == maxIterations) {
        stage_ = Stage::moved;
        return;
    }
    ++bucklingIterations_;
    const size_t r = rank_;
    const double lambda = buckling_;
    scratch_.resize(r * r);
    for (size_t i = 0; i < r * r; ++i) scratch_[i] = unclamped_[i] + lambda * damping_[i];
    for (size_t i = 0; i < r; ++i) scratch_[i * r + i] += lambda * lambda;
    if (!symmetric_.solve(scratch_, r, SymmetricEigen::Vectors::lowest)) return fail();
    const std::span<const double> bottom = symmetric_.vector(0);
    const double next = growthRate(quadratic(unclamped_, bottom), quadratic(damping_, bottom));
    if (!(next > lambda * (1.0 + roundingStep))) {
        stage_ = Stage::moved;
        return;
    }
    buckling_ = next;
}

// K+ / |K+| + D / |D| is positive semidefinite and vanishes exactly on the motions that neither
// moves: its eigenvectors above restingShare span the rest, into moved_ (rank x q). Returns q > 0.
bool RitzProblem::movedDirections() {
    const size_t r = rank_;
    scratch_.assign(r * r, 0.0);
    for (size_t i = 0; i < r * r; ++i) {
        if (stiffnessSize_ > 0.0) scratch_[i] += stiffness_[i] / stiffnessSize_;
        if (dampingMax_ > 0.0) scratch_[i] += damping_[i] / dampingMax_;
    }
    if (!symmetric_.solve(scratch_, r)) {
        fail();
        return false;
    }
    size_t first = r;
    while (first > 0 && symmetric_.values()[first - 1] > restingShare) --first;
    const size_t q = r - first;
    moved_.resize(r * q);
    for (size_t c = 0; c < q; ++c) {
        for (size_t i = 0; i < r; ++i) moved_[i * q + c] = symmetric_.vector(first + c)[i];
    }
    return q > 0;
}

// A = [0 I; -K+ -D] on the moved directions, scaled by rho = max(sqrt|K+|, |D|):
// A / rho = [0 I; -K+/rho^2 -D/rho].
void RitzProblem::startEigenvalues() {
    const size_t q = moved_.size() / rank_;
    congruence(stiffness_, rank_, rank_, moved_, q, scratch_, movedStiffness_);
    congruence(damping_, rank_, rank_, moved_, q, scratch_, movedDamping_);
    const double rho = std::max(std::sqrt(stiffnessSize_), dampingMax_);
    order_ = 2 * q;
    const size_t order = order_;
    companion_.assign(order * order, 0.0);
    for (size_t i = 0; i < q; ++i) {
        companion_[i * order + q + i] = 1.0;
        for (size_t j = 0; j < q; ++j) {
            companion_[(q + i) * order + j] = -movedStiffness_[i * q + j] / (rho * rho);
            companion_[(q + i) * order + q + j] = -movedDamping_[i * q + j] / rho;
        }
    }
    real_.start(companion_, order);
    stage_ = Stage::eigenvalues;
}

// Explicit Euler's and RK4's critical steps from the eigenvalues of A.
void RitzProblem::eigenvalueSteps() {
    const double rho = std::max(std::sqrt(stiffnessSize_), dampingMax_);
    double largest = 0.0;
    for (const std::complex<double> mu : real_.values()) largest = std::max(largest, rho * std::abs(mu));
    double explicitStep = infinity;
    double rk4Step = infinity;
    for (const std::complex<double> mu : real_.values()) {
        const std::complex<double> lambda = rho * mu;
        if (lambda.imag() < 0.0 || std::abs(lambda) <= driftShare * largest) continue;
        eigenvalues_.push_back(lambda);
        const Mode mode{std::norm(lambda), -2.0 * std::min(lambda.real(), 0.0)};
        explicitStep = std::min(explicitStep, modeCriticalStep(Method::explicitEuler, mode));
        rk4Step = std::min(rk4Step, modeCriticalStep(Method::rk4, mode));
    }
    std::sort(eigenvalues_.begin(), eigenvalues_.end(),
              [](std::complex<double> a, std::complex<double> b) { return std::abs(a) > std::abs(b); });
    critical_[indexOf(Method::explicitEuler)] = explicitStep;
    critical_[indexOf(Method::rk4)] = rk4Step;
}

}  // namespace clothsim
