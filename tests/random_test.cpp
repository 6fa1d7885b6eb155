// randomInt and the one pseudo-random sequence it shares between the set-up and the wind.
//
// std::srand(1) puts rand() back into the state it has before any seeding, so every test starts
// from the sequence a program sees at start-up and can replay it with rand() itself.

#include "model/random.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core_test_helpers.hpp"
#include "model/cloth.hpp"
#include "model/scene.hpp"

namespace clothsim {
namespace {

using test::at;
using test::weightOf;

// The first `count` values of the unseeded sequence.
std::vector<int> unseededDraws(size_t count) {
    std::srand(1);
    std::vector<int> draws(count);
    for (int& d : draws) d = std::rand();
    return draws;
}

// Draws `count` values, leaving the sequence just after them.
void skipDraws(long count) {
    for (long n = 0; n < count; ++n) std::rand();
}

struct RangeCase {
    std::string_view name;
    int lo;
    int hi;
    friend void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }
};

class RandomInt : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RandomInt, MapsOneDrawOfRandIntoTheRange) {
    const RangeCase& c = GetParam();
    constexpr size_t calls = 2000;
    const std::vector<int> draws = unseededDraws(calls + 1);

    std::srand(1);
    for (size_t n = 0; n < calls; ++n) {
        const long long r = draws[n];
        const long long expected = c.hi < c.lo ? c.lo : c.lo + r % (static_cast<long long>(c.hi) - c.lo + 1);
        const int value = randomInt(c.lo, c.hi);
        ASSERT_EQ(value, expected) << "call " << n << ", rand() gave " << r;
        if (c.lo <= c.hi) {
            ASSERT_GE(value, c.lo);
            ASSERT_LE(value, c.hi);
        }
    }
    // Exactly one draw per call: the sequence continues right after the last one used.
    EXPECT_EQ(std::rand(), draws[calls]);
}

INSTANTIATE_TEST_SUITE_P(Ranges, RandomInt,
                         ::testing::Values(RangeCase{"ZeroToZero", 0, 0}, RangeCase{"ZeroToOne", 0, 1},
                                           RangeCase{"ZeroToThree", 0, 3}, RangeCase{"ZeroToFour", 0, 4},
                                           RangeCase{"ZeroToFive", 0, 5}, RangeCase{"ZeroToTen", 0, 10},
                                           RangeCase{"ThreeToSeven", 3, 7},
                                           RangeCase{"MinusFourToFour", -4, 4},
                                           RangeCase{"ZeroToIntMax", 0, INT_MAX},
                                           RangeCase{"WholeIntRange", INT_MIN, INT_MAX},
                                           RangeCase{"SingleValue", 42, 42},
                                           // An empty range still draws once and gives its lower bound.
                                           RangeCase{"HighBelowLow", 5, 2}),
                         test::CaseName{});

struct DrawCountCase {
    std::string_view name;  // the scene
    long setUpDraws;
    long drawsPerStep;
    friend void PrintTo(const DrawCountCase& c, std::ostream* os) { *os << c.name; }
};

class SceneDraws : public ::testing::TestWithParam<DrawCountCase> {};

// The random wind of the set-up takes two draws per particle, the redrawn wind three per particle
// and step, the fixed wind one; nothing else draws.
TEST_P(SceneDraws, ConsumeTheSequenceAtTheirOwnRate) {
    const DrawCountCase& c = GetParam();
    const Scene& scene = *findScene(c.name);

    std::srand(1);
    Cloth cloth = scene.makeCloth();
    const int afterSetUp = std::rand();
    std::srand(1);
    skipDraws(c.setUpDraws);
    EXPECT_EQ(std::rand(), afterSetUp) << "set-up draws";

    std::srand(1);
    cloth = scene.makeCloth();
    cloth.step(scene.keyStep);
    cloth.step(scene.moveStep);
    const int afterTwoSteps = std::rand();
    std::srand(1);
    skipDraws(c.setUpDraws + 2 * c.drawsPerStep);
    EXPECT_EQ(std::rand(), afterTwoSteps) << "draws of two steps";
}

// clang-format off
const DrawCountCase drawCounts[] = {
    {"falling_cloth", 0, 0},
    {"falling_cloth_air", 0, 0},
    {"tablecloth", 0, 0},
    {"tablecloth_air", 0, 0},
    {"tablecloth_air_hires", 2 * 4900, 0},
    {"flag", 0, 3 * 121},
    {"flag_hires", 2 * 4900, 4900},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Scenes, SceneDraws, ::testing::ValuesIn(drawCounts), test::CaseName{});

TEST(SceneDraws, AreCountedForEveryProgram) {
    EXPECT_TRUE(test::holdsEveryProgramScene(drawCounts, &DrawCountCase::name));
}

// Row by row, each particle draws its y component (0 to 5) before its x component (0 to 10).
TEST(RandomWindSetUp, TakesTheDrawsInGridOrderYBeforeX) {
    ClothParameters parameters;
    parameters.setup.wind = WindRule::random;
    std::srand(1);
    const Cloth cloth = test::makeGrid(70, 70, parameters);

    std::srand(1);
    for (int i = 0; i < 70; ++i) {
        for (int j = 0; j < 70; ++j) {
            const int y = std::rand() % 6;
            const int x = std::rand() % 11;
            ASSERT_PRED_FORMAT2(test::vectorsEqual, at(cloth, i, j).wind,
                                Vector3(static_cast<float>(x), static_cast<float>(y), 0))
                << "particle (" << i << ", " << j << ")";
        }
    }
}

// Each particle, pinned or not, draws y (0 or 1), then x (0 to 5), then its factor (0 to 3); on a
// cloth at rest the springs add nothing, so the first force is the weight plus the wind times the
// factor.
TEST(RedrawnWindStep, TakesThreeDrawsPerParticleInGridOrder) {
    std::srand(1);
    Cloth cloth = findScene("flag")->makeCloth();
    cloth.step(0.01f);
    std::vector<Vector3> firstForces;
    std::vector<Vector3> firstWinds;
    for (const auto& row : cloth.particles) {
        for (const Particle& p : row) {
            firstForces.push_back(p.force);
            firstWinds.push_back(p.wind);
        }
    }
    cloth.step(0.01f);

    std::srand(1);
    for (int step = 0; step < 2; ++step) {
        for (int i = 0; i < 11; ++i) {
            for (int j = 0; j < 11; ++j) {
                const int y = std::rand() % 2;
                const int x = std::rand() % 6;
                const int k = std::rand() % 4;
                const Vector3 wind(static_cast<float>(x), static_cast<float>(y), 0);
                const size_t index = static_cast<size_t>(i * 11 + j);
                const Particle& p = at(cloth, i, j);
                if (step == 0) {
                    ASSERT_PRED_FORMAT2(test::vectorsEqual, firstWinds[index], wind)
                        << "(" << i << ", " << j << ")";
                    Vector3 force = weightOf(p);
                    force += wind * static_cast<float>(k);
                    ASSERT_PRED_FORMAT2(test::vectorsEqual, firstForces[index], force)
                        << "(" << i << ", " << j << ")";
                } else {
                    ASSERT_PRED_FORMAT2(test::vectorsEqual, p.wind, wind) << "(" << i << ", " << j << ")";
                }
            }
        }
    }
}

// After the 9800 set-up draws, each particle takes one draw per step, its factor (0 to 4).
TEST(FixedWindStep, TakesOneDrawPerParticleInGridOrder) {
    std::srand(1);
    Cloth cloth = findScene("flag_hires")->makeCloth();
    cloth.drawWind();
    cloth.computeForces();

    std::srand(1);
    skipDraws(2 * 4900);
    for (int i = 0; i < 70; ++i) {
        for (int j = 0; j < 70; ++j) {
            const int k = std::rand() % 5;
            const Particle& p = at(cloth, i, j);
            Vector3 force = weightOf(p);
            force += p.wind * static_cast<float>(k);
            ASSERT_PRED_FORMAT2(test::vectorsEqual, p.force, force) << "(" << i << ", " << j << ")";
        }
    }
}

// A cloth with a generator of its own draws from it alone: its wind is the programs' (the GNU C
// library's rand() from its unseeded state), and the process's sequence is left where it was, so a
// cloth beside it draws as it would alone.
TEST(RandomSequence, OfAClothsOwnLeavesTheProcesssAlone) {
    const Scene& scene = *findScene("flag_hires");
    std::srand(1);
    Cloth programs = scene.makeCloth();
    for (int n = 0; n < 5; ++n) programs.step(scene.keyStep);

    std::srand(1);
    const int first = std::rand();
    std::srand(1);
    GlibcRandom own;
    Cloth beside = scene.makeCloth(&own);
    for (int n = 0; n < 5; ++n) beside.step(scene.keyStep);
    EXPECT_EQ(std::rand(), first) << "the cloth drew from the process's sequence";
    EXPECT_TRUE(test::sameBytes(test::snapshot(beside), test::snapshot(programs)));
}

// The same sequence gives the same run, bit for bit.
TEST(RandomSequence, RepeatsARunBitForBit) {
    const auto run = [] {
        std::srand(1);
        const Scene& scene = *findScene("flag_hires");
        Cloth cloth = scene.makeCloth();
        for (int n = 0; n < 25; ++n) cloth.step(scene.keyStep);
        return test::snapshot(cloth);
    };
    const std::vector<unsigned char> first = run();
    const std::vector<unsigned char> second = run();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size()), 0);
}

}  // namespace
}  // namespace clothsim
