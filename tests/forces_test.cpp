// Gravity, the spring-dampers and the semi-implicit Euler step.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core_test_helpers.hpp"
#include "model/cloth.hpp"
#include "model/scene.hpp"

namespace clothsim {
namespace {

using test::at;
using test::makeGrid;
using test::weightOf;

struct SpringForceCase {
    std::string_view name;
    Vector3 aPosition;  // first end
    Vector3 aVelocity;
    Vector3 bPosition;  // second end
    Vector3 bVelocity;
    float restLength;
    float stiffness;
    float damping;
    bool aPinned;
    bool bPinned;
    Vector3 onA;  // the spring's force on each end
    Vector3 onB;
    friend void PrintTo(const SpringForceCase& c, std::ostream* os) { *os << c.name; }
};

class SpringForce : public ::testing::TestWithParam<SpringForceCase> {};

// A cloth of one row and two columns holds exactly one spring, from (0, 0) to (0, 1).
TEST_P(SpringForce, IsAddedToTheWeightOfEachFreeEnd) {
    const SpringForceCase& c = GetParam();
    ClothParameters parameters;
    parameters.setup.pin = test::noPins;
    Cloth cloth = makeGrid(1, 2, parameters);
    ASSERT_EQ(cloth.springs.size(), 1u);
    Particle& a = at(cloth, 0, 0);
    Particle& b = at(cloth, 0, 1);
    a.position = c.aPosition;
    a.velocity = c.aVelocity;
    a.pinned = c.aPinned;
    b.position = c.bPosition;
    b.velocity = c.bVelocity;
    b.pinned = c.bPinned;
    Spring& s = cloth.springs[0];
    s.restLength = c.restLength;
    s.stiffness = c.stiffness;
    s.damping = c.damping;

    cloth.computeForces();

    EXPECT_VEC_NEAR(a.force, weightOf(a) + c.onA, 1e-5);
    EXPECT_VEC_NEAR(b.force, weightOf(b) + c.onB, 1e-5);
    EXPECT_TRUE(std::isfinite(a.force.x) && std::isfinite(a.force.y) && std::isfinite(a.force.z));
    EXPECT_TRUE(std::isfinite(b.force.x) && std::isfinite(b.force.y) && std::isfinite(b.force.z));
    EXPECT_VEC_EQ(a.delta, c.aPosition - c.bPosition);
}

const Vector3 rest(0, 0, 0);

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, SpringForce,
    ::testing::Values(
        SpringForceCase{"StretchedPullsTheEndsTogether", {2, 0, 0}, rest, {0, 0, 0}, rest, 1, 17, 1,
                        false, false, {-17, 0, 0}, {17, 0, 0}},
        SpringForceCase{"CompressedPushesTheEndsApart", {0.5f, 0, 0}, rest, {0, 0, 0}, rest, 1, 17, 1,
                        false, false, {8.5f, 0, 0}, {-8.5f, 0, 0}},
        SpringForceCase{"SecondEndOnTheOtherSide", {0, 0, 0}, rest, {2, 0, 0}, rest, 1, 17, 1, false,
                        false, {17, 0, 0}, {-17, 0, 0}},
        SpringForceCase{"AlongASlant", {0, 3, 4}, rest, {0, 0, 0}, rest, 4, 10, 0, false, false,
                        {0, -6, -8}, {0, 6, 8}},
        // At rest length only the damping acts, against the speed at which the ends part.
        SpringForceCase{"PartingEndsAreDamped", {1, 0, 0}, {1, 0, 0}, {0, 0, 0}, rest, 1, 17, 1, false,
                        false, {-1, 0, 0}, {1, 0, 0}},
        // Closing speed 2 along a spring of length 2: -(1.5 * (-2 * 2) / 2) = 3.
        SpringForceCase{"ClosingEndsAreDamped", {2, 0, 0}, {-2, 0, 0}, {0, 0, 0}, rest, 2, 17, 1.5f,
                        false, false, {3, 0, 0}, {-3, 0, 0}},
        SpringForceCase{"SidewaysMotionIsNotDamped", {1, 0, 0}, {0, 5, 0}, {0, 0, 0}, rest, 1, 17, 1,
                        false, false, {0, 0, 0}, {0, 0, 0}},
        SpringForceCase{"OnlyTheRelativeVelocityIsDamped", {2, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, 1,
                        17, 1, false, false, {-17, 0, 0}, {17, 0, 0}},
        SpringForceCase{"PinnedFirstEndGetsNothing", {2, 0, 0}, rest, {0, 0, 0}, rest, 1, 17, 1, true,
                        false, {0, 0, 0}, {17, 0, 0}},
        SpringForceCase{"PinnedSecondEndGetsNothing", {2, 0, 0}, rest, {0, 0, 0}, rest, 1, 17, 1, false,
                        true, {-17, 0, 0}, {0, 0, 0}},
        SpringForceCase{"BothEndsPinned", {2, 0, 0}, rest, {0, 0, 0}, rest, 1, 17, 1, true, true,
                        {0, 0, 0}, {0, 0, 0}},
        // Coinciding ends have no direction: no force from that spring, and nothing turns NaN.
        SpringForceCase{"CoincidingEndsGiveNoForce", {1, 1, 1}, {1, 0, 0}, {1, 1, 1}, rest, 1, 17, 1, false,
                        false, {0, 0, 0}, {0, 0, 0}}),
    test::CaseName{});
// clang-format on

TEST(ClothForces, CollapsedClothFallsAsOneWithoutNaN) {
    ClothParameters parameters;
    parameters.setup.pin = test::noPins;
    parameters.springs = {17.0f, 1.0f, 20.0f, 1.0f};
    Cloth cloth = makeGrid(3, 3, parameters, 1.0f);
    for (auto& row : cloth.particles) {
        for (Particle& p : row) p.position = Vector3(1, 1, 1);
    }
    for (int n = 0; n < 20; ++n) cloth.step(0.01f);
    for (const auto& row : cloth.particles) {
        for (const Particle& p : row) {
            ASSERT_TRUE(std::isfinite(p.position.y));
            EXPECT_EQ(p.position.x, 1.0f);
            EXPECT_EQ(p.position.z, 1.0f);
            EXPECT_NEAR(p.position.y, 1.0 - 9.81 * 0.01 * 0.01 * (20 * 21 / 2), 1e-4);
        }
    }
}

// Each particle's delta is the difference of the last spring in array order that starts at it.
TEST(ClothForces, DeltaHoldsTheLastSpringStartingAtTheParticle) {
    ClothParameters parameters;
    parameters.springs = {17.0f, 1.0f, 20.0f, 1.0f};
    Cloth cloth = makeGrid(11, 11, parameters, 1.0f);
    // Lift every particle by its own amount, so every difference is different.
    for (int i = 0; i < 11; ++i) {
        for (int j = 0; j < 11; ++j) {
            at(cloth, i, j).position += Vector3(0, 0.01f * static_cast<float>(i * 11 + j), 0);
        }
    }
    cloth.computeForces();
    const auto difference = [&cloth](int i, int j, int i2, int j2) {
        return at(cloth, i, j).position - at(cloth, i2, j2).position;
    };
    EXPECT_VEC_EQ(at(cloth, 0, 0).delta, difference(0, 0, 1, 1));
    EXPECT_VEC_EQ(at(cloth, 0, 1).delta, difference(0, 1, 1, 0));
    EXPECT_VEC_EQ(at(cloth, 0, 10).delta, difference(0, 10, 1, 9));
    EXPECT_VEC_EQ(at(cloth, 5, 5).delta, difference(5, 5, 6, 4));
    EXPECT_VEC_EQ(at(cloth, 10, 3).delta, difference(10, 3, 10, 4));
    EXPECT_VEC_EQ(at(cloth, 10, 10).delta, Vector3(0, 0, 0));  // first end of no spring
}

// The force is rebuilt, not accumulated: computing it twice on the same state gives the same.
TEST(ClothForces, AreRebuiltFromTheWeightEachTime) {
    Cloth cloth = findScene("falling_cloth_air")->makeCloth();
    at(cloth, 0, 0).position += Vector3(0.3f, 0.2f, 0.0f);
    for (int n = 0; n < 5; ++n) cloth.step(0.01f);
    cloth.computeForces();
    const auto once = test::snapshot(cloth);
    cloth.computeForces();
    EXPECT_TRUE(test::sameBytes(test::snapshot(cloth), once));
}

class FirstStepFromRest : public ::testing::TestWithParam<std::string> {};

// At rest every spring is at its rest length and nothing moves, so the first step is free fall:
// velocity (0, -9.81 dt, 0) and displacement (0, -9.81 dt^2, 0) for every free particle, whatever
// its mass. The expected values are rounded exactly as the step rounds them.
TEST_P(FirstStepFromRest, IsFreeFallForEveryFreeParticle) {
    const Scene& scene = *findScene(GetParam());
    const Cloth start = scene.makeCloth();
    Cloth cloth = scene.makeCloth();
    const float dt = scene.keyStep;

    cloth.step(dt);

    for (int i = 0; i < cloth.rows; ++i) {
        for (int j = 0; j < cloth.columns; ++j) {
            SCOPED_TRACE("particle (" + std::to_string(i) + ", " + std::to_string(j) + ")");
            const Particle& before = at(start, i, j);
            const Particle& p = at(cloth, i, j);
            if (p.pinned) {
                EXPECT_VEC_EQ(p.position, before.position);
                EXPECT_VEC_EQ(p.velocity, Vector3());
                continue;
            }
            const Vector3 acceleration = weightOf(p) / p.mass;
            const Vector3 velocity = Vector3() + acceleration * dt;
            EXPECT_VEC_EQ(p.acceleration, acceleration);
            EXPECT_VEC_EQ(p.velocity, velocity);
            EXPECT_VEC_EQ(p.position, before.position + velocity * dt);
            EXPECT_NEAR(p.velocity.y, -9.81 * dt, 1e-6);
            EXPECT_NEAR(p.position.y - before.position.y, -9.81 * dt * dt, 1e-6);
        }
    }
}

// The wind scenes are left out: their first step adds a random wind.
std::vector<std::string> programScenesWithoutWind() {
    std::vector<std::string> names;
    for (const Scene& scene : programScenes()) {
        if (Forces::of(scene.parameters.extraForce).wind == Forces::Wind::none)
            names.emplace_back(scene.name);
    }
    return names;
}

INSTANTIATE_TEST_SUITE_P(Scenes, FirstStepFromRest, ::testing::ValuesIn(programScenesWithoutWind()),
                         test::SceneName{});

class PinnedParticles : public ::testing::TestWithParam<std::string> {};

TEST_P(PinnedParticles, NeverMoveWhileTheRestOfTheClothDoes) {
    const Scene& scene = *findScene(GetParam());
    const Cloth start = scene.makeCloth();
    Cloth cloth = scene.makeCloth();
    const int steps = cloth.rows > 11 ? 20 : 200;
    for (int n = 0; n < steps; ++n) cloth.step(scene.keyStep);

    int freeMoved = 0;
    for (int i = 0; i < cloth.rows; ++i) {
        for (int j = 0; j < cloth.columns; ++j) {
            const Particle& p = at(cloth, i, j);
            if (!p.pinned) {
                freeMoved += p.position.y != at(start, i, j).position.y;
                continue;
            }
            SCOPED_TRACE("pinned particle (" + std::to_string(i) + ", " + std::to_string(j) + ")");
            EXPECT_VEC_EQ(p.position, at(start, i, j).position);
            EXPECT_VEC_EQ(p.velocity, Vector3());
            EXPECT_VEC_EQ(p.acceleration, Vector3());
        }
    }
    EXPECT_GT(freeMoved, 0);
}

INSTANTIATE_TEST_SUITE_P(Scenes, PinnedParticles, ::testing::ValuesIn(test::programSceneNames()),
                         test::SceneName{});

// Semi-implicit Euler: the velocity first, then the position with the new velocity, so a particle
// starting at rest already moves in its first step. The step divides by the mass and never reads
// inverseMass.
TEST(ClothStep, UpdatesVelocityFirstThenPositionDividingByTheMass) {
    ClothParameters parameters;
    parameters.setup.pin = test::noPins;
    Cloth cloth = makeGrid(1, 1, parameters, 2.0f);
    Particle& p = at(cloth, 0, 0);
    p.inverseMass = 1234.0f;
    p.velocity = Vector3(1.0f, 0.5f, -2.0f);
    const float dt = 0.25f;

    Vector3 velocity = p.velocity;
    Vector3 position = p.position;
    for (int n = 0; n < 3; ++n) {
        cloth.step(dt);
        const Vector3 acceleration = weightOf(p) / p.mass;
        velocity = velocity + acceleration * dt;
        position = position + velocity * dt;
        EXPECT_VEC_EQ(p.acceleration, acceleration);
        EXPECT_VEC_EQ(p.velocity, velocity);
        EXPECT_VEC_EQ(p.position, position);
    }
    EXPECT_NEAR(p.position.y, 2.0 + 0.5 * 0.75 - 9.81 * 0.25 * 0.25 * 6, 1e-5);
}

TEST(ClothStep, PinnedParticleStillGetsItsWeightButKeepsItsState) {
    ClothParameters parameters;
    parameters.setup.pin = {PinRule::Kind::square, 0, 0};
    parameters.springs = {17.0f, 1.0f, 20.0f, 1.0f};
    Cloth cloth = makeGrid(2, 2, parameters, 1.0f);
    Particle& pinned = at(cloth, 0, 0);
    pinned.velocity = Vector3(1, 2, 3);  // kept as it is: the step never integrates a pinned particle
    at(cloth, 1, 1).position += Vector3(0.5f, 0, 0);  // stretch the diagonal to (0, 0)
    const Particle before = pinned;

    cloth.step(0.1f);

    EXPECT_VEC_EQ(pinned.force, weightOf(pinned));
    EXPECT_VEC_EQ(pinned.position, before.position);
    EXPECT_VEC_EQ(pinned.velocity, before.velocity);
    EXPECT_VEC_EQ(pinned.acceleration, before.acceleration);
}

}  // namespace
}  // namespace clothsim
