// A script replayed into a studio session: in slices or at once, stopped, refused, and with the
// stability analysed once at its end.
#include "studio/replay.hpp"

#include <gtest/gtest.h>

#include <string>

#include "analysis/stability.hpp"
#include "core_test_helpers.hpp"
#include "studio/studio.hpp"

namespace clothsim {
namespace {

using test::sameBytes;
using test::snapshot;

void type(Studio& studio, const std::string& keys) {
    for (const char key : keys) studio.key(static_cast<unsigned char>(key));
}

// Replayed in slices of any size, a script leaves the session as typing it does, its recording
// and its settings included.
TEST(Replay, InSlicesLeavesTheSessionAsTypingDoes) {
    const std::string script = "5s[keyStep=0.02]3h[substeps=2]4s";
    Studio typed(*findScene("flag"));
    type(typed, "sssss");
    ASSERT_TRUE(typed.set("keyStep", "0.02"));
    type(typed, "hhh");
    ASSERT_TRUE(typed.set("substeps", "2"));
    type(typed, "ssss");
    for (const std::int64_t slice : {1, 3, 7, 100}) {
        Studio studio(*findScene("flag"));
        Replay replay(studio, parseScript(script));
        EXPECT_EQ(replay.total(), 14);
        int slices = 0;
        while (replay.advance(slice)) ++slices;
        EXPECT_EQ(slices, (14 + slice - 1) / slice - 1) << "slices of " << slice;
        EXPECT_EQ(replay.pressed(), 14);
        EXPECT_EQ(replay.fault(), "");
        EXPECT_TRUE(sameBytes(snapshot(studio.state().cloth()), snapshot(typed.state().cloth())));
        EXPECT_EQ(studio.script(), typed.script());
        EXPECT_EQ(studio.script(), script);
    }
}

// Stopped, the presses so far stay; a refused setting stops the script there with its reason.
TEST(Replay, StopsWhereItIsToldOrRefused) {
    Studio studio(*findScene("tablecloth"));
    Replay replay(studio, parseScript("10s[keyStep=7]10s"));
    EXPECT_TRUE(replay.advance(4));
    replay.stop();
    EXPECT_FALSE(replay.running());
    EXPECT_FALSE(replay.advance(100));
    EXPECT_EQ(studio.steps(), 4);

    Studio refused(*findScene("tablecloth"));
    Replay bad(refused, parseScript("10s[keyStep=7]10s"));
    bad.finish();
    EXPECT_EQ(refused.steps(), 10);
    EXPECT_EQ(bad.pressed(), 11);
    EXPECT_NE(bad.fault().find("keyStep takes a number from 1e-06 to 1 s"), std::string::npos) << bad.fault();
}

// While a script runs the stability is not analysed after each press; at its end it is analysed
// once, from the fixed start vector when a scene started on the way.
TEST(Replay, AnalysesTheStabilityOnceAtItsEnd) {
    Studio studio(*findScene("tablecloth"));
    const Stability before = studio.stability();
    Replay replay(studio, parseScript("20s[keyStep=0.02]20s"));
    replay.advance(30);
    EXPECT_EQ(studio.stability().omegaMax, before.omegaMax);
    EXPECT_EQ(studio.stability().criticalStep, before.criticalStep);
    replay.finish();
    EXPECT_NE(studio.stability().omegaMax, before.omegaMax);

    Studio restarted(*findScene("tablecloth"));
    Replay again(restarted, parseScript("20s[resolution=12]2s"));  // starts the scene over
    again.finish();
    StabilityWorkspace workspace;
    const Stability fresh = workspace.analyse(restarted.state().cloth());
    EXPECT_EQ(restarted.stability().omegaMax, fresh.omegaMax);
    EXPECT_EQ(restarted.stability().criticalStep, fresh.criticalStep);

    // A second cloth that comes on the way is not analysed until the end either, and says so.
    Studio compared(*findScene("tablecloth"));
    Replay both(compared, parseScript("[compare=1][compare.resolution=12]2s"));
    both.advance(2);
    EXPECT_FALSE(compared.cloth(1).stability);
    EXPECT_EQ(stabilityLines(compared).back().text, "second cloth: not analysed yet");
    both.finish();
    ASSERT_TRUE(compared.cloth(1).stability);
    const Stability second = workspace.analyse(compared.cloth(1).state.cloth());
    EXPECT_EQ(compared.cloth(1).stability->criticalStep, second.criticalStep);
}

// A recording made while comparing two cloths, replayed into a fresh session, gives both cloths
// again, bit for bit, and the same recording: the second's settings after [compare=1] make the
// second cloth what it was, whatever the first's are.
TEST(Replay, OfAComparisonGivesBothClothsAgain) {
    Studio typed(*findScene("flag"));
    ASSERT_TRUE(typed.set("keyStep", "0.005"));
    ASSERT_TRUE(typed.set("compare", "1"));
    ASSERT_TRUE(typed.set("compare.method", "rk4"));
    ASSERT_TRUE(typed.set("compare.resolution", "21"));
    type(typed, "sssh");
    ASSERT_TRUE(typed.set("compare.keyStep", "0.01"));
    type(typed, "ssrssssU");
    ASSERT_EQ(
        typed.script(),
        "[keyStep=0.005][compare=1][compare.resolution=21][compare.keyStep=0.01][compare.method=rk4]4sU");
    Studio studio(*findScene("flag"));
    Replay replay(studio, parseScript(typed.script()));
    replay.finish();
    EXPECT_EQ(replay.fault(), "");
    ASSERT_EQ(studio.clothCount(), 2U);
    EXPECT_TRUE(sameBytes(snapshot(studio.state().cloth()), snapshot(typed.state().cloth())));
    EXPECT_TRUE(sameBytes(snapshot(studio.cloth(1).state.cloth()), snapshot(typed.cloth(1).state.cloth())));
    EXPECT_EQ(studio.script(), typed.script());
}

}  // namespace
}  // namespace clothsim
