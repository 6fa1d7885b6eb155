// What clothsim --complete offers the shell: scenes, options, parameters and hints for their values.

#include "completion.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "methods/method.hpp"
#include "model/scene.hpp"
#include "options.hpp"
#include "session/parameters.hpp"
#include "studio/lesson.hpp"

namespace clothsim {
namespace {

using Words = std::vector<std::string>;

// Whether the list holds the exact word; the tests use it where the order of completions does not
// matter.
bool has(const Words& candidates, const std::string& candidate) {
    return std::ranges::find(candidates, candidate) != candidates.end();
}

TEST(Completion, ScenesUntilOneIsGivenThenOptions) {
    Words scenes;
    for (const Scene& scene : allScenes()) scenes.emplace_back(scene.name);
    // An empty word list and a single empty word both ask for the first word, so both give every
    // scene name in the table's order.
    EXPECT_EQ(completions(Words{""}), scenes);
    EXPECT_EQ(completions(Words{}), scenes);
    EXPECT_EQ(completions(Words{"flag_h"}), Words{"flag_hires"});
    // A word that is an option's value is no scene: "flag" here is the script.
    EXPECT_EQ(completions(Words{"--keys", "flag", "--state", "out.csv", "tablecloth_air_"}),
              Words{"tablecloth_air_hires"});

    // Once a scene is given, its name is not offered again; options marked alone are left out
    // after a scene, yet a bare "--" offers every option.
    const Words after = completions(Words{"flag", ""});
    EXPECT_FALSE(has(after, "flag"));
    for (const CommandOption& option : commandOptions()) {
        EXPECT_EQ(has(after, std::string(option.name)), !option.alone) << option.name;
        EXPECT_TRUE(has(completions(Words{"--"}), std::string(option.name))) << option.name;
    }
    // An option prefix narrows the list to the names it starts; a prefix that starts none gives an
    // empty list.
    EXPECT_EQ(completions(Words{"flag", "--thr"}), Words{"--threads"});
    EXPECT_TRUE(completions(Words{"flag", "--nonsense"}).empty());
}

TEST(Completion, SetOffersTheParametersTheSceneHas) {
    for (const Scene& scene : allScenes()) {
        // "name=" is offered for a parameter exactly when hasParameter says the scene has it.
        const Words names = completions(Words{std::string(scene.name), "--set", ""});
        for (const Parameter& parameter : parameters()) {
            EXPECT_EQ(has(names, std::string(parameter.name) + "="), hasParameter(scene, parameter))
                << scene.name << " " << parameter.name;
        }
    }
    // "wind" completes for flag but not for tablecloth, which lacks it; in the joined "--set="
    // form each candidate keeps that prefix.
    EXPECT_EQ(completions(Words{"flag", "--set", "wind"}), Words{"windStrength="});
    EXPECT_TRUE(completions(Words{"tablecloth", "--set", "wind"}).empty());
    EXPECT_EQ(completions(Words{"tablecloth", "--set=key"}), Words{"--set=keyStep="});
}

TEST(Completion, ValuesOfMethodAreTheMethodsNames) {
    Words methods;
    for (const MethodName& method : methodNames) methods.push_back("method=" + std::string(method.name));
    // After "method=" the values are the entries of methodNames in their order, each prefixed; a
    // prefix narrows them, even with no scene given.
    EXPECT_EQ(completions(Words{"flag", "--set", "method="}), methods);
    EXPECT_EQ(completions(Words{"--set", "method=r"}), Words{"method=rk4"});
    EXPECT_EQ(completions(Words{"flag", "--set=method=imp"}), Words{"--set=method=implicit-euler"});
}

// --lesson offers the built-in lessons by name; the command line takes the one it completes to.
TEST(Completion, ALessonIsOneOfTheBuiltInOnes) {
    Words lessons;
    for (const LessonSource& lesson : builtInLessons()) lessons.emplace_back(lesson.name);
    ASSERT_FALSE(lessons.empty());
    EXPECT_EQ(completions(Words{"--lesson", ""}), lessons);
    const Words completed = completions(Words{"--lesson", lessons.front().substr(0, 3)});
    ASSERT_FALSE(completed.empty());
    // The completion must come back from parseOptions unchanged, so completing and parsing agree
    // on a lesson's spelling.
    EXPECT_EQ(parseOptions(std::vector<std::string>{"--lesson", completed.front()}).lesson, completed.front());
}

// A number's hints are the scene's own value, then the ends of the range: each one a value the
// scene takes.
TEST(Completion, HintsForANumberAreValuesTheSceneTakes) {
    for (const Scene& scene : allScenes()) {
        const SceneState state(scene);
        for (const Parameter& parameter : parameters()) {
            if (!hasParameter(scene, parameter)) continue;
            const std::string name(parameter.name);
            const Words hints = completions(Words{std::string(scene.name), "--set", name + "="});
            ASSERT_FALSE(hints.empty()) << scene.name << " " << name;
            // The first hint is the scene's own value, formatted as formatSetting writes it.
            EXPECT_EQ(hints.front(), formatSetting(parameter, sceneValueOf(state, parameter)));
            for (const std::string& hint : hints) {
                // rfind at position 0 checks a prefix: each hint starts with "name=", and
                // readSetting must accept what follows it.
                ASSERT_EQ(hint.rfind(name + "=", 0), 0U) << hint;
                EXPECT_NO_THROW(readSetting(scene, name, hint.substr(name.size() + 1))) << hint;
            }
        }
    }
    // A typed partial value filters the hints: "0.0" keeps only 0.01; an unknown parameter gives
    // none.
    EXPECT_EQ(completions(Words{"tablecloth", "--set", "keyStep=0.0"}), Words{"keyStep=0.01"});
    EXPECT_TRUE(completions(Words{"tablecloth", "--set", "nonsense="}).empty());
}

TEST(Completion, FilesAndDirectoriesAreTheShells) {
    // Path options answer "@file" or "@directory" whatever was typed, leaving the listing to the
    // shell; --size offers one value, and --keys and --threads offer nothing.
    EXPECT_EQ(completions(Words{"flag", "--state", ""}), Words{"@file"});
    EXPECT_EQ(completions(Words{"flag", "--png", "pic"}), Words{"@file"});
    EXPECT_EQ(completions(Words{"flag", "--frames=fr"}), Words{"@directory"});
    EXPECT_EQ(completions(Words{"flag", "--size", ""}), Words{"500x500"});
    EXPECT_TRUE(completions(Words{"flag", "--keys", ""}).empty());
    EXPECT_TRUE(completions(Words{"flag", "--threads", ""}).empty());
}

}  // namespace
}  // namespace clothsim
