#include "options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace clothsim {
namespace {

Options parse(const std::vector<std::string>& args) { return parseOptions(args); }

TEST(Options, ValuesAfterOrWithAnEqualsSignInAnyOrder) {
    const Options a = parse({"--keys", "3s", "flag", "--stats", "out.csv"});
    const Options b = parse({"--stats=out.csv", "flag", "--keys=3s"});
    for (const Options& options : {std::cref(a), std::cref(b)}) {
        ASSERT_NE(options.scene, nullptr);
        EXPECT_EQ(options.scene->name, "flag");
        EXPECT_EQ(options.script, (Script{KeyRun{3, 's'}}));
        EXPECT_EQ(options.statsPath, "out.csv");
        EXPECT_FALSE(options.statePath);
    }
}

TEST(Options, StateGoesToStandardOutputWhenNoOutputIsNamed) {
    const Options options = parse({"tablecloth"});
    EXPECT_EQ(options.action, Options::Action::run);
    EXPECT_EQ(options.statePath, "-");
    EXPECT_TRUE(options.script.empty());
}

TEST(Options, StabilityIsAnOutputOfItsOwn) {
    const Options options = parse({"tablecloth", "--stability", "-"});
    EXPECT_EQ(options.stabilityPath, "-");
    EXPECT_FALSE(options.statePath) << "asking for the analysis alone does not print the state";
    EXPECT_THROW(parse({"tablecloth", "--stability=a.csv", "--stats", "a.csv"}), UsageError);
    EXPECT_THROW(parse({"tablecloth", "--stability", "a", "--stability", "b"}), UsageError);
}

TEST(Options, InformationalFlagsWinOverEverythingAfterThem) {
    EXPECT_EQ(parse({"--help", "nonsense"}).action, Options::Action::help);
    EXPECT_EQ(parse({"-h"}).action, Options::Action::help);
    EXPECT_EQ(parse({"--version"}).action, Options::Action::version);
    EXPECT_EQ(parse({"--list", "--bogus"}).action, Options::Action::list);
}

// --set keeps its settings in order, as written; they and the script's are checked against the
// scene before anything runs.
TEST(Options, SettingsInTheOrderGiven) {
    const Options options = parse({"flag", "--set", "keyStep=0.002", "--set=windStrength=6", "--keys",
                                   "s[gravity=1]s", "--set", "keyStep=1e-3"});
    EXPECT_EQ(options.settings,
              (std::vector<Setting>{{"keyStep", "0.002"}, {"windStrength", "6"}, {"keyStep", "1e-3"}}));
    EXPECT_EQ(options.script, (Script{KeyRun{1, 's'}, Setting{"gravity", "1"}, KeyRun{1, 's'}}));
}

struct RefusedOption {
    const char* name;
    std::vector<std::string> args;
    std::string message;
};

void PrintTo(const RefusedOption& c, std::ostream* os) { *os << c.name; }

class OptionsRefuse : public ::testing::TestWithParam<RefusedOption> {};

TEST_P(OptionsRefuse, SettingsTheSceneCannotTake) {
    try {
        parse(GetParam().args);
        FAIL() << "accepted";
    } catch (const UsageError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, OptionsRefuse,
    ::testing::Values(
        RefusedOption{"SetWithoutValue", {"flag", "--set"}, "option --set needs a value"},
        RefusedOption{"SetWithoutEquals",
                      {"flag", "--set", "keyStep"},
                      "option --set needs NAME=VALUE, e.g. keyStep=0.001, not 'keyStep'"},
        RefusedOption{"SetOutOfRange",
                      {"flag", "--set", "substeps=0"},
                      "--set substeps=0: substeps takes a whole number from 1 to 1000"},
        RefusedOption{"SetWhatTheSceneLacks",
                      {"--set", "windStrength=1", "tablecloth"},
                      "--set windStrength=1: tablecloth has no windStrength (only flag, flag_hires have)"},
        RefusedOption{"ScriptSettingLateInTheScript",
                      {"flag", "--keys", "1000000s[method=euler]s"},
                      "--keys: [method=euler]: method takes one of symplectic-euler, explicit-euler, verlet, "
                      "rk4, implicit-euler, xpbd"},
        RefusedOption{"NonPrintableValue",
                      {"flag", "--set", "gravity=\x1b[2J"},
                      "--set gravity=\\x1B[2J: gravity takes a number from 0 to 100 m/s^2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Printable, EscapesEverythingATerminalCouldActOn) {
    EXPECT_EQ(printable("flag_hires 7"), "flag_hires 7");
    EXPECT_EQ(printable("\x1b[2Jx\n"), "\\x1B[2Jx\\x0A");
    EXPECT_EQ(printable("Aufl\xc3\xb6sung\x7f"), "Aufl\\xC3\\xB6sung\\x7F");
}

}  // namespace
}  // namespace clothsim
