#include "methods/implicit.hpp"

#include <algorithm>
#include <cmath>

namespace clothsim {

namespace {

// (u . d) d: the part of u along the unit vector d.
Vector3 along(Vector3 u, Vector3 d) { return d * u.dot(d); }

}  // namespace

double blockedDot(std::span<const Vector3> a, std::span<const Vector3> b) {
    double total = 0.0;
    for (std::size_t start = 0; start < a.size(); start += reductionBlock) {
        const std::size_t end = std::min(a.size(), start + reductionBlock);
        double block = 0.0;
        for (std::size_t k = start; k < end; ++k) {
            block += double{a[k].x} * b[k].x + double{a[k].y} * b[k].y + double{a[k].z} * b[k].z;
        }
        total += block;
    }
    return total;
}

void ImplicitSystem::prepare(const Cloth& cloth) {
    if (cloth.rows == rows_ && cloth.columns == columns_ && springs_.size() == cloth.springs.size()) return;
    rows_ = cloth.rows;
    columns_ = cloth.columns;
    const auto place = [this](int i, int j) {
        return static_cast<std::size_t>(i) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(j);
    };
    springs_.clear();
    springs_.reserve(cloth.springs.size());
    forEachLink(rows_, columns_, [&](int i, int j, int i2, int j2, bool) {
        SpringTerm term;
        term.first = place(i, j);
        term.second = place(i2, j2);
        springs_.push_back(term);
    });
    const std::size_t n = static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_);
    particles_.assign(n, ParticleTerm{});
    for (std::vector<Vector3>* v : {&rhs_, &dv_, &residual_, &direction_, &product_}) v->assign(n, Vector3());
    report_ = SolveReport{};
}

// The parentheses are the fast step's too (fast/fast_kernels.inc): (h2Scale k) g is formed before
// it scales u - parallel.
Vector3 ImplicitSystem::springProduct(const SpringTerm& s, Vector3 u, float hScale, float h2Scale) {
    const Vector3 parallel = along(u, s.direction);
    return parallel * (hScale * s.damping + h2Scale * s.stiffness) +
           (u - parallel) * (h2Scale * s.stiffness * s.geometric);
}

void ImplicitSystem::linearise(const Cloth& cloth, float h) {
    h_ = h;
    std::size_t k = 0;
    for (const auto& row : cloth.particles) {
        for (const Particle& p : row) {
            ParticleTerm& term = particles_[k];
            const float speed = p.velocity.length();
            term.mass = p.mass;
            term.free = !p.pinned;
            term.drag = cloth.forces.dragCoefficient * speed;
            term.direction = speed > 0.0f ? p.velocity / speed : Vector3();
            rhs_[k] = term.free ? p.force * h : Vector3();
            ++k;
        }
    }
    for (std::size_t s = 0; s < springs_.size(); ++s) {
        const Spring& spring = cloth.springs[s];
        SpringTerm& term = springs_[s];
        const Vector3 d = spring.first->position - spring.second->position;
        const float length = d.length();
        term.stiffness = spring.stiffness;
        term.damping = spring.damping;
        // A spring of no length gives no force (see Cloth::computeForces), and no derivative.
        term.direction = length > 0.0f ? d / length : Vector3();
        term.geometric = length > 0.0f ? std::max(0.0f, 1.0f - spring.restLength / length) : 0.0f;
        // b += h^2 df/dx v, with the velocities of pinned particles read as 0: they do not move.
        const ParticleTerm& a = particles_[term.first];
        const ParticleTerm& b = particles_[term.second];
        const Vector3 va = a.free ? spring.first->velocity : Vector3();
        const Vector3 vb = b.free ? spring.second->velocity : Vector3();
        // hScale = 0 leaves 0 * c in the damping's term, NaN for an infinite c; the fast step's
        // lineariseRun forms the same 0 * c.
        const Vector3 change = springProduct(term, va - vb, 0.0f, h * h);
        if (a.free) rhs_[term.first] += -change;
        if (b.free) rhs_[term.second] += change;
    }
}

void ImplicitSystem::apply(std::span<const Vector3> u, std::span<Vector3> out) const {
    for (std::size_t k = 0; k < particles_.size(); ++k) {
        const ParticleTerm& p = particles_[k];
        // M u + h c_d |v| (u + (u . v^) v^)
        out[k] = p.free ? u[k] * p.mass + (u[k] + along(u[k], p.direction)) * (h_ * p.drag) : Vector3();
    }
    for (const SpringTerm& s : springs_) {
        const bool firstFree = particles_[s.first].free;
        const bool secondFree = particles_[s.second].free;
        const Vector3 du = (firstFree ? u[s.first] : Vector3()) - (secondFree ? u[s.second] : Vector3());
        const Vector3 t = springProduct(s, du, h_, h_ * h_);
        if (firstFree) out[s.first] += t;
        if (secondFree) out[s.second] += -t;
    }
}

const SolveReport& ImplicitSystem::solve() {
    // Conjugate gradients from dv = 0: the residual r = b - A dv and the search direction p.
    std::fill(dv_.begin(), dv_.end(), Vector3());
    residual_ = rhs_;
    direction_ = rhs_;
    const double bb = blockedDot(rhs_, rhs_);
    double rr = bb;
    report_ = SolveReport{};
    const double stop = tolerance * tolerance * bb;
    while (rr > stop && report_.iterations < iterationCap) {
        apply(direction_, product_);
        const auto alpha = static_cast<float>(rr / blockedDot(direction_, product_));
        for (std::size_t k = 0; k < dv_.size(); ++k) {
            dv_[k] += direction_[k] * alpha;
            residual_[k] += product_[k] * -alpha;
        }
        const double next = blockedDot(residual_, residual_);
        const auto beta = static_cast<float>(next / rr);
        for (std::size_t k = 0; k < dv_.size(); ++k) direction_[k] = residual_[k] + direction_[k] * beta;
        rr = next;
        ++report_.iterations;
    }
    report_.relativeResidual = bb > 0.0 ? std::sqrt(rr / bb) : 0.0;
    report_.converged = rr <= stop;
    return report_;
}

}  // namespace clothsim
