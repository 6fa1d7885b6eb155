// Critical steps of one mode, x'' + g x' + w^2 x = 0, under each method.
#include "analysis/mode_stability.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <string_view>

#include "core_test_helpers.hpp"
#include "mode_limits.hpp"

namespace clothsim {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

using test::explicitDecayLimit;
using test::explicitPairLimit;
using test::rk4DecayLimit;
using test::rk4UndampedLimit;
using test::symplecticLimit;

struct ClosedForm {
    std::string_view name;
    Method method;
    Mode mode;
    double expected;
    friend void PrintTo(const ClosedForm& c, std::ostream* os) { *os << c.name; }
};

class CriticalStep : public ::testing::TestWithParam<ClosedForm> {};

TEST_P(CriticalStep, IsTheClosedForm) {
    const ClosedForm& c = GetParam();
    const double step = modeCriticalStep(c.method, c.mode);
    if (std::isinf(c.expected) || c.expected == 0.0) {
        EXPECT_EQ(step, c.expected);
    } else {
        EXPECT_NEAR(step, c.expected, 1e-8 * c.expected);
    }
}

// w = 2 in most cases. Without the allowance the limits would be: undamped, 2/w for symplectic
// Euler and Verlet, 2 sqrt(2)/w for RK4 and no stable step for explicit Euler; damped,
// 4 / (g + sqrt(g^2 + 4 w^2)) for symplectic Euler and Verlet, g / w^2 for explicit Euler below
// critical damping and 4 / (g + sqrt(g^2 - 4 w^2)) above. The allowance moves them a little, but
// explicit Euler's undamped and barely damped limits, which it makes: 2 a / w^2 and (g + 2 a) / w^2.
INSTANTIATE_TEST_SUITE_P(
    Modes, CriticalStep,
    ::testing::Values(
        ClosedForm{"SymplecticEulerUndamped", Method::symplecticEuler, {4.0, 0.0}, symplecticLimit(4.0, 0.0)},
        ClosedForm{"VerletUndamped", Method::verlet, {4.0, 0.0}, symplecticLimit(4.0, 0.0)},
        ClosedForm{"Rk4Undamped", Method::rk4, {4.0, 0.0}, rk4UndampedLimit(2.0)},
        ClosedForm{"ExplicitEulerUndamped", Method::explicitEuler, {4.0, 0.0}, explicitPairLimit(4.0, 0.0)},
        ClosedForm{"ImplicitEulerUndamped", Method::implicitEuler, {4.0, 0.0}, infinity},
        ClosedForm{"SymplecticEulerDamped", Method::symplecticEuler, {4.0, 1.0}, symplecticLimit(4.0, 1.0)},
        ClosedForm{
            "SymplecticEulerOverdamped", Method::symplecticEuler, {4.0, 30.0}, symplecticLimit(4.0, 30.0)},
        ClosedForm{"VerletDamped", Method::verlet, {4.0, 1.0}, symplecticLimit(4.0, 1.0)},
        ClosedForm{"VerletOverdamped", Method::verlet, {4.0, 30.0}, symplecticLimit(4.0, 30.0)},
        ClosedForm{
            "ExplicitEulerUnderdamped", Method::explicitEuler, {4.0, 1.0}, explicitPairLimit(4.0, 1.0)},
        // The decay rates of x'' + 30 x' + 4 x: 15 +- sqrt(221); the faster limits.
        ClosedForm{"ExplicitEulerOverdamped",
                   Method::explicitEuler,
                   {4.0, 30.0},
                   explicitDecayLimit(15.0 + std::sqrt(221.0))},
        // A hundred-thousandth of critical damping: the limit lies at a hundred-thousandth of the
        // mode's time scale, where the map hardly differs from the identity.
        ClosedForm{
            "ExplicitEulerBarelyDamped", Method::explicitEuler, {1.0, 1e-5}, explicitPairLimit(1.0, 1e-5)},
        ClosedForm{"ImplicitEulerOverdamped", Method::implicitEuler, {4.0, 30.0}, infinity},
        // A damper alone: the velocity's factor per step, 1 - h g for the Eulers and for Verlet's
        // backward difference, must stay above -R.
        ClosedForm{
            "SymplecticEulerDamperAlone", Method::symplecticEuler, {0.0, 10.0}, explicitDecayLimit(10.0)},
        ClosedForm{"ExplicitEulerDamperAlone", Method::explicitEuler, {0.0, 10.0}, explicitDecayLimit(10.0)},
        ClosedForm{"VerletDamperAlone", Method::verlet, {0.0, 10.0}, explicitDecayLimit(10.0)},
        ClosedForm{"Rk4DamperAlone", Method::rk4, {0.0, 10.0}, rk4DecayLimit(10.0)},
        ClosedForm{"ImplicitEulerDamperAlone", Method::implicitEuler, {0.0, 10.0}, infinity},
        // Neither spring nor damper: the state drifts, exactly as the true motion does.
        ClosedForm{"SymplecticEulerFreeDrift", Method::symplecticEuler, {0.0, 0.0}, infinity},
        // Negative stiffness grows under every method at every step, as the true motion does.
        ClosedForm{"SymplecticEulerBuckling", Method::symplecticEuler, {-1.0, 1.0}, 0.0},
        ClosedForm{"ImplicitEulerBuckling", Method::implicitEuler, {-1.0, 1.0}, 0.0}),
    test::CaseName());

// The allowance alone gives an undamped mode a limit under explicit Euler: about 2 a / w^2, the
// step at which the growth of each oscillation, (h w)^2 / 2 a step, is the allowed a h.
TEST(CriticalStep, OfAnUndampedExplicitEulerModeIsTheAllowance) {
    for (const double w : {1.0, 60.0, 1000.0}) {
        EXPECT_NEAR(modeCriticalStep(Method::explicitEuler, {w * w, 0.0}), 2.0 * allowedGrowthRate / (w * w),
                    1e-5 * 2.0 * allowedGrowthRate / (w * w))
            << w;
    }
}

TEST(CriticalStep, OfNaNIsNaN) {
    EXPECT_TRUE(std::isnan(modeCriticalStep(Method::rk4, {std::nan(""), 1.0})));
    EXPECT_TRUE(std::isnan(modeCriticalStep(Method::verlet, {1.0, std::nan("")})));
}

// The methods' update rules written out again, as a student would step one mode: new state from
// old, Verlet from the last two positions, implicit Euler solved for the new velocity.
struct Scalar {
    double x = 0.0;
    double v = 0.0;
    double previousX = 0.0;
};

Scalar stepMode(Method method, const Scalar& s, double h, const Mode& mode) {
    const auto a = [&mode](double x, double v) { return -mode.omegaSquared * x - mode.damping * v; };
    switch (method) {
        case Method::symplecticEuler: {
            const double v = s.v + h * a(s.x, s.v);
            return {s.x + h * v, v, s.x};
        }
        case Method::explicitEuler: return {s.x + h * s.v, s.v + h * a(s.x, s.v), s.x};
        case Method::verlet: {
            const double x = 2.0 * s.x - s.previousX + h * h * a(s.x, (s.x - s.previousX) / h);
            return {x, (x - s.x) / h, s.x};
        }
        case Method::rk4: {
            const double k1x = s.v;
            const double k1v = a(s.x, s.v);
            const double k2x = s.v + h / 2 * k1v;
            const double k2v = a(s.x + h / 2 * k1x, s.v + h / 2 * k1v);
            const double k3x = s.v + h / 2 * k2v;
            const double k3v = a(s.x + h / 2 * k2x, s.v + h / 2 * k2v);
            const double k4x = s.v + h * k3v;
            const double k4v = a(s.x + h * k3x, s.v + h * k3v);
            return {s.x + h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x),
                    s.v + h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v), s.x};
        }
        case Method::implicitEuler: {
            // v' = v + h a(x + h v', v'), solved for v'.
            const double v =
                (s.v - h * mode.omegaSquared * s.x) / (1.0 + h * mode.damping + h * h * mode.omegaSquared);
            return {s.x + h * v, v, s.x};
        }
        case Method::xpbd: {
            // The mode as one constraint C = x of a unit mass, compliance 1/w^2 and damping g: the
            // predicted x* = x + h v, one solve from lambda = 0, the velocity from the change.
            const double predicted = s.x + h * s.v;
            const double kh2 = mode.omegaSquared * h * h;
            const double gh = mode.damping * h;
            const double x = predicted - (kh2 * predicted + gh * (predicted - s.x)) / (kh2 + gh + 1.0);
            return {x, (x - s.x) / h, s.x};
        }
    }
    return s;
}

// The largest size |x| + |v| / s the mode reaches over `steps` steps from x = 1, v = s / 2.
double largestSize(Method method, double h, const Mode& mode, int steps) {
    const double scale = std::max(std::sqrt(mode.omegaSquared), mode.damping);
    Scalar s{1.0, 0.5 * scale, 1.0 - 0.5 * h * scale};
    double largest = 1.0;
    for (int k = 0; k < steps; ++k) {
        s = stepMode(method, s, h, mode);
        largest = std::max(largest, std::fabs(s.x) + std::fabs(s.v) / scale);
    }
    return largest;
}

struct Boundary {
    std::string_view name;
    Mode mode;
    friend void PrintTo(const Boundary& b, std::ostream* os) { *os << b.name; }
};

class StabilityBoundary : public ::testing::TestWithParam<Boundary> {};

// Just below the critical step every method's amplification is within the allowance and its
// recurrence stays bounded; just above, the amplification exceeds it and the recurrence runs away.
TEST_P(StabilityBoundary, IsWhereTheRecurrenceStartsToGrow) {
    const Mode& mode = GetParam().mode;
    for (const MethodName& m : methodNames) {
        const double critical = modeCriticalStep(m.method, mode);
        if (std::isinf(critical) || critical == 0.0) continue;
        // Explicit Euler grows an undamped mode at every step: its limit there is where the growth
        // reaches the allowance, not where the recurrence starts to run away.
        if (m.method == Method::explicitEuler && mode.damping == 0.0) continue;
        SCOPED_TRACE(std::string(m.name) + ", critical step " + std::to_string(critical));
        EXPECT_LE(amplification(m.method, 0.999 * critical, mode), allowedGrowth(0.999 * critical) + 1e-9);
        EXPECT_GT(amplification(m.method, 1.001 * critical, mode), allowedGrowth(1.001 * critical) + 1e-7);
        EXPECT_LT(largestSize(m.method, 0.97 * critical, mode, 20000), 100.0);
        EXPECT_GT(largestSize(m.method, 1.03 * critical, mode, 20000), 1e4);
    }
}

// Verlet's positions follow symplectic Euler's recurrence, x_+ - 2 x + x_- = h^2 a(x, (x - x_-)/h):
// the two methods turn unstable at the same step, whatever the damping.
TEST_P(StabilityBoundary, OfVerletIsThatOfSymplecticEuler) {
    const Mode& mode = GetParam().mode;
    const double expected = modeCriticalStep(Method::symplecticEuler, mode);
    EXPECT_NEAR(modeCriticalStep(Method::verlet, mode), expected, 1e-9 * expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, StabilityBoundary,
    ::testing::Values(Boundary{"Undamped", {4.0, 0.0}}, Boundary{"LightlyDamped", {4.0, 0.4}},
                      Boundary{"CriticallyDamped", {4.0, 4.0}}, Boundary{"Overdamped", {4.0, 30.0}},
                      Boundary{"StiffAndDamped", {2550.0, 139.0}}, Boundary{"DamperAlone", {0.0, 10.0}}),
    test::CaseName());

// On one mode XPBD's sweep solves implicit Euler's equation: the same map, to rounding, whatever
// the step, and so the same amplification and no critical step.
TEST(Amplification, OfXpbdIsImplicitEulers) {
    for (const Mode mode : {Mode{4.0, 0.0}, Mode{4.0, 1.0}, Mode{2550.0, 139.0}, Mode{0.0, 10.0}}) {
        for (const double h : {1e-3, 0.1, 1.0, 10.0}) {
            const Scalar start{1.0, -0.7, 0.0};
            const Scalar xpbd = stepMode(Method::xpbd, start, h, mode);
            const Scalar implicit = stepMode(Method::implicitEuler, start, h, mode);
            EXPECT_NEAR(xpbd.x, implicit.x, 1e-12 * (1.0 + std::fabs(implicit.x))) << h;
            EXPECT_NEAR(xpbd.v, implicit.v, 1e-12 * (1.0 + std::fabs(implicit.v))) << h;
            EXPECT_NEAR(amplification(Method::xpbd, h, mode), amplification(Method::implicitEuler, h, mode),
                        1e-12);
        }
        EXPECT_EQ(modeCriticalStep(Method::xpbd, mode), infinity);
    }
}

// The amplification of implicit Euler never exceeds 1 on a mode with a spring and a damper.
TEST(Amplification, OfImplicitEulerStaysAtMostOne) {
    for (const double h : {1e-3, 0.1, 1.0, 10.0, 1e3}) {
        EXPECT_LE(amplification(Method::implicitEuler, h, {4.0, 1.0}), 1.0) << h;
        EXPECT_LE(amplification(Method::implicitEuler, h, {4.0, 0.0}), 1.0 + 1e-12) << h;
    }
}

}  // namespace
}  // namespace clothsim
