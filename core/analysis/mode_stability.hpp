#pragma once

#include "methods/method.hpp"

namespace clothsim {

// One mode of the linearised cloth, x'' + damping x' + omegaSquared x = 0: a unit mass on a
// spring of stiffness omegaSquared (1/s^2) with a damper of rate damping (1/s).
struct Mode {
    double omegaSquared = 0.0;
    double damping = 0.0;
};

// How much one step of `method` over `step` seconds can grow the mode at most, in the long run:
// the spectral radius of the step's map on the mode's state. Above 1 the mode grows without
// bound from step to step; at most 1 it stays bounded.
double amplification(Method method, double step, const Mode& mode);

// The largest step h at which every step in (0, h] keeps the mode stable (amplification at most
// 1, up to rounding): infinity where no step is too long, 0 where no step is stable. A mode with
// negative stiffness grows under every method, as the true motion does: 0. NaN in, NaN out.
//
// For stiffness w^2 and rate g, with s = max(w, g):
//   symplectic Euler   4 / (g + sqrt(g^2 + 4 w^2))       (2/w undamped, 2/g without a spring)
//   explicit Euler     g / w^2 below critical damping, (g - sqrt(g^2 - 4 w^2)) / w^2 above;
//                      undamped 0: its map grows every oscillation
//   Verlet             as symplectic Euler: on (x, x - x_-) its map is symplectic Euler's on
//                      (x, h v), and its third eigenvalue is 0
//   RK4                2 sqrt(2)/w undamped; damped, from its map
//   implicit Euler     infinity
//   XPBD               infinity: on one mode its sweep is implicit Euler's map
// The step is found on the map itself, not from these formulas: a scan of h s from 1e-6 up,
// doubling, to the first unstable step, then 40 bisections. Below h s = 1e-6 a mode counts as
// having no stable step (explicit Euler at less than 5e-7 of critical damping, whose limit
// 2 zeta / w would be a millionth of a period); beyond h s = 1e5 as having no limit.
double modeCriticalStep(Method method, const Mode& mode);

}  // namespace clothsim
