// The planes of stability: each method's region against its closed form, the growth per step of
// a point, and which points a step leaves unstable.
#include "analysis/stability_plane.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace clothsim {
namespace {

using Plane = StabilityPlane;

const Plane::Region& regionOf(const Plane& plane, Method method) {
    for (const Plane::Region& region : plane.regions) {
        if (region.method == method) return region;
    }
    throw std::logic_error("no region");
}

// The points of an outline on its curved edge: above the floor and inside the axes.
std::vector<std::pair<double, double>> edgeOf(const Plane::Region& region) {
    std::vector<std::pair<double, double>> edge;
    for (const auto& [x, y] : region.outline) {
        if (y > Plane::low + 1e-9 && y < Plane::high && x > Plane::low) edge.emplace_back(x, y);
    }
    return edge;
}

std::complex<double> zAt(double x, double y) { return {-std::pow(10.0, x), std::pow(10.0, y)}; }

struct EdgeCase {
    const char* name;
    Method method;
};

class RegionEdge : public ::testing::TestWithParam<EdgeCase> {};

// On the edge of explicit Euler's and RK4's regions a motion neither grows nor decays: |R(z)| = 1,
// |1 + z| = 1 for explicit Euler and the RK4 polynomial's for RK4.
TEST_P(RegionEdge, IsWhereTheGrowthIsOne) {
    const Plane plane = eigenvaluePlane({}, 0.01, GetParam().method, true);
    const auto edge = edgeOf(regionOf(plane, GetParam().method));
    ASSERT_GT(edge.size(), 50U);
    for (const auto& [x, y] : edge)
        EXPECT_NEAR(stepGrowth(GetParam().method, zAt(x, y)), 1.0, 1e-9) << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(Methods, RegionEdge,
                         ::testing::Values(EdgeCase{"ExplicitEuler", Method::explicitEuler},
                                           EdgeCase{"Rk4", Method::rk4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StabilityPlane, ImplicitEulerIsStableOnTheWholeLeftHalfPlane) {
    const Plane plane = eigenvaluePlane({}, 0.01, Method::implicitEuler, true);
    for (const auto& [x, y] : regionOf(plane, Method::implicitEuler).outline) {
        EXPECT_TRUE((x == Plane::floor || x == Plane::high) && (y == Plane::floor || y == Plane::high));
    }
    for (const double x : {-3.0, 0.0, 4.0}) {
        for (const double y : {-3.0, 0.0, 4.0}) EXPECT_LE(stepGrowth(Method::implicitEuler, zAt(x, y)), 1.0);
    }
}

// Symplectic Euler and Verlet keep a lone spring bounded below h^2 omega^2 + 2 h gamma = 4.
TEST(StabilityPlane, PairsAreBoundedBelowTheirClosedForm) {
    const Plane plane = pairPlane({}, 0.01, Method::verlet, true);
    EXPECT_EQ(plane.method, Method::verlet);
    for (const Method m : {Method::symplecticEuler, Method::verlet}) {
        const auto edge = edgeOf(regionOf(plane, m));
        ASSERT_GT(edge.size(), 50U);
        for (const auto& [x, y] : edge) {
            EXPECT_NEAR(std::pow(10.0, 2.0 * x) + 2.0 * std::pow(10.0, y), 4.0, 1e-9) << x << ", " << y;
        }
    }
}

// The growth per step of a motion in closed form: explicit Euler 1 + z, implicit Euler 1/(1 - z),
// RK4 its polynomial; an undamped motion under RK4 stays bounded up to h omega = 2 sqrt(2).
TEST(StabilityPlane, GrowthIsTheMethodsMap) {
    const std::complex<double> z(-0.3, 1.7);
    EXPECT_DOUBLE_EQ(stepGrowth(Method::explicitEuler, z), std::abs(1.0 + z));
    EXPECT_DOUBLE_EQ(stepGrowth(Method::implicitEuler, z), 1.0 / std::abs(1.0 - z));
    EXPECT_DOUBLE_EQ(stepGrowth(Method::rk4, z),
                     std::abs(1.0 + z + z * z / 2.0 + z * z * z / 6.0 + z * z * z * z / 24.0));
    EXPECT_LE(stepGrowth(Method::rk4, {0.0, 2.0 * std::sqrt(2.0) - 1e-6}), 1.0);
    EXPECT_GT(stepGrowth(Method::rk4, {0.0, 2.0 * std::sqrt(2.0) + 1e-3}), 1.0);
}

// A step scales every eigenvalue's point along a ray; the points outside the method's region are
// those it leaves growing, and a motion of no damping sits on the floor of the real axis.
TEST(StabilityPlane, MarksThePointsAStepLeavesGrowing) {
    const std::vector<std::complex<double>> lambdas{{-5.0, 50.0}, {-139.0, 0.0}, {0.0, 8.0}};
    const Plane small = eigenvaluePlane(lambdas, 0.001, Method::rk4, false);
    ASSERT_EQ(small.points.size(), 3U);
    EXPECT_FALSE(small.exact);
    for (const Plane::Point& p : small.points) EXPECT_TRUE(p.stable);
    EXPECT_EQ(small.points[2].x, Plane::floor);
    EXPECT_NEAR(small.points[0].y, std::log10(0.05), 1e-12);
    const Plane large = eigenvaluePlane(lambdas, 0.1, Method::rk4, false);
    EXPECT_FALSE(large.points[0].stable);  // h |lambda| = 5: beyond RK4's reach
    EXPECT_FALSE(large.points[1].stable);  // -13.9 on the real axis, beyond -2.785
    EXPECT_TRUE(large.points[2].stable);   // i 0.8
    // Another plane's method is judged by the plane's own first method.
    EXPECT_EQ(eigenvaluePlane(lambdas, 0.1, Method::verlet, true).method, Method::explicitEuler);
}

// A mode's pair is stable under symplectic Euler exactly while the step is within its critical
// step: the plane's judgement and the stability lines' figure agree.
TEST(StabilityPlane, JudgesThePairsAsTheCriticalStepDoes) {
    const Mode mode{2500.0, 139.0};
    const double critical = modeCriticalStep(Method::symplecticEuler, mode);
    EXPECT_TRUE(pairPlane({&mode, 1}, 0.999 * critical, Method::symplecticEuler, true).points[0].stable);
    EXPECT_FALSE(pairPlane({&mode, 1}, 1.001 * critical, Method::symplecticEuler, true).points[0].stable);
    // And at the critical step the pair lies on the closed form's edge, which the growth allowed
    // over the step moves by a few parts in 10^5, far less than a pixel.
    const double hOmega = critical * 50.0;
    EXPECT_NEAR(hOmega * hOmega + 2.0 * critical * 139.0, 4.0, 1e-4);
    EXPECT_GT(hOmega * hOmega + 2.0 * critical * 139.0, 4.0);
}

}  // namespace
}  // namespace clothsim
