#include "analysis/stability.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "analysis/tridiagonal.hpp"

namespace clothsim {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The fixed start vector: component k is sin(1.7 k + 0.3 + 1.1 r), r = 0 for the start and
// 1, 2, ... for a fresh direction after a breakdown. 1.7 is no rational multiple of pi, so the
// vector repeats nowhere and no mirror or turn of the grid maps it onto itself.
constexpr double startFrequency = 1.7;
constexpr double startPhase = 0.3;
constexpr double restartPhase = 1.1;
constexpr int maxRestarts = 3;
// A warm start adds this much of the fixed unit vector to the last unit top Ritz vector, so that
// the Krylov space reaches beyond the one mode that vector holds.
constexpr double warmFixedShare = 0.1;
// The next Lanczos vector has vanished (the Krylov space is invariant) below this share of the
// operator's size seen so far; a fresh direction must keep this share of its length.
constexpr double breakdownShare = 1e-12;
constexpr double freshShare = 1e-8;
// One orthogonalisation pass that leaves less than this share of the vector is repeated once
// ("twice is enough").
constexpr double reorthogonaliseShare = 0.7;
// Rayleigh quotients this small against the largest are rounding: exactly 0.
constexpr double roundingShare = 1e-10;

// Four partial sums, so that the additions need not wait for one another. Every figure of the
// analysis depends on this order to the last bit.
double dot(std::span<const double> a, std::span<const double> b) {
    std::array<double, 4> sums{};
    const size_t n = a.size();
    size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        sums[0] += a[k] * b[k];
        sums[1] += a[k + 1] * b[k + 1];
        sums[2] += a[k + 2] * b[k + 2];
        sums[3] += a[k + 3] * b[k + 3];
    }
    for (; k < n; ++k) sums[0] += a[k] * b[k];
    return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

// a . b and a . c in one pass over a.
std::pair<double, double> dots(std::span<const double> a, std::span<const double> b,
                               std::span<const double> c) {
    std::array<double, 4> first{};
    std::array<double, 4> second{};
    const size_t n = a.size();
    size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        for (size_t l = 0; l < 4; ++l) {
            first[l] += a[k + l] * b[k + l];
            second[l] += a[k + l] * c[k + l];
        }
    }
    for (; k < n; ++k) {
        first[0] += a[k] * b[k];
        second[0] += a[k] * c[k];
    }
    return {(first[0] + first[1]) + (first[2] + first[3]), (second[0] + second[1]) + (second[2] + second[3])};
}

// a += factor * b
void addScaled(std::span<double> a, double factor, std::span<const double> b) {
    for (size_t k = 0; k < a.size(); ++k) a[k] += factor * b[k];
}

void scale(std::span<double> a, double factor) {
    for (double& x : a) x *= factor;
}

// Scales v to unit length; false when it has none.
bool normalise(std::span<double> v) {
    const double length = std::sqrt(dot(v, v));
    if (!(length > 0.0)) return false;
    scale(v, 1.0 / length);
    return true;
}

void fillFixed(std::span<double> v, int restart) {
    for (size_t k = 0; k < v.size(); ++k) {
        v[k] = std::sin(startFrequency * static_cast<double>(k) + startPhase + restartPhase * restart);
    }
}

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// w^2 and g of a mode as the critical steps take them: rounding is 0, and so is negative stiffness
// (buckling, reported apart).
Mode cleaned(Mode mode, double stiffnessSize, double dampingSize) {
    if (mode.omegaSquared <= roundingShare * stiffnessSize) mode.omegaSquared = 0.0;
    if (mode.damping <= roundingShare * dampingSize) mode.damping = 0.0;
    return mode;
}

}  // namespace

double criticalStepOf(const Stability& stability, Method method) {
    return stability.criticalStep[indexOf(method)];
}

double stepRatio(double step, double critical) {
    if (critical == 0.0) return infinity;
    return step / critical;
}

bool StabilityWorkspace::prepare(const Cloth& cloth) {
    offsets_.resize(static_cast<size_t>(cloth.rows) * static_cast<size_t>(cloth.columns));
    drags_.clear();
    drags_.reserve(offsets_.size());  // at most one per particle, whichever of them move
    links_.clear();
    int next = 0;
    size_t k = 0;
    for (const auto& row : cloth.particles) {
        for (const Particle& p : row) {
            if (!finite(p.position) || !finite(p.velocity) || !(p.mass > 0.0f)) return false;
            offsets_[k++] = p.pinned ? -1 : next;
            if (p.pinned) continue;
            const double speed = std::hypot(double{p.velocity.x}, double{p.velocity.y}, double{p.velocity.z});
            if (cloth.forces.dragCoefficient > 0.0f && speed > 0.0) {
                // -d/dv of -c_d |v| v, over the mass.
                drags_.push_back({next, cloth.forces.dragCoefficient * speed / p.mass, p.velocity.x / speed,
                                  p.velocity.y / speed, p.velocity.z / speed});
            }
            next += 3;
        }
    }
    coordinates_ = static_cast<size_t>(next);
    size_t s = 0;
    forEachLink(cloth.rows, cloth.columns, [&](int i, int j, int i2, int j2, bool) {
        const Spring& spring = cloth.springs[s++];
        const Particle& a = cloth.particles[i][j];
        const Particle& b = cloth.particles[i2][j2];
        if (spring.first != &a || spring.second != &b) {
            throw std::logic_error("the cloth's springs are not in the order of its mesh");
        }
        const auto columns = static_cast<size_t>(cloth.columns);
        const int first = offsets_[static_cast<size_t>(i) * columns + static_cast<size_t>(j)];
        const int second = offsets_[static_cast<size_t>(i2) * columns + static_cast<size_t>(j2)];
        const double dx = double{a.position.x} - b.position.x;
        const double dy = double{a.position.y} - b.position.y;
        const double dz = double{a.position.z} - b.position.z;
        const double length = std::hypot(dx, dy, dz);
        // Both ends held, or no direction (the force pass skips such a spring): no part in K or D.
        if ((first < 0 && second < 0) || length == 0.0) return;
        // A spring within float's rounding of its rest length is at rest: the rest length was
        // rounded to float from the same start pose, and the force pass finds no stretch there.
        double stretch = length - spring.restLength;
        if (std::fabs(stretch) <= std::numeric_limits<float>::epsilon() * spring.restLength) stretch = 0.0;
        links_.push_back({first, second, dx / length, dy / length, dz / length, spring.stiffness,
                          spring.stiffness * stretch / length, spring.damping,
                          1.0 / std::sqrt(double{a.mass}), 1.0 / std::sqrt(double{b.mass})});
    });
    return true;
}

// stiffness = K~ y, damping = D~ y.
void StabilityWorkspace::apply(std::span<const double> y, std::span<double> stiffness,
                               std::span<double> damping) const {
    std::fill(stiffness.begin(), stiffness.end(), 0.0);
    std::fill(damping.begin(), damping.end(), 0.0);
    for (const Drag& d : drags_) {
        const auto o = static_cast<size_t>(d.offset);
        const double along = d.ex * y[o] + d.ey * y[o + 1] + d.ez * y[o + 2];
        damping[o] = d.rate * (y[o] + along * d.ex);
        damping[o + 1] = d.rate * (y[o + 1] + along * d.ey);
        damping[o + 2] = d.rate * (y[o + 2] + along * d.ez);
    }
    for (const Link& l : links_) {
        const auto a = static_cast<size_t>(l.first);
        const auto b = static_cast<size_t>(l.second);
        // The ends' relative displacement x_a - x_b, x = M^-1/2 y.
        double wx = 0.0;
        double wy = 0.0;
        double wz = 0.0;
        if (l.first >= 0) {
            wx = y[a] * l.firstScale;
            wy = y[a + 1] * l.firstScale;
            wz = y[a + 2] * l.firstScale;
        }
        if (l.second >= 0) {
            wx -= y[b] * l.secondScale;
            wy -= y[b + 1] * l.secondScale;
            wz -= y[b + 2] * l.secondScale;
        }
        const double along = l.ux * wx + l.uy * wy + l.uz * wz;
        // k [u u^T + (1 - L0/L)(I - u u^T)] w and c u u^T w.
        const double extra = (l.along - l.across) * along;
        const double fx = l.across * wx + extra * l.ux;
        const double fy = l.across * wy + extra * l.uy;
        const double fz = l.across * wz + extra * l.uz;
        const double damper = l.damping * along;
        if (l.first >= 0) {
            stiffness[a] += fx * l.firstScale;
            stiffness[a + 1] += fy * l.firstScale;
            stiffness[a + 2] += fz * l.firstScale;
            damping[a] += damper * l.ux * l.firstScale;
            damping[a + 1] += damper * l.uy * l.firstScale;
            damping[a + 2] += damper * l.uz * l.firstScale;
        }
        if (l.second >= 0) {
            stiffness[b] -= fx * l.secondScale;
            stiffness[b + 1] -= fy * l.secondScale;
            stiffness[b + 2] -= fz * l.secondScale;
            damping[b] -= damper * l.ux * l.secondScale;
            damping[b + 1] -= damper * l.uy * l.secondScale;
            damping[b + 2] -= damper * l.uz * l.secondScale;
        }
    }
}

std::span<double> StabilityWorkspace::basisVector(size_t k) {
    return {basis_.data() + k * coordinates_, coordinates_};
}

// Removes from v its parts along the first `count` Lanczos vectors: one pass of classical
// Gram-Schmidt, the coefficients first and then their sum taken off.
void StabilityWorkspace::orthogonalise(std::span<double> v, size_t count) {
    for (size_t i = 0; i < count; ++i) coefficients_[i] = dot(basisVector(i), v);
    for (size_t i = 0; i < count; ++i) addScaled(v, -coefficients_[i], basisVector(i));
}

// After a breakdown: the next fixed vector orthogonal to the first `count` Lanczos vectors, so the
// run goes on into the rest of the space; false when the space is used up.
bool StabilityWorkspace::freshDirection(std::span<double> next, size_t count) {
    for (int restart = 1; restart <= maxRestarts; ++restart) {
        fillFixed(next, restart);
        const double before = std::sqrt(dot(next, next));
        orthogonalise(next, count);
        orthogonalise(next, count);
        if (std::sqrt(dot(next, next)) > freshShare * before) return normalise(next);
    }
    return false;
}

// Sizes the storage for a run of `planned` steps.
void StabilityWorkspace::allocate(size_t planned) {
    const size_t n = coordinates_;
    planned_ = planned;
    basis_.resize(planned * n);
    companion_.resize(planned * planned);
    coefficients_.resize(planned);
    diagonal_.resize(planned);
    offDiagonal_.resize(planned);
    stiffnessProduct_.resize(n);
    dampingProduct_.resize(n);
}

// q_0: the fixed unit vector, or for a warm start the last top Ritz vector `top` plus
// warmFixedShare of the fixed unit vector, made unit.
void StabilityWorkspace::startVector(std::span<const double> top) {
    const std::span<double> first = basisVector(0);
    fillFixed(first, 0);
    if (!top.empty()) {
        normalise(first);
        scale(first, warmFixedShare);
        addScaled(first, 1.0, top);
    }
    normalise(first);
}

// Lanczos step j: A q_j (A the driving operator) into `product` and B q_j into `other`, alpha_j =
// q_j^T A q_j, and r = A q_j - alpha_j q_j - beta_{j-1} q_{j-1} left in `product`, reorthogonalised.
// Returns beta_j = |r|.
double StabilityWorkspace::lanczosStep(size_t j, std::span<double> product, std::span<const double> other) {
    const std::span<double> q = basisVector(j);
    apply(q, stiffnessProduct_, dampingProduct_);
    diagonal_[j] = dot(q, product);
    addScaled(product, -diagonal_[j], q);
    if (j > 0) addScaled(product, -offDiagonal_[j - 1], basisVector(j - 1));
    reorthogonalise(j, product, other);
    return std::sqrt(dot(product, product));
}

// Takes off r what rounding left of q_0 ... q_j, in one pass that also fills the companion
// matrix's column (and row) j with q_i^T B q_j. Twice is enough: a second pass only when the
// first took off much.
void StabilityWorkspace::reorthogonalise(size_t j, std::span<double> r, std::span<const double> other) {
    const double before = dot(r, r);
    for (size_t i = 0; i <= j; ++i) {
        const auto [along, companion] = dots(basisVector(i), r, other);
        coefficients_[i] = along;
        companion_[i * planned_ + j] = companion_[j * planned_ + i] = companion;
    }
    for (size_t i = 0; i <= j; ++i) addScaled(r, -coefficients_[i], basisVector(i));
    if (dot(r, r) < reorthogonaliseShare * reorthogonaliseShare * before) orthogonalise(r, j + 1);
}

// Lanczos steps on the driving operator from q_0 until planned_ of them are taken or the space is
// used up: the tridiagonal matrix in diagonal_ and offDiagonal_, the companion matrix, steps_.
// Returns the last beta, 0 when the last step broke down.
double StabilityWorkspace::tridiagonalise(Operator driver) {
    const std::span<double> product = driver == Operator::stiffness ? stiffnessProduct_ : dampingProduct_;
    const std::span<double> other = driver == Operator::stiffness ? dampingProduct_ : stiffnessProduct_;
    double size = 0.0;  // the largest |alpha| and beta so far
    double lastBeta = 0.0;
    size_t steps = 0;
    while (steps < planned_) {
        const size_t j = steps++;
        const double beta = lanczosStep(j, product, other);
        size = std::max({size, std::fabs(diagonal_[j]), beta});
        lastBeta = beta;
        offDiagonal_[j] = beta;
        if (steps == planned_) break;
        // q_{j+1} = r / beta_j, or after a breakdown a fresh direction with beta_j = 0.
        const std::span<double> next = basisVector(steps);
        if (beta > breakdownShare * size) {
            std::copy(product.begin(), product.end(), next.begin());
            scale(next, 1.0 / beta);
        } else {
            offDiagonal_[j] = 0.0;
            lastBeta = 0.0;
            if (!freshDirection(next, steps)) break;
        }
    }
    steps_ = steps;
    return lastBeta;
}

// s^T G s, G the companion matrix: the other operator's Rayleigh quotient of the Ritz vector whose
// components over the Lanczos vectors are s.
double StabilityWorkspace::companionQuotient(std::span<const double> s) const {
    double quotient = 0.0;
    for (size_t i = 0; i < steps_; ++i) {
        double row = 0.0;
        for (size_t l = 0; l < steps_; ++l) row += companion_[i * planned_ + l] * s[l];
        quotient += s[i] * row;
    }
    return quotient;
}

// One mode per Ritz pair of the last run (the Ritz value, once the tridiagonal matrix is solved,
// in diagonal_), into modes_ and the extremes. Returns the index of the top Ritz value.
size_t StabilityWorkspace::addModes(Operator driver, Extremes& extremes) {
    size_t best = 0;
    for (size_t k = 0; k < steps_; ++k) {
        const double quotient = companionQuotient({&ritz_[k * steps_], steps_});
        const double value = diagonal_[k];
        if (value > diagonal_[best]) best = k;
        const Mode mode = driver == Operator::stiffness ? Mode{value, quotient} : Mode{quotient, value};
        modes_.push_back(mode);
        extremes.highestStiffness = std::max(extremes.highestStiffness, mode.omegaSquared);
        extremes.lowestStiffness = std::min(extremes.lowestStiffness, mode.omegaSquared);
        extremes.highestDamping = std::max(extremes.highestDamping, mode.damping);
    }
    return best;
}

// The unit Ritz vector sum_i s_i q_i of Ritz pair `best`, kept in `top` for a warm start.
void StabilityWorkspace::keepRitzVector(size_t best, std::vector<double>& top) {
    top.assign(coordinates_, 0.0);
    for (size_t i = 0; i < steps_; ++i) addScaled(top, ritz_[best * steps_ + i], basisVector(i));
    normalise(top);
}

// One Lanczos run on the driving operator, with the other operator's Rayleigh matrix over the same
// vectors alongside. Adds one mode per Ritz pair, keeps the top Ritz vector for a warm start, and
// improves the extremes. False when the tridiagonal eigenproblem fails (not finite).
bool StabilityWorkspace::lanczos(Operator driver, StabilityStart start, Extremes& extremes) {
    std::vector<double>& top = driver == Operator::stiffness ? topStiffness_ : topDamping_;
    allocate(std::min(coordinates_, static_cast<size_t>(std::max(iterations, 1))));
    const bool warm = start == StabilityStart::warm && top.size() == coordinates_;
    startVector(warm ? std::span<const double>(top) : std::span<const double>());
    const double lastBeta = tridiagonalise(driver);

    const size_t steps = steps_;
    ritz_.resize(steps * steps);
    if (!tridiagonalEigen({diagonal_.data(), steps}, {offDiagonal_.data(), steps}, ritz_)) return false;
    const size_t best = addModes(driver, extremes);
    // The top Ritz value lies within |beta s_last| of an eigenvalue.
    if (driver == Operator::stiffness)
        extremes.residual = std::fabs(lastBeta * ritz_[best * steps + steps - 1]);
    keepRitzVector(best, top);
    return true;
}

void StabilityWorkspace::criticalSteps(const Extremes& extremes, Stability& result) const {
    const double stiffnessSize =
        std::max(std::fabs(extremes.highestStiffness), std::fabs(extremes.lowestStiffness));
    const double dampingSize = std::max(extremes.highestDamping, 0.0);
    for (size_t k = 0; k < methodNames.size(); ++k) {
        double step = infinity;
        for (const Mode& mode : modes_) {
            step = std::min(
                step, modeCriticalStep(methodNames[k].method, cleaned(mode, stiffnessSize, dampingSize)));
        }
        result.criticalStep[k] = step;
    }
}

Stability StabilityWorkspace::analyse(const Cloth& cloth, StabilityStart start) {
    Stability result;
    if (!prepare(cloth)) {
        result.omegaMax = result.lowestEigenvalue = result.dampingMax = result.residual = nan;
        result.criticalStep.fill(nan);
        return result;
    }
    result.criticalStep.fill(infinity);
    if (coordinates_ == 0) return result;

    modes_.clear();
    Extremes extremes;
    const bool solved = lanczos(Operator::stiffness, start, extremes);
    result.iterations = static_cast<int>(steps_);
    if (!solved || !lanczos(Operator::damping, start, extremes) ||
        !std::isfinite(extremes.highestStiffness) || !std::isfinite(extremes.lowestStiffness) ||
        !std::isfinite(extremes.highestDamping)) {
        result.omegaMax = result.lowestEigenvalue = result.dampingMax = result.residual = nan;
        result.criticalStep.fill(nan);
        return result;
    }
    const double stiffnessSize =
        std::max(std::fabs(extremes.highestStiffness), std::fabs(extremes.lowestStiffness));
    result.omegaMax = std::sqrt(std::max(extremes.highestStiffness, 0.0));
    result.lowestEigenvalue =
        std::fabs(extremes.lowestStiffness) <= roundingShare * stiffnessSize ? 0.0 : extremes.lowestStiffness;
    result.dampingMax = std::max(extremes.highestDamping, 0.0);
    result.residual = extremes.residual;
    criticalSteps(extremes, result);
    return result;
}

}  // namespace clothsim
