#pragma once

#include <string_view>

#include "analysis/stability.hpp"
#include "analysis/stability_plane.hpp"
#include "methods/method.hpp"
#include "session/scene_state.hpp"

namespace clothsim {

// The two planes of stability (analysis/stability_plane.hpp) of an analysis of a scene's cloth, for
// the steps in effect: what `clothsim --plane` draws as SVG and the studio and the page draw live,
// worked out here once for all of them.
struct StabilityPlanes {
    StabilityPlane eigenvalues;               // h lambda: explicit Euler, RK4, implicit Euler
    StabilityPlane pairs;                     // (h omega, h gamma): symplectic Euler, Verlet
    double step = 0.0;                        // h, seconds: the key's step per sub-step
    Method method = Method::symplecticEuler;  // in use
    bool contact = false;  // contact is on (the ground, a sphere), which the linearisation leaves out
};

// What the stability lines and the planes say while contact is on.
inline constexpr std::string_view contactLeftOut = "contact is not in the linearisation";

// The step the planes scale the cloth's motions by: the key's step per sub-step.
double planeStep(const Stepping& stepping);

// The planes of `analysis` and its `spectrum`, for the steps of `state` and whether contact is on
// there. Each plane's points are exact where the limits of both its methods are.
StabilityPlanes stabilityPlanes(const SceneState& state, const Stability& analysis,
                                const StabilitySpectrum& spectrum);

}  // namespace clothsim
