// Energies, strain and the count of broken particles of a cloth.

#include "analysis/stats.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "core_test_helpers.hpp"
#include "model/scene.hpp"

namespace clothsim {
namespace {

using test::at;
using test::makeGrid;

// A row of particles one unit apart on the ground, joined by axis springs of stiffness 17.
Cloth springRow(int columns) {
    ClothParameters parameters;
    parameters.setup.pin = test::noPins;
    parameters.springs = {17.0f, 1.0f, 20.0f, 1.0f};
    return makeGrid(1, columns, parameters, 0.0f);
}

struct RestCase {
    std::string_view name;  // the scene
    double gravity;         // total mass * 9.81 * height
    friend void PrintTo(const RestCase& c, std::ostream* os) { *os << c.name; }
};

class StatsAtRest : public ::testing::TestWithParam<RestCase> {};

TEST_P(StatsAtRest, HoldOnlyTheEnergyOfTheHeight) {
    const ClothStats stats = measure(findScene(GetParam().name)->makeCloth());
    EXPECT_EQ(stats.kinetic, 0.0);
    EXPECT_NEAR(stats.elastic, 0.0, 1e-9);
    EXPECT_NEAR(stats.maxStrain, 0.0, 1e-6);
    EXPECT_NEAR(stats.gravity, GetParam().gravity, 0.1);
    EXPECT_EQ(stats.nonfinite, 0);
}

INSTANTIATE_TEST_SUITE_P(Scenes, StatsAtRest,
                         ::testing::Values(RestCase{"falling_cloth", 10.9 * 9.81 * 1.0},
                                           // 28974 weights of 5/42 at height -5.
                                           RestCase{"tablecloth_air_hires",
                                                    28974.0 * 5.0 / 42.0 * 9.81 * -5.0}),
                         test::CaseName{});

TEST(Stats, KineticEnergyIsHalfMassTimesSpeedSquared) {
    Cloth cloth = springRow(2);
    at(cloth, 0, 0).velocity = Vector3(3, 4, 0);
    at(cloth, 0, 1).velocity = Vector3(0, 0, -2);
    const double expected = 0.5 * at(cloth, 0, 0).mass * 25.0 + 0.5 * at(cloth, 0, 1).mass * 4.0;
    EXPECT_NEAR(measure(cloth).kinetic, expected, 1e-12);
}

// Three times the mass at the origin as at (4, 8, -4): the centre lies a quarter of the way, at
// (1, 2, -1), not half way as the plain mean of the positions would.
TEST(Stats, CentreOfMassIsTheMassWeightedMean) {
    Cloth cloth = springRow(2);
    at(cloth, 0, 0).mass = 3.0f;
    at(cloth, 0, 0).position = Vector3(0, 0, 0);
    at(cloth, 0, 1).mass = 1.0f;
    at(cloth, 0, 1).position = Vector3(4, 8, -4);
    const Point3 centre = centreOfMass(cloth);
    EXPECT_EQ(centre.x, 1.0);
    EXPECT_EQ(centre.y, 2.0);
    EXPECT_EQ(centre.z, -1.0);
}

struct StretchCase {
    std::string_view name;
    std::vector<Vector3> positions;  // of a row of three particles, rest lengths 1
    double elastic;
    double maxStrain;
    friend void PrintTo(const StretchCase& c, std::ostream* os) { *os << c.name; }
};

class StatsStretch : public ::testing::TestWithParam<StretchCase> {};

TEST_P(StatsStretch, SumsElasticEnergyAndKeepsTheLargestStrain) {
    const StretchCase& c = GetParam();
    Cloth cloth = springRow(3);
    for (int j = 0; j < 3; ++j) at(cloth, 0, j).position = c.positions[static_cast<size_t>(j)];
    const ClothStats stats = measure(cloth);
    EXPECT_NEAR(stats.elastic, c.elastic, 1e-9);
    EXPECT_NEAR(stats.maxStrain, c.maxStrain, 1e-9);
    EXPECT_EQ(stats.nonfinite, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatsStretch,
    ::testing::Values(
        StretchCase{"AtRest", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 0.0, 0.0},
        StretchCase{"FirstStretchedSecondCompressed", {{0, 0, 0}, {1.5f, 0, 0}, {2, 0, 0}}, 4.25, 0.5},
        StretchCase{"FirstCompressedSecondStretched", {{0, 0, 0}, {0.5f, 0, 0}, {2, 0, 0}}, 4.25, 0.5},
        // All springs shorter than at rest: the largest strain is negative, not 0.
        StretchCase{"BothCompressed", {{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}}, 4.25, -0.5},
        StretchCase{"StretchedAcrossSpace", {{0, 0, 0}, {1, 0, 0}, {1, 3, 4}}, 136.0, 4.0}),
    test::CaseName{});

TEST(Stats, ClothWithoutSpringsHasNoStrain) {
    const ClothStats single = measure(springRow(1));
    EXPECT_EQ(single.elastic, 0.0);
    EXPECT_EQ(single.maxStrain, 0.0);

    Cloth source = springRow(3);
    const Cloth moved(std::move(source));
    // cppcheck-suppress accessMoved
    const ClothStats empty = measure(source);  // NOLINT(bugprone-use-after-move): a moved-from cloth is empty
    EXPECT_EQ(empty.kinetic, 0.0);
    EXPECT_EQ(empty.gravity, 0.0);
    EXPECT_EQ(empty.elastic, 0.0);
    EXPECT_EQ(empty.maxStrain, 0.0);
    EXPECT_EQ(empty.nonfinite, 0);
}

struct BrokenCase {
    std::string_view name;
    std::vector<std::pair<int, Vector3>> broken;  // column and new position, in a row of three
    int nonfinite;
    bool strainIsNaN;  // otherwise +infinity
    friend void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }
};

class StatsBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(StatsBroken, CountsBrokenParticlesAndLetsNaNWinTheStrain) {
    const BrokenCase& c = GetParam();
    Cloth cloth = springRow(3);
    for (const auto& [column, position] : c.broken) at(cloth, 0, column).position = position;
    const ClothStats stats = measure(cloth);
    EXPECT_EQ(stats.nonfinite, c.nonfinite);
    if (c.strainIsNaN) {
        EXPECT_TRUE(std::isnan(stats.maxStrain)) << stats.maxStrain;
    } else {
        EXPECT_EQ(stats.maxStrain, std::numeric_limits<double>::infinity());
    }
}

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, StatsBroken,
    ::testing::Values(
        BrokenCase{"NaNInTheFirstSpring", {{0, {notANumber, 0, 0}}}, 1, true},
        BrokenCase{"NaNInTheLastSpring", {{2, {2, 0, notANumber}}}, 1, true},
        BrokenCase{"NaNInTheMiddleOfBoth", {{1, {1, notANumber, 0}}}, 1, true},
        BrokenCase{"SeveralBadCoordinatesOfOneParticle", {{2, {notANumber, infinity, notANumber}}}, 1, true},
        BrokenCase{"TwoBrokenParticles", {{0, {notANumber, 0, 0}}, {2, {infinity, 0, 0}}}, 2, true},
        BrokenCase{"InfinityAlone", {{2, {infinity, 0, 0}}}, 1, false}),
    test::CaseName{});
// clang-format on

// A grid of 3 rows and 4 columns, one unit apart on the ground: 2 x 3 cells.
struct CellCase {
    std::string_view name;
    std::vector<std::pair<test::GridIndex, Vector3>> moved;  // particles and their new positions
    std::vector<float> cells;                                // row by row; NaN expected as NaN
    friend void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }
};

class CellStrains : public ::testing::TestWithParam<CellCase> {};

TEST_P(CellStrains, AreTheLargestStrainOfTheCellsSixSprings) {
    const CellCase& c = GetParam();
    ClothParameters parameters;
    parameters.setup.pin = test::noPins;
    parameters.springs = {17.0f, 1.0f, 20.0f, 1.0f};
    Cloth cloth = makeGrid(3, 4, parameters, 0.0f);
    for (const auto& [index, position] : c.moved) at(cloth, index.i, index.j).position = position;

    std::vector<float> cells(1, 42.0f);  // whatever it held is replaced
    measureCellStrains(cloth, cells);
    ASSERT_EQ(cells.size(), c.cells.size());
    for (size_t k = 0; k < cells.size(); ++k) {
        if (std::isnan(c.cells[k])) {
            EXPECT_TRUE(std::isnan(cells[k])) << "cell " << k << ": " << cells[k];
        } else {
            EXPECT_NEAR(cells[k], c.cells[k], 1e-6) << "cell " << k;
        }
    }
}

const float rootTwo = std::sqrt(2.0f);

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, CellStrains,
    ::testing::Values(
        CellCase{"AtRest", {}, {0, 0, 0, 0, 0, 0}},
        // Its side along the row doubles (strain 1); the other side and the diagonal stretch less.
        CellCase{"LastCornerPulledAlongTheRow", {{{2, 3}, {4, 0, 2}}}, {0, 0, 0, 0, 0, 1}},
        // Every spring to it grows from 1 to the square root of 2, or from it to the square root of 3.
        CellCase{"InnerPointLifted", {{{1, 1}, {1, 1, 1}}},
                 {rootTwo - 1, rootTwo - 1, 0, rootTwo - 1, rootTwo - 1, 0}},
        CellCase{"FirstPointBroken", {{{0, 0}, {notANumber, 0, 0}}}, {notANumber, 0, 0, 0, 0, 0}}),
    test::CaseName{});
// clang-format on

TEST(CellStrains, AreNegativeWhenTheWholeClothShrinks) {
    ClothParameters parameters;
    parameters.setup.pin = test::noPins;
    Cloth cloth = makeGrid(3, 4, parameters, 0.0f);
    for (auto& row : cloth.particles) {
        for (Particle& p : row) p.position = p.position * 0.5f;
    }
    std::vector<float> cells;
    measureCellStrains(cloth, cells);
    for (const float strain : cells) EXPECT_NEAR(strain, -0.5f, 1e-6);
}

TEST(CellStrains, OfAGridWithoutCellsAreNone) {
    std::vector<float> cells(3, 1.0f);
    measureCellStrains(springRow(4), cells);
    EXPECT_TRUE(cells.empty());
}

}  // namespace
}  // namespace clothsim
