// The particle set-up: masses by grid position, start pose (flat or at a slant), pins and start
// wind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "core_test_helpers.hpp"
#include "model/cloth.hpp"

namespace clothsim {
namespace {

using test::at;
using test::GridIndex;
using test::makeGrid;

// Starts from the default parameters, changes only the mass factor and switches pins off through
// the helper's no-pin rule, so the mass tests below read masses with no other set-up setting
// changed.
ClothParameters withMassFactor(float massFactor) {
    ClothParameters parameters;
    parameters.setup.massFactor = massFactor;
    parameters.setup.pin = test::noPins;
    return parameters;
}

// weight * 3 * 0.33333334 rounds back to the weight for every weight the set-up gives, so with
// mass factor 3 each particle's mass is its weight.
constexpr float weightAsMass = 3.0f;

// weights[i][j] is the expected weight at row i, column j; the test indexes it by rows and
// columns, so the nested vectors must be at least that large.
struct WeightCase {
    std::string_view name;
    int rows;
    int columns;
    std::vector<std::vector<float>> weights;
    friend void PrintTo(const WeightCase& c, std::ostream* os) { *os << c.name; }
};

class ParticleWeights : public ::testing::TestWithParam<WeightCase> {};

TEST_P(ParticleWeights, FollowTheGridPosition) {
    const WeightCase& c = GetParam();
    // With weightAsMass as the factor, each mass should equal its weight exactly, so the
    // comparison below uses EXPECT_EQ rather than a tolerance.
    const Cloth cloth = makeGrid(c.rows, c.columns, withMassFactor(weightAsMass));
    for (int i = 0; i < c.rows; ++i) {
        for (int j = 0; j < c.columns; ++j) {
            EXPECT_EQ(at(cloth, i, j).mass, c.weights[static_cast<size_t>(i)][static_cast<size_t>(j)])
                << "particle (" << i << ", " << j << ")";
        }
    }
}

// In these tables inner particles weigh 6, inner particles of the first and last rows 3, those of
// the first and last columns 6, the first and last corners 1 and the other two corners 2. A single
// row or column keeps only the end weights 1 and 2 and its inner weights.
INSTANTIATE_TEST_SUITE_P(Grids, ParticleWeights,
                         ::testing::Values(WeightCase{"Grid4x5",
                                                      4,
                                                      5,
                                                      {{1, 3, 3, 3, 2},  //
                                                       {6, 6, 6, 6, 6},
                                                       {6, 6, 6, 6, 6},
                                                       {2, 3, 3, 3, 1}}},
                                           WeightCase{"SingleRow", 1, 5, {{1, 3, 3, 3, 2}}},
                                           WeightCase{"SingleColumn", 5, 1, {{1}, {6}, {6}, {6}, {2}}},
                                           WeightCase{"Grid2x2", 2, 2, {{1, 2}, {2, 1}}},
                                           WeightCase{"SingleParticle", 1, 1, {{1}}}),
                         test::CaseName{});

// Sums stay in double so that adding thousands of float masses gives whole numbers exactly.
TEST(ParticleWeights, AddUpOverWholeGrids) {
    const auto weightSum = [](int rows, int columns) {
        const Cloth cloth = makeGrid(rows, columns, withMassFactor(weightAsMass));
        double sum = 0.0;
        for (const auto& row : cloth.particles) {
            for (const Particle& p : row) sum += p.mass;
        }
        return sum;
    };
    // For 11 x 11: 81 inner times 6 is 486, two edge rows of 9 times 3 add 54, two edge columns of
    // 9 times 6 add 108, corners add 6, giving 654. For 70 x 70 the same count gives 27744 + 408 +
    // 816 + 6 = 28974.
    EXPECT_EQ(weightSum(11, 11), 654.0);
    EXPECT_EQ(weightSum(70, 70), 28974.0);

    // Each mass is weight * factor / 3, so the whole grid has 654 * 0.05 / 3 = 10.9; per-particle
    // float rounding is why this is NEAR, not EQ.
    const Cloth cloth = makeGrid(11, 11, withMassFactor(0.05f));
    double massSum = 0.0;
    for (const auto& row : cloth.particles) {
        for (const Particle& p : row) massSum += p.mass;
    }
    EXPECT_NEAR(massSum, 10.9, 1e-5);
}

// mass and inverseMass are the exact float values expected to be stored; inverseMass is the
// reciprocal of the rounded mass, not of weight * factor / 3.
struct MassCase {
    std::string_view name;
    GridIndex particle;  // a particle of the wanted weight in a 4 x 5 grid
    float massFactor;
    float mass;
    float inverseMass;
    friend void PrintTo(const MassCase& c, std::ostream* os) { *os << c.name; }
};

class ParticleMass : public ::testing::TestWithParam<MassCase> {};

// Example: weight 1 at factor 0.05 stores 0.016666668, and 1 over that float is 59.999996 rather
// than 60, which shows the inverse is taken from the stored mass.
TEST_P(ParticleMass, IsRoundedOnceAndInvertedFromTheStoredMass) {
    const MassCase& c = GetParam();
    const Cloth cloth = makeGrid(4, 5, withMassFactor(c.massFactor));
    const Particle& p = at(cloth, c.particle.i, c.particle.j);
    EXPECT_EQ(p.mass, c.mass);
    EXPECT_EQ(p.inverseMass, c.inverseMass);
}

// Each index picks a particle of the named weight from the 4 x 5 table above, e.g. (1, 2) weighs 6
// and (3, 4) weighs 1. At factor 0.35714287 a weight-3 particle's mass equals the factor itself.
INSTANTIATE_TEST_SUITE_P(
    Table, ParticleMass,
    ::testing::Values(MassCase{"Weight1Factor005", {0, 0}, 0.05f, 0.016666668f, 59.999996f},
                      MassCase{"Weight2Factor005", {0, 4}, 0.05f, 0.033333335f, 29.999998f},
                      MassCase{"Weight3Factor005", {0, 1}, 0.05f, 0.05f, 20.0f},
                      MassCase{"Weight6Factor005", {1, 2}, 0.05f, 0.1f, 10.0f},
                      MassCase{"Weight1FactorFiveFourteenths", {3, 4}, 0.35714287f, 0.11904763f, 8.3999996f},
                      MassCase{"Weight2FactorFiveFourteenths", {3, 0}, 0.35714287f, 0.23809525f, 4.1999998f},
                      MassCase{"Weight3FactorFiveFourteenths", {3, 2}, 0.35714287f, 0.35714287f, 2.8f},
                      MassCase{"Weight6FactorFiveFourteenths", {2, 0}, 0.35714287f, 0.71428573f, 1.4f}),
    test::CaseName{});

// Square bounds 0 to 10 cover all of a 4 x 5 grid, which the ASSERT confirms, so every particle
// can be compared against its unpinned twin.
TEST(ParticleMass, IsTheSameForPinnedParticles) {
    ClothParameters pinnedEverywhere = withMassFactor(0.35714287f);
    pinnedEverywhere.setup.pin = {PinRule::Kind::square, 0, 10};
    const Cloth free = makeGrid(4, 5, withMassFactor(0.35714287f));
    const Cloth pinned = makeGrid(4, 5, pinnedEverywhere);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 5; ++j) {
            ASSERT_TRUE(at(pinned, i, j).pinned);
            EXPECT_EQ(at(pinned, i, j).mass, at(free, i, j).mass);
            EXPECT_EQ(at(pinned, i, j).inverseMass, at(free, i, j).inverseMass);
        }
    }
}

// Particle (i, j) starts at (j * spacing, height, i * spacing), with height given as makeGrid's
// fourth argument. The coarse grid's (3, 7) at (7, 1, 3) shows the default spacing is 1.
TEST(ParticleStartPose, ColumnsRunAlongXAndRowsAlongZInTheHeightPlane) {
    ClothParameters parameters;
    const Cloth coarse = makeGrid(11, 11, parameters, 1.0f);
    EXPECT_VEC_EQ(at(coarse, 0, 0).position, Vector3(0, 1, 0));
    EXPECT_VEC_EQ(at(coarse, 3, 7).position, Vector3(7, 1, 3));
    EXPECT_VEC_EQ(at(coarse, 10, 10).position, Vector3(10, 1, 10));

    // 69 gaps of this spacing reach 7 m, which the far corners at x or z = 7 below check.
    parameters.setup.spacing = 0.10144927f;
    const Cloth fine = makeGrid(70, 70, parameters, -5.0f);
    EXPECT_VEC_EQ(at(fine, 69, 69).position, Vector3(7, -5, 7));
    EXPECT_VEC_EQ(at(fine, 1, 1).position, Vector3(0.10144927f, -5, 0.10144927f));
    EXPECT_VEC_EQ(at(fine, 0, 69).position, Vector3(7, -5, 0));
}

// Default parameters give every particle zero motion state and the same wind (5, 1, 0).
TEST(ParticleStartPose, EveryParticleStartsAtRestWithTheConstantWind) {
    const Cloth cloth = makeGrid(4, 5, ClothParameters{}, 1.0f);
    for (const auto& row : cloth.particles) {
        for (const Particle& p : row) {
            EXPECT_VEC_EQ(p.velocity, Vector3());
            EXPECT_VEC_EQ(p.acceleration, Vector3());
            EXPECT_VEC_EQ(p.force, Vector3());
            EXPECT_VEC_EQ(p.delta, Vector3());
            EXPECT_VEC_EQ(p.dragDirection, Vector3());
            EXPECT_VEC_EQ(p.wind, Vector3(5, 1, 0));
        }
    }
}

// Every component a whole number in its range, and each range reached at both ends somewhere in
// a 70 x 70 field.
TEST(ParticleStartPose, RandomWindHasWholeComponentsCoveringTheirRanges) {
    // 4900 particles give each whole value many draws, so both ends of x in [0, 10] and y in [0,
    // 5] are expected to appear.
    ClothParameters parameters;
    parameters.setup.wind = WindRule::random;
    const Cloth cloth = makeGrid(70, 70, parameters);
    // The starting extremes lie outside both ranges, so the first particle replaces all four.
    float minX = 100, maxX = -100, minY = 100, maxY = -100;
    for (const auto& row : cloth.particles) {
        for (const Particle& p : row) {
            const Vector3 w = p.wind;
            // Casting to int truncates, so the value survives the round trip only if it is whole.
            ASSERT_EQ(w.x, static_cast<float>(static_cast<int>(w.x)));
            ASSERT_EQ(w.y, static_cast<float>(static_cast<int>(w.y)));
            ASSERT_EQ(w.z, 0.0f);
            minX = std::min(minX, w.x);
            maxX = std::max(maxX, w.x);
            minY = std::min(minY, w.y);
            maxY = std::max(maxY, w.y);
        }
    }
    EXPECT_EQ(minX, 0.0f);
    EXPECT_EQ(maxX, 10.0f);
    EXPECT_EQ(minY, 0.0f);
    EXPECT_EQ(maxY, 5.0f);
}

// pinned must be listed row by row, because the test gathers pins in that order and compares the
// whole vectors.
struct PinCase {
    std::string_view name;
    PinRule rule;
    int rows;
    int columns;
    std::vector<GridIndex> pinned;  // in row order
    friend void PrintTo(const PinCase& c, std::ostream* os) { *os << c.name; }
};

class ParticlePins : public ::testing::TestWithParam<PinCase> {};

TEST_P(ParticlePins, HoldExactlyWhereTheRuleHolds) {
    const PinCase& c = GetParam();
    ClothParameters parameters;
    parameters.setup.pin = c.rule;
    const Cloth cloth = makeGrid(c.rows, c.columns, parameters);
    std::vector<GridIndex> pinned;
    for (int i = 0; i < c.rows; ++i) {
        for (int j = 0; j < c.columns; ++j) {
            if (at(cloth, i, j).pinned) pinned.push_back({i, j});
        }
    }
    EXPECT_EQ(pinned, c.pinned);
}

// From these cases, a square rule {a, b} pins rows and columns a through b inclusive, clipped to
// the grid; lastCorner pins (rows - 1, columns - 1); firstColumn pins column 0 of each row.
INSTANTIATE_TEST_SUITE_P(
    Rules, ParticlePins,
    ::testing::Values(
        PinCase{"LastCorner", {PinRule::Kind::lastCorner, 0, 0}, 4, 5, {{3, 4}}},
        PinCase{"LastCornerOfSingleRow", {PinRule::Kind::lastCorner, 0, 0}, 1, 3, {{0, 2}}},
        PinCase{"Square", {PinRule::Kind::square, 1, 2}, 4, 5, {{1, 1}, {1, 2}, {2, 1}, {2, 2}}},
        // The bounds are fixed numbers: on a grid smaller than the square only its part inside pins.
        PinCase{"SquareCutByTheGrid",
                {PinRule::Kind::square, 2, 8},
                4,
                5,
                {{2, 2}, {2, 3}, {2, 4}, {3, 2}, {3, 3}, {3, 4}}},
        PinCase{"SquareOutsideTheGrid", {PinRule::Kind::square, 11, 58}, 4, 5, {}},
        PinCase{"FirstColumn", {PinRule::Kind::firstColumn, 0, 0}, 4, 5, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        PinCase{"None", {PinRule::Kind::none, 0, 0}, 4, 5, {}}),
    test::CaseName{});

// sine and cosine are written in closed form so the expected positions do not reuse the
// trigonometry under test.
struct TiltCase {
    std::string_view name;
    float tilt;   // degrees
    double sine;  // of the tilt, in closed form
    double cosine;
    friend void PrintTo(const TiltCase& c, std::ostream* os) { *os << c.name; }
};

class ParticleTilt : public ::testing::TestWithParam<TiltCase> {};

// Turned about the middle line along x: particle (i, j) keeps x = j s, and its distance
// d = (i - (rows - 1) / 2) s from that line turns up by the angle, to y = height + d sin and
// z = (rows - 1) s / 2 + d cos.
TEST_P(ParticleTilt, TurnsTheRowsAboutTheMiddleLine) {
    // Five rows at spacing 0.5 put the middle line at row 2, at z = 4 * 0.5 / 2 = 1, and the
    // height is 2. At 30 degrees, row 4 has d = 1, so y = 2.5 and z = 1 + 0.866.
    const TiltCase& c = GetParam();
    ClothParameters parameters;
    parameters.setup.spacing = 0.5f;
    parameters.setup.tilt = c.tilt;
    const Cloth cloth = makeGrid(5, 4, parameters, 2.0f);
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 4; ++j) {
            const double d = 0.5 * (i - 2);
            EXPECT_VEC_NEAR(at(cloth, i, j).position,
                            Vector3(0.5f * static_cast<float>(j), static_cast<float>(2.0 + d * c.sine),
                                    static_cast<float>(1.0 + d * c.cosine)),
                            1e-6)
                << "(" << i << ", " << j << ")";
        }
    }
}

// At 90 degrees every row sits at z = 1 with y rising from 1 to 3; at 180 degrees the rows keep y
// = 2 and their z order is reversed.
INSTANTIATE_TEST_SUITE_P(Angles, ParticleTilt,
                         ::testing::Values(TiltCase{"Thirty", 30.0f, 0.5, std::sqrt(3.0) / 2},
                                           TiltCase{"FortyFive", 45.0f, std::sqrt(0.5), std::sqrt(0.5)},
                                           TiltCase{"Sixty", 60.0f, std::sqrt(3.0) / 2, 0.5},
                                           TiltCase{"Upright", 90.0f, 1.0, 0.0},
                                           TiltCase{"DownToTheFar", -30.0f, -0.5, std::sqrt(3.0) / 2},
                                           TiltCase{"UpsideDown", 180.0f, 0.0, -1.0}),
                         test::CaseName{});

// A cloth built at a slant is the flat one turned: every spring's rest length is the flat grid's,
// to the rounding of the positions it is taken from (a few 1e-7 m), so it starts unstrained.
TEST(ParticleTilt, KeepsEverySpringAtItsFlatLength) {
    // 37 degrees is not one of the angles above, so spring lengths are checked away from exact
    // sine and cosine values.
    ClothParameters parameters;
    parameters.setup.spacing = 0.05f;
    const Cloth flat = makeGrid(11, 11, parameters, 1.0f);
    parameters.setup.tilt = 37.0f;
    const Cloth turned = makeGrid(11, 11, parameters, 1.0f);
    // Springs are compared by index, so both builds must list them in the same order.
    ASSERT_EQ(turned.springs.size(), flat.springs.size());
    for (size_t k = 0; k < flat.springs.size(); ++k)
        EXPECT_NEAR(turned.springs[k].restLength, flat.springs[k].restLength, 5e-7) << "spring " << k;
    // Row 10 lies 5 * 0.05 = 0.25 from the middle line, so its height must change; otherwise equal
    // spring lengths would pass even if no tilt were applied.
    EXPECT_NE(at(turned, 10, 0).position.y, at(flat, 10, 0).position.y);
}

}  // namespace
}  // namespace clothsim
