#include "analysis/mode_stability.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace clothsim {

namespace {

// The scan of h s, s = max(w, g): from 1e-6 up, doubling, to the first unstable step, then 40
// bisections. A map is unstable when some eigenvalue z has |z|^2 - e^(2 a h) above 1e-12 of the
// size of the map's distance from the identity (its characteristic coefficients), a the allowed
// growth rate: rounding alone stays far below that.
constexpr double scanLowest = 1e-6;
constexpr double scanHighest = 1e5;
constexpr int bisections = 40;
constexpr double growthTolerance = 1e-12;
constexpr int maxRootIterations = 200;

// A mode's state: position, velocity and, for Verlet, the last step's change of position.
struct ModeState {
    double x = 0.0;
    double v = 0.0;
    double lastMove = 0.0;
};

double acceleration(const Mode& m, double x, double v) { return -m.omegaSquared * x - m.damping * v; }

// The methods' update rules on one mode, each written as the change it makes to the state (new =
// old + change): a short step hardly moves the state, and the change keeps the digits that
// new - old would lose.

// v' = v + h a(x, v), x' = x + h v'.
ModeState symplecticEuler(const ModeState& s, double h, const Mode& m) {
    const double dv = h * acceleration(m, s.x, s.v);
    return {h * (s.v + dv), dv};
}

// x' = x + h v, v' = v + h a(x, v).
ModeState explicitEuler(const ModeState& s, double h, const Mode& m) {
    return {h * s.v, h * acceleration(m, s.x, s.v)};
}

// Position Verlet, x_n+1 = x_n + (x_n - x_n-1) + h^2 a_n, with the backward difference
// v_n+1 = (x_n+1 - x_n) / h as the dampers' velocity.
ModeState verlet(const ModeState& s, double h, const Mode& m) {
    const double move = s.lastMove + h * h * acceleration(m, s.x, s.v);
    return {move, move / h - s.v, move - s.lastMove};
}

ModeState rk4(const ModeState& s, double h, const Mode& m) {
    const double k1x = s.v;
    const double k1v = acceleration(m, s.x, s.v);
    const double k2x = s.v + 0.5 * h * k1v;
    const double k2v = acceleration(m, s.x + 0.5 * h * k1x, s.v + 0.5 * h * k1v);
    const double k3x = s.v + 0.5 * h * k2v;
    const double k3v = acceleration(m, s.x + 0.5 * h * k2x, s.v + 0.5 * h * k2v);
    const double k4x = s.v + h * k3v;
    const double k4v = acceleration(m, s.x + h * k3x, s.v + h * k3v);
    return {h / 6.0 * (k1x + 2.0 * k2x + 2.0 * k3x + k4x), h / 6.0 * (k1v + 2.0 * k2v + 2.0 * k3v + k4v)};
}

// Linearised implicit Euler, (1 + h g + h^2 w^2) dv = h (a - h w^2 v), then x' = x + h v': on a
// linear mode it is backward Euler.
ModeState implicitEuler(const ModeState& s, double h, const Mode& m) {
    const double dv = h * (acceleration(m, s.x, s.v) - h * m.omegaSquared * s.v) /
                      (1.0 + h * m.damping + h * h * m.omegaSquared);
    return {h * (s.v + dv), dv};
}

ModeState changeOverStep(Method method, const ModeState& s, double h, const Mode& m) {
    switch (method) {
        case Method::symplecticEuler: return symplecticEuler(s, h, m);
        case Method::explicitEuler: return explicitEuler(s, h, m);
        case Method::verlet: return verlet(s, h, m);
        case Method::rk4: return rk4(s, h, m);
        // On one linear mode XPBD's sweep solves implicit Euler's equation exactly (xpbdStep), and
        // on the whole cloth its converged sweeps do too: stable at any step. Unconverged sweeps
        // leave the cloth softer than its springs; how far they converged is the step report's.
        case Method::implicitEuler:
        case Method::xpbd: return implicitEuler(s, h, m);
    }
    return {};
}

using Matrix3 = std::array<std::array<double, 3>, 3>;

// The step's map minus the identity, E, on (x, v / s, lastMove / (h s)), column by column: the
// change of each unit state. In these units a short step's entries are all of order h s (but
// Verlet's overwritten velocity, -1), so E's small eigenvalues keep their digits. The two-state
// methods never touch the third component: it adds the eigenvalue 0 of E, 1 of the map.
Matrix3 changeMap(Method method, double h, double scale, const Mode& m) {
    const std::array<ModeState, 3> units{{{1.0, 0.0, 0.0}, {0.0, scale, 0.0}, {0.0, 0.0, h * scale}}};
    Matrix3 e{};
    for (size_t column = 0; column < 3; ++column) {
        const ModeState change = changeOverStep(method, units[column], h, m);
        e[0][column] = change.x;
        e[1][column] = change.v / scale;
        e[2][column] = change.lastMove / (h * scale);
    }
    return e;
}

// A real root of z^3 + c2 z^2 + c1 z + c0, by Newton's method from 0 (so the root nearest 0, as a
// rule), kept inside a bracket that it halves whenever a Newton step would leave it.
// |z| <= 1 + max|c| holds every root (Cauchy).
double realCubicRoot(double c2, double c1, double c0) {
    const auto f = [&](double z) { return ((z + c2) * z + c1) * z + c0; };
    const double bound = 1.0 + std::max({std::fabs(c2), std::fabs(c1), std::fabs(c0)});
    double lo = -bound;  // f(lo) < 0
    double hi = bound;   // f(hi) > 0
    double z = 0.0;
    for (int k = 0; k < maxRootIterations; ++k) {
        const double value = f(z);
        if (value == 0.0) return z;
        (value < 0.0 ? lo : hi) = z;
        const double slope = (3.0 * z + 2.0 * c2) * z + c1;
        double next = z - value / slope;
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        if (std::fabs(next - z) <= 4.0 * std::numeric_limits<double>::epsilon() * std::fabs(z) ||
            next == lo || next == hi) {
            return next;
        }
        z = next;
    }
    return z;
}

// |1 + mu|^2 - 1 for a real eigenvalue mu of E: how much the map's eigenvalue 1 + mu grows a
// mode's square per step.
double growthOfReal(double mu) { return mu * (2.0 + mu); }

// The largest growth |1 + mu|^2 - 1 over the eigenvalues mu of E, and the size of E's
// characteristic coefficients to judge it by. The quadratic left after dividing out one real
// root is taken the way that keeps its digits: forward from the top for the root nearest 0,
// from the constant term otherwise. A complex pair mu of mu^2 + b mu + c has |1 + mu|^2 - 1 =
// c - b exactly, however close the pair lies: an undamped mode's pair stays on the unit circle.
struct Growth {
    double largest;
    double size;
};

Growth growthOf(const Matrix3& e) {
    const double c2 = -(e[0][0] + e[1][1] + e[2][2]);
    const double c1 = e[0][0] * e[1][1] - e[0][1] * e[1][0] + e[0][0] * e[2][2] - e[0][2] * e[2][0] +
                      e[1][1] * e[2][2] - e[1][2] * e[2][1];
    const double c0 = -(e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
                        e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
                        e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]));
    const double r = realCubicRoot(c2, c1, c0);
    const bool fromTop = r == 0.0 || std::fabs(r * r * r) <= std::fabs(c0);
    const double c = fromTop ? c1 + r * (c2 + r) : -c0 / r;
    const double b = fromTop ? c2 + r : (c - c1) / r;
    double largest = growthOfReal(r);
    const double half = 0.5 * b;
    const double discriminant = half * half - c;
    if (discriminant < 0.0) {
        largest = std::max(largest, c - b);
    } else {
        const double far = -half - std::copysign(std::sqrt(discriminant), half);
        largest = std::max(largest, growthOfReal(far));
        if (far != 0.0) largest = std::max(largest, growthOfReal(c / far));
    }
    return {largest, std::max({std::fabs(c2), std::fabs(c1), std::fabs(c0)})};
}

double scaleOf(const Mode& mode) {
    return std::max(std::sqrt(std::fabs(mode.omegaSquared)), std::fabs(mode.damping));
}

}  // namespace

double allowedGrowth(double step) { return std::exp(allowedGrowthRate * step); }

double amplification(Method method, double step, const Mode& mode) {
    const double scale = scaleOf(mode);
    if (scale == 0.0) return 1.0;
    return std::sqrt(std::max(0.0, 1.0 + growthOf(changeMap(method, step, scale, mode)).largest));
}

double modeCriticalStep(Method method, const Mode& mode) {
    if (std::isnan(mode.omegaSquared) || std::isnan(mode.damping))
        return std::numeric_limits<double>::quiet_NaN();
    const double scale = scaleOf(mode);
    if (scale == 0.0) return std::numeric_limits<double>::infinity();
    const auto stable = [&](double scaledStep) {
        const double h = scaledStep / scale;
        const Growth growth = growthOf(changeMap(method, h, scale, mode));
        return growth.largest <= std::expm1(2.0 * allowedGrowthRate * h) + growthTolerance * growth.size;
    };
    if (!stable(scanLowest)) return 0.0;
    double lo = scanLowest;
    double hi = 2.0 * lo;
    for (; stable(hi); hi *= 2.0) {
        if (hi > scanHighest) return std::numeric_limits<double>::infinity();
        lo = hi;
    }
    for (int k = 0; k < bisections; ++k) {
        const double mid = 0.5 * (lo + hi);
        (stable(mid) ? lo : hi) = mid;
    }
    return lo / scale;
}

}  // namespace clothsim
