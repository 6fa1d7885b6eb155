// The per-particle force added after gravity: air drag, and the two kinds of wind.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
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

// One free particle, no springs, with air drag of the given coefficient.
Cloth dragParticle(float coefficient, Vector3 velocity) {
    ClothParameters parameters;
    parameters.setup.pin = test::noPins;
    parameters.extraForce = {ExtraForce::Kind::airDrag, coefficient};
    Cloth cloth = makeGrid(1, 1, parameters, 1.0f);
    at(cloth, 0, 0).velocity = velocity;
    return cloth;
}

struct DragCase {
    std::string_view name;
    float coefficient;
    Vector3 velocity;
    Vector3 direction;
    Vector3 drag;
    friend void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }
};

class AirDrag : public ::testing::TestWithParam<DragCase> {};

// The direction is compared exactly, while the force only has to come within 1e-6 of the weight
// plus the expected drag, because the drag is a product of floats. For example,
// "SlantedFineCoefficient" has speed 5, so 0.2 * 25 = 5 along (-0.6, 0, -0.8), which gives (-3, 0,
// -4).
TEST_P(AirDrag, PointsAgainstTheMotionWithTheSquareOfTheSpeed) {
    const DragCase& c = GetParam();
    Cloth cloth = dragParticle(c.coefficient, c.velocity);
    cloth.computeForces();
    const Particle& p = at(cloth, 0, 0);
    EXPECT_VEC_EQ(p.dragDirection, c.direction);
    EXPECT_VEC_NEAR(p.force, weightOf(p) + c.drag, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AirDrag,
    ::testing::Values(
        DragCase{"AtRest", 0.01f, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        // Too slow to have a direction: the tiny component is cleared, not scaled up.
        DragCase{"BelowTheTolerance", 0.2f, {0.00005f, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        DragCase{"TinySidewaysComponentIsCleared", 0.01f, {1, 0.00005f, 0}, {-1, 0, 0}, {-0.01f, 0, 0}},
        DragCase{"FallingAtSpeedTwo", 0.01f, {0, -2, 0}, {0, 1, 0}, {0, 0.04f, 0}},
        DragCase{"SlantedFineCoefficient", 0.2f, {3, 0, 4}, {-0.6f, 0, -0.8f}, {-3, 0, -4}},
        DragCase{"SlantedCoarseCoefficient", 0.01f, {3, 0, 4}, {-0.6f, 0, -0.8f}, {-0.15f, 0, -0.2f}},
        DragCase{"Rising", 0.2f, {0, 0.5f, 0}, {0, -1, 0}, {0, -0.05f, 0}}),
    test::CaseName{});

// The speed squared is 0.09 + 0.16 + 1.44 = 1.69, so the slow drag has length 0.338. The fast one
// should be four times that, within 1e-5.
TEST(AirDrag, DoublingTheSpeedQuadruplesTheForce) {
    const Vector3 velocity(0.3f, -0.4f, 1.2f);
    Cloth slow = dragParticle(0.2f, velocity);
    Cloth fast = dragParticle(0.2f, velocity * 2.0f);
    slow.computeForces();
    fast.computeForces();
    const Particle& s = at(slow, 0, 0);
    const Particle& f = at(fast, 0, 0);
    const Vector3 slowDrag = s.force - weightOf(s);
    const Vector3 fastDrag = f.force - weightOf(f);
    EXPECT_VEC_NEAR(fastDrag, slowDrag * 4.0f, 1e-5);
    EXPECT_NEAR(slowDrag.length(), 0.2 * (0.09 + 0.16 + 1.44), 1e-5);
}

// Three steps of 0.1 must leave the pinned particle at (0, 1, 0) with its velocity untouched, yet
// its drag direction is still set opposite the velocity.
TEST(AirDrag, PinnedParticleGetsItsDirectionButDoesNotMove) {
    ClothParameters parameters;
    parameters.setup.pin = {PinRule::Kind::square, 0, 0};
    parameters.extraForce = {ExtraForce::Kind::airDrag, 0.01f};
    Cloth cloth = makeGrid(1, 1, parameters, 1.0f);
    Particle& p = at(cloth, 0, 0);
    ASSERT_TRUE(p.pinned);
    p.velocity = Vector3(0, -2, 0);

    for (int n = 0; n < 3; ++n) cloth.step(0.1f);

    EXPECT_VEC_EQ(p.dragDirection, Vector3(0, 1, 0));
    EXPECT_VEC_EQ(p.position, Vector3(0, 1, 0));
    EXPECT_VEC_EQ(p.velocity, Vector3(0, -2, 0));
}

// Without an extra force, the force is exactly the weight, the drag direction stays zero and the
// particle's wind reads (5, 1, 0) after the steps.
TEST(NoExtraForce, LeavesWeightDragDirectionAndWindAlone) {
    ClothParameters parameters;
    parameters.setup.pin = test::noPins;
    Cloth cloth = makeGrid(1, 1, parameters, 1.0f);
    Particle& p = at(cloth, 0, 0);
    p.velocity = Vector3(3, 0, 4);
    cloth.computeForces();
    EXPECT_VEC_EQ(p.force, weightOf(p));
    for (int n = 0; n < 3; ++n) cloth.step(0.1f);
    EXPECT_VEC_EQ(p.dragDirection, Vector3(0, 0, 0));
    EXPECT_VEC_EQ(p.wind, Vector3(5, 1, 0));
}

// The random factor k with force == weight + wind * k, among 0 .. maxFactor; -1 if there is none.
int windFactor(const Particle& p, int maxFactor) {
    for (int k = 0; k <= maxFactor; ++k) {
        const Vector3 expected = weightOf(p) + p.wind * static_cast<float>(k);
        if (p.force.x == expected.x && p.force.y == expected.y && p.force.z == expected.z) return k;
    }
    return -1;
}

// The value counts as whole when truncating it to int and back changes nothing.
bool isWhole(float value) { return value == static_cast<float>(static_cast<int>(value)); }

// On a cloth at rest the springs add nothing, so the first force pass shows the wind alone.
TEST(RedrawnWind, IsDrawnAnewForEveryParticleWithinItsRange) {
    // Seeding std::rand makes the drawn winds and factors the same on every run, so the expected
    // sets stay fixed.
    std::srand(1);
    Cloth cloth = findScene("flag")->makeCloth();
    for (auto& row : cloth.particles) {
        for (Particle& p : row) p.wind = Vector3(-7, -7, -7);  // must be replaced, never read
    }

    // The wind is drawn before the force pass, which then reads it.
    cloth.drawWind();
    cloth.computeForces();

    std::set<float> xs;
    std::set<float> ys;
    std::set<int> factors;
    for (const auto& row : cloth.particles) {
        for (const Particle& p : row) {
            ASSERT_TRUE(isWhole(p.wind.x) && isWhole(p.wind.y)) << ::testing::PrintToString(p.wind);
            ASSERT_GE(p.wind.x, 0.0f);
            ASSERT_LE(p.wind.x, 5.0f);
            ASSERT_GE(p.wind.y, 0.0f);
            ASSERT_LE(p.wind.y, 1.0f);
            ASSERT_EQ(p.wind.z, 0.0f);
            xs.insert(p.wind.x);
            ys.insert(p.wind.y);
            // A particle whose force is not the weight plus 0 to 3 times its wind stops the test
            // at once.
            const int k = windFactor(p, 3);
            ASSERT_NE(k, -1) << "force " << ::testing::PrintToString(p.force) << " is not the weight plus "
                             << "0 to 3 times the wind " << ::testing::PrintToString(p.wind);
            if (p.wind.x != 0.0f || p.wind.y != 0.0f) factors.insert(k);
        }
    }
    // Across the whole flag, every whole x from 0 to 5, both y values and every factor from 0 to 3
    // must turn up at least once.
    EXPECT_EQ(xs, (std::set<float>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(ys, (std::set<float>{0, 1}));
    EXPECT_EQ(factors, (std::set<int>{0, 1, 2, 3}));
}

// For flag_hires, the winds the cloth is made with are recorded, then drawWind and one force pass
// must show factors 0 to 4. Ten steps later every particle must still hold exactly its starting
// wind.
TEST(FixedWind, NeverChangesAndIsScaledByZeroToFour) {
    std::srand(1);
    const Scene& scene = *findScene("flag_hires");
    Cloth cloth = scene.makeCloth();
    std::vector<Vector3> startWind;
    for (const auto& row : cloth.particles) {
        for (const Particle& p : row) startWind.push_back(p.wind);
    }

    cloth.drawWind();
    cloth.computeForces();
    std::set<int> factors;
    for (const auto& row : cloth.particles) {
        for (const Particle& p : row) {
            const int k = windFactor(p, 4);
            ASSERT_NE(k, -1) << "force " << ::testing::PrintToString(p.force) << " is not the weight plus "
                             << "0 to 4 times the wind " << ::testing::PrintToString(p.wind);
            if (p.wind.x != 0.0f || p.wind.y != 0.0f) factors.insert(k);
        }
    }
    EXPECT_EQ(factors, (std::set<int>{0, 1, 2, 3, 4}));

    for (int n = 0; n < 10; ++n) cloth.step(scene.keyStep);
    size_t index = 0;
    for (const auto& row : cloth.particles) {
        for (const Particle& p : row) {
            // The index walks the rows in the same order as the recording loop above, so each
            // particle meets its own starting wind.
            ASSERT_PRED_FORMAT2(test::vectorsEqual, p.wind, startWind[index]) << "particle " << index;
            ++index;
        }
    }
}

// What a scene record's extra force becomes on the cloth: a wind strength is truncated to the
// whole factor it bounds, and gravity is the same for every scene.
struct ForcesCase {
    std::string_view name;
    ExtraForce extra;
    Forces::Wind wind;
    int windStrength;
    float dragCoefficient;
    friend void PrintTo(const ForcesCase& c, std::ostream* os) { *os << c.name; }
};

class ForcesOfRecord : public ::testing::TestWithParam<ForcesCase> {};

// Forces::of turns a scene's extra force into the cloth's settings. Gravity is compared exactly
// with the double 9.81 for each of the four records.
TEST_P(ForcesOfRecord, SetsWindStrengthAndDrag) {
    const ForcesCase& c = GetParam();
    const Forces forces = Forces::of(c.extra);
    EXPECT_EQ(forces.gravity, 9.81);
    EXPECT_EQ(forces.wind, c.wind);
    EXPECT_EQ(forces.windStrength, c.windStrength);
    EXPECT_EQ(forces.dragCoefficient, c.dragCoefficient);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForcesOfRecord,
    ::testing::Values(
        ForcesCase{"None", {ExtraForce::Kind::none, 0.0f}, Forces::Wind::none, 0, 0.0f},
        ForcesCase{"Drag", {ExtraForce::Kind::airDrag, 0.2f}, Forces::Wind::none, 0, 0.2f},
        ForcesCase{"Redrawn", {ExtraForce::Kind::windRedrawn, 3.0f}, Forces::Wind::redrawn, 3, 0.0f},
        ForcesCase{"FixedTruncated", {ExtraForce::Kind::windFixed, 4.7f}, Forces::Wind::fixed, 4, 0.0f}),
    test::CaseName{});

// Force evaluations between two draws see the same wind and take nothing from the sequence, so a
// step of several stages or sub-steps draws what one plain step draws.
TEST(Wind, ComputeForcesDrawsNothing) {
    // Two flags are built from the same seed: one gets a single force pass after the draw, the
    // other three.
    std::srand(1);
    Cloth cloth = findScene("flag")->makeCloth();
    cloth.drawWind();
    cloth.computeForces();
    const auto once = test::snapshot(cloth);
    // The next random number marks how far the sequence has gone. Matching it after three passes
    // shows that computeForces took no numbers from it.
    const int next = std::rand();

    std::srand(1);
    Cloth again = findScene("flag")->makeCloth();
    again.drawWind();
    for (int n = 0; n < 3; ++n) again.computeForces();
    EXPECT_EQ(test::snapshot(again), once);
    EXPECT_EQ(std::rand(), next);
}

// Drag added to a flag comes after its wind: weight, then wind * factor, then c * speed^2.
TEST(Wind, DragAddedToAFlagComesAfterTheWind) {
    // The drag coefficient is set on the cloth's forces after the scene made it, so this flag gets
    // drag on top of its own wind.
    std::srand(1);
    Cloth cloth = findScene("flag_hires")->makeCloth();
    cloth.forces.dragCoefficient = 0.5f;
    Particle& p = at(cloth, 3, 4);
    p.velocity = Vector3(0, -2, 0);  // across every spring of the flat cloth: no damper pulls
    cloth.drawWind();
    cloth.computeForces();
    Vector3 expected = weightOf(p);
    // The flat index takes rows of 70 entries to find the wind force of the particle at (3, 4).
    expected += cloth.windForces[3 * 70 + 4];
    // Speed 2 squared is 4, and with the coefficient 0.5 that gives an upward drag of 2. The sum
    // is built in the same order as the code is expected to use, because the exact comparison
    // would see a different rounding.
    expected += (Vector3(0, 1, 0) * 4.0f) * 0.5f;
    EXPECT_VEC_EQ(p.force, expected);
}

}  // namespace
}  // namespace clothsim
