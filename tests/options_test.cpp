/*
 * Checks parseOptions, which turns a list of command-line words into an Options value: the scene,
 * the key script, the --set settings, the output paths and the action to take. Bad input is
 * refused with UsageError. Most tests call it through the parse helper. Two tests walk the
 * commandOptions table instead: each option in it is fed back to the parser in both "--name VALUE"
 * and "--name=VALUE" form, and usage() is checked to name every option, key meaning and parameter
 * from those tables. Parameterised cases pin the exact refusal text, and printable's escaping is
 * checked on its own.
 */
#include "options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/keys.hpp"
#include "session/parameters.hpp"

namespace clothsim {
namespace {

// A thin wrapper, so each test reads as parse({...}) with a braced list of words.
Options parse(const std::vector<std::string>& args) { return parseOptions(args); }

TEST(Options, ValuesAfterOrWithAnEqualsSignInAnyOrder) {
    // "3s" becomes one KeyRun with count 3 and key 's'; the scene may come before, between or
    // after the options.
    const Options a = parse({"--keys", "3s", "flag", "--stats", "out.csv"});
    const Options b = parse({"--stats=out.csv", "flag", "--keys=3s"});
    // std::cref makes the list hold reference wrappers, so neither Options is copied; each
    // converts back to const Options& for the loop.
    for (const Options& options : {std::cref(a), std::cref(b)}) {
        ASSERT_NE(options.scene, nullptr);
        EXPECT_EQ(options.scene->name, "flag");
        EXPECT_EQ(options.script, (Script{KeyRun{3, 's'}}));
        EXPECT_EQ(options.statsPath, "out.csv");
        // Naming any output, here --stats, turns off the default output of the state.
        EXPECT_FALSE(options.statePath);
    }
}

TEST(Options, StateGoesToStandardOutputWhenNoOutputIsNamed) {
    const Options options = parse({"tablecloth"});
    EXPECT_EQ(options.action, Options::Action::run);
    EXPECT_EQ(options.statePath, "-");
    EXPECT_TRUE(options.script.empty());
}

// --stability is an output like --stats: it takes a path or "-", and it counts when outputs are
// compared for the same file.
TEST(Options, StabilityIsAnOutputOfItsOwn) {
    const Options options = parse({"tablecloth", "--stability", "-"});
    EXPECT_EQ(options.stabilityPath, "-");
    EXPECT_FALSE(options.statePath) << "asking for the analysis alone does not print the state";
    // Two outputs naming one file are refused even when one is written with "=" and the other with
    // a space.
    EXPECT_THROW(parse({"tablecloth", "--stability=a.csv", "--stats", "a.csv"}), UsageError);
    // Giving the same output option twice is refused, even with different files.
    EXPECT_THROW(parse({"tablecloth", "--stability", "a", "--stability", "b"}), UsageError);
}

// Once one of these flags is read, the words after it are not parsed, so "nonsense" and "--bogus"
// raise no error.
TEST(Options, InformationalFlagsWinOverEverythingAfterThem) {
    EXPECT_EQ(parse({"--help", "nonsense"}).action, Options::Action::help);
    EXPECT_EQ(parse({"-h"}).action, Options::Action::help);
    EXPECT_EQ(parse({"--version"}).action, Options::Action::version);
    EXPECT_EQ(parse({"--list", "--bogus"}).action, Options::Action::list);
}

// --set keeps its settings in order, as written; they and the script's are checked against the
// scene before anything runs.
TEST(Options, SettingsInTheOrderGiven) {
    // Both spellings of --set are mixed here, and keyStep is set twice; both keyStep entries are
    // kept, so a later one does not replace an earlier one.
    const Options options = parse({"flag", "--set", "keyStep=0.002", "--set=windStrength=6", "--keys",
                                   "s[gravity=1]s", "--set", "keyStep=1e-3"});
    EXPECT_EQ(options.settings,
              (std::vector<Setting>{{"keyStep", "0.002"}, {"windStrength", "6"}, {"keyStep", "1e-3"}}));
    EXPECT_EQ(options.script, (Script{KeyRun{1, 's'}, Setting{"gravity", "1"}, KeyRun{1, 's'}}));
}

// A value each kind of option takes; the files differ, as two outputs may not name the same one.
std::vector<std::string> withValue(const CommandOption& option) {
    // The option's own name comes first; each case below appends the words its kind of value
    // needs.
    std::vector<std::string> args{std::string(option.name)};
    switch (option.value) {
        case OptionValue::file: args.push_back("out" + std::string(option.name) + ".csv"); break;
        case OptionValue::directory: args.push_back("frames"); break;
        case OptionValue::setting: args.push_back("keyStep=0.001"); break;
        case OptionValue::script: args.push_back("3s"); break;
        case OptionValue::lesson: args.push_back("one-step"); break;
        // The size case also names --png with a file, so that option is parsed together with the
        // size.
        case OptionValue::size: args.insert(args.end(), {"64x48", "--png", "picture.png"}); break;
        case OptionValue::count: args.push_back("2"); break;
        // A rest option takes the words after it as they stand.
        case OptionValue::rest: args.insert(args.end(), {"flag", "--st"}); break;
        case OptionValue::none: break;
    }
    return args;
}

// The table is what the parser reads: every option in it is taken, as "--name VALUE" and as
// "--name=VALUE", and a switch takes no value.
TEST(OptionTable, EveryOptionIsTakenByTheParser) {
    // This loop depends only on the table, so an option added to commandOptions is tested here
    // with no further change.
    for (const CommandOption& option : commandOptions()) {
        std::vector<std::string> args = withValue(option);
        // Options not marked alone go with a scene, so "tablecloth" is put before them; an alone
        // option is parsed by itself.
        if (!option.alone) args.insert(args.begin(), "tablecloth");
        Options parsed;
        ASSERT_NO_THROW(parsed = parse(args)) << option.name;
        // An alone option turns the action away from run; every other option leaves the scene to
        // run.
        EXPECT_EQ(parsed.action == Options::Action::run, !option.alone) << option.name;
        if (option.argument.empty()) {
            // An empty argument marks a switch, and giving a switch "=1" must be refused.
            EXPECT_THROW(parse({"tablecloth", std::string(option.name) + "=1"}), UsageError) << option.name;
        } else if (option.value != OptionValue::rest) {
            // The name and its first value are joined into one word. For a size option
            // {"tablecloth", name, "64x48", "--png", "picture.png"} becomes {"tablecloth", name +
            // "=64x48", "--png", "picture.png"}.
            args[option.alone ? 0 : 1] += "=" + args[option.alone ? 1 : 2];
            args.erase(args.begin() + (option.alone ? 1 : 2));
            EXPECT_NO_THROW(parse(args)) << option.name;
        }
        // An alias is parsed alone, so every alias must be a word that needs no scene.
        if (!option.alias.empty()) {
            EXPECT_NO_THROW(parse({std::string(option.alias)})) << option.alias;
        }
    }
}

// --help is made from the tables: every option with its value, every key and every parameter.
TEST(OptionTable, HelpNamesEveryOptionKeyAndParameter) {
    const std::string help = usage();
    for (const CommandOption& option : commandOptions()) {
        std::string term(option.name);
        if (!option.argument.empty()) term.append(" ").append(option.argument);
        // Each option is looked for as a help row: two spaces, then the name, then its argument
        // name if it has one.
        EXPECT_NE(help.find("  " + term), std::string::npos) << term;
        if (!option.alone) {
            // Only options that go with a scene appear in brackets in the synopsis.
            EXPECT_NE(help.find("[" + term + "]"), std::string::npos) << "the synopsis names " << term;
        }
    }
    for (const KeyMeaning& meaning : keyMeanings()) {
        // A key row is a new line, two spaces, the key character and two more spaces.
        EXPECT_NE(help.find("\n  " + std::string(1, meaning.key) + "  "), std::string::npos) << meaning.key;
    }
    for (const Parameter& parameter : parameters()) {
        // A parameter row is a new line, two spaces, the parameter's name and a space.
        EXPECT_NE(help.find("\n  " + std::string(parameter.name) + " "), std::string::npos) << parameter.name;
    }
}

// The words after --complete are kept verbatim, including an empty last word and words that would
// otherwise be options.
TEST(Options, CompleteTakesEveryWordAfterIt) {
    const Options options = parse({"--complete", "flag", "--set", ""});
    EXPECT_EQ(options.action, Options::Action::complete);
    EXPECT_EQ(options.completeWords, (std::vector<std::string>{"flag", "--set", ""}));
    // With --complete as the last word the list is empty, and no missing value is reported.
    EXPECT_EQ(parse({"flag", "--complete"}).completeWords, std::vector<std::string>{});
}

// One refusal case: its test name, the words given to the parser, and the exact what() text
// expected.
struct RefusedOption {
    const char* name;
    std::vector<std::string> args;
    std::string message;
};

// Google Test finds this overload by argument-dependent lookup and prints the case's name in
// failure output instead of its raw bytes.
void PrintTo(const RefusedOption& c, std::ostream* os) { *os << c.name; }

class OptionsRefuse : public ::testing::TestWithParam<RefusedOption> {};

TEST_P(OptionsRefuse, SettingsTheSceneCannotTake) {
    try {
        parse(GetParam().args);
        // Reached only when parse returns normally. An exception of another type escapes the try
        // and fails the test as uncaught.
        FAIL() << "accepted";
    } catch (const UsageError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

// The last argument names each instance by its name field, so those names must be unique and made
// of letters, digits and underscores. The expected messages begin with the option, and for --set
// the offending setting, so the last case shows the value after printable has escaped it.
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

// printable keeps printable ASCII and spaces, and turns other bytes into \x followed by two
// upper-case hex digits.
TEST(Printable, EscapesEverythingATerminalCouldActOn) {
    EXPECT_EQ(printable("flag_hires 7"), "flag_hires 7");
    // A newline is escaped too, so one printed value cannot spill onto a second line.
    EXPECT_EQ(printable("\x1b[2Jx\n"), "\\x1B[2Jx\\x0A");
    EXPECT_EQ(printable("Aufl\xc3\xb6sung\x7f"), "Aufl\\xC3\\xB6sung\\x7F");
}

}  // namespace
}  // namespace clothsim
