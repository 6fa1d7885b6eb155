#include "methods/integrators.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "methods/substeps.hpp"

namespace clothsim {

namespace {

// Calls visit(p, k) for every particle, with k its place in grid order.
template <typename Visit>
void forEachParticle(Cloth& cloth, Visit&& visit) {
    std::size_t k = 0;
    for (auto& row : cloth.particles) {
        for (Particle& p : row) visit(p, k++);
    }
}

// The same for every particle that is not pinned.
template <typename Visit>
void forEachFreeParticle(Cloth& cloth, Visit&& visit) {
    forEachParticle(cloth, [&](Particle& p, std::size_t k) {
        if (!p.pinned) visit(p, k);
    });
}

bool same(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// One spring's equation in an XPBD step, where its ends stand now (see xpbdStep): k h^2 and c h,
// the unit vector u from its second end to its first, and k h^2 (C + a~ lambda + gamma D), its left
// side times k h^2. A spring of no length has length 0 and no direction.
struct SpringEquation {
    float stiffness;  // k h^2 (kg)
    float damping;    // c h (kg)
    float length;
    Vector3 direction;
    float residual;  // N s^2: the residual in metres times k h^2
};

SpringEquation equationOf(const Spring& s, const XpbdConstraints::Link& link, const XpbdConstraints& c,
                          float h) {
    const Particle& a = *s.first;
    const Particle& b = *s.second;
    const Vector3 d = a.position - b.position;
    const float length = d.length();
    const Vector3 u = d / length;
    // D: how far the ends have parted along the spring in this step, h dC/dt.
    const float parted = u.dot(c.moved[link.first] - c.moved[link.second]);
    const float kh2 = s.stiffness * (h * h);
    const float ch = s.damping * h;
    return {kh2, ch, length, u, kh2 * (length - s.restLength) + c.lambda[link.spring] + ch * parted};
}

// visit(link, equation) for every spring that is a constraint and has a direction, class by class.
template <typename Visit>
void forEachConstraint(const Cloth& cloth, const XpbdConstraints& c, float h, Visit&& visit) {
    for (const std::vector<XpbdConstraints::Link>& links : c.classes) {
        for (const XpbdConstraints::Link& link : links) {
            const Spring& s = cloth.springs[link.spring];
            if (s.stiffness == 0.0f) continue;  // a spring the lab turned off is no constraint
            const SpringEquation e = equationOf(s, link, c, h);
            if (e.length == 0.0f) continue;
            visit(link, e);
        }
    }
}

// The largest residual |C + a~ lambda + gamma D| of the springs, in metres; NaN when any is NaN,
// whatever the order. A spring so soft that k h^2 rounds to 0 holds nothing within a step, and
// has no residual in metres to give.
float largestResidual(const Cloth& cloth, const XpbdConstraints& c, float h) {
    float largest = 0.0f;
    forEachConstraint(cloth, c, h, [&](const XpbdConstraints::Link&, const SpringEquation& e) {
        if (e.stiffness == 0.0f) return;
        largest = largerKeepingNaN(largest, std::fabs(e.residual) / e.stiffness);
    });
    return largest;
}

}  // namespace

void XpbdConstraints::prepare(const Cloth& cloth) {
    if (rows_ == cloth.rows && columns_ == cloth.columns && lambda.size() == cloth.springs.size()) return;
    rows_ = cloth.rows;
    columns_ = cloth.columns;
    for (std::vector<Link>& links : classes) links.clear();
    std::size_t spring = 0;
    const auto place = [&](int i, int j) {
        return static_cast<std::size_t>(i) * static_cast<std::size_t>(cloth.columns) +
               static_cast<std::size_t>(j);
    };
    forEachLink(cloth.rows, cloth.columns, [&](int i, int j, int i2, int j2, bool) {
        classes[classOf(i, j, i2, j2)].push_back({spring++, place(i, j), place(i2, j2)});
    });
    lambda.assign(cloth.springs.size(), 0.0f);
    moved.assign(static_cast<std::size_t>(cloth.rows) * static_cast<std::size_t>(cloth.columns), Vector3());
}

void Workspace::prepare(const Cloth& cloth) {
    const std::size_t n = static_cast<std::size_t>(cloth.rows) * static_cast<std::size_t>(cloth.columns);
    implicit.prepare(cloth);
    xpbd.prepare(cloth);
    prepareSelfCollision(cloth, selfCollision);
    if (verlet.displacement.size() == n) return;
    for (std::vector<Vector3>* v :
         {&verlet.displacement, &verlet.leftPosition, &verlet.leftVelocity, &rk4.startPosition,
          &rk4.startVelocity, &rk4.positionSum, &rk4.velocitySum}) {
        v->assign(n, Vector3());
    }
    verlet.step = 0.0f;
}

void explicitEulerStep(Cloth& cloth, float h) {
    cloth.computeForces();
    forEachFreeParticle(cloth, [h](Particle& p, std::size_t) {
        p.acceleration = p.force / p.mass;
        p.position = p.position + p.velocity * h;
        p.velocity = p.velocity + p.acceleration * h;
    });
}

void verletStep(Cloth& cloth, float h, VerletHistory& history) {
    const bool sameStep = h == history.step;
    cloth.computeForces();
    forEachFreeParticle(cloth, [&](Particle& p, std::size_t k) {
        const Vector3 a = p.force / p.mass;
        p.acceleration = a;
        // x_{n+1} = 2 x_n - x_{n-1} + h^2 a_n, kept as the last displacement x_n - x_{n-1}, which
        // in single precision rounds far less than a difference of two nearby positions.
        Vector3& displacement = history.displacement[k];
        // A history that the state no longer matches (the first step, a new h, a corner move, a
        // hand) is rebuilt from the state by Taylor's x_{n-1} = x_n - h v_n + h^2/2 a_n: the step
        // is then x_n + h v_n + h^2/2 a_n, from the particle's velocity, and a move gives no kick.
        if (!sameStep || !same(p.position, history.leftPosition[k]) ||
            !same(p.velocity, history.leftVelocity[k])) {
            displacement = p.velocity * h - a * (0.5f * h * h);
        }
        // a (h h), the step's square first: (a h) h rounds otherwise.
        displacement += a * (h * h);
        p.position = p.position + displacement;
        // v_{n+1} = (x_{n+1} - x_n)/h, the backward difference: the velocity the next step's
        // dampers and drag see. It lags the true velocity by h/2 a, so it is first order.
        p.velocity = displacement / h;
        history.leftPosition[k] = p.position;
        history.leftVelocity[k] = p.velocity;
    });
    history.step = h;
}

void rk4Step(Cloth& cloth, float h, Rk4Stages& s) {
    // Each stage evaluates f where the particles stand, adds its k to the sums with its weight
    // and moves the particles to y + offset k, where the next stage evaluates (see rk4Stages).
    forEachFreeParticle(cloth, [&](Particle& p, std::size_t k) {
        s.startPosition[k] = p.position;
        s.startVelocity[k] = p.velocity;
        s.positionSum[k] = Vector3();
        s.velocitySum[k] = Vector3();
    });
    for (const Rk4Stage& stage : rk4Stages(h)) {
        cloth.computeForces();
        forEachFreeParticle(cloth, [&](Particle& p, std::size_t k) {
            p.acceleration = p.force / p.mass;
            s.positionSum[k] += p.velocity * stage.weight;
            s.velocitySum[k] += p.acceleration * stage.weight;
            p.position = s.startPosition[k] + p.velocity * stage.offset;
            p.velocity = s.startVelocity[k] + p.acceleration * stage.offset;
        });
    }
    forEachFreeParticle(cloth, [&](Particle& p, std::size_t k) {
        p.position = s.startPosition[k] + s.positionSum[k] * (h / 6.0f);
        p.velocity = s.startVelocity[k] + s.velocitySum[k] * (h / 6.0f);
    });
}

void implicitEulerStep(Cloth& cloth, float h, ImplicitSystem& system) {
    cloth.computeForces();
    system.linearise(cloth, h);
    system.solve();
    const std::vector<Vector3>& dv = system.velocityChange();
    forEachFreeParticle(cloth, [&](Particle& p, std::size_t k) {
        p.acceleration = p.force / p.mass;
        p.velocity = p.velocity + dv[k];
        p.position = p.position + p.velocity * h;
    });
}

void xpbdStep(Cloth& cloth, float h, int iterations, XpbdConstraints& c, bool measure, SelfCollision& self) {
    // 1. The prediction: symplectic Euler under gravity, wind and drag, from x_n. The change of
    // position x - x_n is kept as a sum of its own, as Verlet keeps its displacement: in single
    // precision it rounds far less than a difference of two positions.
    cloth.computeOuterForces();
    forEachParticle(cloth, [&](Particle& p, std::size_t k) {
        c.moved[k] = Vector3();
        if (p.pinned) return;
        p.acceleration = p.force / p.mass;
        p.velocity = p.velocity + p.acceleration * h;
        c.moved[k] = p.velocity * h;
        p.position = p.position + c.moved[k];
    });
    // 2. No spring has pulled yet in this step.
    std::fill(c.lambda.begin(), c.lambda.end(), 0.0f);
    // 3. The sweeps, class after class.
    for (int sweep = 0; sweep < iterations; ++sweep) {
        if (measure && sweep == iterations - 1) c.residualBefore = largestResidual(cloth, c, h);
        forEachConstraint(cloth, c, h, [&](const XpbdConstraints::Link& link, const SpringEquation& e) {
            Particle& a = *cloth.springs[link.spring].first;
            Particle& b = *cloth.springs[link.spring].second;
            // A pinned end has no inverse mass: the other end takes the whole correction.
            const float wa = a.pinned ? 0.0f : a.inverseMass;
            const float wb = b.pinned ? 0.0f : b.inverseMass;
            const float dlambda = -e.residual / ((e.stiffness + e.damping) * (wa + wb) + 1.0f);
            c.lambda[link.spring] += dlambda;
            const Vector3 first = e.direction * (wa * dlambda);
            const Vector3 second = -(e.direction * (wb * dlambda));
            if (!a.pinned) {
                a.position += first;
                c.moved[link.first] += first;
            }
            if (!b.pinned) {
                b.position += second;
                c.moved[link.second] += second;
            }
        });
        // Contact, inside each sweep after the springs, so that the springs and the contacts
        // settle together and the velocity below takes the contacts' corrections in: a push-out
        // stops the motion into the surface without turning it into a bounce. The obstacles
        // first, then the cloth against itself.
        const auto obstacles = [&] {
            if (!cloth.obstacles.any()) return;
            forEachFreeParticle(cloth, [&](Particle& p, std::size_t k) {
                resolveContactMoved(cloth.obstacles, p.position, c.moved[k]);
            });
        };
        obstacles();
        if (SelfCollision::wanted(cloth.obstacles)) {
            resolveSelfCollisionMoved(cloth, c.moved, self);
            obstacles();  // as in resolveContacts: the rigid obstacles have the last word
        }
    }
    if (measure) c.residual = largestResidual(cloth, c, h);
    // 4. The velocity that carried the particle from x_n to where the constraints left it.
    forEachFreeParticle(cloth, [&](Particle& p, std::size_t k) { p.velocity = c.moved[k] / h; });
}

void resolveContacts(Cloth& cloth, SelfCollision& selfCollision) {
    const auto obstacles = [&] {
        if (!cloth.obstacles.any()) return;
        forEachFreeParticle(cloth, [&](Particle& p, std::size_t) {
            resolveContact(cloth.obstacles, p.position, p.velocity);
        });
    };
    obstacles();
    if (SelfCollision::wanted(cloth.obstacles)) {
        resolveSelfCollision(cloth, selfCollision);
        // Two particles pushed apart can push one of them into the ground or the sphere: the
        // obstacles, rigid, have the last word, and what overlap between the layers that leaves is
        // the next sub-step's.
        obstacles();
    }
}

namespace {

// The reference's sub-steps, on the cloth's particles (see stepInSubsteps).
struct ReferencePath {
    Cloth& cloth;
    Workspace& workspace;

    void drawWind() { cloth.drawWind(); }
    void subStep(Method method, float h, int sweeps, bool last) {
        switch (method) {
            case Method::symplecticEuler: symplecticEulerStep(cloth, h); break;
            case Method::explicitEuler: explicitEulerStep(cloth, h); break;
            case Method::verlet: verletStep(cloth, h, workspace.verlet); break;
            case Method::rk4: rk4Step(cloth, h, workspace.rk4); break;
            case Method::implicitEuler: implicitEulerStep(cloth, h, workspace.implicit); break;
            case Method::xpbd:
                xpbdStep(cloth, h, sweeps, workspace.xpbd, last, workspace.selfCollision);
                break;
        }
    }
    const SolveReport& solve() const { return workspace.implicit.report(); }
    const XpbdConstraints& xpbd() const { return workspace.xpbd; }
    // A particle that contact moved no longer stands where Verlet's last step left it, so its
    // history is rebuilt from its new position and velocity at the next step: the push-out is no kick.
    void contact() { resolveContacts(cloth, workspace.selfCollision); }
};

}  // namespace

void advance(Cloth& cloth, float dt, Method method, int substeps, Workspace& workspace, int xpbdIterations) {
    // A cloth rebuilt with another grid is sized for here, once; front ends that rebuild one
    // prepare the workspace themselves so that no step allocates.
    workspace.prepare(cloth);
    ReferencePath path{cloth, workspace};
    stepInSubsteps(path, dt, method, substeps, xpbdIterations, workspace.report);
}

}  // namespace clothsim
