#include "model/self_collision.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

#include "model/cloth.hpp"

namespace clothsim {

namespace {

constexpr double infinite = std::numeric_limits<double>::infinity();

Vector3 positionOf(const ParticleArrays& p, std::size_t k) { return {p.x[k], p.y[k], p.z[k]}; }
Vector3 motionOf(const ParticleArrays& p, std::size_t k) { return {p.u[k], p.v[k], p.w[k]}; }

// One pair's correction of its first particle a, against b: of its position, and of its velocity
// or its change of position.
struct Correction {
    Vector3 position;
    Vector3 motion;
};

// The pair's normal n points from b to a, so that a moves along +n and b along -n; the shares of a
// and of b together make the whole correction.
Correction correctionOf(Vector3 n, float depth, Vector3 relative, float share, float friction,
                        ContactMotion motion) {
    const float along = relative.dot(n);
    if (motion == ContactMotion::velocity) {
        // The relative velocity into the pair loses its normal part, the sliding part at most mu
        // times that normal change, as resolveContact does it against the ground.
        Vector3 change;
        if (along < 0.0f) {
            const Vector3 sliding = slidingPart(relative, n);
            change = n * -along - (sliding - afterFriction(sliding, friction * -along));
        }
        return {n * (depth * share), change * share};
    }
    // The change of position along n rises by the push-out, but not above 0 (or above where it was,
    // if the pair was parting already), as resolveContactMoved does it; friction takes at most mu
    // times that normal change from the sliding part, from the position with it.
    const float kept = std::min(along + depth, std::max(along, 0.0f));
    const float change = kept - along;
    const Vector3 sliding = slidingPart(relative + n * change, n);
    const Vector3 lost = sliding - afterFriction(sliding, friction * change);
    return {(n * depth - lost) * share, (n * change - lost) * share};
}

// Whether a particle at x lies on the ground or the sphere: at the thickness from it or closer,
// with a thousandth of the thickness to spare for the rounding of a particle put back there.
bool lies(const Obstacles& o, const Vector3& x) {
    const float reach = o.thickness * (1.0f + 1e-3f);
    if (o.ground && x.y <= o.groundHeight + reach) return true;
    return o.sphereRadius > 0.0f && (x - o.sphereCentre).length() <= o.sphereRadius + reach;
}

// How many particles of a flat grid lie within `reach` spacings of one of them (at most 64), less
// its grid neighbours: those whose di^2 + dj^2 is at most `nearest`.
std::size_t flatPartners(float reach, std::int64_t nearest) {
    const double r = std::min(8.0, static_cast<double>(reach));  // NaN: 8
    const auto most = static_cast<std::int64_t>(r);
    std::size_t count = 0;
    for (std::int64_t di = -most; di <= most; ++di) {
        for (std::int64_t dj = -most; dj <= most; ++dj) {
            const std::int64_t squared = di * di + dj * dj;
            // Those at the reach itself too, which the rounding may bring within it.
            if (squared > nearest && static_cast<double>(squared) <= r * r * 1.01) ++count;
        }
    }
    return count;
}

}  // namespace

void SelfCollision::prepare(std::size_t n, int columns, int parts, const Obstacles& obstacles,
                            float spacing) {
    obstacles_ = obstacles;
    friction_ = obstacles.friction;
    // What the lists and their room were made for.
    const bool changed = thickness_ != obstacles.thickness || spacing_ != spacing || partsInUse_ != parts ||
                         touched_.size() != n || columns_ != columns;
    if (changed) listed_ = false;
    thickness_ = obstacles.thickness;
    spacing_ = spacing;
    reach_ = keeps_ ? thickness_ * keptReach : thickness_;
    const double t = thickness_;
    const double s = spacing;
    // Grid neighbours: (di^2 + dj^2) s^2 <= t^2, so di^2 + dj^2 <= t^2 / s^2, or its floor, di and
    // dj being whole; beyond the largest distance a grid holds, every pair is one.
    const double near = std::floor(t * t / (s * s));
    nearest_ = near < 1e18 ? static_cast<std::int64_t>(near) : std::int64_t{1} << 60;
    hash_.prepare(n, static_cast<double>(reach_) * cellOverReach);
    // A part for each thread, kept when fewer are asked for; lists are made for one split. Room for
    // every particle of a part's share, each with the partners it lists on a flat cloth and two
    // more, at least 16 and at most 64: more comes only to a cloth crushed on itself, or to one
    // many spacings thick.
    if (changed) {
        const std::size_t share = n / static_cast<std::size_t>(parts) + 1;
        const std::size_t partners =
            std::clamp<std::size_t>(flatPartners(reach_ / spacing, nearest_) + 2, 16, 64);
        if (parts_.size() < static_cast<std::size_t>(parts)) parts_.resize(static_cast<std::size_t>(parts));
        for (Part& part : parts_) {
            part.listing.reserve(share);
            part.partners.reserve(partners * share);
        }
    }
    partsInUse_ = parts;
    if (touched_.size() != n) {
        for (std::vector<float>* f : {&dx_, &dy_, &dz_, &du_, &dv_, &dw_}) *f = std::vector<float>(n);
        for (std::vector<std::uint32_t>* f : {&first_, &last_}) *f = std::vector<std::uint32_t>(n);
        if (keeps_) {
            for (std::vector<float>* f : {&listedX_, &listedY_, &listedZ_}) *f = std::vector<float>(n);
            reachable_ = std::vector<std::uint8_t>(n);
        }
        touched_ = std::vector<std::uint8_t>(n);
        columns_ = 0;
    }
    if (columns_ != columns) {
        columns_ = columns;
        row_ = std::vector<std::int32_t>(n);
        column_ = std::vector<std::int32_t>(n);
        for (std::size_t k = 0; k < n; ++k) {
            row_[k] = static_cast<std::int32_t>(k / static_cast<std::size_t>(columns));
            column_[k] = static_cast<std::int32_t>(k % static_cast<std::size_t>(columns));
        }
    }
}

void SelfCollision::measure(const ParticleArrays& p, std::size_t first, std::size_t last, int part,
                            bool whole) {
    Part& into = parts_[static_cast<std::size_t>(part)];
    if (!listed_) return;
    const std::array<const float*, 3> now{p.x, p.y, p.z};
    const std::array<const float*, 3> then{listedX_.data(), listedY_.data(), listedZ_.data()};
    // The box of the moves grows by those of the particles that moved since it was measured:
    // every particle after a step (from an empty box), only those that list partners after a pass.
    if (whole) {
        into.least = {infinite, infinite, infinite};
        into.most = {-infinite, -infinite, -infinite};
        into.farthest = 0.0;
    }
    for (std::size_t axis = 0; axis < 3; ++axis) {
        double least = into.least[axis];
        double most = into.most[axis];
        double farthest = into.farthest;
        // NaN, from a coordinate that is NaN or infinite now or then, stays in the sum: the lists
        // do not hold.
        double lost = 0.0;
        const auto extend = [&](std::size_t k) {
            const double moved = static_cast<double>(now[axis][k]) - static_cast<double>(then[axis][k]);
            least = std::min(least, moved);
            most = std::max(most, moved);
            farthest = std::max(
                farthest, static_cast<double>(std::max(std::fabs(now[axis][k]), std::fabs(then[axis][k]))));
            lost += moved - moved;
        };
        if (whole) {
            for (std::size_t k = first; k < last; ++k) extend(k);
        } else {
            for (const std::uint32_t k : into.listing) extend(k);
        }
        into.least[axis] = least + lost;
        into.most[axis] = most;
        into.farthest = farthest;
    }
}

bool SelfCollision::listsHold() const {
    if (!keeps_ || !listed_) return false;
    // Two particles' moves differ by at most the diagonal of the box that holds all moves. A pair
    // not listed was at least the reach apart (to a millionth); it is nearer than the thickness
    // only after its particles came nearer by the reach less the thickness. A hundredth of that is
    // kept for the rounding.
    std::array<double, 3> least{infinite, infinite, infinite};
    std::array<double, 3> most{-infinite, -infinite, -infinite};
    double farthest = 0.0;
    for (const Part& part : std::span(parts_).first(static_cast<std::size_t>(partsInUse_))) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            if (std::isnan(part.least[axis])) return false;
            least[axis] = std::min(least[axis], part.least[axis]);
            most[axis] = std::max(most[axis], part.most[axis]);
        }
        farthest = std::max(farthest, part.farthest);
    }
    double diagonal = 0.0;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (least[axis] < most[axis]) diagonal += (most[axis] - least[axis]) * (most[axis] - least[axis]);
    }
    const double skin = static_cast<double>(reach_) - static_cast<double>(thickness_);
    // A particle this far from the origin, then or now, may leave the cells of the thickness's
    // hash, in which the reference finds its pairs.
    const double cells = farthest / referenceSide();
    return std::sqrt(diagonal) < 0.99 * skin && cells < SpatialHash::farthestCell - 2;
}

void SelfCollision::place(const ParticleArrays& p, std::size_t first, std::size_t last) {
    hash_.place(first, last, p.x, p.y, p.z);
    if (!keeps_) return;
    // Kept lists are made in wider cells, which reach farther from the origin: they take only the
    // particles that the reference's cells hold.
    const double side = referenceSide();
    for (std::size_t k = first; k < last; ++k) {
        std::int32_t cell = 0;
        reachable_[k] = SpatialHash::cellOf(p.x[k], side, cell) && SpatialHash::cellOf(p.y[k], side, cell) &&
                                SpatialHash::cellOf(p.z[k], side, cell)
                            ? 1
                            : 0;
    }
}

void SelfCollision::list(const ParticleArrays& p, std::size_t first, std::size_t last, int part) {
    Part& into = parts_[static_cast<std::size_t>(part)];
    std::vector<std::uint32_t>& partners = into.partners;
    partners.clear();
    into.listing.clear();
    // Every move is 0 as the lists are made.
    const double none = first < last ? 0.0 : infinite;
    into.least = {none, none, none};
    into.most = {-none, -none, -none};
    into.farthest = 0.0;
    SpatialHash::Search search(reach_);
    for (std::size_t k = first; k < last; ++k) {
        const auto from = static_cast<std::uint32_t>(partners.size());
        if (!keeps_ || reachable_[k] != 0) {
            hash_.forEachWithin(k, p.x[k], p.y[k], p.z[k], search,
                                [&](std::size_t m, float, float, float, float) {
                                    // Neighbours in the grid are the springs' to hold.
                                    const std::int64_t di = row_[k] - row_[m];
                                    const std::int64_t dj = column_[k] - column_[m];
                                    if (di * di + dj * dj > nearest_ && (!keeps_ || reachable_[m] != 0)) {
                                        partners.push_back(static_cast<std::uint32_t>(m));
                                    }
                                });
        }
        std::sort(partners.begin() + from, partners.end());
        first_[k] = from;
        last_[k] = static_cast<std::uint32_t>(partners.size());
        if (last_[k] > from) into.listing.push_back(static_cast<std::uint32_t>(k));
        if (keeps_) {
            listedX_[k] = p.x[k];
            listedY_[k] = p.y[k];
            listedZ_[k] = p.z[k];
            for (const float c : {p.x[k], p.y[k], p.z[k]}) {
                into.farthest = std::max(into.farthest, static_cast<double>(std::fabs(c)));
            }
        }
    }
}

void SelfCollision::gather(const ParticleArrays& p, ContactMotion motion, int part) {
    Pass found;
    const Vector3 up(0.0f, 1.0f, 0.0f);
    const float within = SpatialHash::squareBound(thickness_);
    const Part& of = parts_[static_cast<std::size_t>(part)];
    for (const std::uint32_t k : of.listing) {
        touched_[k] = 0;
        const float wk = p.inverseMass[k];
        if (wk == 0.0f) continue;  // a pinned particle is never moved
        const Vector3 x = positionOf(p, k);
        const Vector3 u = motionOf(p, k);
        const bool held = lies(obstacles_, x);
        Vector3 position;
        Vector3 change;
        int pairs = 0;
        for (std::uint32_t e = first_[k]; e < last_[k]; ++e) {
            const std::size_t m = of.partners[e];
            // |d| as length() forms it.
            const Vector3 d = x - positionOf(p, m);
            const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
            if (!(squared < within)) continue;  // NaN is never near
            const float distance = std::sqrt(squared);
            if (!(distance < thickness_)) continue;
            // A particle on a surface is held there against one that is not.
            const bool partnerHeld = lies(obstacles_, positionOf(p, m));
            if (held && !partnerHeld) continue;
            const float wm = partnerHeld && !held ? 0.0f : p.inverseMass[m];
            // On one point, the particle of lower index goes down, the other up.
            const Vector3 n = distance > 0.0f ? d / distance : (k < m ? -up : up);
            const float depth = thickness_ - distance;
            const Correction c =
                correctionOf(n, depth, u - motionOf(p, m), wk / (wk + wm), friction_, motion);
            position += c.position;
            change += c.motion;
            ++pairs;
            found.largestOverlap = std::max(found.largestOverlap, depth);
        }
        if (pairs == 0) continue;
        found.pairs += static_cast<std::size_t>(pairs);
        touched_[k] = 1;
        const float share = 1.0f / static_cast<float>(pairs);
        const Vector3 dx = position * share;
        const Vector3 du = change * share;
        dx_[k] = dx.x;
        dy_[k] = dx.y;
        dz_[k] = dx.z;
        du_[k] = du.x;
        dv_[k] = du.y;
        dw_[k] = du.z;
    }
    parts_[static_cast<std::size_t>(part)].found = found;
}

void SelfCollision::apply(const ParticleArrays& p, int part) const {
    for (const std::uint32_t k : parts_[static_cast<std::size_t>(part)].listing) {
        if (touched_[k] == 0) continue;
        p.x[k] += dx_[k];
        p.y[k] += dy_[k];
        p.z[k] += dz_[k];
        p.u[k] += du_[k];
        p.v[k] += dv_[k];
        p.w[k] += dw_[k];
    }
}

SelfCollision::Pass SelfCollision::found() const {
    Pass all;
    for (const Part& part : std::span(parts_).first(static_cast<std::size_t>(partsInUse_))) {
        all.pairs += part.found.pairs;
        all.largestOverlap = std::max(all.largestOverlap, part.found.largestOverlap);
    }
    return all;
}

void SelfCollision::Copy::prepare(std::size_t n) {
    if (x.size() == n) return;
    for (std::vector<float>* f : {&x, &y, &z, &u, &v, &w, &inverseMass}) *f = std::vector<float>(n);
}

namespace {

std::size_t particlesOf(const Cloth& cloth) {
    return static_cast<std::size_t>(cloth.rows) * static_cast<std::size_t>(cloth.columns);
}

// The cloth's particles into the copy's arrays, with their velocities or `moved`; resolved; and
// written back.
void resolveOnCopy(Cloth& cloth, std::span<Vector3> moved, SelfCollision& s) {
    if (!SelfCollision::wanted(cloth.obstacles)) return;
    SelfCollision::Copy& c = s.copy;
    c.prepare(particlesOf(cloth));
    const bool xpbd = !moved.empty();
    std::size_t k = 0;
    for (const auto& row : cloth.particles) {
        for (const Particle& p : row) {
            c.x[k] = p.position.x;
            c.y[k] = p.position.y;
            c.z[k] = p.position.z;
            const Vector3 u = xpbd ? moved[k] : p.velocity;
            c.u[k] = u.x;
            c.v[k] = u.y;
            c.w[k] = u.z;
            c.inverseMass[k] = p.pinned ? 0.0f : p.inverseMass;
            ++k;
        }
    }
    const ParticleArrays arrays{c.x.data(), c.y.data(),           c.z.data(), c.u.data(),    c.v.data(),
                                c.w.data(), c.inverseMass.data(), cloth.rows, cloth.columns, cloth.spacing};
    resolveSelfCollision(s, arrays, cloth.obstacles, xpbd ? ContactMotion::moved : ContactMotion::velocity, 1,
                         [](int, auto&& work) { work(0); });
    k = 0;
    for (auto& row : cloth.particles) {
        for (Particle& p : row) {
            p.position = Vector3(c.x[k], c.y[k], c.z[k]);
            (xpbd ? moved[k] : p.velocity) = Vector3(c.u[k], c.v[k], c.w[k]);
            ++k;
        }
    }
}

}  // namespace

void prepareSelfCollision(const Cloth& cloth, SelfCollision& s) {
    if (!SelfCollision::wanted(cloth.obstacles)) return;
    const std::size_t n = particlesOf(cloth);
    s.copy.prepare(n);
    s.prepare(n, cloth.columns, 1, cloth.obstacles, cloth.spacing);
}

void resolveSelfCollision(Cloth& cloth, SelfCollision& s) { resolveOnCopy(cloth, {}, s); }

void resolveSelfCollisionMoved(Cloth& cloth, std::span<Vector3> moved, SelfCollision& s) {
    resolveOnCopy(cloth, moved, s);
}

}  // namespace clothsim
