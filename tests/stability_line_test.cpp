// The studio's stability lines: what clothsim --stability writes, for the steps in effect, and
// which of them are over the limit.
#include "studio/stability_line.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "core_test_helpers.hpp"

namespace clothsim {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// The 11 x 11 tablecloth at rest, as clothsim tablecloth --stability - gives it.
Stability tablecloth() {
    Stability s;
    s.omegaMax = 50.5155;
    s.dampingMax = 138.952;
    s.criticalStep = {0.0128734, 0.0170644, 0.00697369, 0.0237647, inf, inf};
    return s;
}

Stepping stepping(float keyStep, float moveStep, int substeps, Method method) {
    Stepping s;
    s.keyStep = keyStep;
    s.moveStep = moveStep;
    s.substeps = substeps;
    s.method = method;
    return s;
}

void expectLines(const std::vector<StabilityLine>& got, const std::vector<StabilityLine>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(got[k].text, want[k].text) << "line " << k;
        EXPECT_EQ(got[k].overLimit, want[k].overLimit) << "line " << k << ": " << got[k].text;
    }
}

// The programs' own steps: the key step within symplectic Euler's limit, the move step far beyond.
TEST(StabilityLines, NameTheMethodsLimitAndEachStepAsAMultipleOfIt) {
    expectLines(stabilityLines(tablecloth(), stepping(0.01f, 0.1f, 1, Method::symplecticEuler)),
                {{"symplectic-euler is stable up to a step of 0.0129 s", false},
                 {"key step 0.01 s = 0.777 × the limit", false},
                 {"move step 0.1 s = 7.77 × the limit", true},
                 {"fastest motion 50.5 rad/s, damped at up to 139 /s", false},
                 {"a press of s multiplies it by 1.000, a corner move by 37.75", false},
                 {"limits: symplectic-euler 0.0129 s   explicit-euler 0.0171 s", false},
                 {"        verlet 0.00697 s   rk4 0.0238 s", false},
                 {"        implicit-euler none   xpbd none", false}});
}

// A press multiplies the fastest motion, x'' = -omega^2 x - gamma x', as symplectic Euler's map of
// a step h does, v' = v + h (-omega^2 x - gamma v), x' = x + h v': by its spectral radius, from the
// trace and determinant of [[1 - h^2 omega^2, h (1 - h gamma)], [-h omega^2, 1 - h gamma]], and by
// its square for two sub-steps of h / 2. Within the limit nothing grows: 1, and no line says it.
TEST(StabilityLines, PressAmplificationIsTheStepMapsSpectralRadius) {
    const Stability stability = tablecloth();
    const auto radius = [&](double h) {
        const double w2 = stability.omegaMax * stability.omegaMax;
        const double hg = h * stability.dampingMax;
        const double trace = 2.0 - h * h * w2 - hg;
        const double det = (1.0 - h * h * w2) * (1.0 - hg) + h * h * w2 * (1.0 - hg);
        const double root = std::sqrt(trace * trace - 4.0 * det);  // real: past the limit
        return std::max(std::abs(trace + root), std::abs(trace - root)) / 2.0;
    };
    const Stepping one = stepping(0.01f, 0.1f, 1, Method::symplecticEuler);
    EXPECT_NEAR(pressAmplification(stability, one, 0.1f), radius(double{0.1f}), 1e-9 * radius(0.1));
    EXPECT_EQ(pressAmplification(stability, one, 0.01f), 1.0);
    const Stepping two = stepping(0.01f, 0.1f, 2, Method::symplecticEuler);
    const double half = radius(double{0.1f} / 2.0);
    EXPECT_NEAR(pressAmplification(stability, two, 0.1f), half * half, 1e-9 * half * half);
    // A damped Verlet step shrinks the motion, which no press then grows: 1.
    EXPECT_EQ(pressAmplification(stability, stepping(0.01f, 0.01f, 2, Method::verlet), 0.01f), 1.0);
    // Its line comes while a step is over the limit, and goes when neither is.
    const auto said = [&](const Stepping& s) {
        const std::vector<StabilityLine> lines = stabilityLines(stability, s);
        return std::any_of(lines.begin(), lines.end(),
                           [](const StabilityLine& line) { return line.text.starts_with("a press of s"); });
    };
    EXPECT_TRUE(said(one));
    EXPECT_FALSE(said(stepping(0.01f, 0.01f, 1, Method::symplecticEuler)));
}

// Contact is left out of the linearisation, and a last line says so while it is on.
TEST(StabilityLines, SayWhileContactIsOnThatTheAnalysisLeavesItOut) {
    const std::vector<StabilityLine> free =
        stabilityLines(tablecloth(), stepping(0.01f, 0.1f, 1, Method::rk4));
    const std::vector<StabilityLine> touching =
        stabilityLines(tablecloth(), stepping(0.01f, 0.1f, 1, Method::rk4), true);
    ASSERT_EQ(touching.size(), free.size() + 1);
    for (size_t k = 0; k < free.size(); ++k) EXPECT_EQ(touching[k].text, free[k].text);
    EXPECT_EQ(touching.back().text, "contact is not in the linearisation");
    EXPECT_FALSE(touching.back().overLimit);
}

struct KeyStepCase {
    const char* name;
    Stepping stepping;
    double critical;  // of the method in use
    StabilityLine method;
    StabilityLine key;
    std::size_t lines;  // with what a press does while a step is over the limit
    friend void PrintTo(const KeyStepCase& c, std::ostream* os) { *os << c.name; }
};

class StabilityKeyLine : public ::testing::TestWithParam<KeyStepCase> {};

// Over the limit strictly above it; per sub-step; no limit and no stable step.
TEST_P(StabilityKeyLine, IsOverTheLimitWhenItsStepPerSubstepIs) {
    const KeyStepCase& c = GetParam();
    Stability stability = tablecloth();
    for (const MethodName& m : methodNames) {
        if (m.method == c.stepping.method) stability.criticalStep[&m - methodNames.data()] = c.critical;
    }
    const std::vector<StabilityLine> lines = stabilityLines(stability, c.stepping);
    ASSERT_EQ(lines.size(), c.lines);
    expectLines({lines[0], lines[1]}, {c.method, c.key});
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, StabilityKeyLine,
    ::testing::Values(
        KeyStepCase{"Over", stepping(0.02f, 0.1f, 1, Method::symplecticEuler), 0.0128734,
                    {"symplectic-euler is stable up to a step of 0.0129 s", false},
                    {"key step 0.02 s = 1.55 × the limit", true}, 8},
        KeyStepCase{"ExactlyAtTheLimit", stepping(0.015625f, 0.1f, 1, Method::rk4), 0.015625,
                    {"rk4 is stable up to a step of 0.0156 s", false},
                    {"key step 0.0156 s = 1.00 × the limit", false}, 8},
        KeyStepCase{"SubstepsBringItUnder", stepping(0.02f, 0.1f, 2, Method::symplecticEuler), 0.0128734,
                    {"symplectic-euler is stable up to a step of 0.0129 s", false},
                    {"key step 0.02 s in 2 sub-steps of 0.01 s = 0.777 × the limit", false}, 8},
        KeyStepCase{"NoLimit", stepping(0.5f, 1.0f, 1, Method::implicitEuler), inf,
                    {"implicit-euler is stable at any step", false},
                    {"key step 0.5 s: no limit", false}, 7},
        KeyStepCase{"NoStableStep", stepping(1e-6f, 0.1f, 1, Method::explicitEuler), 0.0,
                    {"explicit-euler is stable at no step", true},
                    {"key step 1e-06 s: no step is stable", true}, 8}),
    test::CaseName{});
// clang-format on

// A limit from part of the space is marked where it is shown: after the method in use, and before
// the figure among the limits, one that may be high apart; exact limits beside it keep their text.
TEST(StabilityLines, MarkTheLimitsThatAreEstimates) {
    Stability stability = tablecloth();
    stability.accuracy = {Accuracy::estimate, Accuracy::mayBeHigh, Accuracy::exact,
                          Accuracy::estimate, Accuracy::exact,     Accuracy::exact};
    expectLines(stabilityLines(stability, stepping(0.01f, 0.1f, 1, Method::explicitEuler)),
                {{"explicit-euler is stable up to a step of 0.0171 s (estimate, may be high)", false},
                 {"key step 0.01 s = 0.586 × the limit", false},
                 {"move step 0.1 s = 5.86 × the limit", true},
                 {"fastest motion 50.5 rad/s, damped at up to 139 /s", false},
                 {"a press of s multiplies it by 1.000, a corner move by 10.72", false},
                 {"limits: symplectic-euler ~0.0129 s   explicit-euler <~0.0171 s", false},
                 {"        verlet 0.00697 s   rk4 ~0.0238 s", false},
                 {"        implicit-euler none   xpbd none", false}});
    EXPECT_EQ(stabilityLines(stability, stepping(0.01f, 0.1f, 1, Method::rk4))[0].text,
              "rk4 is stable up to a step of 0.0238 s (estimate)");
    const std::vector<StabilityLine> exact =
        stabilityLines(stability, stepping(0.01f, 0.1f, 1, Method::verlet));
    EXPECT_EQ(exact[0].text, "verlet is stable up to a step of 0.00697 s");
}

// A cloth that buckles of itself says so, in the warning colour, whatever the step: from the whole
// space at the rate found, from a subspace as a rate it grows at least at. Growth within the
// allowance is no buckling.
TEST(StabilityLines, SayThatTheClothBucklesOfItself) {
    Stability stability = tablecloth();
    stability.bucklingRate = 17.8065;
    const std::vector<StabilityLine> lines =
        stabilityLines(stability, stepping(0.01f, 0.1f, 1, Method::implicitEuler));
    expectLines({lines.back()},
                {{"the cloth buckles: a motion grows at 17.8 /s under any method and step", true}});
    stability.exact = false;
    EXPECT_EQ(stabilityLines(stability, stepping(0.01f, 0.1f, 1, Method::verlet)).back().text,
              "the cloth buckles: a motion grows at 17.8 /s or faster under any method and step");
    stability.bucklingRate = 0.5 * allowedGrowthRate;
    EXPECT_EQ(stabilityLines(stability, stepping(0.01f, 0.1f, 1, Method::implicitEuler)).size(),
              lines.size() - 1);
}

TEST(StabilityLines, SayThatAClothThatIsNoLongerFiniteHasNoFigures) {
    Stability blownUp;
    blownUp.omegaMax = blownUp.dampingMax = std::nan("");
    blownUp.criticalStep.fill(std::nan(""));
    expectLines(stabilityLines(blownUp, stepping(0.01f, 0.1f, 1, Method::verlet)),
                {{"no stability figures: the cloth is no longer finite", true}});
}

}  // namespace
}  // namespace clothsim
