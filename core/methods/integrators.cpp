#include "methods/integrators.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace clothsim {

namespace {

// Calls visit(p, k) for every particle that is not pinned, with k its place in grid order.
template <typename Visit>
void forEachFreeParticle(Cloth& cloth, Visit&& visit) {
    std::size_t k = 0;
    for (auto& row : cloth.particles) {
        for (Particle& p : row) {
            if (!p.pinned) visit(p, k);
            ++k;
        }
    }
}

bool same(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

void Workspace::prepare(const Cloth& cloth) {
    const std::size_t n = static_cast<std::size_t>(cloth.rows) * static_cast<std::size_t>(cloth.columns);
    implicit.prepare(cloth);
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

void advance(Cloth& cloth, float dt, Method method, int substeps, Workspace& workspace) {
    // A cloth rebuilt with another grid is sized for here, once; front ends that rebuild one
    // prepare the workspace themselves so that no step allocates.
    workspace.prepare(cloth);
    workspace.report = StepReport{};
    cloth.drawWind();
    const int n = std::max(substeps, 1);
    const float h = dt / static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
        switch (method) {
            case Method::symplecticEuler: symplecticEulerStep(cloth, h); break;
            case Method::explicitEuler: explicitEulerStep(cloth, h); break;
            case Method::verlet: verletStep(cloth, h, workspace.verlet); break;
            case Method::rk4: rk4Step(cloth, h, workspace.rk4); break;
            case Method::implicitEuler: {
                implicitEulerStep(cloth, h, workspace.implicit);
                const SolveReport& solve = workspace.implicit.report();
                workspace.report.solverIterations =
                    std::max(workspace.report.solverIterations, solve.iterations);
                workspace.report.solverConverged = workspace.report.solverConverged && solve.converged;
                break;
            }
        }
    }
}

}  // namespace clothsim
