#include "model/contact.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/stats.hpp"
#include "core_test_helpers.hpp"
#include "methods/integrators.hpp"

namespace clothsim {
namespace {

// The ground at y = 0 with a thickness of 0.1 m, or a sphere of radius 1 about the origin with
// the same thickness, and a friction coefficient.
Obstacles ground(float mu) { return {true, 0.0f, 0.0f, Vector3(), mu, 0.1f}; }
Obstacles sphere(float mu) { return {false, 0.0f, 1.0f, Vector3(), mu, 0.1f}; }

struct ResponseCase {
    const char* name;
    Obstacles obstacles;
    Vector3 position;
    Vector3 velocity;
    bool touches;
    Vector3 wantPosition;
    Vector3 wantVelocity;
};

class Response : public ::testing::TestWithParam<ResponseCase> {};

// After a step of a method with velocities: out to the thickness along the normal, the velocity
// into the surface gone, and the sliding speed less by mu times that normal change.
TEST_P(Response, MovesOutStopsTheNormalMotionAndTakesFrictionFromTheSliding) {
    const ResponseCase& c = GetParam();
    Vector3 x = c.position;
    Vector3 v = c.velocity;
    EXPECT_EQ(resolveContact(c.obstacles, x, v), c.touches);
    EXPECT_VEC_NEAR(x, c.wantPosition, 1e-6);
    EXPECT_VEC_NEAR(v, c.wantVelocity, 1e-6);
}

// Sliding (3, 4) is 5 m/s; a normal change of 2 m/s with mu = 0.5 takes 1 m/s of it, 0.8 are left.
INSTANTIATE_TEST_SUITE_P(
    Contact, Response,
    ::testing::Values(
        ResponseCase{"groundSlidingLosesMuTimesTheNormalChange",
                     ground(0.5f),
                     {1, 0.05f, 2},
                     {3, -2, 4},
                     true,
                     {1, 0.1f, 2},
                     {2.4f, 0, 3.2f}},
        ResponseCase{"groundStopsSlidingWhenFrictionExceedsIt",
                     ground(0.5f),
                     {1, -3, 2},
                     {0.3f, -2, 0.4f},
                     true,
                     {1, 0.1f, 2},
                     {0, 0, 0}},
        ResponseCase{"groundWithoutFrictionKeepsTheSliding",
                     ground(0.0f),
                     {1, 0.05f, 2},
                     {3, -2, 4},
                     true,
                     {1, 0.1f, 2},
                     {3, 0, 4}},
        ResponseCase{"groundLeavingKeepsItsVelocity",
                     ground(0.5f),
                     {1, 0.05f, 2},
                     {3, 2, 4},
                     true,
                     {1, 0.1f, 2},
                     {3, 2, 4}},
        ResponseCase{"groundAtTheThicknessLosesTheNormalVelocityAlone",
                     ground(0.5f),
                     {1, 0.1f, 2},
                     {3, -2, 4},
                     true,
                     {1, 0.1f, 2},
                     {2.4f, 0, 3.2f}},
        ResponseCase{"groundBeyondTheThicknessIsFree",
                     ground(0.5f),
                     {1, 0.10001f, 2},
                     {3, -2, 4},
                     false,
                     {1, 0.10001f, 2},
                     {3, -2, 4}},
        ResponseCase{"groundTurnedOffIsNone",
                     {false, 0.0f, 0.0f, Vector3(), 0.5f, 0.1f},
                     {1, -5, 2},
                     {3, -2, 4},
                     false,
                     {1, -5, 2},
                     {3, -2, 4}},
        ResponseCase{"sphereAlongItsNormal",
                     sphere(0.25f),
                     {0, 0, 0.5f},
                     {1, 0, -2},
                     true,
                     {0, 0, 1.1f},
                     {0.5f, 0, 0}},
        ResponseCase{
            "sphereAtItsCentreGoesUp", sphere(0.25f), {0, 0, 0}, {0, -1, 0}, true, {0, 1.1f, 0}, {0, 0, 0}},
        ResponseCase{"sphereOfNoRadiusIsNone",
                     {false, 0.0f, 0.0f, Vector3(), 0.5f, 0.1f},
                     {0, 0, 0},
                     {0, -1, 0},
                     false,
                     {0, 0, 0},
                     {0, -1, 0}}),
    [](const ::testing::TestParamInfo<ResponseCase>& info) { return std::string(info.param.name); });

// XPBD's form: the push-out moves the particle, but its change of position (the velocity to be)
// takes only what stops the motion into the surface.
TEST(ContactMoved, StopsTheMotionIntoTheSurfaceWithoutABounce) {
    // The prediction took the particle 0.03 m down, 0.05 m into the thickness, and 0.04 m sideways.
    Vector3 x(1.0f, 0.05f, 2.0f);
    Vector3 moved(0.04f, -0.03f, 0.0f);
    resolveContactMoved(ground(1.0f), x, moved);
    EXPECT_FLOAT_EQ(x.y, 0.1f);
    EXPECT_FLOAT_EQ(moved.y, 0.0f);
    // mu = 1 takes the normal change, 0.03 m, from the sliding 0.04 m, and from the position.
    EXPECT_NEAR(moved.x, 0.01f, 1e-7);
    EXPECT_NEAR(x.x, 1.0f - 0.03f, 1e-7);
}

TEST(ContactMoved, APushOutOfAParticleAlreadyLeavingAddsNoSpeed) {
    Vector3 x(1.0f, -0.2f, 2.0f);
    Vector3 moved(0.04f, 0.01f, 0.0f);
    resolveContactMoved(ground(1.0f), x, moved);
    EXPECT_FLOAT_EQ(x.y, 0.1f);
    EXPECT_VEC_EQ(moved, Vector3(0.04f, 0.01f, 0.0f));  // no normal change: no friction either
}

// A square cloth of n x n particles `spacing` apart at `height`, none pinned: stiff springs with
// dampers, an inner particle of 0.1 kg.
Cloth freeCloth(int n, float spacing, float height) {
    ClothParameters parameters;
    parameters.setup = {spacing, 0.05f, test::noPins, WindRule::constant};
    parameters.springs = {400.0f, 2.0f, 600.0f, 2.0f};
    return test::makeGrid(n, n, parameters, height);
}

double totalEnergy(const Cloth& cloth) {
    const ClothStats s = measure(cloth);
    return s.kinetic + s.gravity + s.elastic;
}

std::string methodName(const ::testing::TestParamInfo<Method>& info) {
    std::string name(nameOf(info.param));
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

class EveryMethod : public ::testing::TestWithParam<Method> {};

// A cloth dropped across a sphere onto the ground: after every step no free particle is nearer
// either surface than the thickness (to a thousandth of it), and a pinned particle left inside
// the ground stays where it is.
TEST_P(EveryMethod, NoParticleEndsInsideAnObstacle) {
    Cloth cloth = freeCloth(11, 0.5f, 2.0f);
    cloth.obstacles = {true, -0.5f, 1.5f, Vector3(2.0f, -0.2f, 2.5f), 0.3f, 0.05f};
    const Obstacles& o = cloth.obstacles;
    Particle& pinned = test::at(cloth, 0, 0);
    pinned.pinned = true;
    pinned.position = Vector3(0.0f, -1.0f, 0.0f);
    Workspace workspace(cloth);
    const float slack = 1e-3f * o.thickness;
    for (int step = 0; step < 300; ++step) {
        advance(cloth, 0.01f, GetParam(), 10, workspace, 5);
        for (const auto& row : cloth.particles) {
            for (const Particle& p : row) {
                if (p.pinned) continue;
                ASSERT_GE(p.position.y, o.groundHeight + o.thickness - slack) << "step " << step;
                ASSERT_GE((p.position - o.sphereCentre).length(), o.sphereRadius + o.thickness - slack)
                    << "step " << step;
            }
        }
    }
    EXPECT_VEC_EQ(pinned.position, Vector3(0.0f, -1.0f, 0.0f));
    // The cloth did reach both: it lies on the sphere, its edges on the ground.
    EXPECT_LT(centreOfMass(cloth).y, 0.5f);
}

// A cloth lying still on the ground, at the thickness above it: no step gives it energy, and no
// particle leaves the ground (each arrived at no speed at all).
TEST_P(EveryMethod, AClothLyingOnTheGroundGainsNoEnergy) {
    const float level = -0.25f + 0.05f;
    Cloth cloth = freeCloth(11, 0.5f, level);
    cloth.obstacles = {true, -0.25f, 0.0f, Vector3(), 0.5f, 0.05f};
    Workspace workspace(cloth);
    const double start = totalEnergy(cloth);
    for (int step = 0; step < 1000; ++step) {
        advance(cloth, 0.01f, GetParam(), 1, workspace, 5);
        ASSERT_LE(totalEnergy(cloth), start + 1e-9 * std::fabs(start)) << "step " << step;
        for (const auto& row : cloth.particles) {
            for (const Particle& p : row) {
                ASSERT_LE(p.velocity.y, 0.0f) << "step " << step;
                ASSERT_EQ(p.position.y, level) << "step " << step;
            }
        }
    }
}

// Dropped 1 m onto a sphere and the ground with friction, the cloth comes to rest: after 20 s its
// kinetic energy is below 1 % of the potential energy it lost.
TEST_P(EveryMethod, ADroppedClothComesToRest) {
    Cloth cloth = freeCloth(11, 0.5f, 2.0f);
    cloth.obstacles = {true, 0.0f, 1.0f, Vector3(2.5f, 0.0f, 2.0f), 0.5f, 0.02f};
    Workspace workspace(cloth);
    const double before = measure(cloth).gravity;
    for (int step = 0; step < 2000; ++step) advance(cloth, 0.01f, GetParam(), 4, workspace, 5);
    const ClothStats after = measure(cloth);
    const double lost = before - after.gravity;
    EXPECT_GT(lost, 0.0);
    EXPECT_LT(after.kinetic, 0.01 * lost);
}

struct FrictionCase {
    const char* name;
    Method method;
    float mu;
    bool staysOn;
};

class Friction : public ::testing::TestWithParam<FrictionCase> {};

// A cloth released flat on top of a sphere with its centre a quarter of its side off the sphere's
// axis: more of it hangs on one side. Without friction it slides off, and within 10 s its centre of
// mass is below the sphere's centre; with mu = 0.8 friction holds it, and it ends above.
TEST_P(Friction, HoldsTheClothOnTheSphereOrLetsItSlideOff) {
    const FrictionCase& c = GetParam();
    const float radius = 5.0f;
    const float thickness = 0.05f;
    Cloth cloth = freeCloth(11, 1.0f, radius + thickness);
    const Vector3 centre(5.0f + 2.5f, 0.0f, 5.0f);  // the cloth's centre is (5, R + t, 5)
    cloth.obstacles = {false, 0.0f, radius, centre, c.mu, thickness};
    Workspace workspace(cloth);
    for (int step = 0; step < 1000; ++step) advance(cloth, 0.01f, c.method, 10, workspace, 5);
    const double height = centreOfMass(cloth).y;
    if (c.staysOn) {
        EXPECT_GT(height, centre.y);
    } else {
        EXPECT_LT(height, centre.y);
    }
}

std::vector<FrictionCase> frictionCases() {
    std::vector<FrictionCase> cases;
    for (const MethodName& m : methodNames) {
        cases.push_back({"slidesOffWithoutFriction", m.method, 0.0f, false});
        cases.push_back({"staysOnWithFriction", m.method, 0.8f, true});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Contact, Friction, ::testing::ValuesIn(frictionCases()),
                         [](const ::testing::TestParamInfo<FrictionCase>& info) {
                             return std::string(info.param.name) + "_" + methodName({info.param.method, 0});
                         });

INSTANTIATE_TEST_SUITE_P(Contact, EveryMethod,
                         ::testing::Values(Method::symplecticEuler, Method::explicitEuler, Method::verlet,
                                           Method::rk4, Method::implicitEuler, Method::xpbd),
                         methodName);

}  // namespace
}  // namespace clothsim
