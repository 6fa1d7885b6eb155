#pragma once

#include <algorithm>

#include "methods/integrators.hpp"
#include "methods/method.hpp"

namespace clothsim {

// The order of one step, the same on the reference and on the fast path: the wind drawn once, then
// `substeps` equal sub-steps of h = dt / substeps, each followed by contact, and what the step
// reports. A path takes the sub-steps on its own form of the cloth:
//   path.drawWind()                   the step's random wind
//   path.subStep(method, h, sweeps, last)
//                                     one sub-step of the method; XPBD resolves contact within its
//                                     `sweeps` and measures its residuals in the `last` sub-step
//   path.solve()                      implicit Euler's report of the solve just taken
//   path.xpbd()                       XPBD's memory, with the residuals it measured
//   path.contact()                    after the sub-step of any method but XPBD: the obstacles, then
//                                     the cloth against itself and the obstacles again, which are
//                                     rigid and have the last word
template <typename Path>
void stepInSubsteps(Path& path, float dt, Method method, int substeps, int xpbdIterations,
                    StepReport& report) {
    report = StepReport{};
    path.drawWind();
    const int n = std::max(substeps, 1);
    const float h = dt / static_cast<float>(n);
    const int sweeps = std::max(xpbdIterations, 1);
    for (int i = 0; i < n; ++i) {
        const bool last = i == n - 1;
        path.subStep(method, h, sweeps, last);
        if (method == Method::implicitEuler) {
            const SolveReport& solve = path.solve();
            report.solverIterations = std::max(report.solverIterations, solve.iterations);
            report.solverConverged = report.solverConverged && solve.converged;
        }
        if (method == Method::xpbd) {
            report.sweeps = sweeps;
            if (last) {
                report.constraintResidual = path.xpbd().residual;
                report.residualBefore = path.xpbd().residualBefore;
            }
        } else {
            path.contact();
        }
    }
}

}  // namespace clothsim
