// The energies of the studio's graph: a ring of the last steps relative to the start, and the
// axis that turns to a symmetric log scale when they span decades.
#include "studio/energy_history.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core_test_helpers.hpp"
#include "model/scene.hpp"
#include "session/keys.hpp"

namespace clothsim {
namespace {

constexpr std::size_t capacity = EnergyHistory::capacity;

ClothStats stats(double kinetic, double gravity = 0.0, double elastic = 0.0) {
    ClothStats s;
    s.kinetic = kinetic;
    s.gravity = gravity;
    s.elastic = elastic;
    return s;
}

// A history from rest whose n-th step has kinetic energy n.
EnergyHistory counting(std::size_t steps) {
    EnergyHistory history;
    history.start(stats(0.0));
    for (std::size_t n = 1; n <= steps; ++n) history.record(stats(static_cast<double>(n)));
    return history;
}

class Ring : public ::testing::TestWithParam<std::size_t> {};

// The start and the steps after it, oldest first, the last `capacity` of them once it is full.
TEST_P(Ring, KeepsTheLastStepsOldestFirst) {
    const std::size_t steps = GetParam();
    const EnergyHistory history = counting(steps);
    const std::size_t kept = std::min(steps + 1, capacity);
    ASSERT_EQ(history.size(), kept);
    for (std::size_t k = 0; k < kept; ++k) {
        EXPECT_EQ(history[k].kinetic, static_cast<double>(steps + 1 - kept + k)) << "sample " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, Ring, ::testing::Values(0, 1, capacity - 1, capacity, 2 * capacity + 7));

TEST(EnergyHistory, HoldsEachEnergyMinusItsValueAtTheStartAndTheirSum) {
    EnergyHistory history;
    history.start(stats(2.0, -5.0, 1.0));
    history.record(stats(3.0, -9.0, 1.5));
    ASSERT_EQ(history.size(), 2U);
    const EnergySample& start = history[0];
    EXPECT_EQ(start.kinetic, 0.0);
    EXPECT_EQ(start.gravity, 0.0);
    EXPECT_EQ(start.elastic, 0.0);
    EXPECT_EQ(start.total, 0.0);
    const EnergySample& step = history[1];
    EXPECT_EQ(step.kinetic, 1.0);
    EXPECT_EQ(step.gravity, -4.0);
    EXPECT_EQ(step.elastic, 0.5);
    EXPECT_EQ(step.total, -2.5);
    // A new start forgets the steps and measures from its own energies.
    history.start(stats(3.0, -9.0, 1.5));
    ASSERT_EQ(history.size(), 1U);
    EXPECT_EQ(history[0].gravity, 0.0);
}

class SymmetricLog : public ::testing::TestWithParam<double> {};

TEST_P(SymmetricLog, IsOddIncreasingLinearNearZeroLogarithmicFarOutAndInvertible) {
    const double c = GetParam();
    double previous = -std::numeric_limits<double>::infinity();
    for (double y = -1e6 * c; y <= 1e6 * c; y += 1e3 * c) {
        const double mapped = symmetricLog(y, c);
        EXPECT_EQ(symmetricLog(-y, c), -mapped) << y;
        EXPECT_GT(mapped, previous) << y;
        previous = mapped;
    }
    EXPECT_EQ(symmetricLog(0.0, c), 0.0);
    // log10(1 + x) = (x - x^2 / 2 + ...) / ln 10: the slope at zero is 1 / (c ln 10).
    for (const double y : {1e-6 * c, -1e-4 * c, 1e-3 * c}) {
        const double linear = y / (c * std::log(10.0));
        EXPECT_NEAR(symmetricLog(y, c), linear, std::fabs(linear * y / c)) << y;
    }
    // log10(1 + y / c) - log10(y / c) = log10(1 + c / y): each decade of y adds one.
    for (const double y : {1e6 * c, -1e9 * c, 1e12 * c}) {
        EXPECT_NEAR(symmetricLog(y, c), std::copysign(std::log10(std::fabs(y) / c), y), 1e-5) << y;
    }
    EXPECT_NEAR(symmetricLog(1e10 * c, c) - symmetricLog(1e9 * c, c), 1.0, 1e-9);
    for (const double y : {-3e7 * c, -0.25 * c, 0.0, 1e-5 * c, 42.0 * c}) {
        EXPECT_NEAR(symmetricExp(symmetricLog(y, c), c), y, 1e-12 * std::fabs(y)) << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Thresholds, SymmetricLog, ::testing::Values(1e-3, 1.0, 2.5e4));

TEST(EnergyAxis, IsLinearFromMinusOneToOneWhileNothingChanged) {
    const EnergyAxis axis = chooseAxis(counting(0));
    EXPECT_FALSE(axis.symmetricLog);
    EXPECT_EQ(axis.low, -1.0);
    EXPECT_EQ(axis.high, 1.0);
    EXPECT_EQ(axis.map(-3.5), -3.5);
}

struct SpanCase {
    const char* name;
    double largest;  // after nine steps of kinetic energy 1, and some of gravity -1
    bool symmetricLog;
    friend void PrintTo(const SpanCase& c, std::ostream* os) { *os << c.name; }
};

class Span : public ::testing::TestWithParam<SpanCase> {};

// The log scale turns on when the largest change exceeds a hundred times the median one.
TEST_P(Span, TurnsTheLogScaleOnBeyondAHundredfold) {
    const SpanCase& c = GetParam();
    EnergyHistory history;
    history.start(stats(0.0));
    for (int n = 0; n < 9; ++n) history.record(stats(1.0, n % 2 == 0 ? 0.0 : -1.0));
    history.record(stats(c.largest));
    const EnergyAxis axis = chooseAxis(history);
    EXPECT_EQ(axis.symmetricLog, c.symmetricLog);
    if (c.symmetricLog) {
        EXPECT_EQ(axis.threshold, 1.0);  // the median change
    }
    EXPECT_EQ(scaleName(axis), c.symmetricLog ? "scale: symmetric log, linear to 1" : "scale: linear");
    // The range holds the mapped extremes: the gravity of -1 and the total of the last step.
    EXPECT_EQ(axis.low, axis.map(-1.0));
    EXPECT_EQ(axis.high, axis.map(c.largest));
    EXPECT_NEAR(axis.unmap(axis.high), c.largest, 1e-12 * c.largest);
}

INSTANTIATE_TEST_SUITE_P(Cases, Span,
                         ::testing::Values(SpanCase{"Ninetyfold", 90.0, false},
                                           SpanCase{"AHundredfold", 100.0, false},
                                           SpanCase{"AHundredAndTenfold", 110.0, true},
                                           SpanCase{"FourteenDecades", 1e14, true}),
                         test::CaseName{});

TEST(EnergyAxis, LeavesOutWhatIsNoLongerFinite) {
    EnergyHistory history;
    history.start(stats(0.0));
    history.record(stats(2.0, -3.0));
    history.record(stats(std::numeric_limits<double>::infinity(), -3.0));
    history.record(stats(std::nan(""), -3.0));
    const EnergyAxis axis = chooseAxis(history);
    EXPECT_FALSE(axis.symmetricLog);
    EXPECT_EQ(axis.low, -3.0);
    EXPECT_EQ(axis.high, 2.0);
}

struct SceneCase {
    const char* name;
    const char* scene;
    std::string keys;
    bool symmetricLog;
    friend void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.name; }
};

class Scenes : public ::testing::TestWithParam<SceneCase> {};

// Steady play keeps a linear axis; the blow-ups of the move keys turn the log scale on.
TEST_P(Scenes, ChooseTheLogScaleForBlowUpsOnly) {
    const SceneCase& c = GetParam();
    SceneState state(*findScene(c.scene));
    EnergyHistory history;
    history.start(measure(state.cloth()));
    for (const char key : c.keys) {
        if (applyKey(state, static_cast<unsigned char>(key)).step > 0.0f)
            history.record(measure(state.cloth()));
    }
    EXPECT_EQ(chooseAxis(history).symmetricLog, c.symmetricLog);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, Scenes,
    ::testing::Values(
        SceneCase{"FallingCloth", "falling_cloth", std::string(300, 's'), false},
        SceneCase{"Tablecloth", "tablecloth", std::string(1000, 's'), false},
        SceneCase{"Flag", "flag", std::string(300, 's'), false},
        SceneCase{"FineTableclothAfterMoves", "tablecloth_air_hires", "hhhhhh" + std::string(100, 's'), false},
        SceneCase{"FineFlag", "flag_hires", std::string(300, 's'), false},
        SceneCase{"TableclothCornerMoves", "tablecloth", "hhhhhh", true},
        SceneCase{"FlagPoleMovesAfterPlay", "flag", std::string(30, 's') + "uuuuu" + std::string(30, 's'), true}),
    test::CaseName{});
// clang-format on

}  // namespace
}  // namespace clothsim
