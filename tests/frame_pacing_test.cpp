// The pace of play: at most one step a frame and sixty a second, each after the last is shown.
#include "studio/frame_pacing.hpp"

#include <gtest/gtest.h>

namespace clothsim {
namespace {

// Frames `apart` seconds apart for `seconds`, from t = 5, each shown as soon as it is drawn when
// `show` says so; returns the steps taken.
int play(FramePacing& pacing, double apart, double seconds, bool show = true) {
    int steps = 0;
    for (double now = 5.0; now <= 5.0 + seconds + 1e-9; now += apart) {
        if (!pacing.due(now, true)) continue;
        ++steps;
        if (show) pacing.shown(now);
    }
    return steps;
}

struct PaceCase {
    const char* name;
    double framesPerSecond;  // of the display
    int steps;               // taken over two seconds and the first frame
};

class Pace : public ::testing::TestWithParam<PaceCase> {};

// A fast display steps at sixty a second and no faster; a slow one steps at every frame, without
// catching up on the steps it missed.
TEST_P(Pace, StepsAtMostOnceAFrameAndSixtyTimesASecond) {
    FramePacing pacing;
    EXPECT_EQ(play(pacing, 1.0 / GetParam().framesPerSecond, 2.0), GetParam().steps);
    EXPECT_NEAR(pacing.framesPerSecond(), GetParam().steps / 2.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Displays, Pace,
                         ::testing::Values(PaceCase{"At240", 240.0, 121}, PaceCase{"At144", 144.0, 121},
                                           PaceCase{"At60", 60.0, 121}, PaceCase{"At25", 25.0, 51},
                                           PaceCase{"At2", 2.0, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// A step that is not on screen yet holds the next one back, however long it takes.
TEST(FramePacing, WaitsForTheLastStepToBeShown) {
    FramePacing pacing;
    EXPECT_TRUE(pacing.due(0.0, true));
    EXPECT_FALSE(pacing.due(0.5, true));
    EXPECT_FALSE(pacing.due(1.0, true));
    pacing.shown(1.0);
    EXPECT_TRUE(pacing.due(1.02, true));
}

// A display's frames land near the sixtieth of a second, not on it: a frame a little early steps.
TEST(FramePacing, TakesAFrameJustShortOfItsTurn) {
    FramePacing pacing;
    ASSERT_TRUE(pacing.due(0.0, true));
    pacing.shown(0.0);
    EXPECT_FALSE(pacing.due(FramePacing::period - 2.0 * FramePacing::slack, true));
    EXPECT_TRUE(pacing.due(FramePacing::period - 0.5 * FramePacing::slack, true));
    EXPECT_DOUBLE_EQ(pacing.nextStep(), 2.0 * FramePacing::period);
}

// Pause, then play: the pace and the count start afresh, with no figure until a second has passed.
TEST(FramePacing, StartsAfreshAfterAPause) {
    FramePacing pacing;
    play(pacing, 1.0 / 60.0, 1.5);
    ASSERT_GT(pacing.framesPerSecond(), 0.0);
    EXPECT_FALSE(pacing.due(100.0, false));
    EXPECT_TRUE(pacing.due(200.0, true));
    EXPECT_EQ(pacing.framesPerSecond(), 0.0);
    EXPECT_DOUBLE_EQ(pacing.nextStep(), 200.0 + FramePacing::period);
}

}  // namespace
}  // namespace clothsim
