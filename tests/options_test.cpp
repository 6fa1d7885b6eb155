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
        ASSERT_EQ(options.script.size(), 1U);
        EXPECT_EQ(options.script[0].count, 3);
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

TEST(Printable, EscapesEverythingATerminalCouldActOn) {
    EXPECT_EQ(printable("flag_hires 7"), "flag_hires 7");
    EXPECT_EQ(printable("\x1b[2Jx\n"), "\\x1B[2Jx\\x0A");
    EXPECT_EQ(printable("Aufl\xc3\xb6sung\x7f"), "Aufl\\xC3\\xB6sung\\x7F");
}

}  // namespace
}  // namespace clothsim
