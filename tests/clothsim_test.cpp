// End-to-end tests of the clothsim driver: the real program, its files, its exit status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "keys.hpp"
#include "scene.hpp"
#include "support/subprocess.hpp"

namespace clothsim {
namespace {

using testing::Outcome;
using testing::readFile;
using testing::TempDir;

Outcome clothsim(const std::vector<std::string>& args, testing::RunOptions how = {}) {
    return testing::runProgram(CLOTHSIM_PATH, args, how);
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
    ASSERT_EQ(rows.size(), 1U + static_cast<size_t>(expected.cloth.rows * expected.cloth.columns));
    EXPECT_EQ(rows[0], "i,j,x,y,z,vx,vy,vz,pinned");
    size_t line = 1;
    for (int i = 0; i < expected.cloth.rows; ++i) {
        for (int j = 0; j < expected.cloth.columns; ++j, ++line) {
            const Particle& p = expected.cloth.particles[i][j];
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

INSTANTIATE_TEST_SUITE_P(Clothsim, Scripts,
                         ::testing::Values(Equivalent{"RepeatCount", "flag", "12s2h", "sssssssssssshh"},
                                           Equivalent{"ZeroCount", "tablecloth", "s0hs", "ss"},
                                           Equivalent{"UnboundKeysDoNothing", "flag",
                                                      "s?S q\x1b"
                                                      "5s",
                                                      "ssssss"},
                                           Equivalent{"CameraAndWireframeKeysDoNotStep", "tablecloth_air",
                                                      "xYzwWs", "s"}),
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
    for (const auto& row : state.cloth.particles) {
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

TEST(Clothsim, InformationalOptions) {
    const Outcome version = clothsim({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "clothsim " CLOTHSIM_VERSION "\n");

    const Outcome help = clothsim({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: clothsim SCENE"), std::string::npos);

    const Outcome list = clothsim({"--list"});
    EXPECT_EQ(list.status, 0);
    const auto names = lines(list.out);
    ASSERT_EQ(names.size(), allScenes().size());
    for (size_t k = 0; k < names.size(); ++k) {
        EXPECT_EQ(names[k].substr(0, allScenes()[k].name.size() + 1), std::string(allScenes()[k].name) + " ");
        EXPECT_NE(names[k].find(allScenes()[k].title), std::string::npos) << names[k];
    }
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

const std::string allNames =
    "falling_cloth, falling_cloth_air, tablecloth, tablecloth_air, tablecloth_air_hires, flag, flag_hires";

INSTANTIATE_TEST_SUITE_P(
    Clothsim, Errors,
    ::testing::Values(
        BadCall{"NoScene", {}, 2, "no scene given; the scenes are " + allNames},
        BadCall{"UnknownScene", {"curtain"}, 2, "unknown scene 'curtain'; the scenes are " + allNames},
        BadCall{"SceneNameIsEscaped", {"\x1b]0;owned\x07"}, 2, "unknown scene '\\x1B]0;owned\\x07'"},
        BadCall{"TwoScenes", {"flag", "tablecloth"}, 2, "one scene only"},
        BadCall{"UnknownOption", {"flag", "--speed", "2"}, 2, "unknown option '--speed'"},
        BadCall{"KeysWithoutValue", {"flag", "--keys"}, 2, "option --keys needs a value"},
        BadCall{"KeysTwice", {"flag", "--keys", "s", "--keys=h"}, 2, "option --keys is given twice"},
        BadCall{"DanglingCount",
                {"flag", "--keys", "3s4"},
                2,
                "repeat count at position 3 is not followed by a key"},
        BadCall{"HugeCount", {"flag", "--keys", "5000000000s"}, 2, "is larger than 1000000000"},
        BadCall{"EmptyFileName", {"flag", "--state="}, 2, "option --state needs a file name"},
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

TEST(Clothsim, AFailedOutputLeavesNoFileBehind) {
    const TempDir dir;
    const Outcome run = clothsim(
        {"flag", "--keys", "5s", "--stats", dir / "stats.csv", "--state", dir / "missing/state.csv"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(dir.entries().empty()) << "stats.csv or a temporary file was left behind";
}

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

}  // namespace
}  // namespace clothsim
