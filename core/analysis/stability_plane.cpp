#include "analysis/stability_plane.hpp"

#include <algorithm>
#include <cmath>

namespace clothsim {

namespace {

constexpr int outlinePoints = 160;
constexpr double growthTolerance = 1e-9;
constexpr double rk4RealEnd = 2.785293563405282;  // |R(-x)| = 1 for RK4's polynomial

using Outline = std::vector<std::pair<double, double>>;

double place(double value) {
    if (!(value > 0.0)) return StabilityPlane::floor;
    return std::clamp(std::log10(value), StabilityPlane::low, StabilityPlane::high);
}

std::complex<double> rk4Polynomial(std::complex<double> z) {
    return 1.0 + z * (1.0 + z / 2.0 * (1.0 + z / 3.0 * (1.0 + z / 4.0)));
}

// The region below the curve y = top(x) for x from 10^low to `end` (where the curve meets y = 0),
// closed along the floor: every method's region here is such a region.
template <typename Top>
Outline underCurve(double end, Top&& top) {
    Outline outline;
    const double lastX = std::log10(end);
    for (int k = 0; k <= outlinePoints; ++k) {
        const double x = StabilityPlane::low + (lastX - StabilityPlane::low) * k / outlinePoints;
        outline.emplace_back(x, place(top(std::pow(10.0, x))));
    }
    outline.emplace_back(lastX, StabilityPlane::floor);
    outline.emplace_back(StabilityPlane::low, StabilityPlane::floor);
    return outline;
}

// The whole plot: implicit Euler is stable at every z of the left half-plane.
Outline everywhere() {
    return {{StabilityPlane::floor, StabilityPlane::high},
            {StabilityPlane::high, StabilityPlane::high},
            {StabilityPlane::high, StabilityPlane::floor},
            {StabilityPlane::floor, StabilityPlane::floor}};
}

// RK4's region along x: the largest y at which |R(-x + iy)| <= 1, by bisection from y = 0.
double rk4Top(double x) {
    if (x >= rk4RealEnd) return 0.0;
    double lo = 0.0;
    double hi = 3.0;  // beyond 2 sqrt(2), RK4's reach along the imaginary axis
    for (int k = 0; k < 60; ++k) {
        const double mid = 0.5 * (lo + hi);
        (std::abs(rk4Polynomial({-x, mid})) <= 1.0 ? lo : hi) = mid;
    }
    return lo;
}

}  // namespace

double stepGrowth(Method method, std::complex<double> z) {
    switch (method) {
        case Method::explicitEuler: return std::abs(1.0 + z);
        case Method::rk4: return std::abs(rk4Polynomial(z));
        case Method::implicitEuler: return 1.0 / std::abs(1.0 - z);
        default: return std::nan("");
    }
}

double springGrowth(const Mode& mode, double h) {
    const double trace = 2.0 - h * mode.damping - h * h * mode.omegaSquared;
    const double determinant = 1.0 - h * mode.damping;
    const double discriminant = trace * trace / 4.0 - determinant;
    if (discriminant < 0.0) return std::sqrt(determinant);  // a complex pair, |z|^2 = determinant
    return std::fabs(trace) / 2.0 + std::sqrt(discriminant);
}

bool planeOfMethod(StabilityPlane::Kind kind, Method method) {
    const bool pairs = method == Method::symplecticEuler || method == Method::verlet;
    return pairs == (kind == StabilityPlane::Kind::pairs);
}

StabilityPlane eigenvaluePlane(std::span<const std::complex<double>> lambdas, double h, Method method,
                               bool exact) {
    StabilityPlane plane;
    plane.kind = StabilityPlane::Kind::eigenvalues;
    plane.xLabel = "-Re h lambda";
    plane.yLabel = "Im h lambda";
    plane.methodInUse = planeOfMethod(plane.kind, method);
    plane.method = plane.methodInUse ? method : Method::explicitEuler;
    plane.exact = exact;
    plane.regions = {
        {Method::implicitEuler, everywhere()},
        {Method::rk4, underCurve(rk4RealEnd, rk4Top)},
        {Method::explicitEuler,
         underCurve(2.0, [](double x) { return std::sqrt(std::max(0.0, x * (2.0 - x))); })},
    };
    for (const std::complex<double> lambda : lambdas) {
        const std::complex<double> z = h * lambda;
        plane.points.push_back({place(-z.real()), place(std::fabs(z.imag())),
                                stepGrowth(plane.method, z) <= allowedGrowth(h) + growthTolerance});
    }
    return plane;
}

StabilityPlane pairPlane(std::span<const Mode> modes, double h, Method method, bool exact) {
    StabilityPlane plane;
    plane.kind = StabilityPlane::Kind::pairs;
    plane.xLabel = "h omega";
    plane.yLabel = "h gamma";
    plane.methodInUse = planeOfMethod(plane.kind, method);
    plane.method = plane.methodInUse ? method : Method::symplecticEuler;
    plane.exact = exact;
    // h^2 omega^2 + 2 h gamma <= 4: below h gamma = (4 - (h omega)^2) / 2, up to h omega = 2.
    const Outline region = underCurve(2.0, [](double x) { return (4.0 - x * x) / 2.0; });
    plane.regions = {{Method::symplecticEuler, region}, {Method::verlet, region}};
    for (const Mode& mode : modes) {
        const double omega = std::sqrt(std::max(mode.omegaSquared, 0.0));
        plane.points.push_back({place(h * omega), place(h * mode.damping),
                                amplification(plane.method, h, mode) <= allowedGrowth(h) + growthTolerance});
    }
    return plane;
}

}  // namespace clothsim
