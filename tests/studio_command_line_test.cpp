// cloth_studio's own arguments, which it reads before GLUT opens a display: none is needed here.
// A run with a window (--keys, --frame-times at work) is the GUI tests'.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core_test_helpers.hpp"
#include "model/scene.hpp"
#include "support/subprocess.hpp"

namespace clothsim {
namespace {

test::Outcome studio(const std::vector<std::string>& args) { return test::runProgram(STUDIO_PATH, args); }

TEST(StudioCommandLine, HelpNamesEveryOptionAndScene) {
    const test::Outcome run = studio({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("usage: cloth_studio [SCENE] [--set NAME=VALUE]... [--keys SCRIPT]", 0), 0U)
        << run.out;
    std::string names;
    for (const Scene& scene : allScenes()) names.append(names.empty() ? "" : ", ").append(scene.name);
    // The help is wrapped to the terminal's width: read it as one line.
    std::string flowing;
    for (const char c : run.out) {
        if (c != ' ' && c != '\n') {
            flowing += c;
        } else if (!flowing.empty() && flowing.back() != ' ') {
            flowing += ' ';
        }
    }
    EXPECT_NE(flowing.find("one of " + names + " (default tablecloth)"), std::string::npos) << run.out;
    for (const char* option : {"--set NAME=VALUE", "--keys SCRIPT", "--frame-times FILE"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
}

struct RefusedCase {
    const char* name;
    std::vector<std::string> args;
    std::string message;  // what the one line of complaint says, after "cloth_studio: "
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedCommandLine : public ::testing::TestWithParam<RefusedCase> {};

// Bad input ends the studio with status 2 and one line that names what is valid, before a window
// opens (no display is needed to see it) and before anything is written.
TEST_P(RefusedCommandLine, EndsWithStatus2AndWritesNothing) {
    const RefusedCase& c = GetParam();
    const test::TempDir dir;
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--frame-times", dir.path() + "/times.csv"});
    const test::Outcome run = test::runProgram(STUDIO_PATH, args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("cloth_studio: " + c.message, 0), 0U) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(dir.entries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusedCommandLine,
    ::testing::Values(
        RefusedCase{
            "UnknownScene", {"tablecloths"}, "unknown scene 'tablecloths'; the scenes are falling_cloth,"},
        RefusedCase{"TwoScenes", {"flag", "tablecloth"}, "one scene only, but 'tablecloth' follows 'flag'"},
        RefusedCase{"UnknownOption", {"--speed=2"}, "unknown option '--speed=2'; the studio's are --set,"},
        RefusedCase{"SetWithoutValue", {"--set", "keyStep"}, "option --set needs NAME=VALUE"},
        RefusedCase{"UnknownParameter",
                    {"--set", "stiffness=3"},
                    "--set stiffness=3: unknown parameter; the parameters are resolution,"},
        RefusedCase{"OutOfRange",
                    {"flag", "--set", "keyStep=2"},
                    "--set keyStep=2: keyStep takes a number from 1e-06 to 1 s"},
        RefusedCase{"SceneLacksIt",
                    {"tablecloth", "--set", "windStrength=3"},
                    "--set windStrength=3: tablecloth has no windStrength"},
        RefusedCase{"BadScript", {"--keys", "12"}, "--keys: the repeat count at position 1"},
        RefusedCase{"BadSettingInScript",
                    {"--keys", "10s[method=leapfrog]"},
                    "--keys: [method=leapfrog]: method takes one of symplectic-euler,"},
        RefusedCase{"KeysTwice", {"--keys", "s", "--keys=s"}, "option --keys is given twice"}),
    test::CaseName());

}  // namespace
}  // namespace clothsim
