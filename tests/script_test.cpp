/*
 * Tests the text form of key scripts, a sequence of KeyRun items (a repeat count and a key byte)
 * and Setting items (a name and a value). Parameterised cases are written in the form formatScript
 * produces, so each one checks both directions: the text parses to its items and the items format
 * back to the same text. Other tests cover text that parses but is not in that form, rejected
 * scripts with their exact messages, and recording through appendPress and appendSetting, which
 * merges repeated presses and collapses settings.
 */
#include "io/script.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace clothsim {

// These overloads sit in clothsim beside KeyRun and Setting so that googletest finds them by
// argument-dependent lookup and prints items readably when a comparison fails.
void PrintTo(const KeyRun& run, std::ostream* os) { *os << run.count << '\'' << run.key << '\''; }
void PrintTo(const Setting& setting, std::ostream* os) {
    *os << '[' << setting.name << '=' << setting.value << ']';
}

namespace {

struct ScriptCase {
    const char* name;
    std::string script;
    Script items;
};

// Prints only the case name, so a failing parameter is reported by its name rather than as raw
// bytes.
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class ScriptParses : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptParses, IntoRunsOfKeysAndSettings) {
    // Both checks must hold, so a case whose text parses correctly but formats differently still
    // fails.
    EXPECT_EQ(parseScript(GetParam().script), GetParam().items);
    EXPECT_EQ(formatScript(GetParam().items), GetParam().script);
}

// Casting through unsigned char makes a byte such as '\n' stay the same non-negative value that
// the parser stores as the key.
KeyRun run(std::int64_t count, char key) { return {count, static_cast<unsigned char>(key)}; }

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptParses,
    ::testing::Values(
        ScriptCase{"Empty", "", {}}, ScriptCase{"SingleKeys", "sh", {run(1, 's'), run(1, 'h')}},
        ScriptCase{"CountsApplyToTheNextKeyOnly", "300s2hx", {run(300, 's'), run(2, 'h'), run(1, 'x')}},
        ScriptCase{"UnboundBytesAreKeysToo", "2 \n?", {run(2, ' '), run(1, '\n'), run(1, '?')}},
        ScriptCase{"LargestCount", "1000000000s", {run(1000000000, 's')}},
        ScriptCase{"SettingBetweenRuns",
                   "100s[keyStep=0.001]1000s",
                   {run(100, 's'), Setting{"keyStep", "0.001"}, run(1000, 's')}},
        ScriptCase{"SettingsFirstAndBackToBack",
                   "[method=rk4][substeps=4]s",
                   {Setting{"method", "rk4"}, Setting{"substeps", "4"}, run(1, 's')}},
        // Only the parameters know what a name or a value means.
        ScriptCase{"TextAsWritten", "[no such= thing ]", {Setting{"no such", " thing "}}},
        ScriptCase{"ClosingBracketIsAKey", "]2]", {run(1, ']'), run(2, ']')}}),
    [](const auto& info) { return info.param.name; });

// Scripts that read as the same presses but are not written as formatScript writes them.
TEST(Script, CountsAreWhatTheyAdd) {
    // A zero count drops its key, and leading zeros are read as plain decimal: "007s" gives 7
    // presses and "0s1h" leaves only the h.
    EXPECT_EQ(parseScript("0s1h"), (Script{run(1, 'h')}));
    EXPECT_EQ(parseScript("007s"), (Script{run(7, 's')}));
    EXPECT_EQ(parseScript("0s[gravity=1]"), (Script{Setting{"gravity", "1"}}));
}

struct BadScript {
    const char* name;
    std::string script;
    std::string message;
};

void PrintTo(const BadScript& c, std::ostream* os) { *os << c.name; }

class ScriptRejects : public ::testing::TestWithParam<BadScript> {};

TEST_P(ScriptRejects, WithAMessageThatSaysWhere) {
    try {
        // If the script is accepted, FAIL records the failure and the message check below never
        // runs.
        parseScript(GetParam().script);
        FAIL() << "accepted " << GetParam().script;
    } catch (const UsageError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

// Positions in messages are 1-based and mark where the count or the '[' begins: in "s12" the count
// starts at character 2, and in "10s[keyStep=0.1" the '[' is character 4. The press limit covers
// the total, so 999999999 + 2 is rejected even though each count is allowed.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptRejects,
    ::testing::Values(
        BadScript{"CountAtTheEnd", "s12", "--keys: the repeat count at position 2 is not followed by a key"},
        BadScript{"CountTooLarge", "1000000001s",
                  "--keys: the repeat count at position 1 is larger than 1000000000"},
        BadScript{"CountThatWouldOverflow", "99999999999999999999999s",
                  "--keys: the repeat count at position 1 is larger than 1000000000"},
        BadScript{"TooManyPressesInAll", "999999999s2h",
                  "--keys: the script asks for more than 1000000000 presses"},
        BadScript{"CountBeforeASetting", "s3[keyStep=0.1]",
                  "--keys: the repeat count at position 2 is followed by a setting, which cannot "
                  "be repeated"},
        BadScript{"UnclosedSetting", "10s[keyStep=0.1",
                  "--keys: the setting at position 4 has no ] to close it"},
        BadScript{"SettingWithoutValue", "s[keyStep]s",
                  "--keys: the setting at position 2 is not [NAME=VALUE]"},
        BadScript{"SettingWithoutName", "[=1]", "--keys: the setting at position 1 is not [NAME=VALUE]"},
        BadScript{"SettingWithEmptyValue", "ss[gravity=]",
                  "--keys: the setting at position 3 is not [NAME=VALUE]"},
        BadScript{"SettingWithTwoValues", "[gravity=1=2]",
                  "--keys: the setting at position 1 is not [NAME=VALUE]"},
        BadScript{"EmptySetting", "s[]", "--keys: the setting at position 2 is not [NAME=VALUE]"}),
    [](const auto& info) { return info.param.name; });

// Presses recorded one by one come back, through the script's text, as the same presses.
TEST(ScriptRecording, FormatsPressesSoThatTheyParseBack) {
    // The inputs include whitespace bytes and a run of 1234 presses, so multi-digit counts must
    // also survive the round trip.
    for (const std::string& keys :
         std::vector<std::string>{"", "s", "sssshHs", "  xx\nq?", std::string(1234, 's') + "hw"}) {
        Script recorded;
        for (const char key : keys) appendPress(recorded, static_cast<unsigned char>(key));
        const std::string script = formatScript(recorded);
        std::string replayed;
        for (const ScriptItem& item : parseScript(script)) {
            // Presses alone only ever record KeyRun items, so std::get would throw here if a
            // Setting appeared.
            const KeyRun& run = std::get<KeyRun>(item);
            replayed.append(static_cast<size_t>(run.count), static_cast<char>(run.key));
        }
        EXPECT_EQ(replayed, keys) << "script " << script;
    }
    Script runs;
    for (const char key : std::string("ssshs")) appendPress(runs, static_cast<unsigned char>(key));
    // Equal presses in a row merge into one run, while a different key starts a new run: "ssshs"
    // becomes 3s, h, s.
    EXPECT_EQ(formatScript(runs), "3shs");
}

// Settings recorded between presses keep their place; a setting that follows one of the same name
// with no press between replaces it (a slider's drag is one setting); presses count keys only.
TEST(ScriptRecording, KeepsSettingsInTheirPlace) {
    Script script;
    appendPress(script, 's');
    appendSetting(script, {"keyStep", "0.002"});
    appendSetting(script, {"keyStep", "0.003"});
    appendSetting(script, {"gravity", "1"});
    appendSetting(script, {"keyStep", "0.004"});
    appendPress(script, 's');
    appendPress(script, 's');
    appendSetting(script, {"method", "rk4"});
    // Only the directly preceding item is replaced: keyStep=0.003 overwrites 0.002, but 0.004
    // stays separate because gravity sits between them. Settings also split runs, so the second
    // and third presses form "2s".
    EXPECT_EQ(formatScript(script), "s[keyStep=0.003][gravity=1][keyStep=0.004]2s[method=rk4]");
    EXPECT_EQ(parseScript(formatScript(script)), script);
    // Counts only key presses: 1 + 2 = 3, and the four settings add nothing.
    EXPECT_EQ(pressCount(script), 3);
}

TEST(SplitSetting, TakesNameEqualsValue) {
    EXPECT_EQ(splitSetting("keyStep=0.001"), (Setting{"keyStep", "0.001"}));
    // Rejected forms are a missing '=', an empty name, an empty value and a second '='.
    for (const char* bad : {"", "=", "keyStep", "keyStep=", "=0.001", "a=b=c"})
        EXPECT_EQ(splitSetting(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace clothsim
