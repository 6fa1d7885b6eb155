// The planes of stability for the steps in effect: the step they scale the motions by, whether
// their points are estimates, and whether contact is on, as one computation gives them to every
// front end.
#include "session/planes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

#include "model/scene.hpp"
#include "session/parameters.hpp"

namespace clothsim {
namespace {

// Two motions of the damped linearised cloth and one mode of the symplectic methods' limit.
StabilitySpectrum spectrum() {
    StabilitySpectrum s;
    s.eigenvalues = {{-20.0, 0.0}, {-2.0, 30.0}};
    s.modes = {{900.0, 139.0}};  // omega 30 rad/s, gamma 139 /s
    return s;
}

struct StepCase {
    const char* name;
    float keyStep;
    int substeps;
    double step;  // h: the key's step per sub-step
};

class PlaneStep : public ::testing::TestWithParam<StepCase> {};

// The planes scale every motion by the key's step per sub-step: h lambda, h omega and h gamma lie
// where their logarithms put them.
TEST_P(PlaneStep, IsTheKeyStepPerSubstep) {
    const StepCase& c = GetParam();
    SceneState state(*findScene("tablecloth"));
    state.stepping.keyStep = c.keyStep;
    state.stepping.substeps = c.substeps;
    state.stepping.moveStep = 1.0f;  // the move step plays no part
    const StabilityPlanes planes = stabilityPlanes(state, Stability{}, spectrum());
    EXPECT_EQ(planes.step, c.step);
    EXPECT_EQ(planeStep(state.stepping), c.step);
    const double h = c.step;
    ASSERT_EQ(planes.eigenvalues.points.size(), 2U);
    EXPECT_NEAR(planes.eigenvalues.points[0].x, std::log10(20.0 * h), 1e-12);
    EXPECT_EQ(planes.eigenvalues.points[0].y, StabilityPlane::floor);  // a real motion
    EXPECT_NEAR(planes.eigenvalues.points[1].x, std::log10(2.0 * h), 1e-12);
    EXPECT_NEAR(planes.eigenvalues.points[1].y, std::log10(30.0 * h), 1e-12);
    ASSERT_EQ(planes.pairs.points.size(), 1U);
    EXPECT_NEAR(planes.pairs.points[0].x, std::log10(30.0 * h), 1e-12);
    EXPECT_NEAR(planes.pairs.points[0].y, std::log10(139.0 * h), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Steps, PlaneStep,
                         ::testing::Values(StepCase{"OneSubstep", 0.01f, 1, double{0.01f}},
                                           StepCase{"FourSubsteps", 0.02f, 4, double{0.02f} / 4.0},
                                           // A count below one takes the step whole, as the step itself does.
                                           StepCase{"NoSubstepsIsOne", 0.01f, 0, double{0.01f}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct EstimateCase {
    const char* name;
    Method estimated;  // the one method whose limit is an estimate
    bool eigenvaluesExact;
    bool pairsExact;
};

class PlaneExactness : public ::testing::TestWithParam<EstimateCase> {};

// A plane's points are exact where the limits of both its methods are: an estimate of explicit
// Euler's or RK4's limit makes h lambda's points estimates, one of symplectic Euler's or Verlet's
// those of (h omega, h gamma); those of the methods in neither plane count for neither. The method
// in use changes none of it.
TEST_P(PlaneExactness, FollowsTheLimitsOfThePlanesMethods) {
    const EstimateCase& c = GetParam();
    Stability analysis;
    analysis.accuracy[indexOf(c.estimated)] = Accuracy::estimate;
    for (const MethodName& inUse : methodNames) {
        SceneState state(*findScene("tablecloth"));
        state.stepping.method = inUse.method;
        const StabilityPlanes planes = stabilityPlanes(state, analysis, spectrum());
        EXPECT_EQ(planes.eigenvalues.exact, c.eigenvaluesExact) << inUse.name;
        EXPECT_EQ(planes.pairs.exact, c.pairsExact) << inUse.name;
        EXPECT_EQ(planes.method, inUse.method);
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, PlaneExactness,
                         ::testing::Values(EstimateCase{"ExplicitEuler", Method::explicitEuler, false, true},
                                           EstimateCase{"Rk4", Method::rk4, false, true},
                                           EstimateCase{"SymplecticEuler", Method::symplecticEuler, true,
                                                        false},
                                           EstimateCase{"Verlet", Method::verlet, true, false},
                                           EstimateCase{"Xpbd", Method::xpbd, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AnalysedCase {
    const char* name;
    const char* resolution;
    bool exact;  // the analysis spans the whole space of the cloth's motions
};

class AnalysedPlanes : public ::testing::TestWithParam<AnalysedCase> {};

// On a real analysis: a tablecloth of 11 x 11 is analysed whole, and both planes' points are
// exact; the 15 x 15 one's are estimates.
TEST_P(AnalysedPlanes, AreExactWhereTheAnalysisIs) {
    SceneState state(*findScene("tablecloth"));
    setParameter(state, "resolution", GetParam().resolution);
    StabilityWorkspace workspace;
    const Stability analysis = analyseStability(state.cloth(), workspace);
    const StabilityPlanes planes = stabilityPlanes(state, analysis, workspace.spectrum());
    EXPECT_EQ(planes.eigenvalues.exact, GetParam().exact);
    EXPECT_EQ(planes.pairs.exact, GetParam().exact);
    EXPECT_EQ(planes.eigenvalues.points.size(), workspace.spectrum().eigenvalues.size());
    EXPECT_EQ(planes.pairs.points.size(), workspace.spectrum().modes.size());
}

INSTANTIATE_TEST_SUITE_P(Tablecloths, AnalysedPlanes,
                         ::testing::Values(AnalysedCase{"Default", "11", true},
                                           AnalysedCase{"Larger", "15", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Contact, which the linearisation leaves out, is on while the cloth has the ground or a sphere.
TEST(StabilityPlanes, SayWhetherContactIsOn) {
    SceneState state(*findScene("tablecloth"));
    EXPECT_FALSE(stabilityPlanes(state, Stability{}, spectrum()).contact);
    setParameter(state, "ground", "1");
    EXPECT_TRUE(stabilityPlanes(state, Stability{}, spectrum()).contact);
    setParameter(state, "ground", "0");
    setParameter(state, "sphereRadius", "1");
    EXPECT_TRUE(stabilityPlanes(state, Stability{}, spectrum()).contact);
}

}  // namespace
}  // namespace clothsim
