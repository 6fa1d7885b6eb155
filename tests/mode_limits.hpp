#pragma once

// One mode's critical steps with the growth allowed over a step, R = e^(a h), a =
// allowedGrowthRate: each the root of the equation that says where the mode's map reaches R, found
// by bisection, written from the maps' eigenvalues and not from the analysis.

#include <cmath>
#include <complex>

#include "analysis/mode_stability.hpp"

namespace clothsim::test {

// The largest h in (0, high] below which excess(h) <= 0, excess rising through 0 once.
template <typename Excess>
double root(Excess&& excess, double high) {
    double lo = 0.0;
    double hi = high;
    for (int k = 0; k < 200; ++k) {
        const double mid = 0.5 * (lo + hi);
        (excess(mid) <= 0.0 ? lo : hi) = mid;
    }
    return lo;
}

inline double allowed(double h) { return std::exp(allowedGrowthRate * h); }

// Symplectic Euler and Verlet on the mode (w2, g): an eigenvalue of the map passes -R, where
// R h^2 w^2 + (1 + R) h g = (1 + R)^2.
inline double symplecticLimit(double w2, double g) {
    return root(
        [&](double h) {
            const double r = allowed(h);
            return r * h * h * w2 + (1.0 + r) * h * g - (1.0 + r) * (1.0 + r);
        },
        100.0);
}

// Explicit Euler on an underdamped mode: |1 + h lambda|^2 = 1 - h g + h^2 w^2 reaches R^2.
inline double explicitPairLimit(double w2, double g) {
    return root([&](double h) { return 1.0 - h * g + h * h * w2 - allowed(h) * allowed(h); }, 100.0);
}

// A decay at rate r: explicit Euler's factor 1 - h r passes -R.
inline double explicitDecayLimit(double r) {
    return root([&](double h) { return h * r - 1.0 - allowed(h); }, 100.0);
}

// Explicit Euler on the mode (w2, g), underdamped or not: its fastest decay decides above critical
// damping.
inline double explicitLimit(double w2, double g) {
    if (g * g < 4.0 * w2) return explicitPairLimit(w2, g);
    return explicitDecayLimit(0.5 * (g + std::sqrt(g * g - 4.0 * w2)));
}

inline double rk4Growth(std::complex<double> z) {
    return std::abs(1.0 + z * (1.0 + z / 2.0 * (1.0 + z / 3.0 * (1.0 + z / 4.0))));
}
// RK4 on a decay at rate r, and on an undamped mode of angular frequency w.
inline double rk4DecayLimit(double r) {
    return root([&](double h) { return rk4Growth(-h * r) - allowed(h); }, 3.0 / r);
}
inline double rk4UndampedLimit(double w) {
    return root([&](double h) { return rk4Growth({0.0, h * w}) - allowed(h); }, 3.0 / w);
}

}  // namespace clothsim::test
