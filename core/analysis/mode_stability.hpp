#pragma once

#include "methods/method.hpp"

namespace clothsim {

// One mode of the linearised cloth, x'' + damping x' + omegaSquared x = 0: a unit mass on a
// spring of stiffness omegaSquared (1/s^2) with a damper of rate damping (1/s).
struct Mode {
    double omegaSquared = 0.0;
    double damping = 0.0;
};

// What "stable" means for a step. A step of h seconds is stable while no motion grows faster than
// 0.1 % per simulated second: the step's map multiplies no motion by more than e^(0.001 h). Without
// the allowance, explicit Euler's limit on a cloth would be decided by its slow, all but undamped
// motions, whose growth a press changes by one part in a billion: a true figure, but of no use.
inline constexpr double allowedGrowthRate = 0.001;  // 1/s

// e^(allowedGrowthRate h): the most that a stable step of h seconds may multiply a motion by.
double allowedGrowth(double step);

// How much one step of `method` over `step` seconds can grow the mode at most, in the long run:
// the spectral radius of the step's map on the mode's state. Above allowedGrowth(step) the mode
// grows faster than the allowance; at most 1 it stays bounded.
double amplification(Method method, double step, const Mode& mode);

// The largest step h at which every step in (0, h] keeps the mode stable (amplification at most
// allowedGrowth(h), up to rounding): infinity where no step is too long, 0 where no step is
// stable. A mode with negative stiffness grows under every method, as the true motion does: 0,
// unless it grows more slowly than the allowance. NaN in, NaN out.
//
// For stiffness w^2 and rate g, with s = max(w, g), and without the allowance (it moves these by
// a few parts in a million, but for explicit Euler's):
//   symplectic Euler   4 / (g + sqrt(g^2 + 4 w^2))       (2/w undamped, 2/g without a spring)
//   explicit Euler     (g + 2 a) / w^2 below critical damping, to first order in the allowance
//                      a = allowedGrowthRate: |1 + h lambda|^2 = 1 - h g + h^2 w^2 <= e^(2 a h);
//                      (g - sqrt(g^2 - 4 w^2)) / w^2 above; 2 a / w^2 undamped
//   Verlet             as symplectic Euler: on (x, x - x_-) its map is symplectic Euler's on
//                      (x, h v), and its third eigenvalue is 0
//   RK4                2 sqrt(2)/w undamped; damped, from its map
//   implicit Euler     infinity
//   XPBD               infinity: on one mode its sweep is implicit Euler's map
// The step is found on the map itself, not from these formulas: a scan of h s from 1e-6 up,
// doubling, to the first unstable step, then 40 bisections. Below h s = 1e-6 a mode counts as
// having no stable step (an undamped explicit Euler mode faster than 2000 rad/s); beyond
// h s = 1e5 as having no limit.
double modeCriticalStep(Method method, const Mode& mode);

}  // namespace clothsim
