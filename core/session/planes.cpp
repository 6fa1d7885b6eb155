/*
 * Builds both stability planes for a running scene, scaled by the step per sub-step, noting the
 * method in use and whether contact is on.
 */
#include "session/planes.hpp"

#include <algorithm>

namespace clothsim {

double planeStep(const Stepping& stepping) {
    // Sub-step counts below one count as one: a key step of 0.01 s with 4 sub-steps gives 0.0025
    // s.
    return double{stepping.keyStep} / std::max(stepping.substeps, 1);
}

StabilityPlanes stabilityPlanes(const SceneState& state, const Stability& analysis,
                                const StabilitySpectrum& spectrum) {
    StabilityPlanes planes;
    planes.step = planeStep(state.stepping);
    planes.method = state.stepping.method;
    planes.contact = state.read([](const auto& cloth) { return cloth.obstacles.anyContact(); });
    // A plane counts as exact only when neither of its two methods' limits is an estimate.
    const bool exactEigenvalues =
        !isEstimate(analysis, Method::explicitEuler) && !isEstimate(analysis, Method::rk4);
    const bool exactPairs =
        !isEstimate(analysis, Method::symplecticEuler) && !isEstimate(analysis, Method::verlet);
    planes.eigenvalues = eigenvaluePlane(spectrum.eigenvalues, planes.step, planes.method, exactEigenvalues);
    planes.pairs = pairPlane(spectrum.modes, planes.step, planes.method, exactPairs);
    return planes;
}

}  // namespace clothsim
