#include "script.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace clothsim {
namespace {

struct ScriptCase {
    const char* name;
    std::string script;
    std::vector<std::pair<std::int64_t, char>> runs;
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class ScriptParses : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptParses, IntoRunsOfKeys) {
    std::vector<std::pair<std::int64_t, char>> runs;
    for (const KeyRun& run : parseScript(GetParam().script))
        runs.emplace_back(run.count, static_cast<char>(run.key));
    EXPECT_EQ(runs, GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptParses,
    ::testing::Values(ScriptCase{"Empty", "", {}}, ScriptCase{"SingleKeys", "sh", {{1, 's'}, {1, 'h'}}},
                      ScriptCase{"CountsApplyToTheNextKeyOnly", "300s2hx", {{300, 's'}, {2, 'h'}, {1, 'x'}}},
                      ScriptCase{"ZeroPressesNothing", "0s1h", {{1, 'h'}}},
                      ScriptCase{"LeadingZeros", "007s", {{7, 's'}}},
                      ScriptCase{"UnboundBytesAreKeysToo", "2 \n?", {{2, ' '}, {1, '\n'}, {1, '?'}}},
                      ScriptCase{"LargestCount", "1000000000s", {{1000000000, 's'}}}),
    [](const auto& info) { return info.param.name; });

struct BadScript {
    const char* name;
    std::string script;
    std::string message;
};

void PrintTo(const BadScript& c, std::ostream* os) { *os << c.name; }

class ScriptRejects : public ::testing::TestWithParam<BadScript> {};

TEST_P(ScriptRejects, WithAMessageThatSaysWhere) {
    try {
        parseScript(GetParam().script);
        FAIL() << "accepted " << GetParam().script;
    } catch (const UsageError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptRejects,
    ::testing::Values(BadScript{"CountAtTheEnd", "s12",
                                "--keys: the repeat count at position 2 is not followed by a key"},
                      BadScript{"CountTooLarge", "1000000001s",
                                "--keys: the repeat count at position 1 is larger than 1000000000"},
                      BadScript{"CountThatWouldOverflow", "99999999999999999999999s",
                                "--keys: the repeat count at position 1 is larger than 1000000000"},
                      BadScript{"TooManyPressesInAll", "999999999s2h",
                                "--keys: the script asks for more than 1000000000 presses"}),
    [](const auto& info) { return info.param.name; });

// Presses recorded one by one come back, through the script's text, as the same presses.
TEST(ScriptRecording, FormatsPressesSoThatTheyParseBack) {
    for (const std::string& keys :
         std::vector<std::string>{"", "s", "sssshHs", "  xx\nq?", std::string(1234, 's') + "hw"}) {
        std::vector<KeyRun> recorded;
        for (const char key : keys) appendPress(recorded, static_cast<unsigned char>(key));
        const std::string script = formatScript(recorded);
        std::string replayed;
        for (const KeyRun& run : parseScript(script))
            replayed.append(static_cast<size_t>(run.count), static_cast<char>(run.key));
        EXPECT_EQ(replayed, keys) << "script " << script;
    }
    std::vector<KeyRun> runs;
    for (const char key : std::string("ssshs")) appendPress(runs, static_cast<unsigned char>(key));
    EXPECT_EQ(formatScript(runs), "3shs");
}

}  // namespace
}  // namespace clothsim
