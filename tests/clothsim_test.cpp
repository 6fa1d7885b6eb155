// End-to-end tests of the clothsim driver: the real program, its files, its exit status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <complex>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "analysis/mode_stability.hpp"
#include "analysis/stability.hpp"
#include "core_test_helpers.hpp"
#include "model/scene.hpp"
#include "session/keys.hpp"
#include "session/parameters.hpp"
#include "session/scene_state.hpp"
#include "support/subprocess.hpp"

namespace clothsim {
namespace {

using test::Outcome;
using test::readFile;
using test::TempDir;

Outcome clothsim(const std::vector<std::string>& args, test::RunOptions how = {}) {
    return test::runProgram(CLOTHSIM_PATH, args, how);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> result;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');) result.push_back(field);
    return result;
}

// The scene run in this process, through the same key function, from the runtime's unseeded state.
SceneState runHere(const char* name, const std::string& keys) {
    std::srand(1);
    SceneState state(*findScene(name));
    for (const char key : keys) applyKey(state, static_cast<unsigned char>(key));
    return state;
}

// Arguments and messages name the test's own folder as "@".
std::string place(std::string text, const std::string& dir) {
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + dir.size())) {
        text.replace(at, 1, dir);
    }
    return text;
}

std::vector<std::string> placed(std::vector<std::string> args, const std::string& dir) {
    for (std::string& arg : args) arg = place(arg, dir);
    return args;
}

class StateCsv : public ::testing::TestWithParam<const char*> {};

// Every value reads back to the very float the simulation holds, in row order.
TEST_P(StateCsv, ReadsBackToTheSimulatedFloats) {
    const std::string keys = "hsuNxs";
    const Outcome run = clothsim({GetParam(), "--keys", keys, "--state", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const SceneState expected = runHere(GetParam(), keys);
    const auto rows = lines(run.out);
    ASSERT_EQ(rows.size(), 1U + static_cast<size_t>(expected.cloth().rows * expected.cloth().columns));
    EXPECT_EQ(rows[0], "i,j,x,y,z,vx,vy,vz,pinned");
    size_t line = 1;
    for (int i = 0; i < expected.cloth().rows; ++i) {
        for (int j = 0; j < expected.cloth().columns; ++j, ++line) {
            const Particle& p = expected.cloth().particles[i][j];
            const auto f = fields(rows[line]);
            ASSERT_EQ(f.size(), 9U) << rows[line];
            EXPECT_EQ(f[0], std::to_string(i));
            EXPECT_EQ(f[1], std::to_string(j));
            const float values[] = {p.position.x, p.position.y, p.position.z,
                                    p.velocity.x, p.velocity.y, p.velocity.z};
            for (int k = 0; k < 6; ++k)
                EXPECT_EQ(std::strtof(f[2 + k].c_str(), nullptr), values[k]) << rows[line];
            EXPECT_EQ(f[8], p.pinned ? "1" : "0");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, StateCsv,
                         ::testing::Values("tablecloth", "falling_cloth_air", "flag", "flag_hires"));

TEST(Clothsim, TableclothAfterThreeStepsHasOneLinePerParticle) {
    const Outcome run = clothsim({"tablecloth", "--keys", "3s", "--state", "-"});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(lines(run.out).size(), 1U + 121U);
}

TEST(Clothsim, WithoutOutputOptionsTheStateGoesToStandardOutput) {
    EXPECT_EQ(clothsim({"flag", "--keys", "4s"}).out, clothsim({"flag", "--keys", "4s", "--state", "-"}).out);
}

TEST(Clothsim, SameScriptGivesTheSameBytes) {
    const Outcome first = clothsim({"flag_hires", "--keys", "100s"});
    const Outcome second = clothsim({"flag_hires", "--keys", "100s"});
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(first.out, second.out);
    EXPECT_EQ(lines(first.out).size(), 1U + 4900U);
}

struct Equivalent {
    const char* name;
    const char* scene;
    const char* a;
    const char* b;
};

void PrintTo(const Equivalent& c, std::ostream* os) { *os << c.name; }

class Scripts : public ::testing::TestWithParam<Equivalent> {};

TEST_P(Scripts, ThatPressTheSameKeysGiveTheSameState) {
    const Outcome a = clothsim({GetParam().scene, "--keys", GetParam().a});
    const Outcome b = clothsim({GetParam().scene, "--keys", GetParam().b});
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(a.out, b.out);
}

INSTANTIATE_TEST_SUITE_P(
    Clothsim, Scripts,
    ::testing::Values(Equivalent{"RepeatCount", "flag", "12s2h", "sssssssssssshh"},
                      Equivalent{"ZeroCount", "tablecloth", "s0hs", "ss"},
                      Equivalent{"UnboundKeysDoNothing", "flag",
                                 "s?S q\x1b"
                                 "5s",
                                 "ssssss"},
                      Equivalent{"CameraAndWireframeKeysDoNotStep", "tablecloth_air", "xYzwWs", "s"},
                      // A studio's recording of two cloths: clothsim replays the first.
                      Equivalent{"TheComparisonIsTheSecondClothsAlone", "flag",
                                 "[compare=1]5s[compare.method=rk4]5s[compare=0]", "10s"}),
    [](const auto& info) { return info.param.name; });

TEST(Clothsim, DifferentScriptsGiveDifferentStates) {
    EXPECT_NE(clothsim({"tablecloth", "--keys", "2s"}).out, clothsim({"tablecloth", "--keys", "s"}).out);
    EXPECT_NE(clothsim({"tablecloth", "--keys", "hs"}).out, clothsim({"tablecloth", "--keys", "ss"}).out);
}

TEST(Clothsim, StatsHaveOneLinePerSteppingPress) {
    const TempDir dir;
    const Outcome run = clothsim({"falling_cloth", "--keys", "2sxw3hs", "--stats", dir / "stats.csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    const auto rows = lines(readFile(dir / "stats.csv"));
    ASSERT_EQ(rows.size(), 7U);
    EXPECT_EQ(rows[0], "press,key,time,kinetic,gravity,elastic,max_strain,nonfinite");
    // Presses are counted over the whole script, x and w included; the time adds 0.01 s per s and
    // 0.1 s per corner move.
    const std::vector<std::pair<std::string, std::string>> pressAndKey = {{"1", "s"}, {"2", "s"}, {"5", "h"},
                                                                          {"6", "h"}, {"7", "h"}, {"8", "s"}};
    double time = 0.0;
    for (size_t k = 0; k < pressAndKey.size(); ++k) {
        const auto f = fields(rows[k + 1]);
        ASSERT_EQ(f.size(), 8U) << rows[k + 1];
        EXPECT_EQ(f[0], pressAndKey[k].first);
        EXPECT_EQ(f[1], pressAndKey[k].second);
        time += f[1] == "s" ? 0.01f : 0.1f;
        EXPECT_NEAR(std::stod(f[2]), time, 1e-6);
        EXPECT_EQ(f[7], "0");
    }
    // Falling from rest: kinetic energy grows, potential energy drops, springs stretch.
    const auto first = fields(rows[1]);
    EXPECT_GT(std::stod(first[3]), 0.0);
    EXPECT_LT(std::stod(first[4]), 10.9 * 9.81 * 1.0);
}

TEST(Clothsim, StatsMatchTheStateTheyDescribe) {
    const Outcome run = clothsim({"tablecloth", "--keys", "1s", "--stats", "-"});
    ASSERT_EQ(run.status, 0);
    const auto f = fields(lines(run.out).at(1));
    // One step from rest: every free particle falls at 9.81 * 0.01 m/s, the springs between free
    // particles keep their length; gravity's energy is taken relative to y = 0.
    const SceneState state = runHere("tablecloth", "s");
    double kinetic = 0.0;
    double gravity = 0.0;
    for (const auto& row : state.cloth().particles) {
        for (const Particle& p : row) {
            kinetic += 0.5 * p.mass * p.velocity.y * p.velocity.y;
            gravity += p.mass * 9.81 * p.position.y;
        }
    }
    EXPECT_NEAR(std::stod(f[3]), kinetic, 1e-7 * kinetic);
    EXPECT_NEAR(std::stod(f[4]), gravity, 1e-7 * gravity);
    EXPECT_GT(std::stod(f[6]), 0.0);
}

TEST(Clothsim, MoveKeysBlowUpTheCoarseCloths) {
    const Outcome run = clothsim({"falling_cloth", "--keys", "40h", "--stats", "-"});
    ASSERT_EQ(run.status, 0);
    const auto rows = lines(run.out);
    ASSERT_EQ(rows.size(), 41U);
    EXPECT_GT(std::stod(fields(rows[3])[6]), 10.0) << "the 0.1 s step is unstable for the light corner";
    EXPECT_NE(fields(rows.back())[7], "0") << "after forty presses the cloth is no longer finite";
}

struct SameRun {
    const char* name;
    std::vector<std::string> a;
    std::vector<std::string> b;
};

void PrintTo(const SameRun& c, std::ostream* os) { *os << c.name; }

// The ground just below the 70 x 70 cloths and a sphere under a flap, then every method in turn.
const std::string obstacles =
    "[ground=1][groundHeight=-5.05][sphereRadius=1][sphereX=0.5][sphereY=-6.02][friction=0.2]";
const std::string everyMethod = "[method=verlet]5s[method=rk4]3s[method=implicit-euler]3s[method=xpbd]5s";
const std::string xpbdOnAFineGrid = "[resolution=300][method=xpbd]" + obstacles + "5s2h[xpbdIterations=3]5s";
// And the cloth against itself, its thickness near the spacing (0.1 m) so that its flaps meet.
const std::string selfCollision = obstacles + "[thickness=0.08][selfCollision=1]";
const std::string xpbdFolding =
    "[resolution=150][method=xpbd]" + selfCollision + "[thickness=0.04]10s2h[xpbdIterations=3]5s";

// The scene NAME with each of its obstacles' values set as its record has them, then `rest`.
std::vector<std::string> ownObstacles(const char* name, std::vector<std::string> rest) {
    const SceneState state(*findScene(name));
    std::vector<std::string> args{name};
    for (const char* parameter : {"ground", "groundHeight", "sphereRadius", "sphereX", "sphereY", "sphereZ",
                                  "friction", "thickness"}) {
        const Parameter& p = *findParameter(parameter);
        args.insert(args.end(), {"--set", formatSetting(p, sceneValueOf(state, p))});
    }
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
}

class Settings : public ::testing::TestWithParam<SameRun> {};

// A scene's own values, set by --set or in the script, leave every byte as it is; --set is a
// setting at the start of the script.
TEST_P(Settings, ThatChangeNothingOrTheSameGiveTheSameBytes) {
    for (const char* output : {"--state", "--stats"}) {
        std::vector<std::string> a = GetParam().a;
        std::vector<std::string> b = GetParam().b;
        for (auto* args : {&a, &b}) args->insert(args->end(), {output, "-"});
        const Outcome runA = clothsim(a);
        const Outcome runB = clothsim(b);
        ASSERT_EQ(runA.status, 0) << runA.err;
        ASSERT_EQ(runB.status, 0) << runB.err;
        EXPECT_EQ(runA.out, runB.out) << output;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clothsim, Settings,
    ::testing::Values(
        // The fast path on one thread or two, and the reference, compute the same floats.
        SameRun{"ReferenceOrFastPath",
                {"flag_hires", "--reference", "--keys", "10s2h3u5s[method=rk4]3s[method=implicit-euler]2s"},
                {"flag_hires", "--keys", "10s2h3u5s[method=rk4]3s[method=implicit-euler]2s"}},
        SameRun{"OneThreadOrTwoOnEveryMethod",
                {"tablecloth_air", "--set", "resolution=161", "--threads", "1", "--keys",
                 "3s2h[method=verlet]3s[method=rk4]2s[method=implicit-euler]2s[method=explicit-euler]2s"},
                {"tablecloth_air", "--set", "resolution=161", "--threads=2", "--keys",
                 "3s2h[method=verlet]3s[method=rk4]2s[method=implicit-euler]2s[method=explicit-euler]2s"}},
        // With the ground and a sphere in the way, on every method too.
        SameRun{"ContactByReferenceOrFastPath",
                {"tablecloth_air_hires", "--reference", "--keys", obstacles + "20s2h" + everyMethod},
                {"tablecloth_air_hires", "--threads", "2", "--keys", obstacles + "20s2h" + everyMethod}},
        // XPBD's sweeps go on two threads from about 300 x 300 on.
        SameRun{"ContactOnOneThreadOrTwo",
                {"tablecloth_air_hires", "--threads", "1", "--keys", xpbdOnAFineGrid},
                {"tablecloth_air_hires", "--threads", "2", "--keys", xpbdOnAFineGrid}},
        // Self-collision too, on every method, by the reference or on threads.
        SameRun{"SelfCollisionByReferenceOrFastPath",
                {"tablecloth_air_hires", "--reference", "--keys", selfCollision + "20s2h" + everyMethod},
                {"tablecloth_air_hires", "--threads", "2", "--keys", selfCollision + "20s2h" + everyMethod}},
        SameRun{"SelfCollisionOnOneThreadOrTwo",
                {"tablecloth_air_hires", "--threads", "1", "--keys", xpbdFolding},
                {"tablecloth_air_hires", "--threads", "2", "--keys", xpbdFolding}},
        SameRun{"OwnValuesBySet",
                {"tablecloth_air_hires", "--set", "keyStep=0.016", "--set", "massFactor=0.35714287", "--keys",
                 "10s2h3u5s"},
                {"tablecloth_air_hires", "--keys", "10s2h3u5s"}},
        SameRun{
            "OwnValuesInTheScript",
            {"flag", "--keys",
             "5s[windStrength=3][axisStiffness=17][diagonalDamping=1][gravity=9.81][method=symplectic-euler]"
             "2h[substeps=1][dragCoefficient=0][moveStep=0.1]5s"},
            {"flag", "--keys", "5s2h5s"}},
        SameRun{"OwnValuesWrittenOtherwise",
                {"falling_cloth_air", "--set", "dragCoefficient=1e-2", "--set", "keyStep=0.0100", "--keys",
                 "20s"},
                {"falling_cloth_air", "--keys", "20s"}},
        SameRun{"SetIsASettingBeforeTheFirstKey",
                {"flag", "--set", "keyStep=0.002", "--set", "dragCoefficient=0.3", "--keys", "10sh"},
                {"flag", "--keys", "[keyStep=0.002][dragCoefficient=0.3]10sh"}},
        SameRun{"OwnResolution",
                {"flag_hires", "--set", "resolution=70", "--keys", "10s[resolution=70]5s"},
                {"flag_hires", "--keys", "15s"}},
        SameRun{"OwnObstaclesAreOff",
                ownObstacles("tablecloth_air_hires", {"--keys", "10s2h"}),
                {"tablecloth_air_hires", "--keys", "10s2h"}},
        SameRun{"TheLastOfTwoWins",
                {"tablecloth", "--set", "gravity=3", "--keys", "[gravity=1.62]10s"},
                {"tablecloth", "--set", "gravity=1.62", "--keys", "10s"}}),
    [](const auto& info) { return info.param.name; });

// What each parameter changes, it changes from the point where it is set, and no press is counted
// for a setting: the times of --stats add each press's own step.
TEST(Clothsim, SettingsTakeEffectAtTheNextStep) {
    const Outcome run = clothsim(
        {"falling_cloth", "--keys", "2s[keyStep=0.02]2s[moveStep=0.05]h[gravity=0]s", "--stats", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto rows = lines(run.out);
    ASSERT_EQ(rows.size(), 7U);
    const double times[] = {0.01, 0.02, 0.04, 0.06, 0.11, 0.13};
    for (size_t k = 0; k < 6; ++k) {
        const auto f = fields(rows[k + 1]);
        EXPECT_EQ(f[0], std::to_string(k + 1));
        EXPECT_NEAR(std::stod(f[2]), times[k], 1e-6) << rows[k + 1];
    }
    // Without gravity there is no gravitational energy to report.
    EXPECT_EQ(fields(rows[6])[4], "0");
    for (const char* setting :
         {"keyStep=0.005", "substeps=1", "axisStiffness=30", "axisDamping=0", "diagonalStiffness=5",
          "diagonalDamping=3", "massFactor=0.5", "dragCoefficient=0.1", "gravity=1.62", "moveStep=0.01"}) {
        const Outcome changed = clothsim({"falling_cloth", "--set", setting, "--keys", "5sh5s"});
        ASSERT_EQ(changed.status, 0) << changed.err;
        const bool same = std::string(setting) == "substeps=1";
        EXPECT_EQ(changed.out == clothsim({"falling_cloth", "--keys", "5sh5s"}).out, same) << setting;
    }
}

// A new resolution starts the scene over at its grid, wherever it comes: what came before leaves
// no trace, and back at the scene's own grid the run is the scene's own.
TEST(Clothsim, ANewResolutionStartsTheSceneOver) {
    const auto state = [](std::vector<std::string> args) {
        args.insert(args.end(), {"--state", "-"});
        const Outcome run = clothsim(args);
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    };
    const std::string fine = state({"flag", "--set", "resolution=41", "--keys", "10s"});
    EXPECT_EQ(lines(fine).size(), 1U + 41 * 41);
    EXPECT_EQ(state({"flag", "--keys", "30s2h[resolution=41][resolution=11][resolution=41]10s"}), fine);
    EXPECT_EQ(state({"flag", "--keys", "20s[resolution=41]5s[resolution=11]10s"}),
              state({"flag", "--keys", "10s"}));
}

// A bad setting anywhere in a script ends the run before its first step: a run of a hundred
// million steps would take minutes, and no output file is made.
TEST(Clothsim, ABadSettingLateInTheScriptEndsTheRunAtOnce) {
    const TempDir dir;
    const Outcome run =
        clothsim({"tablecloth", "--keys", "100000000s[keyStep=2]s", "--state", dir / "state.csv"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "clothsim: --keys: [keyStep=2]: keyStep takes a number from 1e-06 to 1 s\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

// The analysis of the state after the script: one line per method in their order, the same
// extremes on every line, each ratio the scene's step over the critical step.
TEST(Clothsim, StabilityDescribesTheStateAfterTheScript) {
    const TempDir dir;
    const Outcome run =
        clothsim({"tablecloth", "--keys", "30s", "--stability", "-", "--state", dir / "state.csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(dir / "state.csv"), clothsim({"tablecloth", "--keys", "30s"}).out);
    SceneState here = runHere("tablecloth", std::string(30, 's'));
    StabilityWorkspace workspace;
    const Stability expected = analyseStability(here.cloth(), workspace);
    // The sagging cloth's compressed springs buckle it: a note after the lines says how fast.
    const std::string buckling = bucklingNote(expected);
    ASSERT_FALSE(buckling.empty());
    const auto rows = lines(run.out);
    ASSERT_EQ(rows.size(), 2U + methodNames.size()) << run.out;
    EXPECT_EQ(rows[0], "method,omega_max,damping_max,critical_step,key_ratio,move_ratio,estimate");
    EXPECT_EQ(rows.back(), "# " + buckling);
    const auto near = [](const std::string& field, double value) {
        return std::fabs(std::stod(field) - value) <= 1e-5 * std::fabs(value);
    };
    for (size_t k = 0; k < methodNames.size(); ++k) {
        const auto f = fields(rows[k + 1]);
        ASSERT_EQ(f.size(), 7U) << rows[k + 1];
        EXPECT_EQ(f[0], methodNames[k].name);
        EXPECT_EQ(f[6], expected.accuracy[k] == Accuracy::exact ? "no" : "yes") << rows[k + 1];
        EXPECT_EQ(f[1], fields(rows[1])[1]);
        EXPECT_TRUE(near(f[1], expected.omegaMax)) << rows[k + 1];
        EXPECT_TRUE(near(f[2], expected.dampingMax)) << rows[k + 1];
        const double critical = expected.criticalStep[k];
        if (std::isinf(critical)) {
            EXPECT_EQ(f[3], "inf");
            EXPECT_EQ(f[4], "0");
            EXPECT_EQ(f[5], "0");
        } else {
            EXPECT_TRUE(near(f[3], critical)) << rows[k + 1];
            EXPECT_TRUE(near(f[4], here.stepping.keyStep / critical)) << rows[k + 1];
            EXPECT_TRUE(near(f[5], here.stepping.moveStep / critical)) << rows[k + 1];
        }
    }
    EXPECT_EQ(fields(rows[methodNames.size()])[0], "xpbd");
    EXPECT_EQ(fields(rows[methodNames.size()])[3], "inf");
}

// With the ground, the sphere or self-collision on, the lines of the cloth as it is, then a note
// that contact is not in them; turned off again, no note.
TEST(Clothsim, StabilityNotesThatContactIsLeftOut) {
    const Outcome free = clothsim({"tablecloth", "--keys", "30s", "--stability", "-"});
    for (const char* obstacle : {"ground=1", "sphereRadius=2", "selfCollision=1"}) {
        const Outcome touching =
            clothsim({"tablecloth", "--set", obstacle, "--keys", "30s", "--stability", "-"});
        ASSERT_EQ(touching.status, 0) << touching.err;
        const auto rows = lines(touching.out);
        ASSERT_EQ(rows.size(), lines(free.out).size() + 1) << touching.out;
        EXPECT_EQ(rows.back().rfind("# contact is not in the linearisation", 0), 0U) << rows.back();
        EXPECT_EQ(rows[0], lines(free.out)[0]);
    }
    const Outcome off =
        clothsim({"tablecloth", "--set", "ground=1", "--keys", "30s[ground=0]", "--stability", "-"});
    EXPECT_EQ(lines(off.out).size(), lines(free.out).size()) << off.out;
    EXPECT_EQ(lines(off.out).back().rfind("# contact", 0), std::string::npos) << off.out;
}

// A cloth that has left the range of numbers has no linearisation.
// Every field of a CSV line, the empty ones included.
std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> result(1);
    for (const char c : line) {
        if (c == ',') {
            result.emplace_back();
        } else {
            result.back().push_back(c);
        }
    }
    return result;
}

// --modes beside --stability in one run: each eigenvalue's growth is the closed form of its
// method's step, each pair's that of a lone spring under symplectic Euler, and the pairs' shortest
// critical step under symplectic Euler is the limit --stability gives. --plane draws every point.
TEST(Clothsim, ModesAreThePointsBehindTheLimits) {
    const TempDir dir;
    const Outcome run = clothsim({"tablecloth", "--keys", "30s", "--stability", "-", "--modes",
                                  dir / "modes.csv", "--plane", dir / "plane.svg"});
    ASSERT_EQ(run.status, 0) << run.err;
    const double limit = std::stod(fields(lines(run.out)[1 + indexOf(Method::symplecticEuler)])[3]);
    const auto rows = lines(readFile(dir / "modes.csv"));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0],
              "kind,re,im,omega,gamma,symplectic-euler,explicit-euler,verlet,rk4,implicit-euler,xpbd");

    const double h = findScene("tablecloth")->keyStep;  // one sub-step
    const auto near = [](const std::string& field, double value) {
        return std::fabs(std::stod(field) - value) <= 1e-7 * std::fabs(value);
    };
    int eigenvalues = 0;
    int pairs = 0;
    double shortest = std::numeric_limits<double>::infinity();
    for (size_t r = 1; r < rows.size(); ++r) {
        const auto f = cells(rows[r]);
        ASSERT_EQ(f.size(), 11U) << rows[r];
        if (f[0] == "eigenvalue") {
            ++eigenvalues;
            for (const size_t empty : {3, 4, 5, 7}) EXPECT_EQ(f[empty], "") << rows[r];
            const std::complex<double> z = h * std::complex<double>(std::stod(f[1]), std::stod(f[2]));
            EXPECT_GE(z.imag(), 0.0) << rows[r];
            EXPECT_TRUE(near(f[6], std::abs(1.0 + z))) << rows[r];
            EXPECT_TRUE(near(f[8], std::abs(1.0 + z + z * z / 2.0 + z * z * z / 6.0 + z * z * z * z / 24.0)))
                << rows[r];
            EXPECT_TRUE(near(f[9], 1.0 / std::abs(1.0 - z))) << rows[r];
            EXPECT_EQ(f[10], f[9]) << rows[r];
        } else {
            ASSERT_EQ(f[0], "pair") << rows[r];
            ++pairs;
            for (const size_t empty : {1, 2, 6, 8, 9, 10}) EXPECT_EQ(f[empty], "") << rows[r];
            const double omega = std::stod(f[3]);
            const double gamma = std::stod(f[4]);
            // Symplectic Euler on x'' = -w^2 x - g x': trace 2 - h g - h^2 w^2, determinant 1 - h g.
            const std::complex<double> trace = 2.0 - h * gamma - h * h * omega * omega;
            const std::complex<double> root = std::sqrt(trace * trace - 4.0 * (1.0 - h * gamma));
            EXPECT_TRUE(near(f[5], std::max(std::abs(trace + root), std::abs(trace - root)) / 2.0))
                << rows[r];
            EXPECT_EQ(f[7], f[5]) << rows[r];  // Verlet's map has the same polynomial
            shortest = std::min(shortest, modeCriticalStep(Method::symplecticEuler, {omega * omega, gamma}));
        }
    }
    EXPECT_GT(eigenvalues, 0);
    EXPECT_GT(pairs, 0);
    EXPECT_NEAR(shortest, limit, 1e-5 * limit);

    const std::string svg = readFile(dir / "plane.svg");
    EXPECT_TRUE(svg.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\"")) << svg.substr(0, 80);
    EXPECT_TRUE(svg.ends_with("</svg>\n"));
    EXPECT_NE(svg.find(">-Re h lambda<"), std::string::npos);
    EXPECT_NE(svg.find(">h omega<"), std::string::npos);
    const auto count = [&](const std::string& element) {
        int n = 0;
        for (size_t at = svg.find(element); at != std::string::npos; at = svg.find(element, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("<svg"), 1);
    EXPECT_EQ(count("<polygon"), 5);  // explicit Euler, RK4, implicit Euler; symplectic Euler, Verlet
    EXPECT_EQ(count("<circle"), eigenvalues + pairs + 4);  // and two dots in each plane's legend
    for (const char* method : {"explicit-euler", "rk4", "implicit-euler", "symplectic-euler", "verlet"})
        EXPECT_NE(svg.find(std::string(">") + method), std::string::npos) << method << " is not in a legend";

    // On white paper or a slide alike: the picture brings its own ground, over all of it, and its
    // text stands out from that ground by WCAG's contrast of at least 4.5.
    int width = 0;
    int height = 0;
    int groundWidth = 0;
    int groundHeight = 0;
    char textColour[8] = "";
    char groundColour[8] = "";
    const std::string ground = svg.substr(svg.find('\n') + 1);
    ASSERT_EQ(std::sscanf(svg.c_str(), "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\"",
                          &width, &height),
              2);
    ASSERT_EQ(std::sscanf(svg.c_str() + svg.find(" fill=\"#"), " fill=\"%7[#0-9a-f]\">", textColour), 1);
    ASSERT_EQ(std::sscanf(ground.c_str(), "<rect width=\"%d\" height=\"%d\" fill=\"%7[#0-9a-f]\"/>",
                          &groundWidth, &groundHeight, groundColour),
              3)
        << ground.substr(0, 80);
    EXPECT_EQ(groundWidth, width);
    EXPECT_EQ(groundHeight, height);

    const auto luminance = [](const std::string& hex) {
        double sum = 0.0;
        for (const auto& [at, weight] : {std::pair{1, 0.2126}, {3, 0.7152}, {5, 0.0722}}) {
            const double c = std::stoi(hex.substr(at, 2), nullptr, 16) / 255.0;
            sum += weight * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return sum;
    };
    const double text = luminance(textColour);
    const double paper = luminance(groundColour);
    EXPECT_GE((std::max(text, paper) + 0.05) / (std::min(text, paper) + 0.05), 4.5)
        << textColour << " on " << groundColour;
}

TEST(Clothsim, StabilityOfABlownUpClothIsNaN) {
    const Outcome run = clothsim({"falling_cloth", "--keys", "40h", "--stability", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines(run.out).at(1), "symplectic-euler,nan,nan,nan,nan,nan,no");
}

// The programs' own numbers, pinned: the state and stats of every scene after a script with
// every kind of key, and the state after 4 s of "s", as the programs computed them before the lab,
// the methods and the faster paths were built around them. Any change to the order of an
// operation, a random draw or a rounding shows here. Hashes are 64-bit FNV-1a of the bytes.
struct PinnedRun {
    const char* scene;
    std::uint64_t state;
    std::uint64_t stats;
    std::uint64_t state400;
};

void PrintTo(const PinnedRun& c, std::ostream* os) { *os << c.scene; }

std::uint64_t fnv1a(const std::string& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
    }
    return hash;
}

class PinnedBytes : public ::testing::TestWithParam<PinnedRun> {};

TEST_P(PinnedBytes, AreThePrograms) {
    const PinnedRun& c = GetParam();
    const std::string script = "50s2h3u20sUnN30s5H40s";
    const Outcome state = clothsim({c.scene, "--keys", script, "--state", "-"});
    const Outcome stats = clothsim({c.scene, "--keys", script, "--stats", "-"});
    const Outcome state400 = clothsim({c.scene, "--keys", "400s", "--state", "-"});
    for (const Outcome* run : {&state, &stats, &state400}) ASSERT_EQ(run->status, 0) << run->err;
    EXPECT_EQ(fnv1a(state.out), c.state);
    EXPECT_EQ(fnv1a(stats.out), c.stats);
    EXPECT_EQ(fnv1a(state400.out), c.state400);
}

// The coarse scenes end the first script no longer finite (the corner moves), so the scenes with
// and without drag share its state; their stats differ.
const PinnedRun pinnedRuns[] = {
    {"falling_cloth", 0xfc6f32e93e3cd378u, 0x61600c47acb3e812u, 0xb894feef2b7c5684u},
    {"falling_cloth_air", 0xfc6f32e93e3cd378u, 0x7e625f18fce22ae8u, 0x7e2afaad69264766u},
    {"tablecloth", 0xd5ff24c9f343a2b0u, 0x20986f931774d7d8u, 0xc7e4af6e3be06b25u},
    {"tablecloth_air", 0xd5ff24c9f343a2b0u, 0xa6a6a41e43d17749u, 0xed3f6ed4468ee6adu},
    {"tablecloth_air_hires", 0x8b3807604c85ec79u, 0xcae7fcb2ac85dfabu, 0x30ae95f01019ee1du},
    {"flag", 0xdf55b15e1a4285e0u, 0x70a33ffcbd50e2d3u, 0x488ca24759fe901bu},
    {"flag_hires", 0x6204b3c5f7244fdfu, 0x529d95bd481fee85u, 0x2996f2b0bfe264eau},
};

INSTANTIATE_TEST_SUITE_P(Clothsim, PinnedBytes, ::testing::ValuesIn(pinnedRuns),
                         [](const auto& info) { return std::string(info.param.scene); });

TEST(PinnedBytes, AreThereForEveryProgram) {
    EXPECT_TRUE(test::holdsEveryProgramScene(pinnedRuns, &PinnedRun::scene));
}

TEST(Clothsim, InformationalOptions) {
    const Outcome version = clothsim({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "clothsim " CLOTHSIM_VERSION "\n");

    const Outcome help = clothsim({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: clothsim SCENE"), std::string::npos);

    const Outcome complete = clothsim({"--complete", "flag", "--set", "method=r"});
    EXPECT_EQ(complete.status, 0);
    EXPECT_EQ(complete.out, "method=rk4\n");

    const Outcome list = clothsim({"--list"});
    EXPECT_EQ(list.status, 0);
    const auto names = lines(list.out);
    ASSERT_EQ(names.size(), allScenes().size());
    for (size_t k = 0; k < names.size(); ++k) {
        EXPECT_EQ(names[k].substr(0, allScenes()[k].name.size() + 1), std::string(allScenes()[k].name) + " ");
        EXPECT_NE(names[k].find(allScenes()[k].title), std::string::npos) << names[k];
    }
    // The lab's own scenes after the seven programs'.
    ASSERT_EQ(names.size(), 9U);
    EXPECT_EQ(names[7].rfind("sphere_drape ", 0), 0U) << names[7];
    EXPECT_EQ(names[8].rfind("ground_fold ", 0), 0U) << names[8];
    EXPECT_NE(names[8].find(" 41 x 41 "), std::string::npos) << names[8];
}

struct BadCall {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the test's own folder
    int status;
    std::string message;  // part of the one line on standard error, "@" as above
};

void PrintTo(const BadCall& c, std::ostream* os) { *os << c.name; }

class Errors : public ::testing::TestWithParam<BadCall> {};

TEST_P(Errors, GetOneLineAndTheirExitStatus) {
    const TempDir dir;
    const Outcome run = clothsim(placed(GetParam().args, dir.path()));
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("clothsim: ", 0), 0U) << run.err;
    EXPECT_EQ(lines(run.err).size(), 1U) << run.err;
    EXPECT_NE(run.err.find(place(GetParam().message, dir.path())), std::string::npos) << run.err;
    EXPECT_TRUE(dir.entries().empty()) << "a file was left behind";
}

// The names of the scene table, in its order.
std::string joinedSceneNames() {
    std::string names;
    for (const Scene& scene : allScenes()) names.append(names.empty() ? "" : ", ").append(scene.name);
    return names;
}

const std::string allNames = joinedSceneNames();

INSTANTIATE_TEST_SUITE_P(
    Clothsim, Errors,
    ::testing::Values(
        BadCall{"NoScene", {}, 2, "no scene given; the scenes are " + allNames},
        BadCall{"UnknownScene", {"curtain"}, 2, "unknown scene 'curtain'; the scenes are " + allNames},
        BadCall{"SceneNameIsEscaped", {"\x1b]0;owned\x07"}, 2, "unknown scene '\\x1B]0;owned\\x07'"},
        BadCall{"TwoScenes", {"flag", "tablecloth"}, 2, "one scene only"},
        BadCall{"UnknownOption", {"flag", "--speed", "2"}, 2, "unknown option '--speed'"},
        BadCall{"KeysWithoutValue", {"flag", "--keys"}, 2, "option --keys needs a value"},
        BadCall{"NoThreads",
                {"flag", "--threads", "0"},
                2,
                "bad --threads '0': expected a whole number of 1 to 64"},
        BadCall{"ThreadsNotANumber",
                {"flag", "--threads=2x"},
                2,
                "bad --threads '2x': expected a whole number of 1 to 64"},
        BadCall{"TooManyThreads",
                {"flag", "--threads", "99999999999999999999"},
                2,
                "bad --threads '99999999999999999999'"},
        BadCall{"ThreadsTwice",
                {"flag", "--threads", "1", "--threads", "2"},
                2,
                "option --threads is given twice"},
        BadCall{"KeysTwice", {"flag", "--keys", "s", "--keys=h"}, 2, "option --keys is given twice"},
        BadCall{"DanglingCount",
                {"flag", "--keys", "3s4"},
                2,
                "repeat count at position 3 is not followed by a key"},
        BadCall{"HugeCount", {"flag", "--keys", "5000000000s"}, 2, "is larger than 1000000000"},
        BadCall{"EmptyFileName", {"flag", "--state="}, 2, "option --state needs a file name"},
        BadCall{
            "SetUnknownName",
            {"flag", "--set", "stiffness=100"},
            2,
            "--set stiffness=100: unknown parameter; the parameters are resolution, keyStep, moveStep, "
            "substeps, method, xpbdIterations, "
            "axisStiffness, axisDamping, diagonalStiffness, diagonalDamping, massFactor, dragCoefficient, "
            "windStrength, gravity, ground, groundHeight, sphereRadius, sphereX, sphereY, sphereZ, friction, "
            "thickness, selfCollision"},
        BadCall{"SetWithoutEquals",
                {"flag", "--set", "keyStep"},
                2,
                "option --set needs NAME=VALUE, e.g. keyStep=0.001, not 'keyStep'"},
        BadCall{"SetWithoutValue", {"flag", "--set"}, 2, "option --set needs a value"},
        BadCall{"SetMalformed",
                {"flag", "--set", "keyStep=1/100"},
                2,
                "keyStep takes a number from 1e-06 to 1 s"},
        BadCall{"SetOutOfRange",
                {"flag", "--set=axisStiffness=-5"},
                2,
                "--set axisStiffness=-5: axisStiffness takes a number from 0 to 1e+06 N/m"},
        BadCall{"SetNotANumber",
                {"flag", "--set", "gravity=nan"},
                2,
                "gravity takes a number from 0 to 100 m/s^2"},
        BadCall{"SetNegativeThickness",
                {"tablecloth", "--set", "thickness=-0.01"},
                2,
                "--set thickness=-0.01: thickness takes a number from 0 to 10 m"},
        BadCall{"SetCentreNotANumber",
                {"tablecloth", "--set", "sphereY=nan"},
                2,
                "--set sphereY=nan: sphereY takes a number from -1000 to 1000 m"},
        BadCall{"SetCentreOutOfRange",
                {"tablecloth", "--keys", "s[sphereX=-1000.5]s"},
                2,
                "sphereX takes a number from -1000 to 1000 m"},
        BadCall{"SetGroundNeitherOnNorOff",
                {"tablecloth", "--set", "ground=2"},
                2,
                "ground takes a whole number from 0 to 1"},
        BadCall{"SetSubstepsFraction",
                {"flag", "--set", "substeps=1.5"},
                2,
                "substeps takes a whole number from 1 to 1000"},
        BadCall{"SetUnknownMethod",
                {"flag", "--set", "method=leapfrog"},
                2,
                "method takes one of symplectic-euler, explicit-euler, verlet, rk4, implicit-euler, xpbd"},
        BadCall{"SetWhatTheSceneLacks",
                {"tablecloth_air", "--set", "windStrength=2"},
                2,
                "tablecloth_air has no windStrength (only flag, flag_hires have)"},
        BadCall{"SetIsEscaped", {"flag", "--set", "\x1b]0;x=1"}, 2, "--set \\x1B]0;x=1: unknown parameter"},
        BadCall{"ScriptSettingUnknown",
                {"flag", "--keys", "s[wind=3]s"},
                2,
                "--keys: [wind=3]: unknown parameter"},
        BadCall{"ScriptSettingWhatTheSceneLacks",
                {"tablecloth", "--keys", "[windStrength=0]"},
                2,
                "--keys: [windStrength=0]: tablecloth has no windStrength"},
        BadCall{"ScriptSettingUnclosed",
                {"flag", "--keys", "s[keyStep=0.1s"},
                2,
                "--keys: the setting at position 2 has no ] to close it"},
        BadCall{"ScriptSettingWithoutValue",
                {"flag", "--keys", "s[keyStep]"},
                2,
                "--keys: the setting at position 2 is not [NAME=VALUE]"},
        BadCall{"ScriptSettingRepeated",
                {"flag", "--keys", "2[keyStep=0.1]"},
                2,
                "--keys: the repeat count at position 1 is followed by a setting"},
        BadCall{"StateTwice", {"flag", "--state", "a", "--state", "b"}, 2, "option --state is given twice"},
        BadCall{"SameFileTwice",
                {"flag", "--state", "-", "--stats", "-"},
                2,
                "--state and --stats both name '-'"},
        BadCall{"MissingDirectory",
                {"flag", "--state", "@/missing/state.csv"},
                1,
                "cannot write '@/missing/state.csv': No such file or directory"},
        BadCall{"TargetIsADirectory", {"flag", "--stats", "@"}, 1, "cannot write '@': it is a directory"},
        BadCall{"TrailingSlash",
                {"flag", "--stats", "@/out/"},
                1,
                "cannot write '@/out/': it names a directory"}),
    [](const auto& info) { return info.param.name; });

struct WarnedScript {
    const char* name;
    std::string keys;
    std::string warnings;  // standard error, whole
    std::string same;      // a script of keys alone that gives the same state
};

void PrintTo(const WarnedScript& c, std::ostream* os) { *os << c.name; }

class ScriptWarnings : public ::testing::TestWithParam<WarnedScript> {};

// A character that is no key is pressed as the program would press it, doing nothing, but the run
// says so once per character, at its first place: "100 s" presses a space 100 times.
TEST_P(ScriptWarnings, NameEveryCharacterThatIsNoKey) {
    const Outcome run = clothsim({"tablecloth", "--keys", GetParam().keys});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, GetParam().warnings);
    EXPECT_TRUE(run.out == clothsim({"tablecloth", "--keys", GetParam().same}).out);
}

INSTANTIATE_TEST_SUITE_P(
    Clothsim, ScriptWarnings,
    ::testing::Values(WarnedScript{"SpaceAfterACount", "100 s",
                                   "clothsim: --keys: ' ' at position 4 is no key and does nothing\n", "s"},
                      WarnedScript{"CapitalStep", "3s3S",
                                   "clothsim: --keys: 'S' at position 4 is no key and does nothing\n", "3s"},
                      WarnedScript{"EachCharacterOnce", "s.s.s\t",
                                   "clothsim: --keys: '.' at position 2 is no key and does nothing\n"
                                   "clothsim: --keys: '\\x09' at position 6 is no key and does nothing\n",
                                   "3s"},
                      WarnedScript{"NothingInsideASetting", "s[keyStep=0.002]s", "", "s[keyStep=0.002]s"}),
    [](const auto& info) { return info.param.name; });

struct FailedOutput {
    std::string_view name;
    std::vector<std::string> args;  // "@" is the test's folder
    friend void PrintTo(const FailedOutput& c, std::ostream* os) { *os << c.name; }
};

class FailedOutputs : public ::testing::TestWithParam<FailedOutput> {};

// One output that cannot be written fails the run before the first step, and the others are not
// written either.
TEST_P(FailedOutputs, LeaveNoFileBehind) {
    const TempDir dir;
    std::vector<std::string> args{"flag", "--keys", "5s"};
    for (const std::string& arg : placed(GetParam().args, dir.path())) args.push_back(arg);
    const Outcome run = clothsim(args);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(run.out.empty());
    EXPECT_TRUE(dir.entries().empty()) << "an output or a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Clothsim, FailedOutputs,
    ::testing::Values(FailedOutput{"State", {"--stats", "@/stats.csv", "--state", "@/missing/state.csv"}},
                      FailedOutput{"Plane", {"--modes", "@/modes.csv", "--plane", "@/missing/plane.svg"}},
                      FailedOutput{"Modes", {"--plane", "@/plane.svg", "--modes", "@/missing/modes.csv"}},
                      FailedOutput{"PlaneIsADirectory", {"--stability", "@/stability.csv", "--plane", "@/"}}),
    test::CaseName());

// A full disk, simulated by a limit on file size: the write fails, the old file stays as it was.
TEST(Clothsim, AFullDiskLeavesTheOldFileAndNoTemporary) {
    const TempDir dir;
    const std::string target = dir / "state.csv";
    ASSERT_EQ(clothsim({"flag", "--state", target}).status, 0);
    const std::string before = readFile(target);
    const Outcome run =
        clothsim({"flag_hires", "--keys", "2s", "--state", target}, {.fileSizeLimit = 64 * 1024});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write '" + target + "': File too large"), std::string::npos) << run.err;
    EXPECT_EQ(readFile(target), before);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"state.csv"});
}

TEST(Clothsim, ReplacesAnExistingFileWhole) {
    const TempDir dir;
    ASSERT_EQ(clothsim({"flag_hires", "--keys", "s", "--state", dir / "state.csv"}).status, 0);
    ASSERT_EQ(clothsim({"flag", "--keys", "s", "--state", dir / "state.csv"}).status, 0);
    EXPECT_EQ(readFile(dir / "state.csv"), clothsim({"flag", "--keys", "s"}).out);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"state.csv"});
}

TEST(Clothsim, ShowsProgressOnlyOnATerminal) {
    const TempDir dir;
    const std::vector<std::string> args = {"tablecloth", "--keys", "20000s", "--stats", dir / "stats.csv"};
    EXPECT_EQ(clothsim(args).err, "");
    const Outcome onTerminal = clothsim(args, {.stderrOnTerminal = true});
    EXPECT_EQ(onTerminal.status, 0);
    EXPECT_NE(onTerminal.err.find("press "), std::string::npos) << onTerminal.err;
    EXPECT_NE(onTerminal.err.find(" of 20000"), std::string::npos) << onTerminal.err;
}

// -- Where the files go: devices and FIFOs written in place, links followed, modes kept --------

// What a path names, links not followed.
std::string kindOf(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return std::strerror(errno);
    switch (info.st_mode & S_IFMT) {
        case S_IFREG: return "regular file";
        case S_IFDIR: return "directory";
        case S_IFLNK: return "symbolic link";
        case S_IFCHR:
            return "character device " + std::to_string(major(info.st_rdev)) + "," +
                   std::to_string(minor(info.st_rdev));
        case S_IFBLK: return "block device";
        case S_IFIFO: return "FIFO";
        case S_IFSOCK: return "socket";
        default: return "something else";
    }
}

struct stat statOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path << ": " << std::strerror(errno);
    return info;
}

std::string linkTarget(const std::string& path) {
    std::string target(4096, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    return length < 0 ? "not a link" : target.substr(0, static_cast<size_t>(length));
}

// Every name under `dir`, folders first-level and below, "sub/name" for those in folders.
std::vector<std::string> allEntries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        names.push_back(entry.path().lexically_relative(dir).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A device node of the test's own, made with mknod: only root may, and only where the mount allows
// devices. Returns why not, or "" once the node is there.
std::string makeDevice(const std::string& path, mode_t type, unsigned majorNumber, unsigned minorNumber) {
    if (mknod(path.c_str(), type | 0666, makedev(majorNumber, minorNumber)) != 0) {
        return "cannot make a device node in the test's folder (mknod: " + std::string(std::strerror(errno)) +
               (geteuid() != 0 ? "; it needs root)" : ")");
    }
    if (type == S_IFCHR) {
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            return "the device node in the test's folder cannot be opened (" +
                   std::string(std::strerror(errno)) + "; a nodev mount?)";
        }
        close(fd);
    }
    return "";
}

const std::string bigState = "flag_hires";  // 4900 lines, far more than a pipe holds

std::string expectedState() {
    static const std::string state = clothsim({bigState, "--keys", "s", "--state", "-"}).out;
    return state;
}

struct DeviceCase {
    const char* name;
    unsigned minorNumber;  // of the memory devices, major 1
    int status;
    std::string message;  // standard error, "@" for the test's folder
};

void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class CharacterDevice : public ::testing::TestWithParam<DeviceCase> {};

// Written in place: the node stays the node it was, with no temporary beside it; a device that
// cannot take the bytes is a write error.
TEST_P(CharacterDevice, IsWrittenInPlaceAndStaysADevice) {
    const DeviceCase& c = GetParam();
    const TempDir dir;
    const std::string device = dir / "device";
    const std::string kind = "character device 1," + std::to_string(c.minorNumber);
    if (const std::string why = makeDevice(device, S_IFCHR, 1, c.minorNumber); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const Outcome run = clothsim({bigState, "--keys", "s", "--state", device});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, place(c.message, dir.path()));
    EXPECT_EQ(kindOf(device), kind);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"device"});
}

INSTANTIATE_TEST_SUITE_P(
    Clothsim, CharacterDevice,
    ::testing::Values(DeviceCase{"Null", 3, 0, ""},
                      DeviceCase{"Full", 7, 1,
                                 "clothsim: cannot write '@/device': No space left on device\n"}),
    [](const auto& info) { return info.param.name; });

// Reads a FIFO in a thread of its own, opened before the program runs so that the program's open
// does not wait: all of it, or nothing, going away once the first bytes are there. received() is
// called once the program has ended; it ends the reading even if the program never opened the FIFO.
class FifoReader {
public:
    FifoReader(const std::string& path, bool readAll)
        : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        if (fd_ < 0 || pipe2(stop_.data(), O_CLOEXEC) != 0) throw std::runtime_error("cannot read the FIFO");
        thread_ = std::thread([this, readAll] { read(readAll); });
    }
    std::string received() {
        if (thread_.joinable()) {
            (void)!write(stop_[1], "", 1);
            thread_.join();
        }
        return received_;
    }
    ~FifoReader() {
        received();
        for (const int fd : {fd_, stop_[0], stop_[1]}) {
            if (fd >= 0) close(fd);
        }
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

private:
    void read(bool readAll) {
        std::array<pollfd, 2> waits{pollfd{fd_, POLLIN, 0}, pollfd{stop_[0], POLLIN, 0}};
        for (;;) {
            if (poll(waits.data(), waits.size(), -1) < 0) continue;
            const bool stopping = (waits[1].revents & POLLIN) != 0;
            if (waits[0].revents == 0 && !stopping) continue;
            if (!readAll) {
                close(fd_);
                fd_ = -1;
                return;
            }
            // Until the end of the file; once told to stop, until no byte is left.
            char buffer[4096];
            ssize_t n = 0;
            while ((n = ::read(fd_, buffer, sizeof buffer)) > 0)
                received_.append(buffer, static_cast<size_t>(n));
            if (n == 0 || stopping) return;
        }
    }

    int fd_;
    std::array<int, 2> stop_{-1, -1};
    std::string received_;
    std::thread thread_;
};

TEST(Fifo, ItsReaderReceivesTheWholeFile) {
    const TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    FifoReader reader(fifo, true);
    const Outcome run = clothsim({bigState, "--keys", "s", "--state", fifo});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(reader.received() == expectedState()) << "the reader got something else";
    EXPECT_EQ(kindOf(fifo), "FIFO");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"fifo"});
}

class ReaderGoesAway : public ::testing::TestWithParam<bool> {};

// The reader goes away while the output is written (`clothsim ... | head`): the run ends as the
// standard tools end, by SIGPIPE, with no message, whether the FIFO is named or is standard output.
TEST_P(ReaderGoesAway, EndsTheRunByBrokenPipe) {
    const bool standardOutput = GetParam();
    const TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    FifoReader reader(fifo, false);
    const Outcome run =
        standardOutput ? test::runProgram("/bin/sh", {"-c", "exec \"$0\" \"$1\" --keys s --state - > \"$2\"",
                                                      CLOTHSIM_PATH, bigState, fifo})
                       : clothsim({bigState, "--keys", "s", "--state", fifo});
    EXPECT_EQ(run.status, 128 + SIGPIPE);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(kindOf(fifo), "FIFO");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"fifo"});
}

INSTANTIATE_TEST_SUITE_P(Fifo, ReaderGoesAway, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "StandardOutput" : "NamedFifo"; });

// /dev/stdout is a link into /proc that ends at whatever standard output is, here a pipe, which is
// written in place. The test makes a link of its own that leads the same way, so that a program
// that replaced links would replace only that.
TEST(Clothsim, WritesThroughALinkLikeDevStdoutToThePipeItEndsAt) {
    const TempDir dir;
    const std::string stdoutLink = dir / "stdout";
    ASSERT_EQ(symlink("/proc/self/fd/1", stdoutLink.c_str()), 0);
    const Outcome run = clothsim({bigState, "--keys", "s", "--state", stdoutLink}, {.stdoutOnPipe = true});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out == expectedState()) << "standard output holds something else";
    EXPECT_EQ(linkTarget(stdoutLink), "/proc/self/fd/1");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"stdout"});
}

struct LinkCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // name and target, "@" as above
    std::string arg;                                         // what --state names
    std::string written;  // the file that gets the state, or "" when the run fails
    int status;
    std::string message;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class Links : public ::testing::TestWithParam<LinkCase> {};

// Links stay links and the file where they end is replaced, or made; nothing else appears in any
// folder. Beside the links, the folders hold the old file "b/real.csv".
TEST_P(Links, AreFollowedToTheFileTheyEndAt) {
    const LinkCase& c = GetParam();
    const TempDir dir;
    std::filesystem::create_directories(dir / "a");
    std::filesystem::create_directories(dir / "b");
    std::ofstream(dir / "b/real.csv") << "old\n";
    std::vector<std::string> before = allEntries(dir.path());
    for (const auto& [name, target] : c.links) {
        ASSERT_EQ(symlink(place(target, dir.path()).c_str(), (dir / name).c_str()), 0) << name;
        before.push_back(name);
    }
    if (!c.written.empty()) before.push_back(c.written);
    std::sort(before.begin(), before.end());
    before.erase(std::unique(before.begin(), before.end()), before.end());

    const Outcome run = clothsim({bigState, "--keys", "s", "--state", place(c.arg, dir.path())});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, place(c.message, dir.path()));
    for (const auto& [name, target] : c.links) EXPECT_EQ(linkTarget(dir / name), place(target, dir.path()));
    EXPECT_EQ(allEntries(dir.path()), before);
    if (c.written.empty()) {
        EXPECT_EQ(readFile(dir / "b/real.csv"), "old\n");
    } else {
        EXPECT_EQ(kindOf(dir / c.written), "regular file");
        EXPECT_TRUE(readFile(dir / c.written) == expectedState()) << c.written << " holds something else";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clothsim, Links,
    ::testing::Values(LinkCase{"Link", {{"b/link.csv", "real.csv"}}, "@/b/link.csv", "b/real.csv", 0, ""},
                      LinkCase{
                          "AbsoluteLink", {{"link.csv", "@/b/real.csv"}}, "@/link.csv", "b/real.csv", 0, ""},
                      // Each relative target is read from the folder of its own link.
                      LinkCase{"LinkToALink",
                               {{"a/first", "../b/second"}, {"b/second", "real.csv"}},
                               "@/a/first",
                               "b/real.csv",
                               0,
                               ""},
                      // A dangling link is written through, as the shell's > does: the file it names is made.
                      LinkCase{"DanglingLink", {{"a/new", "../b/new.csv"}}, "@/a/new", "b/new.csv", 0, ""},
                      LinkCase{"DanglingLinkIntoAMissingFolder",
                               {{"a/new", "../missing/new.csv"}},
                               "@/a/new",
                               "",
                               1,
                               "clothsim: cannot write '@/a/new': No such file or directory\n"},
                      LinkCase{"LinkLoop",
                               {{"a/one", "two"}, {"a/two", "one"}},
                               "@/a/one",
                               "",
                               1,
                               "clothsim: cannot write '@/a/one': Too many levels of symbolic links\n"}),
    [](const auto& info) { return info.param.name; });

mode_t currentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

struct ModeCase {
    const char* name;
    mode_t mode;
    bool nobodysFile;  // owned by nobody:nogroup, which needs root
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class ExistingFile : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ExistingFile, KeepsItsPermissionsAndOwner) {
    const ModeCase& c = GetParam();
    const TempDir dir;
    const std::string target = dir / "state.csv";
    std::ofstream(target) << "old\n";
    ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
    if (c.nobodysFile) {
        passwd entry{};
        passwd* nobody = nullptr;
        std::array<char, 4096> strings{};
        if (getpwnam_r("nobody", &entry, strings.data(), strings.size(), &nobody) != 0) nobody = nullptr;
        if (geteuid() != 0 || nobody == nullptr) {
            GTEST_SKIP() << "only root can give a file to nobody";
        }
        ASSERT_EQ(chown(target.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << std::strerror(errno);
    }
    const struct stat before = statOf(target);
    const Outcome run = clothsim({bigState, "--keys", "s", "--state", target});
    ASSERT_EQ(run.status, 0) << run.err;
    const struct stat after = statOf(target);
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced by a new file";
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_TRUE(readFile(target) == expectedState());
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"state.csv"});
}

INSTANTIATE_TEST_SUITE_P(Clothsim, ExistingFile,
                         ::testing::Values(ModeCase{"Private", 0600, false},
                                           ModeCase{"GroupOnly", 0640, false},
                                           ModeCase{"ReadableByAll", 0644, false},
                                           ModeCase{"Executable", 0751, false},
                                           ModeCase{"SomeoneElses", 0604, true}),
                         [](const auto& info) { return info.param.name; });

TEST(Clothsim, ANewFileGetsTheUsualModeLessTheUmask) {
    const TempDir dir;
    ASSERT_EQ(clothsim({"flag", "--state", dir / "state.csv"}).status, 0);
    EXPECT_EQ(statOf(dir / "state.csv").st_mode & 07777, 0666 & ~currentUmask());
}

struct RefusedCase {
    const char* name;
    std::string kind;
    bool throughALink;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class Refused : public ::testing::TestWithParam<RefusedCase> {};

// A disk or a socket is never written: status 1 and a line that says what it is, before the run.
TEST_P(Refused, BlockDevicesAndSockets) {
    const RefusedCase& c = GetParam();
    const TempDir dir;
    const std::string node = dir / "node";
    if (c.kind == "socket") {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(node.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, node.c_str(), node.size() + 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int bound = fd < 0 ? -1 : bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        const int bindErrno = errno;
        if (fd >= 0) close(fd);
        ASSERT_EQ(bound, 0) << std::strerror(bindErrno);
    } else if (const std::string why = makeDevice(node, S_IFBLK, 0, 0); !why.empty()) {
        GTEST_SKIP() << why;  // device 0,0 has no driver: had it been opened, nothing would be written
    }
    const std::string arg = c.throughALink ? dir / "link" : node;
    if (c.throughALink) {
        ASSERT_EQ(symlink("node", arg.c_str()), 0);
    }
    const Outcome run = clothsim({"tablecloth", "--keys", "100s", "--state", arg});
    EXPECT_EQ(run.status, 1);
    const std::string what = c.kind == "socket" ? "a socket" : "a block device (a disk)";
    EXPECT_EQ(run.err, "clothsim: cannot write '" + arg + "': it is " + what + "\n");
    EXPECT_EQ(kindOf(node), c.kind);
    EXPECT_EQ(dir.entries().size(), c.throughALink ? 2U : 1U);
}

INSTANTIATE_TEST_SUITE_P(Clothsim, Refused,
                         ::testing::Values(RefusedCase{"Socket", "socket", false},
                                           RefusedCase{"LinkToASocket", "socket", true},
                                           RefusedCase{"BlockDevice", "block device", false}),
                         [](const auto& info) { return info.param.name; });

struct LockedCase {
    const char* name;
    std::vector<std::string> args;  // "@" as above
    std::string message;
};

void PrintTo(const LockedCase& c, std::ostream* os) { *os << c.name; }

class LockedFolder : public ::testing::TestWithParam<LockedCase> {};

// A folder the user may not write: status 1, one line, and no file in it, the old one untouched.
// Root may write anywhere, so as root the program runs as nobody (through setpriv), from a copy in
// the test's folder that nobody can reach.
TEST_P(LockedFolder, FailsAndLeavesNoFile) {
    const LockedCase& c = GetParam();
    const TempDir dir;
    namespace fs = std::filesystem;
    std::vector<std::string> command;
    if (geteuid() == 0) {
        const std::string setpriv = test::findOnPath("setpriv");
        if (setpriv.empty()) {
            GTEST_SKIP() << "setpriv (util-linux) is missing, and root may write anywhere";
        }
        fs::permissions(dir.path(), fs::perms(0755));
        fs::copy_file(CLOTHSIM_PATH, dir / "clothsim");
        command = {setpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups", dir / "clothsim"};
    } else {
        command = {CLOTHSIM_PATH};
    }
    fs::create_directory(dir / "locked");
    std::ofstream(dir / "locked/old.csv") << "old\n";
    fs::permissions(dir / "locked/old.csv", fs::perms(0666));
    fs::permissions(dir / "locked", fs::perms(0555));
    const std::vector<std::string> args = placed(c.args, dir.path());
    command.insert(command.end(), args.begin(), args.end());
    const Outcome run = test::runProgram(command[0], {command.begin() + 1, command.end()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, place("clothsim: " + c.message + "\n", dir.path()));
    EXPECT_EQ(allEntries(dir / "locked"), std::vector<std::string>{"old.csv"});
    EXPECT_EQ(readFile(dir / "locked/old.csv"), "old\n");
    fs::permissions(dir / "locked", fs::perms(0755));  // so that the folder can be removed
}

INSTANTIATE_TEST_SUITE_P(
    Clothsim, LockedFolder,
    ::testing::Values(LockedCase{"NewState",
                                 {"flag", "--state", "@/locked/state.csv"},
                                 "cannot write '@/locked/state.csv': Permission denied"},
                      // The file itself may be written, but replacing it needs its folder.
                      LockedCase{"ExistingState",
                                 {"flag", "--state", "@/locked/old.csv"},
                                 "cannot write '@/locked/old.csv': Permission denied"},
                      LockedCase{"Stats",
                                 {"flag", "--keys", "s", "--stats", "@/locked/stats.csv"},
                                 "cannot write '@/locked/stats.csv': Permission denied"},
                      LockedCase{"Picture",
                                 {"flag", "--png", "@/locked/p.png"},
                                 "cannot write '@/locked/p.png': Permission denied"},
                      LockedCase{"Frames",
                                 {"flag", "--keys", "s", "--frames", "@/locked"},
                                 "cannot write '@/locked/frame-000000.png': Permission denied"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace clothsim
