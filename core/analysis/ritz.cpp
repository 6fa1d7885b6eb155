#include "analysis/ritz.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace clothsim {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
// Directions of the Gram matrix below this share of its largest eigenvalue add nothing to the span:
// a vector that lies in the span of the others up to the float rounding of its entries has one of
// about 1e-15.
constexpr double dependentShare = 1e-8;
// Eigenvalues of K~ and D~ this small against the largest are rounding: exactly 0.
constexpr double roundingShare = 1e-10;
// Directions that K+ / |K+| + D+ / |D+| moves less than this are motions that nothing resists.
constexpr double restingShare = 1e-10;
// A Ritz value lambda this small against the largest only drifts.
constexpr double driftShare = 1e-12;
constexpr int maxFlipIterations = 100;  // a handful are the rule
constexpr double roundingStep = 4.0 * std::numeric_limits<double>::epsilon();

// The step at which one mode reaches symplectic Euler's line 4 = 2 h g + h^2 w^2.
double lineStep(double omegaSquared, double damping) {
    if (omegaSquared <= 0.0 && damping <= 0.0) return infinity;
    return 4.0 / (damping + std::sqrt(damping * damping + 4.0 * omegaSquared));
}

// into = T^T M T: M a x a symmetric (M(i, j) at [i * stride + j]), T a x b row by row, into b x b.
void congruence(std::span<const double> m, size_t a, size_t stride, std::span<const double> t, size_t b,
                std::vector<double>& scratch, std::vector<double>& into) {
    scratch.assign(a * b, 0.0);
    for (size_t i = 0; i < a; ++i) {
        for (size_t l = 0; l < a; ++l) {
            const double entry = m[i * stride + l];
            for (size_t c = 0; c < b; ++c) scratch[i * b + c] += entry * t[l * b + c];
        }
    }
    into.assign(b * b, 0.0);
    for (size_t r = 0; r < b; ++r) {
        for (size_t c = 0; c <= r; ++c) {
            double sum = 0.0;
            for (size_t i = 0; i < a; ++i) sum += t[i * b + r] * scratch[i * b + c];
            into[r * b + c] = into[c * b + r] = sum;
        }
    }
}

// u^T M u, M n x n.
double quadratic(std::span<const double> m, std::span<const double> u) {
    const size_t n = u.size();
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        double row = 0.0;
        for (size_t j = 0; j < n; ++j) row += m[i * n + j] * u[j];
        sum += u[i] * row;
    }
    return sum;
}

}  // namespace

bool RitzProblem::solve(const Span& span) {
    m_ = span.m;
    rank_ = 0;
    omegaMax_ = lowest_ = dampingMax_ = stiffnessSize_ = dampingSize_ = 0.0;
    critical_.fill(infinity);
    eigenvalues_.clear();
    flipModes_.clear();
    topStiffness_.assign(m_, 0.0);
    topDamping_.assign(m_, 0.0);
    if (!orthonormalise(span)) return false;
    if (rank_ == 0) return true;
    congruence(span.stiffness, m_, span.stride, basis_, rank_, scratch_, stiffness_);
    congruence(span.damping, m_, span.stride, basis_, rank_, scratch_, damping_);
    double highest = 0.0;
    if (!clamp(stiffness_, lowest_, highest, topStiffness_)) return false;
    omegaMax_ = std::sqrt(std::max(highest, 0.0));
    stiffnessSize_ = std::max(highest, 0.0);
    double lowestDamping = 0.0;
    if (!clamp(damping_, lowestDamping, dampingMax_, topDamping_)) return false;
    dampingMax_ = std::max(dampingMax_, 0.0);
    dampingSize_ = dampingMax_;
    return symplecticStep() && eigenvalueSteps();
}

// C = V S^-1/2 over the directions of G that are kept.
bool RitzProblem::orthonormalise(const Span& span) {
    const size_t m = m_;
    scratch_.resize(m * m);
    for (size_t i = 0; i < m; ++i) std::copy_n(&span.gram[i * span.stride], m, &scratch_[i * m]);
    if (!symmetric_.solve(scratch_, m)) return false;
    if (m == 0) return true;
    const double largest = symmetric_.values()[m - 1];
    if (!(largest > 0.0)) return largest == 0.0;
    size_t first = m;
    while (first > 0 && symmetric_.values()[first - 1] > dependentShare * largest) --first;
    rank_ = m - first;
    basis_.resize(m * rank_);
    for (size_t c = 0; c < rank_; ++c) {
        const size_t k = first + c;
        const double scale = 1.0 / std::sqrt(symmetric_.values()[k]);
        for (size_t i = 0; i < m; ++i) basis_[i * rank_ + c] = symmetric_.vector(k)[i] * scale;
    }
    return true;
}

// The eigenvalues of `matrix` (rank x rank) give its lowest and highest, and its top eigenvector
// (as a combination of the b_i) goes to `top`; then the matrix is rebuilt with the eigenvalues at
// rounding and below set to 0.
bool RitzProblem::clamp(std::vector<double>& matrix, double& lowest, double& highest,
                        std::vector<double>& top) {
    const size_t r = rank_;
    if (!symmetric_.solve(matrix, r)) return false;
    const std::span<const double> values = symmetric_.values();
    const double size = std::max(std::fabs(values[0]), std::fabs(values[r - 1]));
    lowest = std::fabs(values[0]) <= roundingShare * size ? 0.0 : values[0];
    highest = values[r - 1];
    const std::span<const double> vector = symmetric_.vector(r - 1);
    for (size_t i = 0; i < m_; ++i) {
        double sum = 0.0;
        for (size_t c = 0; c < r; ++c) sum += basis_[i * r + c] * vector[c];
        top[i] = sum;
    }
    std::fill(matrix.begin(), matrix.end(), 0.0);
    for (size_t k = 0; k < r; ++k) {
        if (values[k] <= roundingShare * size) continue;
        const std::span<const double> v = symmetric_.vector(k);
        for (size_t i = 0; i < r; ++i) {
            for (size_t j = 0; j < r; ++j) matrix[i * r + j] += values[k] * v[i] * v[j];
        }
    }
    return true;
}

// Symplectic Euler's (and Verlet's) critical step: the root of f(h) = 4, f the largest eigenvalue of
// h^2 K+ + 2 h D+. The first iterate, from the largest eigenvalues of each, lies at or below the
// root (f(h) <= h^2 |K+| + 2 h |D+|); every later one at or above it, falling.
bool RitzProblem::symplecticStep() {
    const size_t r = rank_;
    double h = lineStep(stiffnessSize_, dampingSize_);
    if (std::isinf(h)) return true;
    scratch_.resize(r * r);
    double omegaSquared = 0.0;
    double damping = 0.0;
    for (int k = 0;; ++k) {
        for (size_t i = 0; i < r * r; ++i) scratch_[i] = h * h * stiffness_[i] + 2.0 * h * damping_[i];
        if (!symmetric_.solve(scratch_, r)) return false;
        const std::span<const double> top = symmetric_.vector(r - 1);
        omegaSquared = quadratic(stiffness_, top);
        damping = quadratic(damping_, top);
        const double next = lineStep(omegaSquared, damping);
        if ((k >= 1 && !(next < h * (1.0 - roundingStep))) || k == maxFlipIterations) break;
        h = next;
    }
    critical_[indexOf(Method::symplecticEuler)] = critical_[indexOf(Method::verlet)] = h;
    for (size_t k = r; k-- > 0;) {
        const std::span<const double> u = symmetric_.vector(k);
        flipModes_.push_back({quadratic(stiffness_, u), quadratic(damping_, u)});
    }
    return true;
}

// K+ / |K+| + D+ / |D+| is positive semidefinite and vanishes exactly on the motions that neither
// moves: its eigenvectors above restingShare span the rest, into moved_ (rank x q). Returns q > 0.
bool RitzProblem::rigidMotionsLeftOut() {
    const size_t r = rank_;
    scratch_.assign(r * r, 0.0);
    for (size_t i = 0; i < r * r; ++i) {
        if (stiffnessSize_ > 0.0) scratch_[i] += stiffness_[i] / stiffnessSize_;
        if (dampingSize_ > 0.0) scratch_[i] += damping_[i] / dampingSize_;
    }
    if (!symmetric_.solve(scratch_, r)) return false;
    size_t first = r;
    while (first > 0 && symmetric_.values()[first - 1] > restingShare) --first;
    const size_t q = r - first;
    moved_.resize(r * q);
    for (size_t c = 0; c < q; ++c) {
        for (size_t i = 0; i < r; ++i) moved_[i * q + c] = symmetric_.vector(first + c)[i];
    }
    return q > 0;
}

// Explicit Euler's and RK4's critical steps from the eigenvalues of A = [0 I; -K+ -D+] on the moved
// directions, scaled by rho = max(sqrt|K+|, |D+|): A / rho = [0 I; -K+/rho^2 -D+/rho].
bool RitzProblem::eigenvalueSteps() {
    if (!rigidMotionsLeftOut()) return true;
    const size_t q = moved_.size() / rank_;
    congruence(stiffness_, rank_, rank_, moved_, q, scratch_, movedStiffness_);
    congruence(damping_, rank_, rank_, moved_, q, scratch_, movedDamping_);
    const double rho = std::max(std::sqrt(stiffnessSize_), dampingSize_);
    const size_t order = 2 * q;
    companion_.assign(order * order, 0.0);
    for (size_t i = 0; i < q; ++i) {
        companion_[i * order + q + i] = 1.0;
        for (size_t j = 0; j < q; ++j) {
            companion_[(q + i) * order + j] = -movedStiffness_[i * q + j] / (rho * rho);
            companion_[(q + i) * order + q + j] = -movedDamping_[i * q + j] / rho;
        }
    }
    if (!real_.solve(companion_, order)) return false;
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
    return true;
}

}  // namespace clothsim
