#pragma once

#include <complex>
#include <span>
#include <string_view>
#include <vector>

#include "analysis/mode_stability.hpp"
#include "methods/method.hpp"

namespace clothsim {

// The two planes in which a learner reads whether a step is stable: where the cloth's motions sit
// against each method's region of stability. Worked out once here; the studio draws them with
// ImGui, the page on a canvas and `clothsim --plane` as SVG, all from this geometry.
//
// The plane of z = h lambda, for the methods whose one-step map on a motion x' = lambda x is a
// function R of h lambda alone, the motion growing by |R(z)| a step:
//   explicit Euler  R(z) = 1 + z                              stable where |1 + z| <= 1
//   RK4             R(z) = 1 + z + z^2/2 + z^3/6 + z^4/24
//   implicit Euler  R(z) = 1 / (1 - z)                         stable where |1 - z| >= 1
// lambda are the eigenvalues of the damped linearised cloth, lambda^2 + lambda D~ + K~ = 0; their
// real parts are at most 0, and their complex conjugates mirror them, so the plane shows
// x = -Re z and y = Im z, both at least 0.
//
// The plane of (h omega, h gamma), for symplectic Euler and Verlet, whose map on a mode depends
// on its stiffness and its damping apart: a lone spring x'' = -omega^2 x - gamma x' stays bounded
// where h^2 omega^2 + 2 h gamma <= 4. The points are the per-mode pairs (omega, gamma) that the
// stability lines take; they are the cloth's true modes only where the damping is in proportion
// to the stiffness.
//
// Both planes are drawn on log-log axes, 10^low to 10^high along each, so that the 11 x 11 cloth
// at rest and a 1000 x 1000 one fit; a coordinate of 0 is drawn at `floor`, a row and a column
// below the axes' range.
struct StabilityPlane {
    static constexpr double low = -3.0;  // log10 of the axes' ends
    static constexpr double high = 5.0;
    static constexpr double floor = -3.5;

    enum class Kind { eigenvalues, pairs };

    // A point, in plot coordinates (log10 of its values, the floor for 0), and whether a step of
    // the method in use keeps it from growing.
    struct Point {
        double x = floor;
        double y = floor;
        bool stable = true;
    };

    // Where a method is stable, as the outline of a polygon in plot coordinates, clipped to the
    // plot.
    struct Region {
        Method method;
        std::vector<std::pair<double, double>> outline;
    };

    Kind kind = Kind::eigenvalues;
    std::string_view xLabel;                  // "-Re h lambda" or "h omega"
    std::string_view yLabel;                  // "Im h lambda" or "h gamma"
    Method method = Method::symplecticEuler;  // its region is the one shaded, its steps judge the points
    bool methodInUse = true;                  // method is the cloth's; otherwise the plane's stand-in for it
    std::vector<Region> regions;              // every method of the plane
    std::vector<Point> points;
    bool exact = true;  // the points are the cloth's own motions, not estimates of them
};

// How much a motion with z = h lambda grows in one step of explicit Euler, RK4 or implicit Euler:
// |R(z)|.
double stepGrowth(Method method, std::complex<double> z);

// How much a lone spring x'' = -omega^2 x - gamma x' grows in one step of h seconds of symplectic
// Euler or Verlet: the spectral radius of the step's map on its state, (x, v) or (x, x - x_-),
// whose characteristic polynomial under both is z^2 - (2 - h gamma - h^2 omega^2) z + 1 - h gamma.
// (amplification() also counts Verlet's third state, with its eigenvalue 1 under every other
// method: never below 1.)
double springGrowth(const Mode& mode, double h);

// The plane of h lambda for eigenvalues `lambdas` (1/s) and a step of h seconds, with the method
// in use; the points judged by `method` when it is one of the plane's, else by explicit Euler.
StabilityPlane eigenvaluePlane(std::span<const std::complex<double>> lambdas, double h, Method method,
                               bool exact);

// The plane of (h omega, h gamma) for the modes' pairs, judged by the method in use when it is
// symplectic Euler or Verlet, else by symplectic Euler.
StabilityPlane pairPlane(std::span<const Mode> modes, double h, Method method, bool exact);

// Whether the plane is the one of the method in use.
bool planeOfMethod(StabilityPlane::Kind kind, Method method);

}  // namespace clothsim
