// The studio's session without a window: the programs' keys, play, scenes, reset, the hand, the
// blow-up halt and the recording that clothsim replays.
#include "studio/studio.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core_test_helpers.hpp"
#include "model/random.hpp"
#include "studio/stability_line.hpp"
#include "support/subprocess.hpp"

namespace clothsim {
namespace {

using test::at;
using test::readFile;
using test::sameBytes;
using test::snapshot;
using test::TempDir;

constexpr unsigned char escape = 27;

void type(Studio& studio, const std::string& keys) {
    for (const char key : keys) studio.key(static_cast<unsigned char>(key));
}

// The scene as its program shows it after `keys`, from the program's start.
SceneState program(std::string_view scene, const std::string& keys) {
    restartRandomSequence();
    SceneState state(*findScene(scene));
    for (const char key : keys) applyKey(state, static_cast<unsigned char>(key));
    return state;
}

void expectSameScene(const SceneState& got, const SceneState& want) {
    EXPECT_EQ(got.scene, want.scene);
    EXPECT_TRUE(sameBytes(snapshot(got.cloth()), snapshot(want.cloth())));
    EXPECT_EQ(got.eyeX, want.eyeX);
    EXPECT_EQ(got.eyeY, want.eyeY);
    EXPECT_EQ(got.eyeZ, want.eyeZ);
    EXPECT_EQ(got.wireframe, want.wireframe);
    EXPECT_EQ(got.stepping.method, want.stepping.method);
    EXPECT_EQ(got.stepping.substeps, want.stepping.substeps);
    EXPECT_EQ(got.stepping.xpbdIterations, want.stepping.xpbdIterations);
    EXPECT_EQ(got.stepping.keyStep, want.stepping.keyStep);
    EXPECT_EQ(got.stepping.moveStep, want.stepping.moveStep);
}

class StudioKeys : public ::testing::TestWithParam<const char*> {};

// The fifteen keys (and unbound ones) do in the studio what they do in the program.
TEST_P(StudioKeys, DoWhatTheProgramsDo) {
    const std::string keys = "shHuUnNwWxXyYzZq!Sssw";
    Studio studio(*findScene(GetParam()));
    type(studio, keys);
    const SceneState want = program(GetParam(), keys);
    expectSameScene(studio.state(), want);
    EXPECT_EQ(studio.presses(), 18);  // the bound ones
    EXPECT_EQ(studio.steps(), 9);
    EXPECT_EQ(studio.script(), "shHuUnNwWxXyYzZ2sw");
}

INSTANTIATE_TEST_SUITE_P(Scenes, StudioKeys, ::testing::Values("tablecloth", "flag", "flag_hires"));

TEST(Studio, StartsPausedOnAFreshScene) {
    restartRandomSequence();
    std::rand();  // whatever came before, the studio starts from the program's sequence
    Studio studio(*findScene("flag_hires"));
    expectSameScene(studio.state(), program("flag_hires", ""));
    EXPECT_FALSE(studio.playing());
    EXPECT_EQ(studio.presses(), 0);
    EXPECT_EQ(studio.steps(), 0);
    EXPECT_EQ(studio.time(), 0.0);
    EXPECT_EQ(studio.script(), "");
    EXPECT_FALSE(studio.halt());
}

// Play takes one step of "s" per frame and records it as a press of "s"; pause stops it.
TEST(Studio, PlaysOneStepOfSPerFrameOnlyWhilePlaying) {
    Studio studio(*findScene("tablecloth"));
    studio.frame();
    EXPECT_EQ(studio.steps(), 0);
    studio.key(' ');
    EXPECT_TRUE(studio.playing());
    for (int n = 0; n < 4; ++n) studio.frame();
    studio.key('h');
    studio.frame();
    studio.key(' ');
    EXPECT_FALSE(studio.playing());
    studio.frame();
    expectSameScene(studio.state(), program("tablecloth", "sssshs"));
    EXPECT_EQ(studio.script(), "4shs");
    EXPECT_EQ(studio.presses(), 6);  // the script's, as the status and the saved script count them
    EXPECT_EQ(studio.steps(), 6);
    EXPECT_FLOAT_EQ(static_cast<float>(studio.time()), 5 * 0.01f + 0.1f);
}

struct SwitchCase {
    unsigned char key;
    std::string_view scene;  // empty: the key is not a scene's
    friend void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.key << ' ' << c.scene; }
};

class StudioSceneKeys : public ::testing::TestWithParam<SwitchCase> {};

// "1" to "9" start the scenes in the order of the table, the seven programs' first, fresh and
// paused; "0" and the digits past the table start none.
TEST_P(StudioSceneKeys, StartTheirSceneFresh) {
    const SwitchCase& c = GetParam();
    Studio studio(*findScene("tablecloth"));
    type(studio, " sshx");
    const Studio::KeyOutcome outcome = studio.key(c.key);
    if (c.scene.empty()) {
        EXPECT_FALSE(outcome.redraw);
        EXPECT_EQ(studio.state().scene, findScene("tablecloth"));
        EXPECT_EQ(studio.steps(), 3);
        return;
    }
    EXPECT_TRUE(outcome.redraw);
    expectSameScene(studio.state(), program(c.scene, ""));
    EXPECT_FALSE(studio.playing());
    EXPECT_EQ(studio.steps(), 0);
    EXPECT_EQ(studio.script(), "");
}

std::vector<SwitchCase> switchCases() {
    const auto scenes = allScenes();
    std::vector<SwitchCase> cases;
    for (std::size_t k = 0; k < 9; ++k) {
        cases.push_back({static_cast<unsigned char>('1' + k), k < scenes.size() ? scenes[k].name : ""});
    }
    cases.push_back({'0', ""});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Keys, StudioSceneKeys, ::testing::ValuesIn(switchCases()),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) {
                             return std::string("Digit") + static_cast<char>(info.param.key);
                         });

// Keys 8 and 9 open the lab's own scenes with the settings they start with, whatever was set
// before; those are the scene's own values, not among the set ones. At the start no step is over
// its method's limit: no stability line is red. A change stays in effect through "r", and the
// scene's key starts it with its own settings again.
TEST(StudioLabScenes, OpenWithTheirOwnSettingsAndNoStepOverItsLimit) {
    for (const auto& [key, name] : {std::pair{'8', "sphere_drape"}, std::pair{'9', "ground_fold"}}) {
        SCOPED_TRACE(name);
        Studio studio(*findScene("tablecloth"));
        ASSERT_TRUE(studio.set("substeps", "2"));
        ASSERT_TRUE(studio.set("method", "rk4"));
        studio.key(static_cast<unsigned char>(key));
        ASSERT_EQ(studio.state().scene, findScene(name));
        expectSameScene(studio.state(), program(name, ""));
        EXPECT_EQ(studio.state().stepping.substeps, 20);
        EXPECT_TRUE(studio.settings().empty());
        const std::vector<StabilityLine> lines =
            stabilityLines(studio.stability(), studio.state().stepping, true);
        ASSERT_FALSE(lines.empty());
        for (const StabilityLine& line : lines) EXPECT_FALSE(line.overLimit) << line.text;
        EXPECT_EQ(lines[0].text.rfind("symplectic-euler is stable up to a step of ", 0), 0U) << lines[0].text;

        ASSERT_TRUE(studio.set("substeps", "5"));
        type(studio, "ssr");
        EXPECT_EQ(studio.state().stepping.substeps, 5);
        EXPECT_EQ(studio.settings(), (std::vector<Setting>{{"substeps", "5"}}));
        studio.key(static_cast<unsigned char>(key));
        expectSameScene(studio.state(), program(name, ""));
        EXPECT_TRUE(studio.settings().empty());
    }
}

// Reset is the program's start again, the wind of the random scenes included.
TEST(Studio, ResetStartsTheSceneOverAsItsProgramStarts) {
    Studio studio(*findScene("flag_hires"));
    type(studio, "sshw?cl");
    studio.grab({3, 4});
    studio.key('r');
    expectSameScene(studio.state(), program("flag_hires", ""));
    EXPECT_EQ(studio.script(), "");
    EXPECT_FALSE(studio.handMoved());
    EXPECT_FALSE(studio.held());
    EXPECT_TRUE(studio.helpShown());  // what the window shows is the viewer's choice, not the scene's
    EXPECT_TRUE(studio.strainColours());
    EXPECT_TRUE(studio.lessonsShown());
}

TEST(Studio, QuitsOnEscapeOnly) {
    const TempDir dir;  // "k" saves
    Studio studio(*findScene("tablecloth"), dir.path());
    EXPECT_TRUE(studio.key(escape).quit);
    for (const unsigned char key : std::string("sq Q1rkc?l")) EXPECT_FALSE(studio.key(key).quit) << key;
}

// The hand holds a particle where the cursor puts it, at rest, through every step, pinned or not.
TEST(StudioHand, HoldsTheParticleStillWhereItIsPut) {
    Studio studio(*findScene("flag"));
    const Vector3 to(2.0f, 3.0f, -1.0f);
    for (const GridIndex particle : {GridIndex{4, 6}, GridIndex{5, 0}}) {  // free, then on the pole
        studio.grab(particle);
        studio.moveHand(to);
        type(studio, "ssh");
        const Particle& p = at(studio.state().cloth(), particle.i, particle.j);
        EXPECT_VEC_EQ(p.position, to);
        EXPECT_VEC_EQ(p.velocity, Vector3());
        studio.release();
    }
    EXPECT_TRUE(studio.handMoved());
    // Let go, a free particle falls again; its neighbours felt the hand.
    type(studio, "ss");
    EXPECT_LT(at(studio.state().cloth(), 4, 6).position.y, to.y);
    EXPECT_VEC_EQ(at(studio.state().cloth(), 5, 0).position, to);
}

TEST(StudioHand, MovesNothingWithoutAGrab) {
    Studio studio(*findScene("tablecloth"));
    const std::vector<unsigned char> before = snapshot(studio.state().cloth());
    studio.moveHand(Vector3(1, 2, 3));
    EXPECT_TRUE(sameBytes(snapshot(studio.state().cloth()), before));
    EXPECT_FALSE(studio.handMoved());
}

// What the window shows above the cloth: the scene, play, the counts and the energies.
TEST(StudioStatus, NamesTheSceneAndCountsPressesStepsAndTime) {
    const TempDir dir;
    Studio studio(*findScene("flag_hires"), dir.path());
    type(studio, "hs ");
    studio.frame();
    studio.grab({69, 69});
    const std::vector<std::string> lines = statusLines(studio);
    ASSERT_EQ(lines.size(), 6U) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "scene 7 of 9: flag_hires · Fahne    **hohe Auflösung**");
    EXPECT_EQ(lines[1], "playing · 0 frames per second");     // no second of play counted yet
    EXPECT_EQ(lines[2], "presses 3   steps 3   t = 0.04 s");  // 0.01 + 0.016 + 0.016; play's press too
    EXPECT_EQ(lines[3].rfind("kinetic ", 0), 0U) << lines[3];
    EXPECT_EQ(lines[4].rfind("largest strain ", 0), 0U) << lines[4];
    EXPECT_EQ(lines[5], "holding particle (69, 69)");
    studio.key(' ');
    studio.release();
    EXPECT_EQ(statusLines(studio)[1], "paused");
    EXPECT_EQ(statusLines(studio).size(), 5U);
}

// A cloth that ran away shows its strain in powers of ten, and the banner the growth from the first
// energy above rounding, never from the noise of the cloth at rest.
TEST(StudioStatus, WritesRunawayNumbersInPowersOfTen) {
    Studio studio(*findScene("tablecloth"));
    type(studio, "hhhhhh");
    // "largest strain 3.047e+09 %", then the centre of mass's height
    const std::string line = statusLines(studio)[4];
    const std::string strain = line.substr(0, line.find("   centre of mass"));
    double percent = 0.0;
    ASSERT_EQ(std::sscanf(strain.c_str(), "largest strain %lf %%", &percent), 1) << strain;
    EXPECT_GT(percent, 1e6) << strain;
    EXPECT_NE(strain.find("e+"), std::string::npos) << strain;
    EXPECT_LE(strain.size(), std::string("largest strain 1.234e+45 %").size()) << strain;
    ASSERT_TRUE(studio.halt());
    const std::vector<std::string> banner = describe(*studio.halt());
    ASSERT_EQ(banner.size(), 3U);
    // "its energy grew from 2.9 J to 3.1e+05 J within a few steps.", from the first press's energy
    double from = 0.0;
    double to = 0.0;
    char rest[32] = "";
    ASSERT_EQ(std::sscanf(banner[1].c_str(), "its energy grew from %lf J to %lf J within a few %31s", &from,
                          &to, rest),
              3)
        << banner[1];
    EXPECT_EQ(std::string(rest), "steps.");
    EXPECT_GT(from, 1e-3) << banner[1];
    EXPECT_GT(to, 100.0 * from) << banner[1];
}

// The status's numbers keep four significant digits at least, as the lessons quote them, and go to
// powers of ten only far from the cloth's usual sizes.
TEST(StudioStatus, WritesNumbersWithFourSignificantDigits) {
    const struct {
        double value;
        const char* shown;
    } cases[] = {
        {0.0289347, "0.02893"},
        {0.1154912, "0.1155"},
        {-3.14159, "-3.142"},
        {17.9, "17.90"},
        {9.99999, "10.00"},  // rounded, then four digits
        {12345.678, "12346"},
        {999999.4, "999999"},
        {1234567.0, "1.235e+06"},
        {-2.5e9, "-2.500e+09"},
        {0.000123456, "0.0001235"},
        {0.0000123456, "1.235e-05"},
        {0.0, "0"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(statusFigure(c.value), c.shown) << c.value;
}

// The energies to the millijoule, with their total, and the height of the centre of mass: the
// tablecloth at rest at y = 1 m, then after one step of 0.01 s, as the first lesson quotes them.
TEST(StudioStatus, WritesTheEnergiesToTheMillijoule) {
    Studio studio(*findScene("tablecloth"));
    EXPECT_EQ(statusLines(studio)[3], "kinetic 0   gravity 106.929   elastic 1.172e-12   total 106.929");
    EXPECT_EQ(statusLines(studio)[4], "largest strain 1.711e-06 %   centre of mass at y = 1.000 m");
    studio.key('s');
    EXPECT_EQ(statusLines(studio)[3],
              "kinetic 0.02887   gravity 106.871   elastic 1.250e-10   total 106.900");
    EXPECT_EQ(statusLines(studio)[4], "largest strain 4.812e-05 %   centre of mass at y = 0.9995 m");
}

// Once particles leave the finite numbers the status counts them, in the lessons' words: the 14th
// corner move of tablecloth takes 6 of them, the second cloth's count is its own, and a particle the
// hand put at no finite place is one.
TEST(StudioStatus, CountsTheParticlesWithoutAFinitePlace) {
    const auto lineOf = [](const Studio& studio, std::string_view ending) {
        const std::vector<std::string> lines = statusLines(studio);
        const auto at = std::find_if(lines.begin(), lines.end(),
                                     [&](const std::string& line) { return line.ends_with(ending); });
        return at == lines.end() ? std::string() : *at;
    };
    const std::string_view many = " particles no longer have a finite place";
    Studio studio(*findScene("tablecloth"));
    studio.deferAnalysis(true);  // a cloth past the floats takes the analysis long, and shows nothing
    type(studio, std::string(13, 'h'));
    EXPECT_EQ(lineOf(studio, many), "") << ::testing::PrintToString(statusLines(studio));
    type(studio, "h");
    ASSERT_EQ(studio.stats().nonfinite, 6);
    EXPECT_EQ(lineOf(studio, many), "6 particles no longer have a finite place");

    // The second cloth alone blows up under a step five times its first's.
    Studio both(*findScene("tablecloth"));
    both.deferAnalysis(true);
    ASSERT_TRUE(both.set("compare", "1"));
    ASSERT_TRUE(both.set("compare.keyStep", "0.05"));
    type(both, std::string(40, 's'));
    ASSERT_EQ(both.stats().nonfinite, 0);
    ASSERT_GT(both.cloth(1).stats.nonfinite, 1);
    EXPECT_EQ(lineOf(both, many), "  " + std::to_string(both.cloth(1).stats.nonfinite) + std::string(many));

    Studio held(*findScene("tablecloth"));
    held.grab({3, 3});
    held.moveHand(Vector3(std::numeric_limits<float>::infinity(), 0.0f, 0.0f));
    EXPECT_EQ(lineOf(held, "finite place"), "1 particle no longer has a finite place");
}

// Every line that may come at once, each cloth's settings and count of particles left, XPBD's
// sweeps and the hand, stays within the room a front end keeps for them.
TEST(StudioStatus, KeepsWithinTheRoomOfTheFrontEnds) {
    Studio studio(*findScene("tablecloth"));
    studio.deferAnalysis(true);
    ASSERT_TRUE(studio.set("method", "xpbd"));
    ASSERT_TRUE(studio.set("compare", "1"));
    ASSERT_TRUE(studio.set("compare.method", "symplectic-euler"));
    ASSERT_TRUE(studio.set("compare.keyStep", "0.05"));
    studio.grab({3, 3});
    studio.moveHand(Vector3(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f));
    type(studio, std::string(40, 's'));
    ASSERT_GT(studio.stats().nonfinite, 0);
    ASSERT_GT(studio.cloth(1).stats.nonfinite, 0);
    EXPECT_EQ(statusLines(studio).size(), static_cast<std::size_t>(statusLineCapacity))
        << ::testing::PrintToString(statusLines(studio));
}

// The frames per second of play are those the front end showed, as the session paced them.
TEST(StudioStatus, CountsTheFramesOfPlayThatWereShown) {
    Studio studio(*findScene("tablecloth"));
    studio.key(' ');
    // Frames come at 120 a second and each is shown at once: play steps at every other one.
    int steps = 0;
    for (int n = 0; n <= 240; ++n) {
        const double now = 10.0 + n / 120.0;
        if (studio.frame(now)) {
            ++steps;
            studio.shown(now);
        }
    }
    EXPECT_EQ(steps, 121);
    EXPECT_EQ(studio.steps(), 121);
    EXPECT_EQ(statusLines(studio)[1], "playing · 60 frames per second");
}

// Implicit Euler's solver on screen: its iterations in the last step, and when it fell short.
TEST(StudioStatus, CountsTheConjugateGradientIterationsOfImplicitEuler) {
    Studio studio(*findScene("tablecloth_air_hires"));
    type(studio, "s");
    ASSERT_TRUE(studio.set("method", "implicit-euler"));
    EXPECT_EQ(statusLines(studio).back(), "conjugate gradients: no implicit step yet");
    type(studio, "s");
    const int iterations = studio.state().lastStep().solverIterations;
    EXPECT_GT(iterations, 0);
    EXPECT_EQ(statusLines(studio).back(),
              "conjugate gradients: " + std::to_string(iterations) + " iterations in the last step");
    // A second-long step of springs a thousand times stiffer is too much for 200 iterations.
    ASSERT_TRUE(studio.set("keyStep", "1"));
    ASSERT_TRUE(studio.set("axisStiffness", "1e6"));
    type(studio, "ss");
    ASSERT_FALSE(studio.state().lastStep().solverConverged);
    EXPECT_EQ(statusLines(studio).back(),
              "conjugate gradients: 200 iterations in the last step, did not converge");
    ASSERT_TRUE(studio.set("method", "rk4"));
    EXPECT_EQ(statusLines(studio).back().rfind("set ", 0), 0U) << statusLines(studio).back();
}

// XPBD's sweeps on screen: the largest residual after the last step and what the last sweep made
// of the one before, from the step report; more sweeps leave less.
TEST(StudioStatus, TellsTheResidualXpbdsSweepsLeft) {
    Studio studio(*findScene("tablecloth"));
    ASSERT_TRUE(studio.set("method", "xpbd"));
    EXPECT_EQ(statusLines(studio).back(), "XPBD: no step yet");
    type(studio, "s");
    const StepReport one = studio.state().lastStep();
    char factor[32];
    std::snprintf(factor, sizeof factor, "%.3g", static_cast<double>(one.convergenceFactor()));
    char residual[32];
    std::snprintf(residual, sizeof residual, "%.3g", static_cast<double>(one.constraintResidual));
    EXPECT_EQ(statusLines(studio).back(),
              std::string("XPBD: 1 sweep, largest residual ") + residual + " m, last sweep × " + factor);
    ASSERT_TRUE(studio.set("xpbdIterations", "20"));
    type(studio, "s");
    const StepReport twenty = studio.state().lastStep();
    EXPECT_EQ(twenty.sweeps, 20);
    EXPECT_LT(twenty.constraintResidual, 0.01f * one.constraintResidual);
    EXPECT_EQ(statusLines(studio).back().rfind("XPBD: 20 sweeps, ", 0), 0U) << statusLines(studio).back();
}

// The graph's history gains a sample for each step, keys and play alike, and starts over with
// the scene.
TEST(StudioEnergyHistory, GainsAStepForEachStepAndStartsOverWithTheScene) {
    Studio studio(*findScene("tablecloth"));
    const ClothStats start = studio.stats();
    type(studio, "shxw ");
    for (int n = 0; n < 3; ++n) studio.frame();
    const EnergyHistory& history = studio.energyHistory();
    ASSERT_EQ(history.size(), 6U);  // the start and five steps; the camera and the outlines take none
    const EnergySample& last = history[history.size() - 1];
    EXPECT_EQ(last.kinetic, studio.stats().kinetic - start.kinetic);
    EXPECT_EQ(last.gravity, studio.stats().gravity - start.gravity);
    EXPECT_EQ(last.elastic, studio.stats().elastic - start.elastic);
    for (const unsigned char key : {'r', '6'}) {
        type(studio, "ss");
        studio.key(key);
        EXPECT_EQ(studio.energyHistory().size(), 1U) << key;
        EXPECT_EQ(studio.energyHistory()[0].total, 0.0) << key;
    }
}

Stability freshAnalysis(const Cloth& cloth) {
    StabilityWorkspace workspace;
    return analyseStability(cloth, workspace);
}

// The same figures to the last bit, every limit and estimate mark.
void expectSameStability(const Stability& got, const Stability& want) {
    EXPECT_EQ(got.omegaMax, want.omegaMax);
    EXPECT_EQ(got.lowestEigenvalue, want.lowestEigenvalue);
    EXPECT_EQ(got.dampingMax, want.dampingMax);
    EXPECT_EQ(got.criticalStep, want.criticalStep);
    EXPECT_EQ(got.bucklingRate, want.bucklingRate);
    EXPECT_EQ(got.accuracy, want.accuracy);
    EXPECT_EQ(got.iterations, want.iterations);
}

// A scene starts with the analysis clothsim --stability makes of its cloth; "r" and the scene keys
// make it afresh.
TEST(StudioStability, IsClothsimsAnalysisWhenASceneStarts) {
    Studio studio(*findScene("flag"));
    expectSameStability(studio.stability(), freshAnalysis(program("flag", "").cloth()));
    for (const char* keys : {"ssshr", "ss4"}) {
        type(studio, keys);
        expectSameStability(studio.stability(), freshAnalysis(studio.state().cloth()));
    }
}

// The key step of the 11 x 11 tablecloth within symplectic Euler's limit of 0.0129 s and past it:
// the line turns to the warning before any step is taken.
TEST(StudioStability, LineWarnsOnceTheKeyStepIsOverTheLimit) {
    Studio studio(*findScene("tablecloth"));
    const std::vector<StabilityLine> within = stabilityLines(studio.stability(), studio.state().stepping);
    ASSERT_EQ(within.size(), 8U);
    EXPECT_EQ(within[1].text, "key step 0.01 s = 0.777 × the limit");
    EXPECT_FALSE(within[1].overLimit);
    ASSERT_TRUE(studio.set("keyStep", "0.02"));
    const std::vector<StabilityLine> past = stabilityLines(studio.stability(), studio.state().stepping);
    EXPECT_EQ(past[1].text, "key step 0.02 s = 1.55 × the limit");
    EXPECT_TRUE(past[1].overLimit);
    EXPECT_EQ(studio.steps(), 0);
}

// A setting that changes the springs is analysed at once, without a step: every damper four
// times as strong makes the damping four times as strong, and leaves the frequencies.
TEST(StudioStability, IsAnalysedAgainAtOnceAfterASetting) {
    Studio studio(*findScene("tablecloth"));
    const Stability before = studio.stability();
    ASSERT_TRUE(studio.set("axisDamping", "4"));
    ASSERT_TRUE(studio.set("diagonalDamping", "4"));
    const Stability after = studio.stability();
    EXPECT_NEAR(after.dampingMax, 4.0 * before.dampingMax, 1e-3 * after.dampingMax);
    EXPECT_NEAR(after.omegaMax, before.omegaMax, 1e-3 * after.omegaMax);
    expectSameStability(after, freshAnalysis(studio.state().cloth()));
    EXPECT_EQ(studio.steps(), 0);
}

// Play analyses the cloth every few steps; a step taken while paused, at once. In between the
// figures stay as they were.
TEST(StudioStability, FollowsTheClothEveryFewStepsOfPlayAndEveryStepWhilePaused) {
    Studio studio(*findScene("tablecloth_air"));
    studio.setPlaying(true);
    for (int n = 0; n < 3; ++n) {
        const Stability last = studio.stability();
        for (int k = 1; k < Studio::stabilityRefreshSteps; ++k) studio.frame();
        expectSameStability(studio.stability(), last);
        studio.frame();
        EXPECT_NE(studio.stability().dampingMax, last.dampingMax) << "refresh " << n;
        expectSameStability(studio.stability(), freshAnalysis(studio.state().cloth()));
    }
    studio.setPlaying(false);
    for (int n = 0; n < 3; ++n) {
        const Stability last = studio.stability();
        type(studio, "s");
        EXPECT_NE(studio.stability().dampingMax, last.dampingMax) << "press " << n;
    }
    const Stability last = studio.stability();
    type(studio, "xw");  // no step
    expectSameStability(studio.stability(), last);
}

// The analyses draw no random numbers: the flag's wind, drawn every step, is the program's.
TEST(StudioStability, LeavesTheRandomWindAsTheProgramDrawsIt) {
    Studio studio(*findScene("flag"));
    const Stability start = studio.stability();
    studio.setPlaying(true);
    for (int n = 0; n < 2 * Studio::stabilityRefreshSteps + 3; ++n) studio.frame();
    studio.setPlaying(false);
    type(studio, "ss");
    EXPECT_NE(studio.stability().omegaMax, start.omegaMax);
    expectSameScene(studio.state(), program("flag", std::string(2 * Studio::stabilityRefreshSteps + 5, 's')));
}

struct HaltCase {
    const char* name;
    const char* scene;
    std::string keys;
    int haltsAtStep;  // 0: never
    float step;
    friend void PrintTo(const HaltCase& c, std::ostream* os) { *os << c.name; }
};

class StudioHalt : public ::testing::TestWithParam<HaltCase> {};

// A cloth that blows up pauses the studio once, with the step that did it; steady play never does.
// The stability analysis, which has no say in it, runs in the background as in the window, here on
// no thread at all.
TEST_P(StudioHalt, PausesWhenTheClothBlowsUp) {
    const HaltCase& c = GetParam();
    Studio studio(*findScene(c.scene));
    studio.analyseInBackground(true);
    studio.setPlaying(true);
    int haltedAt = 0;
    for (const char key : c.keys) {
        studio.key(static_cast<unsigned char>(key));
        if (haltedAt == 0 && studio.halt()) {
            haltedAt = static_cast<int>(studio.steps());
            EXPECT_FALSE(studio.playing());
            EXPECT_EQ(studio.halt()->step, c.step);
            EXPECT_DOUBLE_EQ(studio.halt()->time, studio.time());
        }
    }
    EXPECT_EQ(haltedAt, c.haltsAtStep);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, StudioHalt,
    ::testing::Values(
        HaltCase{"CornerMovesOfTheSmallTablecloth", "tablecloth", "hhhhhh", 3, 0.1f},
        HaltCase{"CornerMovesOfTheFallingCloth", "falling_cloth", "hhhhhh", 3, 0.1f},
        HaltCase{"OneMoveOfTheFlagsPole", "flag", "u", 1, 0.1f},
        HaltCase{"MovesAfterSteadySteps", "tablecloth", std::string(300, 's') + "hhhh", 302, 0.1f},
        HaltCase{"SteadyFallingCloth", "falling_cloth", std::string(1500, 's'), 0, 0.0f},
        HaltCase{"SteadyTableclothWithAir", "tablecloth_air", std::string(1500, 's'), 0, 0.0f},
        HaltCase{"SteadyFlag", "flag", std::string(1500, 's'), 0, 0.0f},
        HaltCase{"MovesOfTheFineTablecloth", "tablecloth_air_hires", "hhhhhhuuuuNNNN", 0, 0.0f},
        HaltCase{"SteadyFineFlag", "flag_hires", std::string(300, 's') + "hhhhh", 0, 0.0f}),
    test::CaseName{});
// clang-format on

TEST(StudioHalt, SaysWhatHappenedAndWhatToDo) {
    Studio studio(*findScene("tablecloth"));
    type(studio, "hhh");
    ASSERT_TRUE(studio.halt());
    const std::vector<std::string> lines = describe(*studio.halt());
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    EXPECT_NE(text.find("blew up at t = 0.30 s"), std::string::npos) << text;
    EXPECT_NE(text.find("step of 0.1 s is too long"), std::string::npos) << text;
    EXPECT_NE(text.find("Press r to reset"), std::string::npos) << text;
    // Further presses go on (the physics is not altered), the halt stays until the reset.
    type(studio, "hh");
    EXPECT_EQ(studio.steps(), 5);
    studio.key('r');
    EXPECT_FALSE(studio.halt());
}

// What the studio saved, clothsim replays to the same state, byte for byte: through play, camera
// and drawing keys, scene switches and resets (which rewind the random sequence).
TEST(StudioRecording, IsAScriptThatClothsimReplaysToTheSavedState) {
    const TempDir dir;
    for (const char* scene : {"flag", "tablecloth_air_hires"}) {
        Studio studio(*findScene("tablecloth"), dir.path());
        type(studio, "sshh 7");  // played nothing: switching scenes paused
        studio.start(*findScene(scene));
        type(studio, "hs ");
        for (int n = 0; n < 25; ++n) studio.frame();
        type(studio, " xwnNr");
        type(studio, "ss ");
        for (int n = 0; n < 10; ++n) studio.frame();
        type(studio, "Uzk");
        const std::string name = std::string(scene) + "-001";
        ASSERT_EQ(studio.notice().size(), 1U) << ::testing::PrintToString(studio.notice());
        EXPECT_EQ(studio.notice()[0], "saved a script of 14 presses to " + dir / name +
                                          ".keys and the state to " + dir / name + ".csv");
        const std::string script = readFile(dir / (name + ".keys"));
        EXPECT_EQ(script, "12sUz\n");
        const test::Outcome replay = test::runProgram(
            CLOTHSIM_PATH, {scene, "--keys", script.substr(0, script.size() - 1), "--state", "-"});
        ASSERT_EQ(replay.status, 0) << replay.err;
        EXPECT_EQ(replay.out, readFile(dir / (name + ".csv")));
    }
}

// A lab scene's recording holds only what differs from the scene's own settings: clothsim starts
// the scene with them as the studio does, and replays the script to the saved state.
TEST(StudioRecording, OfALabSceneReplaysInClothsimFromTheScenesOwnSettings) {
    const TempDir dir;
    Studio studio(*findScene("ground_fold"), dir.path());
    type(studio, "ss");
    ASSERT_TRUE(studio.set("substeps", "25"));
    ASSERT_TRUE(studio.set("method", "symplectic-euler"));  // its own: nothing to record
    type(studio, "shk");
    const std::string script = readFile(dir / "ground_fold-001.keys");
    EXPECT_EQ(script, "2s[substeps=25]sh\n");
    const test::Outcome replay = test::runProgram(
        CLOTHSIM_PATH, {"ground_fold", "--keys", script.substr(0, script.size() - 1), "--state", "-"});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(replay.out, readFile(dir / "ground_fold-001.csv"));
}

// Settings join the recording where they were made; a reset starts the scene over with the
// values in effect, and the fresh recording with them: clothsim replays the saved script to the
// saved state, byte for byte.
TEST(StudioRecording, ReplaysSettingsAndResetsInClothsim) {
    const TempDir dir;
    Studio studio(*findScene("flag"), dir.path());
    type(studio, "sssss");
    ASSERT_TRUE(studio.set("keyStep", "0.005"));
    ASSERT_TRUE(studio.set("massFactor", "0.1"));
    ASSERT_TRUE(studio.set("dragCoefficient", "0.25"));
    type(studio, "h ");
    for (int n = 0; n < 10; ++n) studio.frame();
    type(studio, " r");
    EXPECT_EQ(studio.script(), "[keyStep=0.005][massFactor=0.1][dragCoefficient=0.25]");
    type(studio, "sss");
    ASSERT_TRUE(studio.set("gravity", "5.5"));
    ASSERT_TRUE(studio.set("windStrength", "8"));
    type(studio, "ssn");
    studio.restore(*findParameter("keyStep"));
    type(studio, "sk");
    const std::string script = readFile(dir / "flag-001.keys");
    EXPECT_EQ(script,
              "[keyStep=0.005][massFactor=0.1][dragCoefficient=0.25]3s[gravity=5.5][windStrength=8]2sn"
              "[keyStep=0.01]s\n");
    EXPECT_EQ(studio.notice()[0].rfind("saved a script of 7 presses", 0), 0U) << studio.notice()[0];
    const test::Outcome replay = test::runProgram(
        CLOTHSIM_PATH, {"flag", "--keys", script.substr(0, script.size() - 1), "--state", "-"});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(replay.out, readFile(dir / "flag-001.csv"));
    // The same through the core, against the program's own keys: the settings did change the run.
    SceneState plain = program("flag", "sssssns");
    EXPECT_FALSE(sameBytes(snapshot(studio.state().cloth()), snapshot(plain.cloth())));
}

// A new resolution starts the scene over as "r" does, among the settings in effect: the hand lets
// go, the clock and the recording start again. "r" keeps it, another scene forgets it, and
// clothsim replays the saved script to the saved state.
TEST(StudioResolution, StartsOverKeepsThroughResetsAndReplaysInClothsim) {
    const TempDir dir;
    Studio studio(*findScene("flag"), dir.path());
    ASSERT_TRUE(studio.set("keyStep", "0.005"));
    type(studio, "ssh");
    studio.grab({10, 10});
    ASSERT_TRUE(studio.set("resolution", "21"));
    EXPECT_EQ(studio.state().cloth().rows, 21);
    EXPECT_FALSE(studio.held());
    EXPECT_EQ(studio.steps(), 0);
    EXPECT_EQ(studio.time(), 0.0);
    EXPECT_EQ(studio.settings(), (std::vector<Setting>{{"resolution", "21"}, {"keyStep", "0.005"}}));
    EXPECT_EQ(studio.script(), "[resolution=21][keyStep=0.005]");
    SceneState want = program("flag", "");
    setParameter(want, "resolution", "21");
    setParameter(want, "keyStep", "0.005");
    expectSameScene(studio.state(), want);
    // The same value again changes nothing.
    type(studio, "ss");
    ASSERT_TRUE(studio.set("resolution", "21"));
    EXPECT_EQ(studio.steps(), 2);
    type(studio, "r");
    EXPECT_EQ(studio.state().cloth().rows, 21);
    type(studio, "ssnsk");
    const std::string script = readFile(dir / "flag-001.keys");
    EXPECT_EQ(script, "[resolution=21][keyStep=0.005]2sns\n");
    const test::Outcome replay = test::runProgram(
        CLOTHSIM_PATH, {"flag", "--keys", script.substr(0, script.size() - 1), "--state", "-"});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(replay.out, readFile(dir / "flag-001.csv"));
    studio.restore(*findParameter("resolution"));
    EXPECT_EQ(studio.state().cloth().rows, 11);
    EXPECT_EQ(studio.settings(), (std::vector<Setting>{{"keyStep", "0.005"}}));
    ASSERT_TRUE(studio.set("resolution", "31"));
    type(studio, "7");
    EXPECT_EQ(studio.state().cloth().rows, 70);
    EXPECT_TRUE(studio.settings().empty());
}

// The values in effect, in the table's order, are those that differ from the scene's own; a
// scene of its own starts with none of them.
TEST(StudioSettings, KeepWhatDiffersFromTheSceneUntilAnotherSceneStarts) {
    Studio studio(*findScene("tablecloth"));
    ASSERT_TRUE(studio.set("gravity", "3"));
    ASSERT_TRUE(studio.set("keyStep", "0.02"));
    ASSERT_TRUE(studio.set("gravity", "3.5"));
    EXPECT_EQ(studio.settings(), (std::vector<Setting>{{"keyStep", "0.02"}, {"gravity", "3.5"}}));
    EXPECT_EQ(studio.state().stepping.keyStep, 0.02f);
    EXPECT_EQ(statusLines(studio).back(), "set   keyStep=0.02   gravity=3.5");
    // Set again to what it is: nothing to record.
    ASSERT_TRUE(studio.set("keyStep", "2e-2"));
    EXPECT_EQ(studio.script(), "[gravity=3][keyStep=0.02][gravity=3.5]");
    studio.restore(*findParameter("gravity"));
    EXPECT_EQ(studio.settings(), (std::vector<Setting>{{"keyStep", "0.02"}}));
    EXPECT_EQ(studio.state().cloth().forces.gravity, 9.81);
    studio.key('r');
    EXPECT_EQ(studio.state().stepping.keyStep, 0.02f);
    EXPECT_EQ(studio.state().cloth().forces.gravity, 9.81);
    EXPECT_EQ(studio.script(), "[keyStep=0.02]");
    studio.key('3');  // tablecloth again, with its own values
    EXPECT_TRUE(studio.settings().empty());
    EXPECT_EQ(studio.state().stepping.keyStep, 0.01f);
    EXPECT_EQ(studio.script(), "");
}

struct RefusedSetting {
    const char* name;
    const char* parameter;
    const char* value;
    std::string notice;
};

void PrintTo(const RefusedSetting& c, std::ostream* os) { *os << c.name; }

class StudioRefuses : public ::testing::TestWithParam<RefusedSetting> {};

// A setting the scene cannot take becomes the notice and changes nothing, the recording included.
TEST_P(StudioRefuses, WithANoticeAndNoChange) {
    Studio studio(*findScene("tablecloth"));
    type(studio, "s");
    const auto before = snapshot(studio.state().cloth());
    EXPECT_FALSE(studio.set(GetParam().parameter, GetParam().value));
    EXPECT_EQ(studio.notice(), std::vector<std::string>{GetParam().notice});
    EXPECT_TRUE(sameBytes(snapshot(studio.state().cloth()), before));
    EXPECT_EQ(studio.state().stepping.keyStep, 0.01f);
    EXPECT_TRUE(studio.settings().empty());
    EXPECT_EQ(studio.script(), "s");
}

INSTANTIATE_TEST_SUITE_P(
    Settings, StudioRefuses,
    ::testing::Values(
        RefusedSetting{
            "UnknownName", "step", "0.1",
            "step=0.1: unknown parameter; the parameters are resolution, keyStep, moveStep, substeps, "
            "method, xpbdIterations, axisStiffness, axisDamping, diagonalStiffness, diagonalDamping, "
            "massFactor, dragCoefficient, windStrength, gravity, ground, groundHeight, sphereRadius, "
            "sphereX, sphereY, sphereZ, friction, thickness, selfCollision"},
        RefusedSetting{"OutOfRange", "keyStep", "3", "keyStep=3: keyStep takes a number from 1e-06 to 1 s"},
        RefusedSetting{"NotInTheScene", "windStrength", "2",
                       "windStrength=2: tablecloth has no windStrength (only flag, flag_hires have)"},
        RefusedSetting{"Unprintable", "method", "\x1b[1m",
                       "method=\\x1B[1m: method takes one of symplectic-euler, explicit-euler, verlet, "
                       "rk4, implicit-euler, xpbd"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StudioRecording, TakesTheNextFreeNameAndSaysWhenTheHandMovedTheCloth) {
    const TempDir dir;
    Studio studio(*findScene("flag"), dir.path());
    studio.key('k');
    studio.grab({2, 2});
    studio.key('k');
    EXPECT_EQ(dir.entries(),
              (std::vector<std::string>{"flag-001.csv", "flag-001.keys", "flag-002.csv", "flag-002.keys"}));
    ASSERT_EQ(studio.notice().size(), 2U);
    EXPECT_EQ(studio.notice()[1], "the mouse moved the cloth, which the script cannot replay");
}

// A name that is there in any form is taken: a dangling link is not written through.
TEST(StudioRecording, SkipsANameTakenByADanglingLink) {
    const TempDir dir;
    ASSERT_EQ(symlink("elsewhere.csv", (dir / "tablecloth-001.csv").c_str()), 0);
    Studio studio(*findScene("tablecloth"), dir.path());
    studio.key('k');
    EXPECT_EQ(dir.entries(),
              (std::vector<std::string>{"tablecloth-001.csv", "tablecloth-002.csv", "tablecloth-002.keys"}));
}

TEST(StudioRecording, ReportsAFolderItCannotWriteAndLeavesNothing) {
    const TempDir dir;
    Studio studio(*findScene("tablecloth"), dir / "missing");
    studio.key('k');
    ASSERT_EQ(studio.notice().size(), 1U);
    EXPECT_EQ(studio.notice()[0], "cannot save: cannot write '" + dir / "missing/tablecloth-001.keys" +
                                      "': No such file or directory");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

// -- the analysis in the background ---------------------------------------------------------------

// The pending analysis's steps taken on a thread of their own, as the studio's window has them,
// then shown.
void analyseOnAnotherThread(Studio& studio) {
    std::thread worker([&studio] {
        while (!studio.advanceAnalysis(1)) {
        }
    });
    worker.join();
    EXPECT_TRUE(studio.collectAnalysis());
}

// In the background a key or a setting only takes the snapshot: the figures on show stay the last
// analysis's until the steps are taken on another thread and collected, the first stability line
// marked after a press, the lines replaced by the analysis's progress after a reset; then they are
// those of the same session analysed inline, to the last bit, the second cloth's and the planes
// too. The steps' threads are the window's; the analysis takes none of them.
TEST(StudioBackgroundAnalysis, ShowsWhatAnInlineAnalysisGivesOnceItsStepsAreTaken) {
    // A scene without wind: the two sessions' cloths draw from one C library generator.
    Studio inline_(*findScene("tablecloth"), ".", 2);
    Studio background(*findScene("tablecloth"), ".", 2);
    background.analyseInBackground(true);
    EXPECT_FALSE(background.analysisPending());
    const auto check = [&](const std::string& what) {
        SCOPED_TRACE(what);
        expectSameStability(background.stability(), inline_.stability());
        ASSERT_EQ(background.clothCount(), inline_.clothCount());
        for (std::size_t k = 1; k < inline_.clothCount(); ++k) {
            ASSERT_EQ(background.cloth(k).stability.has_value(), inline_.cloth(k).stability.has_value());
            if (inline_.cloth(k).stability)
                expectSameStability(*background.cloth(k).stability, *inline_.cloth(k).stability);
        }
        EXPECT_EQ(background.planes().pairs.points.size(), inline_.planes().pairs.points.size());
        ASSERT_EQ(background.planes().eigenvalues.points.size(), inline_.planes().eigenvalues.points.size());
        for (std::size_t k = 0; k < inline_.planes().eigenvalues.points.size(); ++k)
            EXPECT_EQ(background.planes().eigenvalues.points[k].x, inline_.planes().eigenvalues.points[k].x);
        ASSERT_EQ(background.planesOf(1) == nullptr, inline_.planesOf(1) == nullptr);
        if (inline_.planesOf(1) != nullptr) {
            ASSERT_EQ(background.planesOf(1)->pairs.points.size(), inline_.planesOf(1)->pairs.points.size());
            for (std::size_t k = 0; k < inline_.planesOf(1)->pairs.points.size(); ++k)
                EXPECT_EQ(background.planesOf(1)->pairs.points[k].y, inline_.planesOf(1)->pairs.points[k].y);
        }
        const std::vector<StabilityLine> lines = stabilityLines(background);
        EXPECT_FALSE(lines.front().text.ends_with(analysisPendingMark)) << lines.front().text;
    };
    for (const std::string& keys : {std::string("s"), std::string("h"), std::string("r")}) {
        const Stability before = background.stability();
        type(inline_, keys);
        type(background, keys);
        ASSERT_TRUE(background.analysisPending()) << keys;
        expectSameStability(background.stability(), before);
        if (keys == "r") {
            EXPECT_TRUE(background.stabilityStale());
            EXPECT_EQ(stabilityLines(background).front().text, "analysing the cloth as it is now: 0 %");
        } else {
            EXPECT_FALSE(background.stabilityStale());
            EXPECT_TRUE(stabilityLines(background).front().text.ends_with(analysisPendingMark));
        }
        EXPECT_FALSE(background.collectAnalysis());
        analyseOnAnotherThread(background);
        EXPECT_FALSE(background.analysisPending());
        EXPECT_FALSE(background.collectAnalysis());
        check("after " + keys);
    }
    for (const auto& [name, value] : {std::pair{"compare", "1"}, {"compare.keyStep", "0.02"}}) {
        for (Studio* studio : {&inline_, &background}) ASSERT_TRUE(studio->set(name, value));
        analyseOnAnotherThread(background);
        check(std::string("comparing, after ") + name);
    }
    type(inline_, "s");
    type(background, "s");
    analyseOnAnotherThread(background);
    check("comparing after a press");
}

// Play starts no analysis while one is pending: after many frames of play the figures that come
// are those of the snapshot taken when the scene started. A press while paused takes a new one,
// whose figures are those of the cloth alone, whether or not it interrupts one.
TEST(StudioBackgroundAnalysis, LetsAPendingAnalysisOfPlayEndBeforeTheNext) {
    Studio background(*findScene("tablecloth"));
    background.analyseInBackground(true);
    const Stability start = background.stability();
    background.key('r');
    background.setPlaying(true);
    for (int frame = 0; frame < 3 * Studio::stabilityRefreshSteps; ++frame) background.frame();
    background.setPlaying(false);
    analyseOnAnotherThread(background);
    expectSameStability(background.stability(), start);

    Studio inline_(*findScene("tablecloth"));
    inline_.setPlaying(true);
    for (int frame = 0; frame < 3 * Studio::stabilityRefreshSteps; ++frame) inline_.frame();
    inline_.setPlaying(false);
    type(inline_, "s");
    type(background, "s");
    ASSERT_TRUE(background.analysisPending());
    analyseOnAnotherThread(background);
    // The same cloth, reached by another way: the same figures, though the inline session analysed
    // it at every tenth step and the background only at the start.
    EXPECT_NE(background.stability().omegaMax, start.omegaMax);
    expectSameStability(background.stability(), inline_.stability());

    // A press while the analysis of the one before is pending: the new one is the analysis of the
    // cloth as it is.
    type(background, "ss");
    analyseOnAnotherThread(background);
    StabilityWorkspace fresh;
    expectSameStability(background.stability(), fresh.analyse(background.state().cloth()));
}

// The owning thread presses keys, sets numbers and switches the comparison on and off while a
// worker takes the analysis's steps without a pause; once the worker has taken the last one, the
// figures are those of the cloth as the presses left it, the first cloth's and the second's.
TEST(StudioBackgroundAnalysis, TakesItsStepsWhileTheSessionGoesOn) {
    Studio studio(*findScene("tablecloth"), ".", 2);
    studio.analyseInBackground(true);
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop) {
            if (studio.advanceAnalysis(1)) std::this_thread::yield();
        }
    });
    const std::vector<std::function<void()>> session{
        [&] { type(studio, "ss"); },         [&] { studio.set("compare", "1"); },
        [&] { type(studio, "h"); },          [&] { studio.set("compare.keyStep", "0.02"); },
        [&] { studio.set("compare", "0"); }, [&] { studio.set("compare", "1"); },
        [&] { type(studio, "sr"); },         [&] { studio.set("gravity", "5"); },
        [&] { type(studio, "s"); },
    };
    for (const auto& act : session) {
        act();
        studio.collectAnalysis();
    }
    stop = true;
    worker.join();
    analyseOnAnotherThread(studio);
    ASSERT_EQ(studio.clothCount(), 2U);
    ASSERT_TRUE(studio.cloth(1).stability);
    for (const auto& [shown, cloth] : {std::pair{&studio.stability(), &studio.state().cloth()},
                                       {&*studio.cloth(1).stability, &studio.cloth(1).state.cloth()}}) {
        StabilityWorkspace workspace;
        expectSameStability(*shown, workspace.analyse(*cloth));
    }
}

// In the background, figures of another cloth than the one on screen are never shown as its own: a
// setting that changes the cloth's forces, a new resolution or a new scene leave the lines saying
// only how far the new analysis has come, the second cloth's too, until it is collected. A setting
// that leaves the cloth as it was (a step, a method) keeps the figures, their ratios those of the
// new step, and so do presses, marked as being brought up to date, and a reset back to the cloth
// that was analysed.
TEST(StudioBackgroundAnalysis, NeverShowsAnotherClothsFigures) {
    Studio studio(*findScene("tablecloth"));
    studio.analyseInBackground(true);
    ASSERT_TRUE(studio.set("compare", "1"));
    analyseOnAnotherThread(studio);
    struct Change {
        std::function<void()> act;
        bool stale;
        bool secondStale;
    };
    const std::vector<std::pair<std::string, Change>> changes{
        {"a press", {[&] { type(studio, "s"); }, false, false}},
        {"a key step", {[&] { studio.set("keyStep", "0.005"); }, false, false}},
        {"a method", {[&] { studio.set("method", "rk4"); }, false, false}},
        {"a stiffness", {[&] { studio.set("axisStiffness", "800"); }, true, false}},
        {"the second cloth's damping", {[&] { studio.set("compare.axisDamping", "3"); }, false, true}},
        {"a resolution", {[&] { studio.set("resolution", "9"); }, true, true}},
        {"a scene", {[&] { studio.key('2'); }, true, true}},
        {"a reset",
         {[&] {
              type(studio, "sss");
              analyseOnAnotherThread(studio);
              type(studio, "r");
          },
          true, true}},
        // Back to the cloth whose figures are on show: they are its own.
        {"a reset to the cloth on show", {[&] { type(studio, "sr"); }, false, false}},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change.act();
        ASSERT_TRUE(studio.analysisPending());
        EXPECT_EQ(studio.stabilityStale(), change.stale);
        EXPECT_EQ(studio.stabilityStale(1), change.secondStale);
        const std::vector<StabilityLine> lines = stabilityLines(studio);
        const auto analysing = [](const StabilityLine& line) {
            return line.text.find("analysing the cloth as it is now: ") != std::string::npos;
        };
        EXPECT_EQ(analysing(lines.front()), change.stale) << lines.front().text;
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), analysing),
                  int{change.stale} + int{change.secondStale});
        if (!change.stale) {
            EXPECT_TRUE(lines.front().text.ends_with(analysisPendingMark)) << lines.front().text;
            // The ratios are those of the step in effect now.
            EXPECT_EQ(lines[1].text, stabilityLines(studio.stability(), studio.state().stepping)[1].text);
        }
        analyseOnAnotherThread(studio);
        EXPECT_FALSE(studio.stabilityStale());
        EXPECT_FALSE(studio.stabilityStale(1));
        EXPECT_EQ(studio.analysisProgress(), 1.0);
    }
}

// -- the comparison: a second cloth beside the first ---------------------------------------------

struct CompareCase {
    const char* name;
    const char* scene;
    std::vector<Setting> first;   // made before the comparison starts, which copies them
    std::vector<Setting> second;  // the second cloth's own, made after ("compare." left out)
    bool alike;                   // the two cloths' settings end up the same
};

void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }

class StudioCompare : public ::testing::TestWithParam<CompareCase> {};

// Whatever the second cloth is set to, the first is to the last bit what it is alone, through
// steps, corner moves, a reset and play on windy scenes; with the same settings the second draws
// the same wind and equals the first bit for bit.
TEST_P(StudioCompare, LeavesTheFirstClothAsItIsAlone) {
    const CompareCase& c = GetParam();
    const std::string keys = "sshUrssNn s";
    Studio alone(*findScene(c.scene));
    Studio both(*findScene(c.scene));
    for (Studio* studio : {&alone, &both}) {
        // The analyses draw no random numbers (see LeavesTheRandomWindAsTheProgramDrawsIt): left
        // out, they leave the run quick.
        studio->deferAnalysis(true);
        for (const Setting& setting : c.first) ASSERT_TRUE(studio->set(setting.name, setting.value));
    }
    ASSERT_TRUE(both.set("compare", "1"));
    for (const Setting& setting : c.second) ASSERT_TRUE(both.set("compare." + setting.name, setting.value));
    for (Studio* studio : {&alone, &both}) {
        type(*studio, keys);
        for (int n = 0; n < 3; ++n) studio->frame();
    }
    ASSERT_EQ(both.clothCount(), 2U);
    EXPECT_EQ(both.steps(), alone.steps());
    EXPECT_TRUE(sameBytes(snapshot(both.state().cloth()), snapshot(alone.state().cloth())));
    EXPECT_EQ(sameBytes(snapshot(both.cloth(1).state.cloth()), snapshot(both.state().cloth())), c.alike);
    for (const Setting& setting : c.second) {
        const Parameter& parameter = *findParameter(setting.name);
        EXPECT_EQ(formatValue(parameter, valueOf(both.cloth(1).state, parameter)), setting.value)
            << setting.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, StudioCompare,
    ::testing::Values(
        CompareCase{"FlagAlike", "flag", {}, {}, true},
        CompareCase{"HiresAlike", "tablecloth_air_hires", {}, {}, true},
        CompareCase{
            "FlagCopiesTheFirstsSettings", "flag", {{"keyStep", "0.005"}, {"substeps", "2"}}, {}, true},
        CompareCase{"FlagOtherMethodAndStep", "flag", {}, {{"method", "rk4"}, {"keyStep", "0.02"}}, false},
        CompareCase{
            "HiresCoarser", "tablecloth_air_hires", {{"gravity", "5"}}, {{"resolution", "21"}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// "compare=1" starts the scene over with a second cloth that has the first's settings, then its
// own; "r" keeps both, another scene keeps the comparison at its own values; "compare=0" takes the
// second cloth away and leaves the first as it is. The recording holds each as it was made.
TEST(StudioCompareSettings, StartOverCopyKeepAndEnd) {
    Studio studio(*findScene("tablecloth"));
    ASSERT_TRUE(studio.set("keyStep", "0.005"));
    type(studio, "ssh");
    studio.grab({3, 3});
    ASSERT_TRUE(studio.set("compare", "1"));
    ASSERT_EQ(studio.clothCount(), 2U);
    EXPECT_EQ(studio.steps(), 0);
    EXPECT_FALSE(studio.held());
    EXPECT_EQ(studio.cloth(1).settings, studio.settings());
    EXPECT_EQ(studio.cloth(1).state.stepping.keyStep, 0.005f);
    EXPECT_EQ(studio.script(), "[keyStep=0.005][compare=1]");

    ASSERT_TRUE(studio.set("compare.method", "rk4"));
    ASSERT_TRUE(studio.set("compare.keyStep", "0.01"));  // the scene's own
    EXPECT_EQ(studio.cloth(1).state.stepping.method, Method::rk4);
    EXPECT_EQ(studio.state().stepping.method, Method::symplecticEuler);
    EXPECT_EQ(studio.state().stepping.keyStep, 0.005f);
    EXPECT_EQ(studio.cloth(1).settings, (std::vector<Setting>{{"method", "rk4"}}));
    type(studio, "sss");
    EXPECT_NEAR(studio.cloth(1).time, 0.03, 1e-9);
    EXPECT_NEAR(studio.time(), 0.015, 1e-9);
    EXPECT_EQ(studio.script(), "[keyStep=0.005][compare=1][compare.method=rk4][compare.keyStep=0.01]3s");
    // Again what is in effect: nothing happens.
    ASSERT_TRUE(studio.set("compare", "1"));
    ASSERT_TRUE(studio.set("compare.method", "rk4"));
    EXPECT_EQ(studio.steps(), 3);

    // "r" starts both over with their settings; the recording says how the second differs from the
    // first, whose settings [compare=1] copies.
    type(studio, "r");
    EXPECT_EQ(studio.script(), "[keyStep=0.005][compare=1][compare.keyStep=0.01][compare.method=rk4]");
    EXPECT_EQ(studio.cloth(1).state.stepping.keyStep, 0.01f);
    EXPECT_EQ(studio.cloth(1).state.stepping.method, Method::rk4);

    EXPECT_FALSE(studio.set("compare", "2"));
    EXPECT_EQ(studio.notice(),
              std::vector<std::string>{"compare=2: compare takes 1 (a second cloth beside) or 0 (none)"});
    EXPECT_FALSE(studio.set("compare.windStrength", "2"));
    EXPECT_EQ(studio.notice(),
              std::vector<std::string>{"compare.windStrength=2: tablecloth has no windStrength "
                                       "(only flag, flag_hires have)"});
    studio.restore(*findParameter("method"), 1);
    EXPECT_EQ(studio.cloth(1).state.stepping.method, Method::symplecticEuler);
    // It follows the second's setting of the same name with no press between: it takes its place.
    EXPECT_EQ(studio.script(),
              "[keyStep=0.005][compare=1][compare.keyStep=0.01][compare.method=symplectic-euler]");

    // Another scene: the comparison goes on, both cloths at the scene's own values.
    type(studio, "6");
    ASSERT_EQ(studio.clothCount(), 2U);
    EXPECT_EQ(studio.cloth(1).state.scene, findScene("flag"));
    EXPECT_TRUE(studio.settings().empty());
    EXPECT_TRUE(studio.cloth(1).settings.empty());
    EXPECT_EQ(studio.script(), "[compare=1]");

    type(studio, "ss");
    const auto first = snapshot(studio.state().cloth());
    ASSERT_TRUE(studio.set("compare", "0"));
    EXPECT_EQ(studio.clothCount(), 1U);
    EXPECT_THROW(static_cast<void>(studio.cloth(1)), std::out_of_range);
    EXPECT_EQ(studio.steps(), 2);
    EXPECT_TRUE(sameBytes(snapshot(studio.state().cloth()), first));
    EXPECT_EQ(studio.script(), "[compare=1]2s[compare=0]");
    // A second cloth's setting with none on show: taken, and nothing to change or record.
    ASSERT_TRUE(studio.set("compare.method", "rk4"));
    EXPECT_FALSE(studio.set("compare.method", "leapfrog"));
    EXPECT_EQ(studio.clothCount(), 1U);
    EXPECT_EQ(studio.script(), "[compare=1]2s[compare=0]");
    type(studio, "r");
    EXPECT_EQ(studio.clothCount(), 1U);
    EXPECT_EQ(studio.script(), "");
}

struct SceneSwitchCase {
    const char* name;
    std::vector<Setting> first;   // before the comparison, which copies them
    std::vector<Setting> second;  // the second cloth's own ("compare." left out)
    std::vector<std::string> notice;
};

void PrintTo(const SceneSwitchCase& c, std::ostream* os) { *os << c.name; }

class StudioCompareSceneKey : public ::testing::TestWithParam<SceneSwitchCase> {};

// A scene key while comparing starts both cloths at the new scene's own values, the first exactly
// as its program starts, and says which settings of either cloth went, so that the second cloth's
// method does not turn into the first's unseen.
TEST_P(StudioCompareSceneKey, StartsBothAtTheScenesValuesAndNamesWhatWent) {
    const SceneSwitchCase& c = GetParam();
    Studio studio(*findScene("tablecloth"));
    studio.deferAnalysis(true);
    for (const Setting& setting : c.first) ASSERT_TRUE(studio.set(setting.name, setting.value));
    ASSERT_TRUE(studio.set("compare", "1"));
    for (const Setting& setting : c.second) ASSERT_TRUE(studio.set("compare." + setting.name, setting.value));
    type(studio, "ss6");
    expectSameScene(studio.state(), program("flag", ""));
    ASSERT_EQ(studio.clothCount(), 2U);
    EXPECT_EQ(studio.cloth(1).state.stepping.method, studio.state().stepping.method);
    EXPECT_EQ(studio.cloth(1).state.stepping.keyStep, studio.state().stepping.keyStep);
    EXPECT_EQ(studio.notice(), c.notice);
    EXPECT_EQ(studio.script(), "[compare=1]");
}

INSTANTIATE_TEST_SUITE_P(
    Settings, StudioCompareSceneKey,
    ::testing::Values(SceneSwitchCase{"NoneSet", {}, {}, {}},
                      SceneSwitchCase{"SecondsMethod",
                                      {},
                                      {{"method", "rk4"}},
                                      {"both cloths start at flag's own values",
                                       "the second cloth no longer has method=rk4"}},
                      SceneSwitchCase{"EachItsOwn",
                                      {{"keyStep", "0.005"}},
                                      {{"keyStep", "0.02"}, {"method", "verlet"}},
                                      {"both cloths start at flag's own values",
                                       "the scene's cloth no longer has keyStep=0.005",
                                       "the second cloth no longer has keyStep=0.02, method=verlet"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The hand holds a particle of the first cloth; the second goes on as if there were none.
TEST(StudioCompareSettings, LeaveTheSecondClothOutOfTheHand) {
    Studio held(*findScene("flag"));
    Studio free(*findScene("flag"));
    for (Studio* studio : {&held, &free}) ASSERT_TRUE(studio->set("compare", "1"));
    held.grab({5, 5});
    held.moveHand(Vector3(1.0f, 2.0f, 3.0f));
    type(held, "sss");
    held.release();
    type(free, "sss");
    EXPECT_TRUE(sameBytes(snapshot(held.cloth(1).state.cloth()), snapshot(free.cloth(1).state.cloth())));
    EXPECT_FALSE(sameBytes(snapshot(held.state().cloth()), snapshot(free.state().cloth())));
}

// The second cloth's numbers: its energies at every step of the first, its stability analysed
// with the first's and shown under it, its status; its own resolution starts both over.
TEST(StudioCompareSettings, GiveTheSecondClothItsNumbers) {
    Studio studio(*findScene("tablecloth"));
    ASSERT_TRUE(studio.set("compare", "1"));
    ASSERT_TRUE(studio.set("compare.keyStep", "0.02"));
    const std::vector<StabilityLine> first = stabilityLines(studio.stability(), studio.state().stepping);
    const std::vector<StabilityLine> lines = stabilityLines(studio);
    ASSERT_EQ(lines.size(), first.size() + stepLineCount);
    for (std::size_t k = 0; k < first.size(); ++k) EXPECT_EQ(lines[k].text, first[k].text);
    EXPECT_EQ(lines[first.size()].text, "second cloth: " + first[0].text);
    EXPECT_EQ(lines[first.size() + 1].text, "  key step 0.02 s = 1.55 × the limit");
    EXPECT_TRUE(lines[first.size() + 1].overLimit);
    EXPECT_FALSE(lines[1].overLimit);

    const ClothStats start = studio.cloth(1).stats;
    type(studio, "ssss");
    ASSERT_EQ(studio.cloth(1).energy.size(), studio.energyHistory().size());
    EXPECT_EQ(studio.cloth(1).energy.size(), 5U);
    const EnergySample& last = studio.cloth(1).energy[4];
    EXPECT_EQ(last.kinetic, studio.cloth(1).stats.kinetic - start.kinetic);
    EXPECT_NE(last.kinetic, studio.energyHistory()[4].kinetic);
    StabilityWorkspace workspace;
    const Stability fresh = workspace.analyse(studio.cloth(1).state.cloth());
    ASSERT_TRUE(studio.cloth(1).stability);
    expectSameStability(*studio.cloth(1).stability, fresh);
    EXPECT_NE(studio.cloth(1).stability->omegaMax, studio.stability().omegaMax);
    const std::vector<std::string> status = statusLines(studio);
    EXPECT_NE(std::find(status.begin(), status.end(), "  set   keyStep=0.02"), status.end());
    EXPECT_EQ(std::count_if(status.begin(), status.end(),
                            [](const std::string& line) {
                                return line.starts_with("second cloth, in outlines: t = 0.08 s");
                            }),
              1);

    ASSERT_TRUE(studio.set("compare.resolution", "21"));
    EXPECT_EQ(studio.steps(), 0);
    EXPECT_EQ(studio.cloth(1).state.cloth().rows, 21);
    EXPECT_EQ(studio.state().cloth().rows, 11);
    EXPECT_EQ(studio.cloth(1).energy.size(), 1U);
    EXPECT_EQ(studio.script(), "[compare=1][compare.resolution=21][compare.keyStep=0.02]");
}

// The planes show the second cloth's motions beside the first's, each judged by its own method
// and step: the same cloth at twice the step puts every point log10(2) further along the ray
// through the origin (those below the axes' range stay at its end), the pairs past the limit
// growing under symplectic Euler.
TEST(StudioCompareSettings, PutTheSecondClothOnThePlanes) {
    Studio studio(*findScene("tablecloth"));
    EXPECT_EQ(studio.planesOf(1), nullptr);
    ASSERT_TRUE(studio.set("compare", "1"));
    const StabilityPlanes& first = studio.planes();
    ASSERT_NE(studio.planesOf(1), nullptr);
    const auto expectScaled = [](const StabilityPlane& from, const StabilityPlane& to, double shift) {
        ASSERT_EQ(to.points.size(), from.points.size());
        ASSERT_FALSE(from.points.empty());
        for (std::size_t k = 0; k < from.points.size(); ++k) {
            for (const auto& [a, b] :
                 {std::pair{from.points[k].x, to.points[k].x}, {from.points[k].y, to.points[k].y}}) {
                if (a == StabilityPlane::floor) {
                    EXPECT_EQ(b, StabilityPlane::floor) << k;
                } else if (a == StabilityPlane::low) {  // at most 10^low, drawn at its end
                    EXPECT_GE(b, StabilityPlane::low) << k;
                    EXPECT_LE(b, StabilityPlane::low + shift + 1e-9) << k;
                } else {
                    EXPECT_NEAR(b, std::min(a + shift, StabilityPlane::high), 1e-9) << k;
                }
            }
        }
    };
    expectScaled(first.eigenvalues, studio.planesOf(1)->eigenvalues, 0.0);
    expectScaled(first.pairs, studio.planesOf(1)->pairs, 0.0);

    ASSERT_TRUE(studio.set("compare.keyStep", "0.02"));
    const StabilityPlanes* second = studio.planesOf(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->step, 2.0 * studio.planes().step);
    expectScaled(studio.planes().eigenvalues, second->eigenvalues, std::log10(2.0));
    expectScaled(studio.planes().pairs, second->pairs, std::log10(2.0));
    const auto growing = [](const StabilityPlane& plane) {
        return std::count_if(plane.points.begin(), plane.points.end(),
                             [](const StabilityPlane::Point& p) { return !p.stable; });
    };
    EXPECT_EQ(growing(studio.planes().pairs), 0);
    EXPECT_GT(growing(second->pairs), 0);

    ASSERT_TRUE(studio.set("compare.method", "rk4"));
    ASSERT_NE(studio.planesOf(1), nullptr);
    EXPECT_EQ(studio.planesOf(1)->eigenvalues.method, Method::rk4);
    EXPECT_EQ(studio.planes().eigenvalues.method, Method::explicitEuler);
    ASSERT_TRUE(studio.set("compare", "0"));
    EXPECT_EQ(studio.planesOf(1), nullptr);
}

// A recording made while comparing holds the comparison's settings, which clothsim checks and
// leaves out: it replays the first cloth to the state saved with the recording, byte for byte.
TEST(StudioRecording, OfAComparisonReplaysTheFirstClothInClothsim) {
    const TempDir dir;
    Studio studio(*findScene("flag"), dir.path());
    ASSERT_TRUE(studio.set("substeps", "2"));
    type(studio, "sh");
    ASSERT_TRUE(studio.set("compare", "1"));
    ASSERT_TRUE(studio.set("compare.method", "verlet"));
    type(studio, "sssssu ");
    for (int n = 0; n < 10; ++n) studio.frame();
    type(studio, " ");
    ASSERT_TRUE(studio.set("compare.substeps", "1"));
    ASSERT_TRUE(studio.set("keyStep", "0.005"));
    type(studio, "rss");
    ASSERT_TRUE(studio.set("compare", "0"));
    type(studio, "Nk");
    const std::string script = readFile(dir / "flag-001.keys");
    EXPECT_EQ(script,
              "[keyStep=0.005][substeps=2][compare=1][compare.keyStep=0.01][compare.substeps=1]"
              "[compare.method=verlet]2s[compare=0]N\n");
    const test::Outcome replay = test::runProgram(
        CLOTHSIM_PATH, {"flag", "--keys", script.substr(0, script.size() - 1), "--state", "-"});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(replay.out, readFile(dir / "flag-001.csv"));
}

}  // namespace
}  // namespace clothsim
